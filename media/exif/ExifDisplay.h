// The EXIF items shown for an image: a fixed list of string resources (label, tab, tag in
// hexadecimal), whose show flags live in process-wide maps loaded from and saved to the
// registry, and the text of an entry's value.
#pragma once

#include "media/exif/ExifData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// String ids of the items: 7000-7034 (Exif) and 7500-7503 (maker note).
std::vector<uint32_t> GetExifItemIds();

// Splits string `id` at its tabs (empty pieces kept); true when there is more than one piece.
bool ParseExifItemText(uint32_t id, std::vector<std::string>& out);

// Fills the tag and show-flag maps from the item strings and the registry (section string 7,
// value name = label, default 1).
void LoadExifItemFlags();
// Writes every item's show flag (0 for a label not in the map) back.
void SaveExifItemFlags();

// The maps: the tag of a label (0 when unknown), its show flag (1 shown, 0 hidden; 1 when
// unknown, as a label never saved reads).
uint16_t GetExifItemTag(const std::string& label);
int16_t GetExifItemShown(const std::string& label);
void SetExifItemShown(const std::string& label, int16_t shown);

// One element of an entry as text. An index past the entry's count gives an empty text.
std::string FormatExifValue(const CIfdEntry& entry, size_t index);

// Gives the text of an entry when it knows one better than FormatExifValue.
using ExifValueFormatter = std::function<bool(const CIfdEntry& entry, std::string& text, intptr_t user)>;

// The first entry with the tag, in any IFD, as text: the formatter's when it takes it, else
// element 0. Empty when the tag is missing.
std::string GetExifValueText(const CExifData& exif, uint16_t tag, const ExifValueFormatter& formatter,
                             intptr_t user);
// The camera model (tag 0x0110).
std::string GetExifModelText(const CExifData& exif, intptr_t user);
