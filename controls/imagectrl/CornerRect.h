// CCornerRect: a quadrilateral given by four corner points with the roles top-left, top-right,
// bottom-left and bottom-right. Annotation areas, the image control's selection and its
// notification payloads are of this type (image pixel coordinates; the bottom-right corner
// of an axis-aligned area is exclusive, as a RECT's).
//
// The roles are kept by position: point 0 is always the top-left corner, 1 top-right,
// 2 bottom-left, 3 bottom-right. Turning the roles (rotation) permutes the points, so every
// copy carries the turn with it.
#pragma once

#include "platform/system/WinTypes.h"

#include <cstddef>

class CRgn;

// Hit-test codes: bit sets of the sides a handle moves, plus whether it is a corner or an
// edge; kHitMove for the inside of a movable area.
constexpr int kHitLeft = 0x1000;
constexpr int kHitTop = 0x100;
constexpr int kHitRight = 0x10;
constexpr int kHitBottom = 0x1;
constexpr int kHitCorner = 0x10000;
constexpr int kHitEdge = 0x100000;
constexpr int kHitMove = 0x1111;
constexpr int kHitTopLeft = kHitCorner | kHitLeft | kHitTop;           // 0x11100
constexpr int kHitBottomLeft = kHitCorner | kHitLeft | kHitBottom;     // 0x11001
constexpr int kHitTopRight = kHitCorner | kHitTop | kHitRight;         // 0x10110
constexpr int kHitBottomRight = kHitCorner | kHitRight | kHitBottom;   // 0x10011
constexpr int kHitLeftEdge = kHitEdge | kHitLeft;                      // 0x101000
constexpr int kHitTopEdge = kHitEdge | kHitTop;                        // 0x100100
constexpr int kHitRightEdge = kHitEdge | kHitRight;                    // 0x100010
constexpr int kHitBottomEdge = kHitEdge | kHitBottom;                  // 0x100001

class CCornerRect {
public:
    // The smallest rectangle holding all the points (right and bottom on the last ones).
    static RECT BoundingRectOf(const POINT* points, size_t count);

    enum Role { TL = 0, TR = 1, BL = 2, BR = 3 };

    CCornerRect() = default;
    explicit CCornerRect(const RECT& r);
    CCornerRect(POINT topLeft, POINT topRight, POINT bottomLeft, POINT bottomRight);

    POINT& TopLeft() { return m_pt[TL]; }
    POINT& TopRight() { return m_pt[TR]; }
    POINT& BottomLeft() { return m_pt[BL]; }
    POINT& BottomRight() { return m_pt[BR]; }
    const POINT& TopLeft() const { return m_pt[TL]; }
    const POINT& TopRight() const { return m_pt[TR]; }
    const POINT& BottomLeft() const { return m_pt[BL]; }
    const POINT& BottomRight() const { return m_pt[BR]; }
    POINT& operator[](int role) { return m_pt[role & 3]; }
    const POINT& operator[](int role) const { return m_pt[role & 3]; }

    // From the top-left to the bottom-right corner.
    RECT GetRect() const { return RECT{m_pt[TL].x, m_pt[TL].y, m_pt[BR].x, m_pt[BR].y}; }
    RECT GetBoundingRect() const;
    LONG GetWidth() const { return GetBoundingRect().Width(); }
    LONG GetHeight() const { return GetBoundingRect().Height(); }
    bool IsAxisAligned() const;
    // An axis-aligned area is empty when its rectangle is; any other when its bounding
    // rectangle has no width or no height.
    bool IsEmpty() const;

    friend bool operator==(const CCornerRect& a, const CCornerRect& b);
    friend bool operator!=(const CCornerRect& a, const CCornerRect& b) { return !(a == b); }

    void Offset(LONG dx, LONG dy);
    // Clamps every corner into [left, right] x [top, bottom]; true when nothing changed.
    bool ClampTo(const RECT& r);
    // Swaps the x values of the left and right corners of a row, and the y values of the
    // top and bottom corners of a column, where they are the wrong way round.
    void Normalize();
    // A polygon region through the four corners (winding fill); false for an empty area.
    bool CreateRgn(CRgn& region) const;

    // Turns the area by whole degrees about the centre, then moves it by the shift (the image
    // control passes minus the rotated image's origin). An axis-aligned area is turned as a
    // rectangle; any other has each corner turned and its roles turned a quarter for every
    // 90 degrees.
    void Rotate(int degrees, POINT centre, POINT shift);

    // The hit code at a point (same coordinates as the area) in *code; false for no hit.
    // With handles: corner boxes of 10 x 10, edges within 4 pixels, then the inside (kHitMove,
    // or 0 when the area cannot be moved). Without handles only the inside counts.
    bool HitTest(int x, int y, int* code, bool handles = true, bool movable = true) const;

private:
    POINT m_pt[4]{};
};
