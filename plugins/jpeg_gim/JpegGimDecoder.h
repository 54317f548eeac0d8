// The JPEG importer's decoder over libjpeg: header facts and row-by-row decoding into
// bottom-up BGR (or grey) rows, CMYK and YCCK turned into BGR, with a per-row callback
// that may stop the decoding.
#pragma once

#include "plugins/ImagePlugin.h"

#include <cstdint>

namespace jpeggim {

struct JpegInfo {
    int32_t width = 0;
    int32_t height = 0;
    bool grey = false;
    float dpiX = 72.0f;
    float dpiY = 72.0f;
};

// kImageOk, or kImageErrOpen when the file does not open, kImageErrData for a stream that is
// not a JPEG libjpeg can decode or whose header claims more pixels than the file can hold
// (the JPEG service's bound).
ImageStatus ReadInfo(const char* path, JpegInfo* out);

// Decodes the file into `height` bottom-up rows of `stride` bytes: B, G, R for colour, one
// byte for grey (as ReadInfo reported). After every row `progress` (when given) is called
// with (rows done, rows, user); non-zero stops with kImageCancelled. A file whose size or
// kind differs from `expected` gives kImageErrData and writes nothing.
ImageStatus Decode(const char* path, const JpegInfo& expected, uint8_t* pixels, int64_t stride,
                   ImageProgressProc progress, intptr_t user);

} // namespace jpeggim
