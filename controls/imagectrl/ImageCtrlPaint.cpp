// The image control's painting: the picture (from the screen-copy tiles, resampled, or
// through the owner's filter), background, border rings, overlay and the area outlines with
// their marching ants. Outlines are drawn in NOT-XOR over freshly painted pixels; changing
// them asks for a repaint of just their strips.
#include "controls/imagectrl/ImageCtrl.h"

#include "media/image/Dib.h"
#include "media/draw/DrawHelpers.h"
#include "platform/gui/DC.h"
#include "platform/gui/Pen.h"
#include "platform/gui/SysMetrics.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Room an owner's area painter may use beyond the area's corners (thick pens, handles).
constexpr int kPainterMargin = 8;
// Screen copies of resampled pictures are kept whole up to this many pixels.
constexpr int64_t kWholeResampleLimit = int64_t(16) << 20;

struct Edge {
    POINT from;
    POINT to;
};

// The four edges the ants run along: top and left always, bottom and right one pixel inside
// and only when the area is tall or wide enough to have them apart from the others.
std::vector<Edge> AntEdges(const CCornerRect& a)
{
    const RECT b = a.GetBoundingRect();
    std::vector<Edge> edges{{a.TopLeft(), a.TopRight()}, {a.TopLeft(), a.BottomLeft()}};
    if (b.Height() > 1)
        edges.push_back({POINT{a.BottomLeft().x, a.BottomLeft().y - 1}, POINT{a.BottomRight().x, a.BottomRight().y - 1}});
    if (b.Width() >= 2)
        edges.push_back({POINT{a.TopRight().x - 1, a.TopRight().y}, POINT{a.BottomRight().x - 1, a.BottomRight().y}});
    return edges;
}

bool IsStraight(const Edge& e)
{
    return e.from.x == e.to.x || e.from.y == e.to.y;
}

LONG Length(const Edge& e)
{
    return std::max(std::abs(e.to.x - e.from.x), std::abs(e.to.y - e.from.y));
}

POINT At(const Edge& e, LONG t, LONG length)
{
    if (length == 0)
        return e.from;
    return POINT{LONG(e.from.x + int64_t(e.to.x - e.from.x) * t / length),
                 LONG(e.from.y + int64_t(e.to.y - e.from.y) * t / length)};
}

// The pixels a straight edge covers, from its start up to (not including) its end.
QRect StraightStrip(const Edge& e)
{
    const LONG x0 = std::min(e.from.x, e.to.x), x1 = std::max(e.from.x, e.to.x);
    const LONG y0 = std::min(e.from.y, e.to.y), y1 = std::max(e.from.y, e.to.y);
    if (e.from.y == e.to.y) {
        const LONG left = e.to.x >= e.from.x ? x0 : x0 + 1;
        return QRect(left, e.from.y, x1 - x0, 1);
    }
    const LONG top = e.to.y >= e.from.y ? y0 : y0 + 1;
    return QRect(e.from.x, top, 1, y1 - y0);
}

// The part [first, last) of an edge's steps whose pixels can lie in the box: along the
// longer axis every step moves one pixel, so the box's extent on that axis bounds it.
std::pair<LONG, LONG> StepsIn(const Edge& e, const QRect& box)
{
    const LONG length = Length(e);
    const bool alongX = std::abs(e.to.x - e.from.x) >= std::abs(e.to.y - e.from.y);
    const LONG start = alongX ? e.from.x : e.from.y;
    const LONG dir = (alongX ? e.to.x - e.from.x : e.to.y - e.from.y) < 0 ? -1 : 1;
    const LONG lo = (alongX ? box.left() : box.top()) - 1, hi = (alongX ? box.right() : box.bottom()) + 1;
    LONG first = dir > 0 ? lo - start : start - hi;
    LONG last = (dir > 0 ? hi - start : start - lo) + 1;
    return {std::clamp<LONG>(first, 0, length), std::clamp<LONG>(last, 0, length)};
}

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

void CImageCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const RECT c = GetClientRect();
    const QRect clientInWidget(ClientOffset(), QSize(c.Width(), c.Height()));
    // The frame outside the client: the sunken edge and the square between the bars.
    if (m_edge) {
        CDC frame(&painter);
        const RECT all{0, 0, width(), height()};
        frame.Draw3dRect(all, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        frame.Draw3dRect(RECT{1, 1, width() - 1, height() - 1}, GetSysColor(COLOR_3DDKSHADOW),
                         GetSysColor(COLOR_3DLIGHT));
    }
    if (m_horz.shown && m_vert.shown)
        painter.fillRect(QRect(clientInWidget.bottomRight() + QPoint(1, 1),
                               QSize(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL))),
                         ToQColor(GetSysColor(COLOR_BTNFACE)));

    const QRegion region = (event->region() & clientInWidget).translated(-ClientOffset());
    if (region.isEmpty())
        return;
    Notify(ICN_PAINT);
    CDC dc(&painter);
    dc.SetViewportOrg(m_edge, m_edge);

    RECT dest{};
    RECT imageRect{};
    if (CDib::IsValid(m_image)) {
        imageRect = GetImageRect();
        dest = IntersectRects(c, imageRect);
        if (!dest.IsEmpty()) {
            PaintImage(painter, imageRect, dest, region & ToQRect(dest));
            if (!isEnabled() && m_disabledLook)
                DrawSelectionDither(dc, dest, m_markColor);
        }
    }
    const QColor back = ToQColor(m_backColor);
    for (const QRect& r : region - ToQRect(dest))
        painter.fillRect(r, back);

    if (m_borderWidth > 0) {
        dc.Draw3dRect(c, RGB(0, 0, 0), RGB(255, 255, 255));
        const COLORREF ring = m_highlightBorder ? m_markColor : m_backColor;
        RECT r = c;
        for (int i = 1; i < m_borderWidth; ++i) {
            r.Inflate(-1, -1);
            dc.Draw3dRect(r, ring, ring);
        }
    }
    if (m_overlayPainter) {
        const RECT lessOne{0, 0, c.Width() - 1, c.Height() - 1};
        m_overlayPainter.proc(&dc, &lessOne, GetShownImage(), &m_visibleRect, &imageRect, m_overlayPainter.user1,
                              m_overlayPainter.user2);
    }
    DrawAreas(dc, region.boundingRect());
    if (m_stepPending) {
        const QRect whole = OutlineRegion(m_activeIndex, false).boundingRect();
        if ((QRegion(whole) - region).isEmpty())
            m_stepPending = false;
    }
}

void CImageCtrl::PaintImage(QPainter& painter, const RECT& imageRect, const RECT& dest, const QRegion& region)
{
    const CDibTileCache::Scale k = GetScale();
    const CDib& shown = *GetShownImage();
    const SIZE size = shown.GetSize();
    const bool enlarging = k.numX > k.denX;
    const bool reducing = k.numX < k.denX;
    int method = kDrawPlain;
    if (enlarging)
        method = m_dragHand ? kDrawPlain : m_enlargeMethod;
    else if (reducing)
        method = m_reduceMethod;
    // The resampling methods work on 24-bit pictures; others are drawn plain.
    if ((method == kDrawBicubic || method == kDrawAveraged) && shown.GetBitCount() != 24)
        method = kDrawPlain;
    if (method != kDrawPlain && method != kDrawBicubic && method != kDrawAveraged) {
        for (const QRect& r : region)
            painter.fillRect(r, ToQColor(m_backColor));
        return;
    }
    const QPoint displayOrigin(imageRect.left, imageRect.top);

    if (m_filter) {
        // The owner's filter works on a copy of what is visible, made afresh for each paint.
        const RECT visible = ClientToImageRect(dest, TRUE);
        CDib copy;
        if (!copy.CreateFromRect(shown, RECT{0, 0, visible.Width(), visible.Height()}, visible))
            return;
        m_filter.proc(&copy, m_filter.user1, m_filter.user2);
        for (const QRect& r : region)
            CDibTileCache::PaintUncached(painter, copy, k, r.translated(-displayOrigin), r.topLeft(),
                                         POINT{visible.left, visible.top});
        return;
    }
    if (method == kDrawPlain) {
        m_tiles.PaintRegion(painter, shown, k, region, displayOrigin);
        return;
    }

    // Resampled: the whole picture at its displayed size when that is small enough, else the
    // visible part at the size it is shown.
    const int64_t shownW = int64_t(size.cx) * k.numX / k.denX;
    const int64_t shownH = int64_t(size.cy) * k.numY / k.denY;
    const bool whole = shownW * shownH <= kWholeResampleLimit;
    const RECT display = whole ? RECT{0, 0, LONG(shownW), LONG(shownH)}
                               : RECT{dest.left - imageRect.left, dest.top - imageRect.top,
                                      dest.right - imageRect.left, dest.bottom - imageRect.top};
    if (!m_resampled || m_resampledMethod != method || m_resampledFor != display ||
        !(m_resampledScale == k)) {
        m_resampled = std::make_unique<CDib>();
        m_resampledTiles.Clear();
        const RECT source = whole ? RECT{0, 0, size.cx, size.cy} : ClientToImageRect(dest, TRUE);
        CDib part;
        const CDib* from = &shown;
        if (!whole && part.CreateFromRect(shown, RECT{0, 0, source.Width(), source.Height()}, source))
            from = &part;
        const SIZE target{display.Width(), display.Height()};
        const BOOL ok = method == kDrawBicubic ? from->StretchBicubic(*m_resampled, target)
                                               : from->StretchAverage(*m_resampled, target);
        if (!ok) {
            m_resampled.reset();
            m_tiles.PaintRegion(painter, shown, k, region, displayOrigin);
            return;
        }
        m_resampledMethod = method;
        m_resampledFor = display;
        m_resampledScale = k;
    }
    m_resampledTiles.PaintRegion(painter, *m_resampled, CDibTileCache::Scale{}, region, displayOrigin,
                                 POINT{display.left, display.top});
}

// --- Outlines -----------------------------------------------------------------------------------

void CImageCtrl::DrawAreas(CDC& dc, const QRect& box)
{
    if (!isVisible() || !CDib::IsValid(m_image))
        return;
    for (int i = 0; i < GetAreaCount(); ++i) {
        CCornerRect client = ImageToClient(m_areas[size_t(i)]);
        const int phase = (i == m_activeIndex && m_stepPending) ? m_stepFrom : m_antsPhase;
        const bool drawn =
            m_areaPainter && m_areaPainter.proc(&dc, i, &client, phase, m_areaPainter.user1, m_areaPainter.user2);
        if (!drawn && !m_areas[size_t(i)].IsEmpty())
            DrawOutline(dc, client, phase, box);
    }
    if (m_stepPending && m_selectionPainter && m_activeIndex >= 0 && m_activeIndex < GetAreaCount()) {
        CCornerRect client = ImageToClient(m_areas[size_t(m_activeIndex)]);
        m_selectionPainter.proc(&dc, &client, m_stepFrom, m_antsPhase, m_selectionPainter.user1,
                                m_selectionPainter.user2);
    }
}

void CImageCtrl::DrawOutline(CDC& dc, const CCornerRect& a, int phase, const QRect& box) const
{
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    // Only the steps inside the painted box are drawn (a large area at a high zoom would cost
    // thousands of dashes per strip). Sloped edges go in pieces on a fixed grid of 8 steps, so
    // a partial repaint draws the very pixels a full one does.
    const auto drawPieces = [&](const Edge& e, LONG first, LONG dash) {
        const LONG length = Length(e);
        const auto [lo, hi] = StepsIn(e, box);
        if (lo >= hi)
            return;
        LONG t = first;
        if (lo > t)
            t += (lo - t) / 8 * 8;
        for (; t < hi; t += 8) {
            dc.MoveTo(At(e, t, length));
            dc.LineTo(At(e, std::min<LONG>(t + dash, length), length));
        }
    };
    if (!m_animatedOutline) {
        const POINT corner[5] = {a.TopLeft(),
                                 POINT{a.TopRight().x - 1, a.TopRight().y},
                                 POINT{a.BottomRight().x - 1, a.BottomRight().y - 1},
                                 POINT{a.BottomLeft().x, a.BottomLeft().y - 1},
                                 a.TopLeft()};
        for (int i = 0; i < 4; ++i) {
            const Edge e{corner[i], corner[i + 1]};
            if (!IsStraight(e)) {
                drawPieces(e, 0, 8);
                continue;
            }
            // A straight side is one run: only its part inside the box.
            const LONG length = Length(e);
            const auto [lo, hi] = StepsIn(e, box);
            if (lo < hi) {
                dc.MoveTo(At(e, lo, length));
                dc.LineTo(At(e, hi, length));
            }
        }
    } else {
        for (const Edge& e : AntEdges(a))
            // Straight edges march with the phase; sloped ones draw the first half of every
            // eight pixels along their longer axis.
            drawPieces(e, IsStraight(e) ? phase : 0, 4);
    }
    dc.SetROP2(oldRop);
    dc.SelectObject(oldPen);
}

QRegion CImageCtrl::OutlineRegion(int index, bool antsOnly) const
{
    if (index < 0 || index >= GetAreaCount() || !CDib::IsValid(m_image))
        return QRegion();
    const CCornerRect a = ImageToClient(m_areas[size_t(index)]);
    if (m_areaPainter || (antsOnly && m_selectionPainter)) {
        const RECT b = a.GetBoundingRect();
        return QRegion(ToQRect(b).adjusted(-kPainterMargin, -kPainterMargin, kPainterMargin + 1,
                                           kPainterMargin + 1));
    }
    QRegion region;
    for (const Edge& e : AntEdges(a)) {
        if (IsStraight(e)) {
            const QRect strip = StraightStrip(e);
            // The ants need exactly their strip; a changed outline also clears the corners
            // the solid outline turns at.
            region |= antsOnly ? strip : strip.adjusted(-1, -1, 1, 1);
            continue;
        }
        if (antsOnly)
            continue; // sloped edges do not march
        const LONG length = Length(e);
        const RECT c = GetClientRect();
        const auto [lo, hi] = StepsIn(e, QRect(0, 0, c.Width(), c.Height()).adjusted(-8, -8, 8, 8));
        for (LONG t = lo / 8 * 8; t < hi; t += 8) {
            const POINT p = At(e, t, length);
            const POINT q = At(e, std::min<LONG>(t + 8, length), length);
            region |= QRect(QPoint(std::min(p.x, q.x) - 1, std::min(p.y, q.y) - 1),
                            QPoint(std::max(p.x, q.x) + 1, std::max(p.y, q.y) + 1));
        }
    }
    return region;
}

void CImageCtrl::AdvanceAnts()
{
    if (!isVisible() || m_areas.empty() || !CDib::IsValid(m_image) || !m_animatedOutline)
        return;
    const int old = m_antsPhase;
    m_antsPhase = (m_antsPhase + 1) & 7;
    const CCornerRect active = GetActiveArea();
    if (m_selectionPainter) {
        if (!m_stepPending)
            m_stepFrom = old;
        m_stepPending = true;
        InvalidateClient(OutlineRegion(m_activeIndex, true));
    } else if (!m_areaPainter && !active.IsEmpty()) {
        InvalidateClient(OutlineRegion(m_activeIndex, true));
    }
}
