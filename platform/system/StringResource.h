// The program's string table and bitmaps as non-GUI code sees them: text and bitmap bytes by
// id. The resources layer installs the resolvers at start-up (tests install their own); until
// then every id is unknown.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// One row of a string table: an id and its UTF-8 text.
struct StringResource {
    uint32_t id;
    const char* text;
};

// The text of `id` in `table`; nullopt when the table has no such row.
std::optional<std::string> FindInStringTable(std::span<const StringResource> table, uint32_t id);

// Fills *text with the string of `id` and returns true, or returns false for an unknown id.
using StringResolver = bool (*)(uint32_t id, std::string* text);

void SetStringResolver(StringResolver resolver);

// The text of string `id`, or nullopt when no resolver is installed or the id is unknown.
std::optional<std::string> FindResourceString(uint32_t id);

// The text of string `id`, empty when unknown (the platform's LoadString gives 0 characters).
std::string LoadResourceString(uint32_t id);

// Fills *data with the bytes of bitmap `id` (a BMP file, valid for the life of the program)
// and returns true, or returns false for an unknown id.
using BitmapResolver = bool (*)(uint32_t id, std::span<const uint8_t>* data);

void SetBitmapResolver(BitmapResolver resolver);

// The bytes of bitmap `id`, or nullopt when no resolver is installed or the id is unknown.
std::optional<std::span<const uint8_t>> FindResourceBitmap(uint32_t id);
