// Ink to light for the importers that meet CMYK pixels (JPEG.GIM, TIFF.GIM): each colour is
// what its ink leaves of white, weighed by what the black ink leaves, rounded to the nearest
// level.
#pragma once

#include <cstdint>

namespace plugincmyk {

// What a colour ink and the black ink leave of white, both given as what each leaves alone.
inline uint8_t InkLight(unsigned colourLeft, unsigned blackLeft)
{
    return static_cast<uint8_t>((colourLeft * blackLeft + 127) / 255);
}

// Four-byte C, M, Y, K pixels to three-byte B, G, R. `inverted` rows store 255 for no ink, as
// Adobe's JPEG files do; others store 0 for no ink.
inline void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int64_t width, bool inverted)
{
    for (int64_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c)
            bgr[2 - c] = InkLight(inverted ? cmyk[c] : 255u - cmyk[c], k);
    }
}

// Four-byte C, M, Y, K pixels (0 for no ink) in place to the raw form of four-byte pixels whose
// first three bytes are the complements of R, G, B: the colour inks take the black into them,
// and the black byte stays where it was, as the form carries a fourth byte unread.
inline void CmykRowToInverseRgb(uint8_t* row, int64_t width)
{
    for (int64_t x = 0; x < width; ++x, row += 4) {
        const unsigned k = 255u - row[3];
        for (int c = 0; c < 3; ++c)
            row[c] = static_cast<uint8_t>(255u - InkLight(255u - row[c], k));
    }
}

} // namespace plugincmyk
