/*
 * Sets up polygon areas and computes the rounded-rectangle corner size, taking the width and
 * height in 64 bits.
 */
#include "core/format/AnoArea.h"

#include <algorithm>
#include <cstdint>

void CAnoArea::SetPolygon(const CAnoPointArray& points)
{
    m_shape = kAnoShapePolygon;
    m_points = points;
    m_bounds = points.GetBoundingRect();
}

LONG CAnoArea::GetCornerSize() const
{
    const int64_t w = int64_t(m_bounds.right) - m_bounds.left;
    const int64_t h = int64_t(m_bounds.bottom) - m_bounds.top;
    return static_cast<LONG>(std::min(w, h) / 3);
}
