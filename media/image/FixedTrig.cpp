/*
 * Sine and cosine come from one table of 256 times the sine, with 256 steps to a turn, built once
 * on first use. RotatePoint and RotateRect rotate coordinates with these values in fixed point,
 * and RotationAngleIndex turns degrees into a table index.
 */
#include "media/image/FixedTrig.h"

#include <array>
#include <cmath>

namespace {

const std::array<int, 320>& SineTable()
{
    // The table has 320 entries rather than 256, so cosine's index of up to 255 + 64 = 319 stays
    // inside it.
    static const std::array<int, 320> table = [] {
        std::array<int, 320> t{};
        for (int k = 0; k < 320; ++k)
            t[k] = static_cast<int>(std::trunc(256.0 * std::sin(k * 2.0 * M_PI / 256.0)));
        return t;
    }();
    return table;
}

} // namespace

int FixedSin(int i)
{
    return SineTable()[static_cast<unsigned>(i) & 255u];
}

int FixedCos(int i)
{
    return SineTable()[(static_cast<unsigned>(i) & 255u) + 64];
}

POINT RotatePoint(POINT p, POINT centre, int degrees)
{
    const int index = (degrees * 256 / 360) & 255;
    const int s = FixedSin(index);
    const int c = FixedCos(index);
    const long long dx = static_cast<long long>(p.x) - centre.x;
    const long long dy = static_cast<long long>(p.y) - centre.y;
    return POINT{static_cast<LONG>((c * dx - s * dy) / 256 + centre.x),
                 static_cast<LONG>((c * dy + s * dx) / 256 + centre.y)};
}

RECT RotateRect(const RECT& r, POINT centre, int degrees)
{
    POINT a = RotatePoint(POINT{r.left, r.top}, centre, degrees);
    POINT b = RotatePoint(POINT{r.right, r.bottom}, centre, degrees);
    RECT out{a.x, a.y, b.x, b.y};
    out.Normalize();
    return out;
}

int RotationAngleIndex(int degrees)
{
    int index;
    if (degrees > 0)
        index = (359 - ((degrees - 1) % 360)) * 256 / 360;
    else
        index = -degrees * 256 / 360;
    return index & 255;
}
