/*
 * Draws the rounded frame as a fill, four edge polylines and corner pixels, in a fixed order so
 * later strokes cover earlier ones where they meet. Each edge colour falls back to the corner or
 * fill colour, and kNoColor at the end of that chain skips the stroke. Also tests bitmaps against
 * the picture size limits.
 */
#include "media/draw/RoundFrame.h"

#include <initializer_list>
#include <vector>

#include "media/image/ImageLimits.h"
#include "media/image/Dib.h"
#include "platform/gui/DC.h"

namespace {

// One polyline in a one-pixel solid pen; the pen is made, used and deleted before the next.
void Stroke(CDC& dc, COLORREF color, std::initializer_list<POINT> points)
{
    CPen pen(PS_SOLID, 1, color);
    CPen* old = dc.SelectObject(&pen);
    std::vector<POINT> p(points);
    dc.Polyline(p.data(), static_cast<int>(p.size()));
    // The old pen is selected back before the local pen is destroyed at the end of the function.
    dc.SelectObject(old);
}

COLORREF Either(COLORREF preferred, COLORREF fallback)
{
    return preferred != kNoColor ? preferred : fallback;
}

} // namespace

void DrawRoundFrame(CDC& dc, const RECT& r, COLORREF fill, COLORREF corner, COLORREF outerTopLeft,
                    COLORREF innerTopLeft, COLORREF innerBottomRight, COLORREF outerBottomRight)
{
    const LONG L = r.left, T = r.top, R = r.right, B = r.bottom;
    if (fill != kNoColor) {
        // The fill stops one pixel inside each edge; the edge strokes cover that border ring.
        dc.FillSolidRect(RECT{L + 1, T + 1, R - 1, B - 1}, fill);
        if (corner != kNoColor)
            dc.SetPixel(R - 1, B - 1, corner);
    }
    const COLORREF outerTL = Either(outerTopLeft, corner);
    if (outerTL != kNoColor) {
        Stroke(dc, outerTL, {{L, B - 3}, {L, T + 1}, {L + 1, T + 1}, {L + 1, T}, {R - 3, T}});
        // Tests the innerTopLeft argument, not innerTL. So with no inner colour given, the outer
        // colour also covers (L+1, B-3) and (R-3, T+1), even when the fill supplies the inner
        // stroke.
        if (innerTopLeft == kNoColor) {
            dc.SetPixel(L + 1, B - 3, outerTL);
            dc.SetPixel(R - 3, T + 1, outerTL);
        }
    }
    const COLORREF innerTL = Either(innerTopLeft, fill);
    if (innerTL != kNoColor)
        Stroke(dc, innerTL, {{L + 1, B - 2}, {L + 1, T + 2}, {L + 2, T + 2}, {L + 2, T + 1}, {R - 2, T + 1}});
    const COLORREF innerBR = Either(innerBottomRight, fill);
    if (innerBR != kNoColor)
        Stroke(dc, innerBR, {{R - 3, T}, {R - 3, T + 1}, {R - 2, T + 1}, {R - 2, B - 3}, {R - 3, B - 3},
                             {R - 3, B - 2}, {L + 1, B - 2}, {L + 1, B - 3}, {L + 1, B - 2}});
    const COLORREF outerBR = Either(outerBottomRight, corner);
    if (outerBR != kNoColor)
        Stroke(dc, outerBR, {{L + 2, B - 1}, {R - 3, B - 1}, {R - 1, B - 3}, {R - 1, T + 1}});
    // Corner pixels go last, over the edge strokes, so the cut corners always end in the corner
    // colour.
    if (corner != kNoColor) {
        dc.SetPixel(L, T, corner);
        Stroke(dc, corner, {{L, B - 2}, {L, B - 1}, {L + 2, B - 1}});
        Stroke(dc, corner, {{R - 2, T}, {R - 1, T}, {R - 1, T + 2}});
        Stroke(dc, corner, {{R - 2, B - 1}, {R - 1, B - 1}, {R - 1, B - 3}});
    }
}

bool IsBitmapValid(const CBitmap* bitmap)
{
    // A missing or uncreated bitmap fails before its size is read.
    if (!bitmap || !bitmap->IsCreated())
        return false;
    const SIZE s = bitmap->GetSize();
    return IsImageSizeValid(s.cx, s.cy);
}

bool IsBitmapValid(const CDib* dib)
{
    if (!CDib::IsValid(dib))
        return false;
    const SIZE s = dib->GetSize();
    return IsImageSizeValid(s.cx, s.cy);
}
