// Small drawing helpers of the windows: the selection checker, the embossed disabled look,
// text drawing that refuses unusable rectangles, text fitted to a rectangle, text widths.
#pragma once

#include <string_view>

#include "platform/system/WinTypes.h"

class CDC;
class CFont;

// A 50 % checker of the highlight colour over the rectangle.
void DrawSelectionDither(CDC& dc, const RECT& rect, COLORREF highlight);
void DrawSelectionDither(CDC& dc, const RECT& rect);
// Redraws the area in the embossed disabled look: pixels that are neither the face nor the
// highlight colour become a shadow-coloured shape with a highlight one pixel right and down.
// Needs a context that draws into an image (a memory context); FALSE otherwise.
BOOL DrawImageDisabled(CDC& dc, const RECT& rect, COLORREF face, COLORREF highlight, COLORREF shadow);
// DrawText; TRUE when the (possibly measured) rectangle's top is above its bottom.
BOOL DrawTextSafe(CDC& dc, std::string_view text, RECT& rect, UINT format);
// Draws the text with the largest font height, from the font's own down, that fits the
// rectangle. FALSE only without a font.
BOOL DrawTextFitted(CDC& dc, int resolution, std::string_view text, const RECT& rect, UINT format,
                    const LOGFONTA* font);
// Width of the text in the font, in pixels of the screen.
int GetTextWidth(CFont* font, std::string_view text);
