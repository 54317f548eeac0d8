#include "controls/imagectrl/CornerRect.h"

#include "media/image/FixedTrig.h"
#include "platform/gui/Rgn.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// The x of the line a-b at row y. A side without vertical extent has no slope to follow:
// its start stands for the whole side (small areas at low zoom collapse to such sides).
int64_t XAtRow(POINT a, POINT b, int64_t y)
{
    if (a.y == b.y)
        return a.x;
    return a.x + (y - a.y) * (int64_t(b.x) - a.x) / (int64_t(b.y) - a.y);
}

// The y of the line a-b at column x; a side without horizontal extent gives its start.
int64_t YAtColumn(POINT a, POINT b, int64_t x)
{
    if (a.x == b.x)
        return a.y;
    return a.y + (x - a.x) * (int64_t(b.y) - a.y) / (int64_t(b.x) - a.x);
}

bool Between(int64_t v, int64_t a, int64_t b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// Which side of the directed line a->b the point lies on, with y growing downwards:
// positive below a rightward line and left of a downward one, zero on the line.
int64_t Side(POINT a, POINT b, int64_t x, int64_t y)
{
    return (int64_t(b.x) - a.x) * (y - a.y) - (int64_t(b.y) - a.y) * (x - a.x);
}

bool BoxAround(POINT c, int x, int y)
{
    return x >= c.x - 5 && x < c.x + 5 && y >= c.y - 5 && y < c.y + 5;
}

} // namespace

CCornerRect::CCornerRect(const RECT& r)
    : m_pt{{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}}
{
}

CCornerRect::CCornerRect(POINT topLeft, POINT topRight, POINT bottomLeft, POINT bottomRight)
    : m_pt{topLeft, topRight, bottomLeft, bottomRight}
{
}

RECT CCornerRect::BoundingRectOf(const POINT* points, size_t count)
{
    if (!points || count == 0)
        return RECT{};
    RECT r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (size_t i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    return r;
}

RECT CCornerRect::GetBoundingRect() const
{
    return BoundingRectOf(m_pt, 4);
}

bool CCornerRect::IsAxisAligned() const
{
    return m_pt[TL].x == m_pt[BL].x && m_pt[TR].x == m_pt[BR].x && m_pt[TL].y == m_pt[TR].y &&
           m_pt[BL].y == m_pt[BR].y;
}

bool CCornerRect::IsEmpty() const
{
    if (IsAxisAligned())
        return GetRect().IsEmpty();
    const RECT b = GetBoundingRect();
    return b.Width() == 0 || b.Height() == 0;
}

bool operator==(const CCornerRect& a, const CCornerRect& b)
{
    return std::equal(std::begin(a.m_pt), std::end(a.m_pt), std::begin(b.m_pt));
}

void CCornerRect::Offset(LONG dx, LONG dy)
{
    for (POINT& p : m_pt) {
        p.x += dx;
        p.y += dy;
    }
}

bool CCornerRect::ClampTo(const RECT& r)
{
    bool unchanged = true;
    for (POINT& p : m_pt) {
        const POINT q{std::clamp(p.x, r.left, std::max(r.left, r.right)),
                      std::clamp(p.y, r.top, std::max(r.top, r.bottom))};
        unchanged = unchanged && q == p;
        p = q;
    }
    return unchanged;
}

void CCornerRect::Normalize()
{
    if (m_pt[TL].x > m_pt[TR].x)
        std::swap(m_pt[TL].x, m_pt[TR].x);
    if (m_pt[BL].x > m_pt[BR].x)
        std::swap(m_pt[BL].x, m_pt[BR].x);
    if (m_pt[TL].y > m_pt[BL].y)
        std::swap(m_pt[TL].y, m_pt[BL].y);
    if (m_pt[TR].y > m_pt[BR].y)
        std::swap(m_pt[TR].y, m_pt[BR].y);
}

bool CCornerRect::CreateRgn(CRgn& region) const
{
    if (IsEmpty())
        return false;
    const POINT outline[4] = {m_pt[TL], m_pt[TR], m_pt[BR], m_pt[BL]};
    return region.CreatePolygonRgn(outline, 4);
}

void CCornerRect::Rotate(int degrees, POINT centre, POINT shift)
{
    if (IsAxisAligned()) {
        RECT r = RotateRect(GetRect(), centre, degrees);
        r.Offset(shift.x, shift.y);
        *this = CCornerRect(r);
        return;
    }
    for (POINT& p : m_pt) {
        p = RotatePoint(p, centre, degrees);
        p.x += shift.x;
        p.y += shift.y;
    }
    const int quarters = ((degrees / 90) % 4 + 4) % 4;
    for (int i = 0; i < quarters; ++i) {
        // Clockwise: the corner that was bottom-left is now at the top left.
        const POINT oldTL = m_pt[TL];
        m_pt[TL] = m_pt[BL];
        m_pt[BL] = m_pt[BR];
        m_pt[BR] = m_pt[TR];
        m_pt[TR] = oldTL;
    }
}

bool CCornerRect::HitTest(int x, int y, int* code, bool handles, bool movable) const
{
    int dummy = 0;
    int& out = code ? *code : dummy;
    const POINT& tl = m_pt[TL];
    const POINT& tr = m_pt[TR];
    const POINT& bl = m_pt[BL];
    const POINT& br = m_pt[BR];
    // The sides of the directed edges: the inside is below top, left of right, right of
    // left and above bottom; top and left count as inside, right and bottom do not.
    const bool belowTop = Side(tl, tr, x, y) >= 0;
    const bool leftOfRight = Side(tr, br, x, y) > 0;
    const bool rightOfLeft = Side(tl, bl, x, y) <= 0;
    const bool aboveBottom = Side(bl, br, x, y) < 0;

    if (!handles) {
        if (!(belowTop && leftOfRight && rightOfLeft && aboveBottom))
            return false;
        out = movable ? kHitMove : 0;
        return true;
    }

    if (BoxAround(tl, x, y)) {
        out = kHitTopLeft;
        return true;
    }
    if (BoxAround(bl, x, y)) {
        out = kHitBottomLeft;
        return true;
    }
    if (BoxAround(tr, x, y)) {
        out = kHitTopRight;
        return true;
    }
    if (BoxAround(br, x, y)) {
        out = kHitBottomRight;
        return true;
    }
    if (std::abs(x - XAtRow(tl, bl, y)) <= 4 && Between(y, tl.y, bl.y)) {
        out = kHitLeftEdge;
        return true;
    }
    if (std::abs(y - YAtColumn(tl, tr, x)) <= 4 && Between(x, tl.x, tr.x)) {
        out = kHitTopEdge;
        return true;
    }
    if (std::abs(x - XAtRow(tr, br, y)) <= 4 && Between(y, tr.y, br.y)) {
        out = kHitRightEdge;
        return true;
    }
    if (std::abs(y - YAtColumn(bl, br, x)) <= 4 && Between(x, bl.x, br.x)) {
        out = kHitBottomEdge;
        return true;
    }
    // The two triangles either side of the top-left to bottom-right diagonal.
    const int64_t diagonal = Side(tl, br, x, y);
    const bool upperRight = belowTop && leftOfRight && diagonal <= 0;
    const bool lowerLeft = rightOfLeft && aboveBottom && diagonal >= 0;
    if (!upperRight && !lowerLeft)
        return false;
    out = movable ? kHitMove : 0;
    return true;
}
