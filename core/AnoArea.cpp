/*
 * Makes an area a polygon and derives its corner size: a third of its bounds' shorter side.
 */
#include "core/AnoArea.h"

#include <algorithm>

void CAnoArea::SetPolygon(const CAnoPointArray& points)
{
    m_shape = kAnoShapePolygon;
    m_points = points;
    m_bounds = points.GetBoundingRect();
}

LONG CAnoArea::GetCornerSize() const
{
    return std::min(m_bounds.Width(), m_bounds.Height()) / 3;
}
