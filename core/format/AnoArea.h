// CAnoArea: the region of the main picture an annotation is pinned to: bounds, a shape code
// and, for polygons, the corner points.
#pragma once

#include <cstdint>

#include "core/format/AnoPointArray.h"
#include "platform/system/WinTypes.h"

enum AnoShape : int32_t {
    kAnoShapeNone = 0,
    kAnoShapeRect = 1,
    kAnoShapeRoundRect = 2,
    kAnoShapeEllipse = 3,
    kAnoShapePolygon = 4,
};

class CAnoArea {
public:
    CAnoArea() = default;
    CAnoArea(const RECT& bounds, int32_t shape) : m_bounds(bounds), m_shape(shape) {}

    const RECT& GetRect() const { return m_bounds; }
    // Replaces the bounds only (shape and points unchanged).
    void SetRect(const RECT& bounds) { m_bounds = bounds; }
    int32_t GetShape() const { return m_shape; }
    void SetShape(int32_t shape) { m_shape = shape; }
    const CAnoPointArray& GetPoints() const { return m_points; }
    void SetPoints(const CAnoPointArray& points) { m_points = points; }
    // Shape 4 with a copy of the points; the bounds become their bounding rectangle.
    void SetPolygon(const CAnoPointArray& points);
    // Corner ellipse size of the rounded rectangle: min(width, height) / 3 of the bounds.
    LONG GetCornerSize() const;

    friend bool operator==(const CAnoArea&, const CAnoArea&) = default;

private:
    RECT m_bounds{};
    int32_t m_shape = kAnoShapeNone;
    CAnoPointArray m_points;
};
