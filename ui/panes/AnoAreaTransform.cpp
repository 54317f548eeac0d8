/*
 * Moves, scales and rotates an annotation area in picture coordinates and tests whether a point
 * lies in its shape. Each transform reads the area's bounding rectangle and writes it back;
 * rotation also maps a polygon's points. The hit test checks the rectangle first, then the exact
 * shape.
 */
#include "ui/panes/AnoAreaTransform.h"

#include "media/image/FixedTrig.h"

#include <QPainterPath>
#include <QPolygon>
#include <vector>

void OffsetArea(CAnoArea& area, int dx, int dy)
{
    RECT r = area.GetRect();
    r.Offset(dx, dy);
    area.SetRect(r);
}

void ScaleArea(CAnoArea& area, int oldSize, int newSize)
{
    if (oldSize == 0 || oldSize == newSize)
        return;
    const RECT& r = area.GetRect();
    // 64-bit products keep large coordinates from overflowing; position and size are scaled apart.
    // Example, 100 to 50: rect 10,20,31,41 becomes left 5, top 10, width 21 to 10, so 5,10,15,20.
    const auto scale = [&](int64_t v) { return static_cast<LONG>(v * newSize / oldSize); };
    const LONG left = scale(r.left);
    const LONG top = scale(r.top);
    area.SetRect(RECT{left, top, left + scale(int64_t(r.right) - r.left), top + scale(int64_t(r.bottom) - r.top)});
}

void RotateArea(CAnoArea& area, int degrees, int width, int height)
{
    const POINT centre{width / 2, height / 2};
    const RECT picture = RotateRect(RECT{0, 0, width, height}, centre, degrees);
    RECT r = RotateRect(area.GetRect(), centre, degrees);
    // The rotated picture's top-left becomes the new origin, so the area stays in the rotated
    // picture's coordinates.
    r.Offset(-picture.left, -picture.top);
    if (area.GetShape() == kAnoShapePolygon) {
        CAnoPointArray points;
        for (const POINT& p : area.GetPoints().Points()) {
            POINT q = RotatePoint(p, centre, degrees);
            points.Add(POINT{q.x - picture.left, q.y - picture.top});
        }
        area.SetPoints(points);
    }
    area.SetRect(r);
}

bool AreaContains(const CAnoArea& area, POINT point)
{
    const RECT& r = area.GetRect();
    if (!r.Contains(point))
        return false;
    // The pixel's centre is tested, so a point on an edge pixel counts by where its middle lies.
    const QPointF p(point.x + 0.5, point.y + 0.5);
    QPainterPath path;
    switch (area.GetShape()) {
    case kAnoShapeEllipse:
        path.addEllipse(QRectF(r.left, r.top, r.Width(), r.Height()));
        return path.contains(p);
    case kAnoShapeRoundRect: {
        const qreal corner = area.GetCornerSize();
        // The corner size is a diameter, so half of it is the radius.
        path.addRoundedRect(QRectF(r.left, r.top, r.Width(), r.Height()), corner / 2, corner / 2);
        return path.contains(p);
    }
    case kAnoShapePolygon: {
        std::vector<POINT> mapped;
        if (area.GetPoints().MapToRect(mapped, r) < 3)
            return true; // a degenerate polygon stands for its bounds
        QPolygonF polygon;
        for (const POINT& q : mapped)
            polygon << QPointF(q.x, q.y);
        return polygon.containsPoint(p, Qt::OddEvenFill);
    }
    default:
        return true;
    }
}
