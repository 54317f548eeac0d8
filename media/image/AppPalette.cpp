/*
 * Builds the stock colour tables of 2, 16 and 256 entries and maps 16.16 fixed-point colours onto
 * the 256-entry one. The 256-entry table is assembled once, on first use, in a function-local
 * static. It holds ten default colours, a 6 x 6 x 6 cube in steps of 51, eight greys, white, black
 * filler and then the last ten default colours. MapRgbToAppPalette clamps each channel with
 * FixedToByte, then picks a grey slot or the nearest cube slot. BlendChannel mixes two channel
 * values by a weight.
 */
#include "media/image/AppPalette.h"

#include <array>

namespace {

// Takes r, g, b but stores them in RGBQUAD's blue, green, red order, with a zero reserved byte.
constexpr RGBQUAD Q(int r, int g, int b)
{
    return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

// The platform's default logical palette: its first ten and last ten entries frame the
// application palette.
constexpr RGBQUAD kDefaultPalette[20] = {
    Q(0, 0, 0),       Q(128, 0, 0),     Q(0, 128, 0),   Q(128, 128, 0),   Q(0, 0, 128),
    Q(128, 0, 128),   Q(0, 128, 128),   Q(192, 192, 192), Q(192, 220, 192), Q(166, 202, 240),
    Q(255, 251, 240), Q(160, 160, 164), Q(128, 128, 128), Q(255, 0, 0),   Q(0, 255, 0),
    Q(255, 255, 0),   Q(0, 0, 255),     Q(255, 0, 255), Q(0, 255, 255),   Q(255, 255, 255),
};

constexpr RGBQUAD kTable2[2] = {Q(0, 0, 0), Q(255, 255, 255)};

constexpr RGBQUAD kTable16[16] = {
    Q(0, 0, 0),     Q(128, 0, 0),   Q(0, 128, 0),   Q(128, 128, 0),
    Q(0, 0, 128),   Q(128, 0, 128), Q(0, 128, 128), Q(192, 192, 192),
    Q(128, 128, 128), Q(255, 0, 0), Q(0, 255, 0),   Q(255, 255, 0),
    Q(0, 0, 255),   Q(255, 0, 255), Q(0, 255, 255), Q(255, 255, 255),
};

const std::array<RGBQUAD, 256>& AppPalette()
{
    static const std::array<RGBQUAD, 256> table = [] {
        std::array<RGBQUAD, 256> t{};
        for (int i = 0; i < 10; ++i)
            t[i] = kDefaultPalette[i];
        // The cube entry for steps (r, g, b) sits at 10 + 36 r + 6 g + b, filling slots 10 to 225;
        // steps (4, 2, 0) land at 166 with colour (204, 102, 0).
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t[10 + 36 * r + 6 * g + b] = Q(r * 51, g * 51, b * 51);
        for (int i = 0; i < 8; ++i)
            t[226 + i] = Q(i * 32, i * 32, i * 32);
        t[234] = Q(255, 255, 255);
        for (int i = 235; i < 246; ++i)
            t[i] = Q(0, 0, 0);
        for (int i = 0; i < 10; ++i)
            t[246 + i] = kDefaultPalette[10 + i];
        return t;
    }();
    return table;
}

} // namespace

const RGBQUAD* GetStockColorTable(int entries)
{
    switch (entries) {
    case 2: return kTable2;
    case 16: return kTable16;
    case 256: return AppPalette().data();
    default: return nullptr;
    }
}

// Input 0x800000 (128.0) gives 128; anything from 255.0 up gives 255, and negatives give 0.
int FixedToByte(int32_t value)
{
    if (value < 0)
        return 0;
    if (value >= (255 << 16))
        return 255;
    return value >> 16;
}

int MapRgbToAppPalette(int32_t red, int32_t green, int32_t blue)
{
    const int r = FixedToByte(red), g = FixedToByte(green), b = FixedToByte(blue);
    if (r == g && g == b) {
        if (r == 128)
            return 7;
        // Greys at multiples of 32 up to 224 have their own slots 226 to 233, so 64 gives 228.
        if (r % 32 == 0)
            return 226 + r / 32;
    }
    // Each channel rounds to the nearest of six steps: red 200 gives 4, green 100 gives 2 and blue
    // 0 gives 0, so the index is 10 + 144 + 12 + 0 = 166.
    return 10 + 36 * ((r + 25) / 51) + 6 * ((g + 25) / 51) + (b + 25) / 51;
}

int BlendChannel(int a, int b, int c)
{
    // With c = 51, a = 100 and b = 200: 204 x 100 / 255 = 80 plus 51 x 200 / 255 = 40, giving 120;
    // c = 0 returns a and c = 255 returns b.
    return (255 - c) * a / 255 + c * b / 255;
}
