// VelostraPI's string table as plain data, without the window layer: the resource module
// serves it to the program, and the non-GUI layers' tests resolve the real texts through it.
#pragma once

#include "platform/system/StringResource.h"

#include <cstdint>
#include <span>
#include <string>

std::span<const StringResource> VelostraPIStrings();

// A StringResolver over the table (SetStringResolver(&ResolveVelostraPIString)).
bool ResolveVelostraPIString(uint32_t id, std::string* text);
