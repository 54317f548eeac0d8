// The writing side of TIFF.GEX: an uncompressed little-endian TIFF with the caller's extra
// tags, ICC profile (tag 34675) and EXIF directory (tag 34665).
#pragma once

#include "plugins/ImagePlugin.h"

#include <cstdint>
#include <vector>

namespace tiffgex {

int32_t Accepts(int32_t imageType);

ImageStatus WriteTiff(const ImageExportArgs& a);

// Moves the offsets of a bare Exif IFD (offsets from its own start) by `base`, with its
// interoperability directory and a maker note of the system's own form. False (the block
// left unusable) when any count or offset points outside the block.
bool RebaseExifBlock(std::vector<uint8_t>& block, uint32_t base);

} // namespace tiffgex
