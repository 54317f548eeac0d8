// The program's string table as non-GUI code sees it: text by string id. The resources layer
// installs the resolver at start-up (tests install their own); until then every id is unknown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Fills *text with the string of `id` and returns true, or returns false for an unknown id.
using StringResolver = bool (*)(uint32_t id, std::string* text);

void SetStringResolver(StringResolver resolver);

// The text of string `id`, or nullopt when no resolver is installed or the id is unknown.
std::optional<std::string> FindResourceString(uint32_t id);

// The text of string `id`, empty when unknown (the platform's LoadString gives 0 characters).
std::string LoadResourceString(uint32_t id);
