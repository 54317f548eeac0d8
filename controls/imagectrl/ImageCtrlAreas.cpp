// The image control's areas: the list and the selection, hit tests, and the dragging that
// creates, resizes and moves the active area or collects a free-hand point list.
#include "controls/imagectrl/ImageCtrl.h"

#include "media/image/Dib.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Zero counts as positive; the caller multiplies the sign by a side that is 0 whenever either
// difference is 0, so the choice then has no effect.
int Sign(LONG v)
{
    return v < 0 ? -1 : 1;
}

} // namespace

// --- The list -------------------------------------------------------------------------------

CCornerRect CImageCtrl::GetActiveArea() const
{
    // With no active area (-1) this falls through GetArea's range check and gives an empty area.
    return GetArea(m_activeIndex);
}

CCornerRect CImageCtrl::GetArea(int index) const
{
    // Any out-of-range index, -1 included, yields a default CCornerRect instead of failing.
    if (index < 0 || index >= GetAreaCount())
        return CCornerRect();
    return m_areas[size_t(index)];
}

BOOL CImageCtrl::AddArea(const CCornerRect& area)
{
    if (!CDib::IsValid(m_image))
        return FALSE;
    CCornerRect clamped = area;
    // The area is first clamped into ClampRect (the limit rectangle, or the image when none is
    // set); if that leaves it empty it is refused and the list and active index stay as they were.
    clamped.ClampTo(ClampRect());
    if (clamped.IsEmpty())
        return FALSE;
    m_areas.push_back(clamped);
    // An added area always becomes the active one.
    m_activeIndex = GetAreaCount() - 1;
    return TRUE;
}

void CImageCtrl::SetSelection(const CCornerRect& area)
{
    // The pause lasts until the function returns, so no ants step repaints while the list is
    // changing.
    const auto pause = PauseAnts();
    // In single-area mode the list is cleared, which leaves the active index out of range, so the
    // area is added anew; with several areas the active one is replaced in place and only the full
    // repaint below redraws it.
    if (!m_multipleAreas)
        m_areas.clear();
    if (m_activeIndex < 0 || m_activeIndex >= GetAreaCount())
        AddArea(area);
    else
        ReplaceArea(m_activeIndex, area, FALSE);
    InvalidateClient();
}

void CImageCtrl::SelectWholeImage()
{
    if (!CDib::IsValid(m_image))
        return;
    const SIZE s = m_image->GetSize();
    // The selection spans the whole image; a 640x480 image gives (0, 0)-(640, 480).
    SetSelection(CCornerRect(RECT{0, 0, s.cx, s.cy}));
}

void CImageCtrl::ClearSelection()
{
    const auto pause = PauseAnts();
    // An empty area is never stored: with one area the list empties, with several the
    // active one stops being selected.
    if (!m_multipleAreas)
        m_areas.clear();
    m_activeIndex = -1;
    InvalidateClient();
}

BOOL CImageCtrl::SetArea(const CCornerRect& area, BOOL redraw)
{
    if (!CDib::IsValid(m_image))
        return FALSE;
    // With redraw off, an unchanged single area is a no-op that keeps the active index.
    if (!redraw && GetAreaCount() == 1 && m_areas[0] == area)
        return TRUE;
    m_areas.clear();
    // Reset first so a refused area leaves no selection instead of a stale index.
    m_activeIndex = -1;
    const BOOL ok = AddArea(area);
    if (redraw)
        InvalidateClient();
    return ok;
}

BOOL CImageCtrl::SetAreas(const std::vector<CCornerRect>& areas, BOOL redraw)
{
    if (!CDib::IsValid(m_image))
        return FALSE;
    // An identical list skips the rebuild and the repaint, even with redraw on.
    if (areas == m_areas)
        return TRUE;
    m_areas.clear();
    m_activeIndex = -1;
    BOOL all = TRUE;
    for (const CCornerRect& area : areas)
        all = AddArea(area) && all;
    if (redraw)
        InvalidateClient();
    return all;
}

BOOL CImageCtrl::ReplaceArea(int index, const CCornerRect& area, BOOL redraw)
{
    if (!CDib::IsValid(m_image) || index < 0 || index >= GetAreaCount())
        return FALSE;
    // With redraw on, an equal area is still clamped, stored and repainted.
    if (!redraw && m_areas[size_t(index)] == area)
        return TRUE;
    CCornerRect clamped = area;
    clamped.ClampTo(ClampRect());
    if (clamped.IsEmpty())
        return FALSE;
    m_areas[size_t(index)] = clamped;
    m_activeIndex = index;
    if (redraw)
        InvalidateClient();
    return TRUE;
}

int CImageCtrl::HitTestAreas(int x, int y, int* code) const
{
    // Areas are tested in list order in client coordinates, so where they overlap the earlier one
    // wins.
    for (int i = 0; i < GetAreaCount(); ++i) {
        const CCornerRect client = ImageToClient(m_areas[size_t(i)]);
        int hit = 0;
        if (client.HitTest(x, y, &hit, m_handlesEnabled, m_areasMovable)) {
            if (code)
                *code = hit;
            return i;
        }
    }
    if (code)
        *code = 0;
    return -1;
}

bool CImageCtrl::IsInVisibleImage(POINT client) const
{
    // A press on the background beside the image, or on image pixels scrolled out of the client,
    // does not count.
    return IntersectRects(GetClientRect(), GetImageRect()).Contains(client);
}

// --- Dragging -----------------------------------------------------------------------------------

void CImageCtrl::OnAreaButtonDown(POINT client)
{
    m_downPoint = client;
    // The anchor is stored even off the image; m_lastDrag starts there, so a first move within the
    // same image pixel does nothing.
    m_anchorOnImage = ClientToImage(client.x, client.y, &m_anchor) != FALSE;
    m_lastDrag = m_anchor;
    int code = 0;
    const int hit = HitTestAreas(client.x, client.y, &code);
    // The drag starts from the area under the pointer (with several areas that need not be
    // the one selected before).
    m_dragStart = hit >= 0 ? GetArea(hit) : CCornerRect();
    // With several areas a press selects the hit area or deselects on a miss; with one area the
    // active index is kept.
    if (m_multipleAreas)
        m_activeIndex = hit;
    // The owner hears the press before the image check, so it gets it even without an image.
    Notify(ICN_LBUTTONDOWN);
    if (!CDib::IsValid(m_image))
        return;
    m_hitCode = code;
    // A miss starts a new area only when areas are enabled and the press is on the visible image;
    // any hit other than a move starts a resize, which ResizedArea turns into no change when the
    // code has no sides.
    if (hit < 0) {
        if (m_areasEnabled && IsInVisibleImage(client))
            m_dragNew = true;
    } else if (code == kHitMove) {
        m_dragMove = true;
    } else {
        m_dragResize = true;
    }
}

CCornerRect CImageCtrl::NewAreaFrom(POINT image) const
{
    POINT end = image;
    // With anchor (10, 10) and pointer (40, 25): side = min(30, 15) = 15, so the end becomes (25,
    // 25).
    if (IsKeyDown(m_squareKey)) {
        const LONG side = std::min(std::abs(end.x - m_anchor.x), std::abs(end.y - m_anchor.y));
        end.x = m_anchor.x + Sign(end.x - m_anchor.x) * side;
        end.y = m_anchor.y + Sign(end.y - m_anchor.y) * side;
    }
    RECT r{m_anchor.x, m_anchor.y, end.x, end.y};
    // Ordering the corners lets the drag go up or left of the anchor.
    r.Normalize();
    // Too small: widened towards the side the pointer went.
    if (r.Width() < m_minAreaWidth) {
        if (end.x < m_anchor.x)
            r.left = r.right - m_minAreaWidth;
        else
            r.right = r.left + m_minAreaWidth;
    }
    if (r.Height() < m_minAreaHeight) {
        if (end.y < m_anchor.y)
            r.top = r.bottom - m_minAreaHeight;
        else
            r.bottom = r.top + m_minAreaHeight;
    }
    return CCornerRect(r);
}

CCornerRect CImageCtrl::ResizedArea(POINT image) const
{
    const int code = m_hitCode;
    // Here a corner hit puts that corner on the pointer and an edge hit shifts both its corners by
    // the pointer's offset from the anchor, so the shape may stop being a rectangle; no minimum
    // size or ordering applies.
    if (m_freeCorner) {
        CCornerRect a = m_dragStart;
        const LONG dx = image.x - m_anchor.x, dy = image.y - m_anchor.y;
        switch (code) {
        case kHitTopLeft: a.TopLeft() = image; break;
        case kHitTopRight: a.TopRight() = image; break;
        case kHitBottomLeft: a.BottomLeft() = image; break;
        case kHitBottomRight: a.BottomRight() = image; break;
        case kHitTopEdge: a.TopLeft().y += dy; a.TopRight().y += dy; break;
        case kHitBottomEdge: a.BottomLeft().y += dy; a.BottomRight().y += dy; break;
        case kHitLeftEdge: a.TopLeft().x += dx; a.BottomLeft().x += dx; break;
        case kHitRightEdge: a.TopRight().x += dx; a.BottomRight().x += dx; break;
        default: break;
        }
        return a;
    }
    // A hit without sides (inside an area that cannot be moved) changes nothing.
    if ((code & (kHitLeft | kHitTop | kHitRight | kHitBottom)) == 0)
        return m_dragStart;
    // Otherwise the resize works on the start area's bounding rectangle, so the result is
    // axis-aligned.
    RECT r = m_dragStart.GetBoundingRect();
    if (code & kHitLeft)
        r.left = std::min<LONG>(image.x, r.right - m_minAreaWidth);
    if (code & kHitRight)
        r.right = std::max<LONG>(image.x, r.left + m_minAreaWidth);
    if (code & kHitTop)
        r.top = std::min<LONG>(image.y, r.bottom - m_minAreaHeight);
    if (code & kHitBottom)
        r.bottom = std::max<LONG>(image.y, r.top + m_minAreaHeight);
    if (IsKeyDown(m_squareKey)) {
        const LONG w = r.Width(), h = r.Height();
        const bool horizontal = code & (kHitLeft | kHitRight);
        const bool vertical = code & (kHitTop | kHitBottom);
        // A corner shortens its longer side; an edge takes the other side's length.
        const bool setWidth = (code & kHitCorner) ? w > h : horizontal;
        const bool setHeight = (code & kHitCorner) ? h > w : vertical && !horizontal;
        if (setWidth) {
            if (code & kHitLeft)
                r.left = r.right - h;
            else
                r.right = r.left + h;
        } else if (setHeight) {
            if (code & kHitTop)
                r.top = r.bottom - w;
            else
                r.bottom = r.top + w;
        }
    }
    r.Normalize();
    return CCornerRect(r);
}

CCornerRect CImageCtrl::MovedArea(POINT image) const
{
    CCornerRect a = m_dragStart;
    // The offset is measured from the anchor against the start area, not step by step, so repeated
    // moves cannot drift.
    a.Offset(image.x - m_anchor.x, image.y - m_anchor.y);
    const RECT limit = ClampRect();
    RECT b = a.GetBoundingRect();
    if (b.right > limit.right)
        a.Offset(limit.right - b.right, 0);
    if (b.bottom > limit.bottom)
        a.Offset(0, limit.bottom - b.bottom);
    // Right and bottom are pushed in before left and top, so an area larger than the limit ends
    // aligned with the limit's left and top edges.
    b = a.GetBoundingRect();
    if (b.left < limit.left)
        a.Offset(limit.left - b.left, 0);
    if (b.top < limit.top)
        a.Offset(0, limit.top - b.top);
    return a;
}

void CImageCtrl::StoreActiveArea(const CCornerRect& area)
{
    if (area.IsEmpty())
        return;
    // A valid active index is overwritten in place; otherwise the area is appended (after clearing
    // in single-area mode) and becomes active, which is how a new drag's first move creates its
    // area.
    if (m_activeIndex >= 0 && m_activeIndex < GetAreaCount()) {
        m_areas[size_t(m_activeIndex)] = area;
        return;
    }
    if (!m_multipleAreas)
        m_areas.clear();
    m_areas.push_back(area);
    m_activeIndex = GetAreaCount() - 1;
}

void CImageCtrl::AutoScroll(POINT client)
{
    if (!m_zoomMode)
        return;
    const RECT c = GetClientRect();
    bool scrolled = false;
    // A pointer outside the client by any distance scrolls one line per move event on each axis
    // that needs scrolling.
    if (NeedsScroll(SB_HORZ) && (client.x < c.left || client.x >= c.right)) {
        Scroll(SB_HORZ, client.x < c.left ? SB_LINELEFT : SB_LINERIGHT, 0, TRUE);
        scrolled = true;
    }
    if (NeedsScroll(SB_VERT) && (client.y < c.top || client.y >= c.bottom)) {
        Scroll(SB_VERT, client.y < c.top ? SB_LINEUP : SB_LINEDOWN, 0, TRUE);
        scrolled = true;
    }
    // repaint draws at once, so the outline strips computed next match the scrolled view.
    if (scrolled)
        repaint();
}

void CImageCtrl::OnDragMove(POINT client)
{
    if (!CDib::IsValid(m_image))
        return;
    if (m_freeCorner) {
        // Leaving the window zooms out one step instead of scrolling; moves outside are ignored.
        const bool outside = !GetClientRect().Contains(client);
        // Only the move that leaves the window zooms out; the flag stays set until the pointer
        // returns, so one exit costs one step.
        if (outside && !m_outsideInFreeCorner)
            StepZoom(false);
        m_outsideInFreeCorner = outside;
        if (outside)
            return;
    }
    POINT image{};
    ClientToImage(client.x, client.y, &image);
    if (image == m_lastDrag)
        return;
    const auto pause = PauseAnts();
    // The view moves first, so the outline strips found below are where they now are.
    if (!m_freeCorner)
        AutoScroll(client);
    const int before = m_activeIndex;
    const CCornerRect old = GetActiveArea();
    // The old outline strip is taken before the change so both the old and new positions are
    // repainted.
    QRegion dirty = OutlineRegion(before, false);

    CCornerRect next;
    if (m_dragMove) {
        next = MovedArea(image);
    } else if (m_dragResize) {
        next = ResizedArea(image);
    } else if (m_dragNew) {
        next = NewAreaFrom(image);
    } else { // lasso
        const SIZE s = m_image->GetSize();
        // Lasso points are clamped to 0 through the image size inclusive; repeats of the last
        // point are dropped, and the area is their bounding box.
        const auto clampPoint = [&](POINT p) {
            return POINT{std::clamp<LONG>(p.x, 0, s.cx), std::clamp<LONG>(p.y, 0, s.cy)};
        };
        // The point pressed on starts the line.
        if (m_lasso.empty())
            m_lasso.push_back(clampPoint(m_anchor));
        const POINT p = clampPoint(image);
        if (!(p == m_lasso.back()))
            m_lasso.push_back(p);
        next = CCornerRect(CCornerRect::BoundingRectOf(m_lasso.data(), m_lasso.size()));
    }
    // MovedArea already keeps a move inside the limit; a move pushed against the limit that leaves
    // the area unchanged is not stored.
    if (!m_dragMove)
        next.ClampTo(ClampRect());
    if (!m_dragMove || next != old)
        StoreActiveArea(next);
    m_lastDrag = image;

    const CCornerRect now = GetActiveArea();
    // A move notifies on every pixel change even while pinned at the limit; other drags only when
    // the area or the active index changed.
    if (m_dragMove || now != old || m_activeIndex != before) {
        CCornerRect payload = now;
        Notify(ICN_AREACHANGING, &payload);
    }
    dirty |= OutlineRegion(m_activeIndex, false);
    InvalidateClient(dirty);
}

void CImageCtrl::OnDragEnd()
{
    const bool created = m_dragNew || m_dragLasso;
    m_dragNew = m_dragLasso = m_dragResize = m_dragMove = false;
    m_outsideInFreeCorner = false;
    // Only drags that created an area repaint its outline here.
    if (created)
        InvalidateClient(OutlineRegion(m_activeIndex, false));
    CCornerRect payload = GetActiveArea();
    // The end notice is sent after every drag, with an empty area when none is active; the payload
    // is a copy taken from GetActiveArea's return value.
    Notify(ICN_AREACHANGED, &payload);
}
