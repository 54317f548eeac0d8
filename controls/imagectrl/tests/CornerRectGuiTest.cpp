// Quadrilateral areas: shape queries, clamping, normalising, rotation with the corner roles,
// and the hit test the handles and cursors rely on.
#include "controls/imagectrl/CornerRect.h"
#include "platform/gui/Rgn.h"

#include <gtest/gtest.h>

namespace {

// A kite whose corners are all distinct in x and y.
CCornerRect Kite()
{
    return CCornerRect(POINT{20, 10}, POINT{80, 20}, POINT{10, 70}, POINT{90, 60});
}

TEST(CornerRect, ShapeQueries)
{
    const CCornerRect r(RECT{10, 20, 40, 60});
    EXPECT_EQ(r.TopRight().x, 40);
    EXPECT_EQ(r.BottomLeft().y, 60);
    EXPECT_EQ(r.GetRect(), (RECT{10, 20, 40, 60}));
    EXPECT_TRUE(r.IsAxisAligned());
    EXPECT_FALSE(r.IsEmpty());
    EXPECT_EQ(r.GetWidth(), 30);
    EXPECT_EQ(r.GetHeight(), 40);

    const CCornerRect k = Kite();
    EXPECT_FALSE(k.IsAxisAligned());
    EXPECT_EQ(k.GetBoundingRect(), (RECT{10, 10, 90, 70}));
    EXPECT_EQ(k.GetRect(), (RECT{20, 10, 90, 60}));

    EXPECT_TRUE(CCornerRect().IsEmpty());
    EXPECT_TRUE(CCornerRect(RECT{10, 10, 10, 50}).IsEmpty());
    EXPECT_TRUE(CCornerRect(RECT{30, 10, 10, 50}).IsEmpty()); // inverted
    // Not axis-aligned, but all on one row: no height.
    EXPECT_TRUE(CCornerRect(POINT{0, 5}, POINT{10, 5}, POINT{3, 5}, POINT{12, 5}).IsEmpty());

    CCornerRect moved = k;
    moved.Offset(5, -5);
    EXPECT_NE(moved, k);
    moved.Offset(-5, 5);
    EXPECT_EQ(moved, k);
}

TEST(CornerRect, ClampAndNormalize)
{
    CCornerRect k = Kite();
    EXPECT_TRUE(k.ClampTo(RECT{0, 0, 100, 100}));
    EXPECT_EQ(k, Kite());
    EXPECT_FALSE(k.ClampTo(RECT{15, 15, 85, 65}));
    EXPECT_EQ(k, CCornerRect(POINT{20, 15}, POINT{80, 20}, POINT{15, 65}, POINT{85, 60}));

    CCornerRect flipped(RECT{40, 60, 10, 20});
    flipped.Normalize();
    EXPECT_EQ(flipped.GetRect(), (RECT{10, 20, 40, 60}));
}

TEST(CornerRect, RegionFollowsTheCorners)
{
    CRgn region;
    EXPECT_FALSE(CCornerRect().CreateRgn(region));
    ASSERT_TRUE(CCornerRect(RECT{10, 10, 20, 30}).CreateRgn(region));
    EXPECT_TRUE(region.PtInRegion(10, 10));
    EXPECT_TRUE(region.PtInRegion(19, 29));
    EXPECT_FALSE(region.PtInRegion(20, 10));
    ASSERT_TRUE(Kite().CreateRgn(region));
    EXPECT_TRUE(region.PtInRegion(50, 40));
    EXPECT_FALSE(region.PtInRegion(12, 12));
}

TEST(CornerRect, RotatesRectanglesAsRectangles)
{
    // A 100 x 50 picture turned a quarter: the area goes where its pixels go.
    const POINT centre{50, 25};
    const RECT turned{25, -25, 75, 75}; // the picture's rectangle after the turn
    CCornerRect a(RECT{10, 10, 30, 20});
    a.Rotate(90, centre, POINT{-turned.left, -turned.top});
    EXPECT_TRUE(a.IsAxisAligned());
    EXPECT_EQ(a.GetRect(), (RECT{30, 10, 40, 30}));

    CCornerRect back(RECT{30, 10, 40, 30});
    back.Rotate(270, POINT{25, 50}, POINT{-(-25), -25});
    EXPECT_EQ(back.GetRect(), (RECT{10, 10, 30, 20}));
}

TEST(CornerRect, RotationTurnsTheRolesAndCopiesKeepThem)
{
    const CCornerRect k = Kite();
    CCornerRect turned = k;
    turned.Rotate(90, POINT{50, 50}, POINT{0, 0});
    // Rotated about (50, 50) clockwise: (x, y) -> (100 - y, x). The corner that was at the
    // bottom left is now at the top left, and so on round.
    EXPECT_EQ(turned.TopLeft(), (POINT{30, 10}));      // was bottom-left (10, 70)
    EXPECT_EQ(turned.TopRight(), (POINT{90, 20}));     // was top-left (20, 10)
    EXPECT_EQ(turned.BottomRight(), (POINT{80, 80}));  // was top-right (80, 20)
    EXPECT_EQ(turned.BottomLeft(), (POINT{40, 90}));   // was bottom-right (90, 60)
    // Copies (the control hands out copies) carry the turn.
    const CCornerRect copy = turned;
    int code = 0;
    ASSERT_TRUE(copy.HitTest(30, 10, &code));
    EXPECT_EQ(code, kHitTopLeft);
    ASSERT_TRUE(copy.HitTest(80, 80, &code));
    EXPECT_EQ(code, kHitBottomRight);

    CCornerRect full = k;
    for (int i = 0; i < 4; ++i)
        full.Rotate(90, POINT{50, 50}, POINT{0, 0});
    EXPECT_EQ(full, k);
    CCornerRect half = k;
    half.Rotate(180, POINT{50, 50}, POINT{0, 0});
    EXPECT_EQ(half.TopLeft(), (POINT{10, 40})); // was bottom-right (90, 60)
}

struct HitCase {
    int x, y;
    bool hit;
    int code;
};

TEST(CornerRect, HitTestHandlesEdgesAndInside)
{
    const CCornerRect r(RECT{100, 100, 200, 160});
    const HitCase cases[] = {
        {95, 100, true, kHitTopLeft},       // 5 left of the corner: on its box
        {105, 100, true, kHitTopEdge},       // 5 right: past the box, on the top edge
        {104, 95, true, kHitTopLeft},
        {100, 105, true, kHitLeftEdge},
        {200, 160, true, kHitBottomRight},
        {195, 155, true, kHitBottomRight},
        {205, 160, false, 0},                // right of the box and the edge
        {96, 160, true, kHitBottomLeft},
        {200, 95, true, kHitTopRight},
        {96, 130, true, kHitLeftEdge},       // 4 beside the edge
        {95, 130, false, 0},                 // 5 beside it
        {150, 104, true, kHitTopEdge},
        {150, 96, true, kHitTopEdge},
        {150, 95, false, 0},
        {204, 130, true, kHitRightEdge},
        {150, 164, true, kHitBottomEdge},
        {150, 130, true, kHitMove},
        {150, 170, false, 0},
    };
    for (const HitCase& c : cases) {
        int code = -1;
        const bool hit = r.HitTest(c.x, c.y, &code);
        EXPECT_EQ(hit, c.hit) << c.x << "," << c.y;
        if (c.hit && c.code) {
            EXPECT_EQ(code, c.code) << c.x << "," << c.y;
        }
    }
}

TEST(CornerRect, HitTestWithoutHandles)
{
    const CCornerRect r(RECT{100, 100, 200, 160});
    int code = -1;
    EXPECT_TRUE(r.HitTest(100, 100, &code, false, true)); // left and top count
    EXPECT_EQ(code, kHitMove);
    EXPECT_FALSE(r.HitTest(200, 130, &code, false, true)); // right does not
    EXPECT_FALSE(r.HitTest(150, 160, &code, false, true)); // nor bottom
    EXPECT_FALSE(r.HitTest(95, 100, &code, false, true));  // no corner boxes
    EXPECT_TRUE(r.HitTest(150, 130, &code, false, false));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(r.HitTest(150, 130, &code, true, false));
    EXPECT_EQ(code, 0); // inside, but the area cannot be moved
}

TEST(CornerRect, HitTestOfAQuadrilateral)
{
    const CCornerRect k = Kite();
    int code = 0;
    ASSERT_TRUE(k.HitTest(50, 40, &code));
    EXPECT_EQ(code, kHitMove);
    // The left edge runs from (20, 10) to (10, 70): at row 40 it is at x = 15.
    ASSERT_TRUE(k.HitTest(19, 40, &code));
    EXPECT_EQ(code, kHitLeftEdge);
    EXPECT_FALSE(k.HitTest(5, 40, &code));
    ASSERT_TRUE(k.HitTest(50, 66, &code)); // near the bottom edge (65 at x = 50)
    EXPECT_EQ(code, kHitBottomEdge);
    EXPECT_FALSE(k.HitTest(50, 75, &code));
}

TEST(CornerRect, SidesWithoutExtentAreSafe)
{
    // At low zoom small areas collapse: sides without extent must not divide by zero.
    const CCornerRect dot(RECT{50, 50, 50, 50});
    const CCornerRect line(RECT{50, 50, 80, 50});
    const CCornerRect column(RECT{50, 50, 50, 90});
    const CCornerRect flat(POINT{10, 20}, POINT{30, 20}, POINT{10, 20}, POINT{30, 20});
    for (const CCornerRect& a : {dot, line, column, flat}) {
        for (int y = 40; y <= 100; y += 3) {
            for (int x = 0; x <= 100; x += 3) {
                int code = 0;
                a.HitTest(x, y, &code);
                a.HitTest(x, y, &code, false, true);
            }
        }
    }
    int code = 0;
    ASSERT_TRUE(line.HitTest(65, 52, &code));
    EXPECT_EQ(code, kHitTopEdge);
    ASSERT_TRUE(column.HitTest(52, 70, &code));
    EXPECT_EQ(code, kHitLeftEdge);
}

} // namespace
