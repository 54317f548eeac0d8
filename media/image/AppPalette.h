// The system's stock colour tables and its 256-entry application palette (ten system colours,
// a 6 x 6 x 6 colour cube at 10 + 36 r + 6 g + b, greys, white, the last ten system colours),
// and the mapping of a colour onto that palette used by error diffusion.
#pragma once

#include <cstdint>

#include "platform/system/WinTypes.h"

// The stock table of 2 (black, white), 16 (the standard VGA colours) or 256 entries (the
// application palette); null for other sizes. Built once per process.
const RGBQUAD* GetStockColorTable(int entries);

// A 16.16 fixed-point channel clamped to a byte: negative gives 0, 255.0 and above 255.
int FixedToByte(int32_t value);

// The application-palette index for a colour given in 16.16 fixed point per channel.
int MapRgbToAppPalette(int32_t red, int32_t green, int32_t blue);

// (255 - c) x a / 255 + c x b / 255, each term truncated.
int BlendChannel(int a, int b, int c);
