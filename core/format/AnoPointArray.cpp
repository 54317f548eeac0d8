/*
 * Computes the bounding box of a polygon's corner points and maps the points from that box onto a
 * target rectangle. MapToRect takes its source box from GetBoundingRect, so the same points follow
 * whatever rectangle they are mapped to.
 */
#include "core/format/AnoPointArray.h"

#include <algorithm>

RECT CAnoPointArray::GetBoundingRect() const
{
    if (m_points.empty())
        return RECT{};
    // Seeding with the first point rather than zeros keeps a polygon that lies wholly at positive
    // coordinates from gaining a corner at the origin.
    RECT r{m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
    for (const POINT& p : m_points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

size_t CAnoPointArray::MapToRect(std::vector<POINT>& out, const RECT& target) const
{
    out.clear();
    const RECT box = GetBoundingRect();
    const int64_t bw = int64_t(box.right) - box.left;
    const int64_t bh = int64_t(box.bottom) - box.top;
    // A zero span would divide by zero. For example, points (0,5) and (10,5) give bh = 0, and
    // `out` stays empty.
    if (bw == 0 || bh == 0)
        return 0;
    // For example, box (0,0)-(10,10), target (0,0)-(100,50) and point (5,5) give 0 + 100*5/10 = 50
    // and 0 + 50*5/10 = 25.
    const int64_t tw = int64_t(target.right) - target.left;
    const int64_t th = int64_t(target.bottom) - target.top;
    out.reserve(m_points.size());
    // Coordinates span up to 2^32, so the products need more than 64 bits.
    for (const POINT& p : m_points)
        out.push_back(POINT{static_cast<LONG>(target.left + __int128(tw) * (int64_t(p.x) - box.left) / bw),
                            static_cast<LONG>(target.top + __int128(th) * (int64_t(p.y) - box.top) / bh)});
    return out.size();
}
