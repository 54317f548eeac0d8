// Areas moved, scaled and turned with their picture, and the point test by shape.
#include "ui/panes/AnoAreaTransform.h"

#include <gtest/gtest.h>

namespace {

// Makes an area from a rectangle, as a plain rectangle unless a shape is given.
CAnoArea Rect(RECT r, int32_t shape = kAnoShapeRect)
{
    return CAnoArea(r, shape);
}

TEST(AnoAreaTransform, ScaleUsesIntegerOriginAndSize)
{
    struct Case {
        RECT in;
        int oldSize, newSize;
        RECT out;
    };
    // The origin and the size are scaled separately and then added. For 2000 to 1828: left 100 →
    // 91, width 200 → 182, so right is 273, not 274. A size of 0 leaves the area unchanged, and
    // 3..4 at 2 to 1 gives origin 1 and size 0. In the last case 2,000,000 × 3000 is beyond 32
    // bits, yet the result must still come out right.
    const Case cases[] = {
        {{100, 100, 300, 200}, 2000, 1828, {91, 91, 273, 182}},
        {{100, 100, 300, 200}, 0, 1828, {100, 100, 300, 200}},
        {{100, 100, 300, 200}, 1828, 1828, {100, 100, 300, 200}},
        {{3, 3, 4, 4}, 2, 1, {1, 1, 1, 1}},
        {{2000000, 0, 3000000, 10}, 1000, 3000, {6000000, 0, 9000000, 30}}, // no overflow
    };
    for (const Case& c : cases) {
        CAnoArea area = Rect(c.in);
        ScaleArea(area, c.oldSize, c.newSize);
        EXPECT_EQ(area.GetRect(), c.out) << c.oldSize << " -> " << c.newSize;
    }
}

TEST(AnoAreaTransform, QuarterTurnsLandWhereTheTurnedPictureShowsTheArea)
{
    // A 100 x 60 picture; the area's corner pixels follow the picture's pixels.
    struct Case {
        int degrees;
        RECT out;
    };
    const RECT in{10, 20, 40, 30};
    // With picture width W = 100 and height H = 60, 90° maps (x, y) to (H − y, x), 270° maps it to
    // (y, W − x) and 180° to (W − x, H − y); the shape is kept.
    const Case cases[] = {
        {90, {60 - 30, 10, 60 - 20, 40}},
        {270, {20, 100 - 40, 30, 100 - 10}},
        {180, {100 - 40, 60 - 30, 100 - 10, 60 - 20}},
    };
    for (const Case& c : cases) {
        CAnoArea area = Rect(in, kAnoShapeEllipse);
        RotateArea(area, c.degrees, 100, 60);
        EXPECT_EQ(area.GetRect(), c.out) << c.degrees;
        EXPECT_EQ(area.GetShape(), kAnoShapeEllipse);
    }
}

TEST(AnoAreaTransform, APolygonTurnsItsPointsWithItsBounds)
{
    CAnoArea area;
    // A right triangle with its right angle at the top left.
    area.SetPolygon(CAnoPointArray({{10, 10}, {50, 10}, {10, 30}}));
    ASSERT_TRUE(AreaContains(area, POINT{12, 12}));
    ASSERT_FALSE(AreaContains(area, POINT{45, 27}));
    // Turned 90° in the 100 × 60 picture, the bounds become left 60 − 30 and right 60 − 10, and
    // the right angle moves from (10, 10) to (50, 10).
    RotateArea(area, 90, 100, 60);
    // Turned right, the right angle is at the top right of the turned bounds.
    EXPECT_EQ(area.GetRect(), (RECT{30, 10, 50, 50}));
    EXPECT_TRUE(AreaContains(area, POINT{47, 12}));
    EXPECT_FALSE(AreaContains(area, POINT{32, 47}));
    // The turned picture is 60 × 100, so a 270° turn in it brings the area back.
    RotateArea(area, 270, 60, 100);
    EXPECT_EQ(area.GetRect(), (RECT{10, 10, 50, 30}));
    EXPECT_TRUE(AreaContains(area, POINT{12, 12}));
    OffsetArea(area, 100, 5);
    EXPECT_EQ(area.GetRect(), (RECT{110, 15, 150, 35}));
    EXPECT_TRUE(AreaContains(area, POINT{112, 17})) << "the points are mapped onto the moved bounds";
}

TEST(AnoAreaTransform, PointsInsideByShape)
{
    const RECT r{0, 0, 100, 60};
    EXPECT_TRUE(AreaContains(Rect(r), POINT{1, 1}));
    // The right edge of a rectangle is not inside it.
    EXPECT_FALSE(AreaContains(Rect(r), POINT{100, 30})) << "right edge excluded";
    EXPECT_FALSE(AreaContains(Rect(r, kAnoShapeEllipse), POINT{2, 2})) << "outside the ellipse's corner";
    EXPECT_TRUE(AreaContains(Rect(r, kAnoShapeEllipse), POINT{50, 30}));
    // A rounded rectangle's corner point is outside it, though points near the middle of its top
    // edge are inside.
    EXPECT_FALSE(AreaContains(Rect(r, kAnoShapeRoundRect), POINT{0, 0}));
    EXPECT_TRUE(AreaContains(Rect(r, kAnoShapeRoundRect), POINT{10, 2}));
    EXPECT_FALSE(AreaContains(CAnoArea(), POINT{0, 0})) << "an empty area holds nothing";
}

} // namespace
