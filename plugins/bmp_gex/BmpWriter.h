// The writing side of BMP.GEX: one uncompressed bottom-up bitmap with a 40-byte header.
#pragma once

#include "plugins/ImagePlugin.h"

namespace bmpgex {

// The exporter's 25 arguments, gathered.
ImageStatus WriteBmp(const ImageExportArgs& a);

// 1 for the types the writer takes: 1, 4, 8, 14 (indexed or grey) and 11, 16 (24-bit).
int32_t Accepts(int32_t imageType);

} // namespace bmpgex
