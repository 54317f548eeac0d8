// The reading side of BMP.GIM: the checked header of a "BM" file and its pixels as bottom-up
// rows. Kept apart from the exports so the fuzz target and the tests reach it directly.
#pragma once

#include "plugins/ImagePlugin.h"

#include <cstdint>

namespace bmpgim {

// What the pixel rows are delivered for: the raw call (ImageType rows) or the DIB call.
enum class Target { Raw, Dib };

struct BmpHeader {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};   // as stored (biSize is the file's header size)
    int32_t width = 0;
    int32_t height = 0;        // always positive
    bool topDown = false;      // the file stores its top row first
    uint32_t masks[3] = {0, 0, 0}; // red, green, blue (16 and 32 bits)
    uint64_t fileSize = 0;
    uint64_t tableOffset = 0;  // where the colour table starts
    uint64_t fileStride = 0;   // bytes of one stored row (uncompressed)
};

// Reads and checks the headers of the open file: kImageOk, or 6 for anything a reader
// cannot trust (not "BM", a header below 40 bytes, bad sizes, offsets past the end, an
// unsupported bit count or compression), 3 or 5 for a failing read or size.
ImageStatus ReadHeader(int fd, BmpHeader& out);

// The row stride of the pixel buffer the host allocates for this file (DWORD-aligned).
uint64_t OutputStride(const BmpHeader& h);

// Reads the pixels (and the colour table or masks) into the caller's buffers, reporting
// progress 10 to 100 through `progress`; a non-zero answer stops with kImageCancelled.
ImageStatus ReadPixels(const char* path, Target target, uint8_t* pixels, void* palette,
                       ImageProgressProc progress, intptr_t user);

// Decodes run-length data into `width` x `height` bottom-up rows of `stride` bytes, which the
// caller has cleared. bits is 8 (RLE8) or 4 (RLE4). Pixels that would fall outside a row or
// above the last row are dropped; data that ends before the end-of-bitmap code is bad (6).
ImageStatus DecodeRle(const uint8_t* data, uint64_t size, int bits, int32_t width,
                      int32_t height, uint64_t stride, uint8_t* out);

} // namespace bmpgim
