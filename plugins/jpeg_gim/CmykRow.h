// Ink to light for the importers that meet CMYK pixels (JPEG.GIM, TIFF.GIM): each colour is
// what its ink leaves of white, weighed by what the black ink leaves, rounded to the nearest
// level.
#pragma once

#include <cstdint>

namespace plugincmyk {

// Four-byte C, M, Y, K pixels to three-byte B, G, R. `inverted` rows store 255 for no ink, as
// Adobe's JPEG files do; others store 0 for no ink.
inline void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int64_t width, bool inverted)
{
    for (int64_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned v = inverted ? cmyk[c] : 255u - cmyk[c];
            bgr[2 - c] = static_cast<uint8_t>((v * k + 127) / 255);
        }
    }
}

} // namespace plugincmyk
