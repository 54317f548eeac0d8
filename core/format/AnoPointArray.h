// CAnoPointArray: the corner points of a polygon annotation area, in main-picture pixels.
// They are always mapped onto the area's bounds when used, so a moved or rescaled area keeps
// its polygon without touching the points.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/system/WinTypes.h"

class CAnoPointArray {
public:
    CAnoPointArray() = default;
    explicit CAnoPointArray(std::vector<POINT> points) : m_points(std::move(points)) {}

    size_t GetSize() const { return m_points.size(); }
    bool IsEmpty() const { return m_points.empty(); }
    const POINT& operator[](size_t i) const { return m_points[i]; }
    void Add(POINT p) { m_points.push_back(p); }
    void RemoveAll() { m_points.clear(); }
    const std::vector<POINT>& Points() const { return m_points; }

    // min/max of the coordinates (a row of points gives zero height); empty list: (0,0,0,0).
    RECT GetBoundingRect() const;
    // Maps every point from the bounding rectangle onto `target` (integer arithmetic); writes
    // nothing when the box has zero width or height. Returns the number of points written.
    size_t MapToRect(std::vector<POINT>& out, const RECT& target) const;

    friend bool operator==(const CAnoPointArray&, const CAnoPointArray&) = default;

private:
    std::vector<POINT> m_points;
};
