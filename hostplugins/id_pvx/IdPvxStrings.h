// The string table of ID_PVX.
#pragma once

#include <cstdint>

struct PvxResource;

// Ids into IdPvx.cpp's string table. An id without a matching entry makes HostString return empty
// text.
constexpr uint32_t kIdpStringName = 1;
constexpr uint32_t kIdpStringNoMemory = 2;
constexpr uint32_t kIdpStringCaption = 3;
constexpr uint32_t kIdpStringExtension = 4;
constexpr uint32_t kIdpStringMaker = 5;
constexpr uint32_t kIdpStringShortName = 6;
constexpr uint32_t kIdpStringDamaged = 7;

const PvxResource* IdPvxStrings();
