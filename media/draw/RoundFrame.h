// The rounded, bevelled frame that controls, panes and print dialogs draw their boxes with.
#pragma once

#include "platform/system/WinTypes.h"

class CDC;
class CBitmap;
class CDib;

// Paints a frame with cut corners inside the rectangle (right and bottom exclusive). Every
// colour may be kNoColor: not drawn, or taken from the corner colour (outer edges) or the fill
// colour (inner edges).
void DrawRoundFrame(CDC& dc, const RECT& rect, COLORREF fill, COLORREF corner, COLORREF outerTopLeft,
                    COLORREF innerTopLeft, COLORREF innerBottomRight, COLORREF outerBottomRight);

// True when a bitmap is present and its size passes the application's picture-size test.
bool IsBitmapValid(const CBitmap* bitmap);
bool IsBitmapValid(const CDib* dib);
