// The writing side of JPEG.GEX: a baseline JPEG of a B, G, R (11), R, G, B (16) or grey (14)
// picture, with the caller's EXIF block as APP1 and its ICC profile as standard APP2 chunks.
#pragma once

#include "plugins/ImagePlugin.h"

#include <cstdint>
#include <vector>

namespace jpeggex {

int32_t Accepts(int32_t imageType);

ImageStatus WriteJpeg(const ImageExportArgs& a);

// The encoded stream with APP2 segments put after its leading APP0 and APP1 segments: one for
// every kMaxMarkerPayload bytes of `payloads`.
std::vector<uint8_t> InsertApp2(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& payloads);

} // namespace jpeggex
