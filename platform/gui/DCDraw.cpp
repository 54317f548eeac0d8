// Lines, shapes and fills of the drawing context.
#include "platform/gui/DC.h"

#include <QPainterPath>
#include <QPolygon>
#include <cmath>
#include <cstdlib>

namespace {

// Keeps only the red, green and blue bytes of the COLORREF, fully opaque.
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Cosmetic dash patterns (on, off, ...) in pixels.
const std::vector<int>& DashPattern(int style)
{
    // An empty pattern means a solid line, which is the default for PS_SOLID and every style not
    // listed. Lengths alternate on and off, so dashDot is 9 on, 6 off, 3 on, 6 off, repeating
    // every 24 pixels.
    static const std::vector<int> none;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return none;
    }
}

// The phase is reduced modulo the pattern's total and then walked through the entries; even
// indexes are on and odd ones are off. Example with dot {3,3}: phase 7 becomes 1, which is below
// 3, so it lands on index 0 and is on; phase 4 lands on index 1 and is off.
bool PatternOn(const std::vector<int>& pattern, int phase)
{
    if (pattern.empty())
        return true;
    int total = 0;
    for (int n : pattern)
        total += n;
    phase %= total;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (phase < pattern[i])
            return i % 2 == 0;
        phase -= pattern[i];
    }
    return true;
}

} // namespace

// Maps the binary raster operation to a Qt composition mode; any code not listed draws normally
// over the destination.
QPainter::CompositionMode CDC::PenComposition() const
{
    switch (m_rop2) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// Wide pens get round caps and joins and scale with the transform. A pen 1 or less wide becomes a
// cosmetic one-pixel pen with flat caps, and only then does its dash style apply; wider pens stay
// solid.
QPen CDC::MakeQPen(QColor color, qreal width) const
{
    QPen pen(color);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    if (width <= 1) {
        pen.setCosmetic(true);
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        switch (m_pen->GetStyle()) {
        case PS_DASH: pen.setStyle(Qt::DashLine); break;
        case PS_DOT: pen.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
        default: break;
        }
    }
    return pen;
}

// A missing or null brush gives no value, so callers skip the fill. A pattern brush becomes an 8
// by 8 tile built from its eight row bytes, with the high bit as the leftmost pixel: a set bit
// takes the background colour and a clear bit the text colour.
std::optional<QBrush> CDC::MakeQBrush(const CBrush* brush) const
{
    if (!brush || brush->IsNull())
        return std::nullopt;
    if (brush->GetStyle() == CBrush::Style::Pattern) {
        QImage tile(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool set = (brush->GetPattern()[size_t(y)] >> (7 - x)) & 1;
                tile.setPixelColor(x, y, ToQColor(set ? m_bkColor : m_textColor));
            }
        }
        return QBrush(tile);
    }
    return QBrush(ToQColor(brush->GetColor()));
}

// True only when the transform is at most a translation by whole pixels, so logical points land
// one to one on device pixels and StrokePath can draw pixel by pixel.
bool CDC::IsPixelExact() const
{
    if (!m_painter)
        return false;
    const QTransform t = m_painter->worldTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

// Restores source-over afterwards so the chosen mode does not leak into later drawing.
void CDC::FillDeviceRect(const QRect& r, const QBrush& brush, QPainter::CompositionMode mode)
{
    m_painter->setCompositionMode(mode);
    m_painter->fillRect(r, brush);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// dashPhase counts pixels along the whole path and is advanced here, so a dash pattern carries on
// across the segments of one path instead of restarting at each corner.
void CDC::PixelSegment(POINT from, POINT to, int& dashPhase)
{
    // Bresenham from 'from' up to, not including, 'to'; runs along a row become one fill.
    const std::vector<int>& pattern = DashPattern(m_pen->GetStyle());
    const QBrush penBrush(ToQColor(m_pen->GetColor()));
    const QBrush gapBrush(ToQColor(m_bkColor));
    const bool fillGaps = !pattern.empty() && m_bkMode == OPAQUE;
    const QPainter::CompositionMode mode = PenComposition();
    int dx = std::abs(to.x - from.x), sx = from.x < to.x ? 1 : -1;
    int dy = -std::abs(to.y - from.y), sy = from.y < to.y ? 1 : -1;
    // Integer error term with dy kept negative: a step moves in x when 2*err >= dy and in y when
    // 2*err <= dx, and in both on a diagonal.
    int err = dx + dy;
    int x = from.x, y = from.y;
    int runStart = x, runY = y;
    bool runOn = PatternOn(pattern, dashPhase);
    bool haveRun = false;
    // Fills the pending run as one rectangle one pixel high; min and max cover runs that go
    // leftwards. A gap run is drawn only when gaps are filled.
    auto flush = [&](int endX) {
        if (!haveRun)
            return;
        if (runOn || fillGaps) {
            const int left = std::min(runStart, endX), right = std::max(runStart, endX);
            FillDeviceRect(QRect(left, runY, right - left + 1, 1), runOn ? penBrush : gapBrush, mode);
        }
        haveRun = false;
    };
    int lastX = x;
    while (x != to.x || y != to.y) {
        const bool on = PatternOn(pattern, dashPhase++);
        // A new run starts on the first pixel, on a change of row, on a switch between dash and
        // gap, or when x did not move by exactly one. Example: a solid line from (0,0) to (4,1)
        // visits (0,0), (1,0), (2,1) and (3,1), giving two fills, x 0 to 1 on row 0 and x 2 to 3
        // on row 1; (4,1) itself is not drawn.
        if (!haveRun || y != runY || on != runOn || std::abs(x - lastX) != 1) {
            flush(lastX);
            runStart = x;
            runY = y;
            runOn = on;
            haveRun = true;
        }
        lastX = x;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    // A segment whose ends are equal has no pixels and draws nothing.
    flush(lastX);
}

// Nothing is drawn without a painter, with fewer than two points, with a null pen or with R2_NOP.
void CDC::StrokePath(const POINT* points, int count, bool closed)
{
    if (!m_painter || count < 2 || m_pen->IsNull() || m_rop2 == R2_NOP)
        return;
    const bool thin = m_pen->GetWidth() <= 1;
    // The transform is set aside and its whole-pixel offset is added to each point, then restored.
    // Each segment leaves out its end point, which the next segment starts on, so a shared corner
    // pixel is drawn once; under XOR a second draw would undo the first.
    if (thin && IsPixelExact()) {
        const QTransform t = m_painter->worldTransform();
        m_painter->setWorldTransform(QTransform());
        int phase = 0;
        auto dev = [&](const POINT& p) { return POINT{p.x + LONG(t.dx()), p.y + LONG(t.dy())}; };
        for (int i = 1; i < count; ++i)
            PixelSegment(dev(points[i - 1]), dev(points[i]), phase);
        // The closing segment ends on the first point, whose pixel the first segment already drew.
        if (closed)
            PixelSegment(dev(points[count - 1]), dev(points[0]), phase);
        m_painter->setWorldTransform(t);
        return;
    }
    // Wider pens, and any transform that is not a whole-pixel translation, go through Qt's
    // stroking with the transform left in place.
    QPolygon polygon;
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    m_painter->setCompositionMode(PenComposition());
    m_painter->setPen(MakeQPen(ToQColor(m_pen->GetColor()), m_pen->GetWidth()));
    m_painter->setBrush(Qt::NoBrush);
    if (closed)
        m_painter->drawPolygon(polygon);
    else
        m_painter->drawPolyline(polygon);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

POINT CDC::MoveTo(int x, int y)
{
    POINT previous = m_position;
    m_position = POINT{x, y};
    return previous;
}

// Moves the current position to (x, y) even when nothing could be drawn; the result only reports
// whether a painter exists.
bool CDC::LineTo(int x, int y)
{
    const POINT points[2] = {m_position, POINT{x, y}};
    StrokePath(points, 2, false);
    m_position = points[1];
    return m_painter != nullptr;
}

bool CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2)
        return false;
    StrokePath(points, count, false);
    return m_painter != nullptr;
}

// Fills with the brush under the odd-even rule and no pen, then strokes the closed outline over
// the fill; with a null brush only the outline is drawn.
bool CDC::Polygon(const POINT* points, int count)
{
    if (!m_painter || !points || count < 2)
        return false;
    if (auto brush = MakeQBrush(m_brush)) {
        QPolygon polygon;
        for (int i = 0; i < count; ++i)
            polygon << QPoint(points[i].x, points[i].y);
        m_painter->setCompositionMode(PenComposition());
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(*brush);
        m_painter->drawPolygon(polygon, Qt::OddEvenFill);
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    StrokePath(points, count, true);
    return true;
}

// Right and bottom are exclusive. Example with a pen, Rectangle(0,0,10,5): the fill covers x 1 to
// 8 and y 1 to 3, and the outline runs along x 0 and 9 and y 0 and 4.
bool CDC::Rectangle(int left, int top, int right, int bottom)
{
    if (!m_painter)
        return false;
    RECT r{left, top, right, bottom};
    r.Normalize();
    const bool hasPen = !m_pen->IsNull();
    if (auto brush = MakeQBrush(m_brush)) {
        // Without a pen the platform fills one pixel less on the right and bottom.
        RECT inner = hasPen ? RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}
                            : RECT{r.left, r.top, r.right - 1, r.bottom - 1};
        if (!inner.IsEmpty()) {
            m_painter->setCompositionMode(PenComposition());
            m_painter->fillRect(QRect(inner.left, inner.top, inner.Width(), inner.Height()), *brush);
            m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    if (hasPen && r.Width() > 0 && r.Height() > 0) {
        const POINT outline[4] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
        // For a rectangle one pixel wide or high, the outline's segments would run over the same
        // pixels twice, so it is filled with the pen colour instead.
        if (r.Width() == 1 || r.Height() == 1) {
            FillDeviceRect(m_painter->worldTransform().mapRect(QRect(r.left, r.top, r.Width(), r.Height())),
                           QBrush(ToQColor(m_pen->GetColor())), PenComposition());
        } else {
            StrokePath(outline, 4, true);
        }
    }
    return true;
}

// Runs the callback up to twice under the raster operation: first with the brush and no pen, then
// with the pen and no brush, so the outline lies over the fill. A null brush or pen skips its
// pass. Needs a painter, which callers check.
void CDC::FillAndStroke(const std::function<void()>& draw)
{
    m_painter->setCompositionMode(PenComposition());
    if (auto brush = MakeQBrush(m_brush)) {
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(*brush);
        draw();
    }
    if (!m_pen->IsNull()) {
        m_painter->setPen(MakeQPen(ToQColor(m_pen->GetColor()), m_pen->GetWidth()));
        m_painter->setBrush(Qt::NoBrush);
        draw();
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool CDC::Ellipse(int left, int top, int right, int bottom)
{
    if (!m_painter)
        return false;
    RECT r{left, top, right, bottom};
    r.Normalize();
    // One pixel comes off each size so that, for Ellipse(0,0,10,10), the box runs from 0 to 9 and
    // stays inside the exclusive edges.
    const QRectF box(r.left, r.top, r.Width() - 1, r.Height() - 1);
    FillAndStroke([&] { m_painter->drawEllipse(box); });
    return true;
}

bool CDC::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    if (!m_painter)
        return false;
    RECT r{left, top, right, bottom};
    r.Normalize();
    const QRectF box(r.left, r.top, r.Width() - 1, r.Height() - 1);
    // The corner sizes are full widths and heights while Qt takes radii, so they are halved: 8
    // gives 4.
    FillAndStroke([&] { m_painter->drawRoundedRect(box, cornerWidth / 2.0, cornerHeight / 2.0); });
    return true;
}

// Fills without applying the raster operation; a null brush draws nothing.
void CDC::FillRect(const RECT& rect, const CBrush* brush)
{
    if (!m_painter)
        return;
    RECT r = rect;
    r.Normalize();
    if (auto b = MakeQBrush(brush))
        m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), *b);
}

void CDC::FillSolidRect(const RECT& rect, COLORREF color)
{
    // Like the platform, this also makes the colour the background colour.
    SetBkColor(color);
    // The background colour is set before this check, so it changes even without a painter.
    if (!m_painter)
        return;
    RECT r = rect;
    r.Normalize();
    m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(color));
}

// Four one-pixel strips just inside the rectangle, which is not normalised; an empty rectangle or
// a null brush draws nothing.
void CDC::FrameRect(const RECT& rect, const CBrush* brush)
{
    if (!m_painter || rect.IsEmpty())
        return;
    auto b = MakeQBrush(brush);
    if (!b)
        return;
    const RECT& r = rect;
    m_painter->fillRect(QRect(r.left, r.top, r.Width(), 1), *b);
    m_painter->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), *b);
    m_painter->fillRect(QRect(r.left, r.top, 1, r.Height()), *b);
    m_painter->fillRect(QRect(r.right - 1, r.top, 1, r.Height()), *b);
}

// The top and left edges stop one pixel short, so the top-right and bottom-left corners take the
// bottom-right colour. Example, 4 by 3 at the origin: top is x 0 to 2, left is y 0 to 1, right is
// x 3 over y 0 to 2, bottom is y 2 over x 0 to 3.
void CDC::Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (!m_painter || rect.IsEmpty())
        return;
    const RECT& r = rect;
    const int w = r.Width(), h = r.Height();
    m_painter->fillRect(QRect(r.left, r.top, w - 1, 1), ToQColor(topLeft));
    m_painter->fillRect(QRect(r.left, r.top, 1, h - 1), ToQColor(topLeft));
    m_painter->fillRect(QRect(r.right - 1, r.top, 1, h), ToQColor(bottomRight));
    m_painter->fillRect(QRect(r.left, r.bottom - 1, w, 1), ToQColor(bottomRight));
}

// RasterOp_NotDestination inverts each pixel, so the brush colour plays no part.
void CDC::InvertRect(const RECT& rect)
{
    if (!m_painter)
        return;
    RECT r = rect;
    r.Normalize();
    FillDeviceRect(m_painter->worldTransform().mapRect(QRect(r.left, r.top, r.Width(), r.Height())),
                   QBrush(Qt::black), QPainter::RasterOp_NotDestination);
}

void CDC::DrawFocusRect(const RECT& rect)
{
    if (!m_painter || rect.IsEmpty())
        return;
    // A dotted XOR frame: drawing it twice removes it.
    const QTransform t = m_painter->worldTransform();
    // The rectangle is mapped and the transform reset, so the dots fall on device pixels whose x
    // plus y is even.
    const QRect d = t.mapRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
    m_painter->setWorldTransform(QTransform());
    const QBrush white(Qt::white);
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0)
            FillDeviceRect(QRect(x, y, 1, 1), white, QPainter::RasterOp_SourceXorDestination);
    };
    // Top and bottom rows take the corners and the side loops skip them; a single row or column is
    // walked once, so no pixel is XORed twice and cancelled.
    for (int x = d.left(); x <= d.right(); ++x) {
        dot(x, d.top());
        if (d.bottom() != d.top())
            dot(x, d.bottom());
    }
    for (int y = d.top() + 1; y < d.bottom(); ++y) {
        dot(d.left(), y);
        if (d.right() != d.left())
            dot(d.right(), y);
    }
    m_painter->setWorldTransform(t);
}

bool CDC::FillRgn(const CRgn* region, const CBrush* brush)
{
    if (!m_painter || !region || !region->IsCreated())
        return false;
    auto b = MakeQBrush(brush);
    if (!b)
        return false;
    for (const QRect& r : region->GetRegion())
        m_painter->fillRect(r, *b);
    return true;
}

// A negative width or height is normalised, then the rectangle is mapped to device pixels and the
// transform reset, and restored on every path. The pattern codes do nothing with a null brush yet
// still return true; unknown codes return false.
bool CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    if (!m_painter)
        return false;
    RECT r{x, y, x + width, y + height};
    r.Normalize();
    const QRect d = m_painter->worldTransform().mapRect(QRect(r.left, r.top, r.Width(), r.Height()));
    const QTransform t = m_painter->worldTransform();
    m_painter->setWorldTransform(QTransform());
    const std::optional<QBrush> pattern = MakeQBrush(m_brush);
    switch (rop) {
    case PATCOPY:
        if (pattern)
            FillDeviceRect(d, *pattern, QPainter::CompositionMode_Source);
        break;
    case PATINVERT:
        if (pattern)
            FillDeviceRect(d, *pattern, QPainter::RasterOp_SourceXorDestination);
        break;
    case PATANDDEST:
        if (pattern)
            FillDeviceRect(d, *pattern, QPainter::RasterOp_SourceAndDestination);
        break;
    case DSTINVERT: FillDeviceRect(d, QBrush(Qt::black), QPainter::RasterOp_NotDestination); break;
    case BLACKNESS: FillDeviceRect(d, QBrush(Qt::black), QPainter::CompositionMode_Source); break;
    case WHITENESS: FillDeviceRect(d, QBrush(Qt::white), QPainter::CompositionMode_Source); break;
    default:
        m_painter->setWorldTransform(t);
        return false;
    }
    m_painter->setWorldTransform(t);
    return true;
}

// Returns the requested colour with its top byte cleared, not a colour read back from the target.
COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    if (!m_painter)
        return CLR_INVALID;
    m_painter->fillRect(QRect(x, y, 1, 1), ToQColor(color));
    return color & 0x00FFFFFF;
}

// The point goes through the world transform first; no target image, no painter or a point outside
// the image gives CLR_INVALID.
COLORREF CDC::GetPixel(int x, int y) const
{
    const QImage* image = GetTargetImage();
    if (!image || !m_painter)
        return CLR_INVALID;
    const QPoint d = m_painter->worldTransform().map(QPoint(x, y));
    if (!image->valid(d))
        return CLR_INVALID;
    const QRgb p = image->pixel(d);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}
