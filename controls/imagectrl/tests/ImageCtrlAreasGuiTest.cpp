// Areas drawn, moved and resized with the mouse through every handle at several zooms and
// rotations, with their notices; the square key, minimum size, edges; zoom clicks, the hand,
// cursors, hover, the lasso and dropping.
#include "ImageCtrlTestSupport.h"

#include "platform/gui/Clipboard.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Converts a POINT from the control's API into the QPoint that QTest and the drag helpers take.
QPoint Q(POINT p)
{
    return QPoint(p.x, p.y);
}

// Maps a client point to picture coordinates through the control's own ClientToImage. The
// expectations built from it follow whatever zoom, scroll and rotation are current, rather than
// fixed numbers.
POINT Image(CImageCtrl* ctrl, QPoint client)
{
    POINT p{};
    ctrl->ClientToImage(client.x(), client.y(), &p);
    return p;
}

// The notices of one drag: the press, at least one change, the end; the payloads are the
// area the control ends with.
void ExpectDragNotices(const CNoticeOwner& owner, const CCornerRect& area)
{
    // A drag must give at least three notices: the press, one change and the end.
    const std::vector<int> codes = owner.Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), ICN_LBUTTONDOWN);
    EXPECT_EQ(codes.back(), ICN_AREACHANGED);
    // Walks from the second code to the one before last. Any code in between other than
    // ICN_AREACHANGING fails, so a drag that reports anything else among the codes Codes() returns
    // is caught.
    for (size_t i = 1; i + 1 < codes.size(); ++i)
        EXPECT_EQ(codes[i], ICN_AREACHANGING);
    // Asserted before the payload is read, so the area comparisons below only run when the final
    // notice actually carries an area.
    ASSERT_TRUE(owner.Last(ICN_AREACHANGED)->hasArea);
    EXPECT_EQ(owner.Last(ICN_AREACHANGED)->area, area);
    // The last change notice already carries the end area, so the release adds no further
    // movement.
    EXPECT_EQ(owner.Last(ICN_AREACHANGING)->area, area);
    EXPECT_EQ(owner.Last(ICN_AREACHANGED)->idFrom, IDC_IMAGECTRL);
}

// Pairs a name for SCOPED_TRACE with a hit code. The test reads the kHitLeft, kHitRight, kHitTop
// and kHitBottom bits of the code, so a corner handle edits two sides of the expected rectangle
// and an edge handle edits one.
struct Handle {
    const char* name;
    int code;
};

// Runs once for each of 4 zooms and 4 rotations, 16 cases in all. Each case draws an area, moves
// it, then drags each of the eight handles, and checks the area and the notices after every drag.
TEST(ImageCtrlAreas, DrawMoveAndResizeThroughEveryHandle)
{
    const Handle handles[] = {
        {"top-left", kHitTopLeft},   {"top-right", kHitTopRight},     {"bottom-left", kHitBottomLeft},
        {"bottom-right", kHitBottomRight}, {"left", kHitLeftEdge},    {"top", kHitTopEdge},
        {"right", kHitRightEdge},    {"bottom", kHitBottomEdge},
    };
    // In these units 10000 is 100 %, so 5000 halves the picture and 40000 shows it four times
    // larger. A 640 x 480 picture at 5000 is shown as 320 x 240.
    for (int64_t zoom : {5000, 10000, 20000, 40000}) {
        for (int rotation : {0, 90, 180, 270}) {
            SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " rotation " << rotation);
            // A fresh harness for each case, so areas, zoom and rotation never carry over from the
            // previous case.
            ImageCtrlHarness t(400, 300);
            t.ShowCoded(640, 480);
            // The size is read after the turn: at 90 and 270 the width and height swap.
            ASSERT_TRUE(t.ctrl->Rotate(rotation));
            const SIZE size = t.image->GetSize();
            // Sets 100 % first, then zooms about the picture's centre.
            t.ctrl->SetZoomMode(TRUE, TRUE);
            t.ctrl->SetZoomAt(zoom, size.cx / 2, size.cy / 2);
            t.ctrl->SetMouseMode(kMouseModeArea);
            // The part of the picture that is actually visible. At the larger zooms the picture
            // exceeds the client area, so the drag points are chosen inside this intersection to
            // make sure they land on pixels.
            const RECT shown = IntersectRects(t.ctrl->GetClientRect(), t.ctrl->GetImageRect());

            // Draw.
            const QPoint a(shown.left + shown.Width() / 4, shown.top + shown.Height() / 4);
            // Points a quarter and three quarters of the way across the visible part. For a
            // visible span 0..400, a.x is 100 and b.x is 300, so both ends lie on the picture.
            const QPoint b(shown.left + shown.Width() * 3 / 4, shown.top + shown.Height() * 3 / 4);
            const POINT ia = Image(t.ctrl, a), ib = Image(t.ctrl, b);
            t.owner.Clear();
            Drag(t.ctrl, a, b);
            // A drawn area runs from the picture pixel under the press to the one under the
            // release. The expectation uses the same mapping as the control, so rounding at 50 %
            // or 400 % matches.
            CCornerRect expected(RECT{ia.x, ia.y, ib.x, ib.y});
            EXPECT_EQ(t.ctrl->GetActiveArea(), expected);
            ExpectDragNotices(t.owner, expected);
            // The repainting done during the drag must leave the screen the same as t.Fresh().
            EXPECT_TRUE(SameImage(t.Screen(), t.Fresh()));

            // Move.
            const RECT r = expected.GetRect();
            // Presses at the area's centre, far from its edges, so the hit is a move rather than a
            // handle.
            const QPoint inside = Q(t.ctrl->ImageToClient(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
            // Uses unequal x and y offsets, so a swapped axis under rotation would show up.
            const QPoint to = inside + QPoint(17, -11);
            const POINT from = Image(t.ctrl, inside), dest = Image(t.ctrl, to);
            t.owner.Clear();
            Drag(t.ctrl, inside, to);
            // The expected offset is the difference of the two ends in picture pixels, not a
            // converted client offset. This keeps the rounding the same as the control's.
            expected.Offset(dest.x - from.x, dest.y - from.y);
            EXPECT_EQ(t.ctrl->GetActiveArea(), expected);
            ExpectDragNotices(t.owner, expected);

            // Resize through each handle in turn.
            for (const Handle& h : handles) {
                SCOPED_TRACE(h.name);
                // Converted again on every turn, because the previous handle drag changed the
                // area.
                const CCornerRect client = t.ctrl->ImageToClient(t.ctrl->GetActiveArea());
                const RECT c = client.GetRect();
                const QPoint centre((c.left + c.right) / 2, (c.top + c.bottom) / 2);
                // Grabs on the side each bit names, and at the centre along any axis with no bit.
                // For example, "top" grabs at (centre.x, c.top) and "bottom-left" at (c.left,
                // c.bottom).
                const QPoint grab((h.code & kHitLeft) ? c.left : (h.code & kHitRight) ? c.right : centre.x(),
                                  (h.code & kHitTop) ? c.top : (h.code & kHitBottom) ? c.bottom : centre.y());
                int code = 0;
                // Index 0 is the only area. Asserting the code as well makes sure the drag starts
                // on the intended handle and not on a neighbour or inside the area.
                ASSERT_EQ(t.ctrl->HitTestAreas(grab.x(), grab.y(), &code), 0);
                ASSERT_EQ(code, h.code);
                const QPoint release = grab + QPoint(13, 9);
                const POINT p = Image(t.ctrl, release);
                // Starts from the current area in picture coordinates and moves only the sides the
                // handle owns, each to the release pixel.
                RECT want = t.ctrl->GetActiveArea().GetRect();
                if (h.code & kHitLeft)
                    want.left = p.x;
                if (h.code & kHitRight)
                    want.right = p.x;
                if (h.code & kHitTop)
                    want.top = p.y;
                if (h.code & kHitBottom)
                    want.bottom = p.y;
                t.owner.Clear();
                Drag(t.ctrl, grab, release);
                EXPECT_EQ(t.ctrl->GetActiveArea(), CCornerRect(want));
                ExpectDragNotices(t.owner, CCornerRect(want));
            }
            EXPECT_TRUE(SameImage(t.Screen(), t.Fresh()));
        }
    }
}

// Every test gets its own harness with a 640 x 480 picture, shown at 100 % in area mode.
struct AreaTest : ::testing::Test {
    ImageCtrlHarness h{400, 300};
    void SetUp() override
    {
        h.ShowCoded(640, 480);
        h.ctrl->SetZoomMode(TRUE, TRUE); // 100 %, picture pixel = client pixel
        h.ctrl->SetMouseMode(kMouseModeArea);
    }
};

TEST_F(AreaTest, TurnedQuadrilateralKeepsItsCornersForTheHandles)
{
    // A kite whose corners all differ, so each corner's new place after the turn is
    // distinguishable.
    const CCornerRect kite(POINT{120, 40}, POINT{260, 60}, POINT{100, 200}, POINT{280, 180});
    ASSERT_TRUE(h.ctrl->SetArea(kite));
    ASSERT_TRUE(h.ctrl->Rotate(90)); // 640 x 480 -> 480 x 640: corner (x, y) -> (480 - y, x)
    const CCornerRect turned = h.ctrl->GetActiveArea();
    EXPECT_EQ(turned.TopLeft(), (POINT{280, 100}));     // was bottom-left
    EXPECT_EQ(turned.TopRight(), (POINT{440, 120}));    // was top-left
    EXPECT_EQ(turned.BottomRight(), (POINT{420, 260})); // was top-right
    EXPECT_EQ(turned.BottomLeft(), (POINT{300, 280}));  // was bottom-right

    // Dragging the top-left handle of the copy moves that very corner.
    h.ctrl->SetFreeCorner(TRUE);
    const QPoint grab = Q(h.ctrl->ImageToClient(turned.TopLeft()));
    int code = 0;
    ASSERT_EQ(h.ctrl->HitTestAreas(grab.x(), grab.y(), &code), 0);
    ASSERT_EQ(code, kHitTopLeft);
    Drag(h.ctrl, grab, grab + QPoint(10, 6));
    CCornerRect want = turned;
    // The grabbed corner was (280, 100). At 100 % the client move of (10, 6) is also the picture
    // move, giving (290, 106).
    want.TopLeft() = POINT{290, 106};
    EXPECT_EQ(h.ctrl->GetActiveArea(), want);
    // The top edge moves its two corners.
    const QPoint top = Q(h.ctrl->ImageToClient(POINT{365, 113}));
    ASSERT_EQ(h.ctrl->HitTestAreas(top.x(), top.y(), &code), 0);
    ASSERT_EQ(code, kHitTopEdge);
    // Only the vertical part of the move counts for a top-edge drag. The sideways 3 is dropped,
    // and both top corners lose 7 in y: 106 to 99 and 120 to 113.
    Drag(h.ctrl, top, top + QPoint(3, -7));
    want.TopLeft().y -= 7;
    want.TopRight().y -= 7;
    EXPECT_EQ(h.ctrl->GetActiveArea(), want);
    EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
}

TEST_F(AreaTest, SquareKeyMinimumSizeAndImageEdges)
{
    // The drag spans 40 x 20. With Shift the area becomes a square on the smaller side, 20 x 20,
    // from the press point.
    Drag(h.ctrl, QPoint(10, 10), QPoint(50, 30), Qt::ShiftModifier);
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect(), (RECT{10, 10, 30, 30}));

    // Dragged back onto the pixel pressed on: widened to 1 x 1, not refused.
    QTest::mousePress(h.ctrl, Qt::LeftButton, {}, QPoint(200, 200));
    // Goes out and back, so the release follows a real move that returns onto the pressed pixel,
    // rather than coming from a bare click.
    MoveWithButton(h.ctrl, QPoint(203, 204));
    MoveWithButton(h.ctrl, QPoint(200, 200));
    QTest::mouseRelease(h.ctrl, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect(), (RECT{200, 200, 201, 201}));
    // The new area replaces the square instead of adding to it.
    EXPECT_EQ(h.ctrl->GetAreaCount(), 1);

    // Moved past the right edge: stops at the edge.
    h.ctrl->ScrollHorz(SB_RIGHT);
    ASSERT_TRUE(h.ctrl->SetArea(CCornerRect(RECT{600, 100, 630, 150})));
    const QPoint inside = Q(h.ctrl->ImageToClient(POINT{615, 125}));
    // A 100-pixel move would take the 30-wide area from 600..630 to 700..730. It stops with its
    // right side on the edge: 610..640.
    Drag(h.ctrl, inside, inside + QPoint(100, 0));
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect(), (RECT{610, 100, 640, 150}));

    // A resize never goes below the minimum size.
    h.ctrl->SetMinAreaSize(20, 10);
    const QPoint right = Q(h.ctrl->ImageToClient(POINT{640, 125}));
    // Pressing one pixel inside the right side hits the right-edge handle. A 59-pixel pull would
    // leave a negative width, so it stops at the minimum width of 20: 610..630.
    Drag(h.ctrl, right - QPoint(1, 0), right - QPoint(60, 0));
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect(), (RECT{610, 100, 630, 150}));
}

TEST_F(AreaTest, DraggingPastTheWindowScrollsByLines)
{
    h.owner.Clear();
    const RECT c = h.ctrl->GetClientRect();
    QTest::mousePress(h.ctrl, Qt::LeftButton, {}, QPoint(100, 100));
    MoveWithButton(h.ctrl, QPoint(200, 150));
    // Each move that ends outside the client area scrolls one step of 8 along each axis that is
    // outside. Right alone gives 8. Right and below then gives 16 horizontally and 8 vertically.
    MoveWithButton(h.ctrl, QPoint(c.right + 20, 150));
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_HORZ), 8);
    MoveWithButton(h.ctrl, QPoint(c.right + 25, c.bottom + 5));
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_HORZ), 16);
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_VERT), 8);
    QTest::mouseRelease(h.ctrl, Qt::LeftButton, {}, QPoint(c.right + 25, c.bottom + 5));
    // One ICN_HSCROLL for each of the two moves that scrolled sideways.
    EXPECT_EQ(h.owner.Count(ICN_HSCROLL), 2);
    // The area's start stays at picture x 100 because it was recorded in picture coordinates
    // before any scrolling.
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect().left, 100);
    EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
}

TEST_F(AreaTest, SelectionSetters)
{
    // The second selection replaces the first, so one area remains.
    h.ctrl->SetSelection(CCornerRect(RECT{10, 10, 50, 50}));
    h.ctrl->SetSelection(CCornerRect(RECT{60, 60, 90, 90}));
    EXPECT_EQ(h.ctrl->GetAreaCount(), 1);
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect(), (RECT{60, 60, 90, 90}));
    h.ctrl->SelectWholeImage();
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect(), (RECT{0, 0, 640, 480}));
    h.ctrl->ClearSelection();
    EXPECT_EQ(h.ctrl->GetAreaCount(), 0);
    EXPECT_TRUE(h.ctrl->GetActiveArea().IsEmpty());

    h.ctrl->SetMultipleAreas(TRUE);
    h.ctrl->SetSelection(CCornerRect(RECT{10, 10, 50, 50}));
    ASSERT_TRUE(h.ctrl->SetAreas({CCornerRect(RECT{1, 1, 5, 5}), CCornerRect(RECT{600, 400, 700, 500})}));
    // The second area, 600..700 x 400..500, is clamped to the picture's 640 x 480.
    EXPECT_EQ(h.ctrl->GetArea(1).GetRect(), (RECT{600, 400, 640, 480})); // clamped into the picture
    // The last area set becomes the active one.
    EXPECT_EQ(h.ctrl->GetActiveIndex(), 1);
    // 700..720 lies wholly right of the picture, so SetAreas fails. The area inside is still kept.
    EXPECT_FALSE(h.ctrl->SetAreas({CCornerRect(RECT{1, 1, 5, 5}), CCornerRect(RECT{700, 10, 720, 20})}));
    EXPECT_EQ(h.ctrl->GetAreaCount(), 1); // the one outside was refused
    // Index 3 does not exist. The next call places an area wholly outside the picture. Both are
    // refused, and area 0 stays unchanged.
    EXPECT_FALSE(h.ctrl->ReplaceArea(3, CCornerRect(RECT{1, 1, 2, 2})));
    EXPECT_FALSE(h.ctrl->ReplaceArea(0, CCornerRect(RECT{900, 900, 950, 950})));
    EXPECT_EQ(h.ctrl->GetArea(0).GetRect(), (RECT{1, 1, 5, 5}));
    // The limit rectangle clamps new areas: 50..150 x 150..300 becomes 100..150 x 150..200.
    h.ctrl->SetLimitRect(RECT{100, 100, 200, 200});
    ASSERT_TRUE(h.ctrl->SetArea(CCornerRect(RECT{50, 150, 150, 300})));
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect(), (RECT{100, 150, 150, 200}));

    // With several areas, a press picks the area under the pointer and drags that one.
    h.ctrl->SetLimitRect(RECT{});
    ASSERT_TRUE(h.ctrl->SetAreas({CCornerRect(RECT{10, 10, 60, 60}), CCornerRect(RECT{100, 100, 160, 160})}));
    // Area 1 is active before the press. The check that index 0 becomes active then shows that the
    // press picked the area under the pointer.
    h.ctrl->ReplaceArea(1, CCornerRect(RECT{100, 100, 160, 160}));
    Drag(h.ctrl, QPoint(30, 30), QPoint(40, 45));
    EXPECT_EQ(h.ctrl->GetActiveIndex(), 0);
    // Moved by (10, 15): 10..60 becomes 20..70 horizontally and 25..75 vertically.
    EXPECT_EQ(h.ctrl->GetArea(0).GetRect(), (RECT{20, 25, 70, 75}));
    EXPECT_EQ(h.ctrl->GetArea(1).GetRect(), (RECT{100, 100, 160, 160}));
}

TEST_F(AreaTest, LassoCollectsClampedPoints)
{
    h.ctrl->SetMouseMode(kMouseModeLasso);
    h.owner.Clear();
    QTest::mousePress(h.ctrl, Qt::LeftButton, {}, QPoint(50, 60));
    // The repeated point appears only once in the expected list.
    for (QPoint p : {QPoint(80, 60), QPoint(80, 60), QPoint(90, 100), QPoint(40, 90)})
        MoveWithButton(h.ctrl, p);
    QTest::mouseRelease(h.ctrl, Qt::LeftButton, {}, QPoint(40, 90));
    const std::vector<POINT> want{{50, 60}, {80, 60}, {90, 100}, {40, 90}};
    EXPECT_EQ(h.ctrl->GetLassoPoints(), want);
    // The area is the bounding box of the lasso points: x 40..90, y 60..100.
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect(), (RECT{40, 60, 90, 100}));
    EXPECT_EQ(h.owner.Codes().back(), ICN_AREACHANGED);
    EXPECT_EQ(h.owner.Count(ICN_AREACHANGING), 2); // a flat first box is not an area
}

TEST_F(AreaTest, ZoomClicks)
{
    h.ctrl->SetCursors(-1, -1, 1069);
    h.ctrl->SetMouseMode(kMouseModeZoomStep);
    // From 9500 one step goes to 10500, and Ctrl steps back to 9500.
    h.ctrl->SetZoomAt(9500, 320, 240);
    const QPoint at(150, 120);
    const POINT under = Image(h.ctrl, at);
    h.owner.Clear();
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 10500);
    EXPECT_EQ(h.owner.Codes().front(), ICN_LBUTTONDOWN);
    EXPECT_EQ(h.owner.Codes().back(), ICN_ZOOMED);
    const POINT after = Image(h.ctrl, at);
    EXPECT_NEAR(after.x, under.x, 1); // the clicked point stays under the pointer
    EXPECT_NEAR(after.y, under.y, 1);
    QTest::mouseClick(h.ctrl, Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 9500);
    QTest::mouseClick(h.ctrl, Qt::RightButton, {}, at); // the key is up again

    // At the maximum: cursor 3 and a click does nothing.
    h.ctrl->SetZoomAt(100000, 320, 240);
    h.owner.Clear();
    QTest::mouseMove(h.ctrl, at);
    EXPECT_EQ(h.owner.Codes(true).back(), ICN_CURSOR3);
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 100000);
    EXPECT_EQ(h.owner.Count(ICN_ZOOMED), 0);

    // Doubling refuses rather than clamps.
    h.ctrl->SetMouseMode(kMouseModeZoomDouble);
    h.ctrl->SetZoomAt(60000, 320, 240);
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 60000);
    QTest::mouseClick(h.ctrl, Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 30000);
    h.ctrl->SetMouseMode(kMouseModeZoomHalve);
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 15000);

    // Without internal zoom the owner is asked.
    h.ctrl->SetInternalZoom(FALSE);
    h.owner.Clear();
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    QTest::mouseClick(h.ctrl, Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 15000);
    EXPECT_EQ(h.owner.Count(ICN_ZOOMIN), 1);
    EXPECT_EQ(h.owner.Count(ICN_ZOOMOUT), 1);
    EXPECT_EQ(h.owner.Count(ICN_ZOOMED), 2);
    // After SetZoomMode(FALSE), a click reports only the press and ICN_ZOOMIN, with no ICN_ZOOMED.
    h.ctrl->SetZoomMode(FALSE);
    h.owner.Clear();
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.owner.Codes(), (std::vector<int>{ICN_LBUTTONDOWN, ICN_ZOOMIN}));
    h.ctrl->SetInternalZoom(TRUE);
    h.owner.Clear();
    QTest::mouseDClick(h.ctrl, Qt::LeftButton, {}, at);
    QTest::mouseRelease(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.owner.Codes(), (std::vector<int>{ICN_LBUTTONDBLCLK})); // fit mode: nothing
}

TEST_F(AreaTest, TheLoupeReachesTheSmallestZoomTimesItsFactor)
{
    h.ctrl->SetCursors(-1, -1, 1069);
    h.ctrl->SetMouseMode(kMouseModeZoomDouble);
    // With a minimum of 2500 and a factor of 16, the loupe reaches 40000. Doubling from 20000 just
    // arrives there.
    h.ctrl->SetZoomLimits(2500, 100000);
    h.ctrl->SetLoupeFactor(16);
    h.ctrl->SetZoomAt(20000, 320, 240);
    const QPoint at(150, 120);
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 40000);
    h.owner.Clear();
    // Moves to a new point so the cursor is looked up again at 40000.
    QTest::mouseMove(h.ctrl, at + QPoint(1, 0));
    EXPECT_EQ(h.owner.Codes(true).back(), ICN_CURSOR3) << "2500 x 16 is as far as the loupe goes";
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 40000);
    // Steps clamp at the loupe's reach; without a factor the limits alone hold.
    h.ctrl->SetMouseMode(kMouseModeZoomStep);
    h.ctrl->SetZoomSteps(10, 300);
    // A step from 39000 is clamped to 40000. With the factor removed, the next step reaches 70000.
    h.ctrl->SetZoomAt(39000, 320, 240);
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 40000);
    h.ctrl->SetLoupeFactor(0);
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 70000);
    // A factor too large for the limits leaves the limits in charge.
    h.ctrl->SetLoupeFactor(1000);
    QTest::mouseClick(h.ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctrl->GetZoom(), 100000);
}

TEST_F(AreaTest, ZoomKeyPollRefreshesTheCursor)
{
    h.ctrl->SetCursors(1067, 1068, 1069);
    h.ctrl->SetMouseMode(kMouseModeZoomStep);
    // In zoom-step mode a 150 ms timer polls the keys. The WM_TIMER messages below drive that poll
    // by hand instead of waiting.
    EXPECT_TRUE(h.ctrl->HasTimer(kImageCtrlKeyTimer));
    EXPECT_EQ(h.ctrl->GetTimerPeriod(kImageCtrlKeyTimer), 150u);
    QTest::mouseMove(h.ctrl, QPoint(100, 100));
    EXPECT_EQ(h.owner.Codes(true).back(), ICN_CURSOR1);
    QTest::keyPress(&h.owner, Qt::Key_Control, Qt::ControlModifier);
    h.owner.Clear();
    h.ctrl->SendMessage(WM_TIMER, kImageCtrlKeyTimer);
    EXPECT_EQ(h.owner.Codes(true), (std::vector<int>{ICN_CURSOR2}));
    // The cursor notice comes only when the key state changes between polls.
    h.ctrl->SendMessage(WM_TIMER, kImageCtrlKeyTimer); // no change, no refresh
    EXPECT_EQ(h.owner.Codes(true).size(), 1u);
    QTest::keyRelease(&h.owner, Qt::Key_Control, Qt::NoModifier);
    h.ctrl->SendMessage(WM_TIMER, kImageCtrlKeyTimer);
    EXPECT_EQ(h.owner.Codes(true).back(), ICN_CURSOR1);
    // Leaving the zoom modes stops the polling timer.
    h.ctrl->SetMouseMode(kMouseModeArea);
    EXPECT_FALSE(h.ctrl->HasTimer(kImageCtrlKeyTimer));
}

TEST_F(AreaTest, HandDragScrolls)
{
    h.ctrl->SetMouseMode(kMouseModeHand);
    h.ctrl->ScrollHorz(SB_THUMBPOSITION, 100);
    h.ctrl->ScrollVert(SB_THUMBPOSITION, 100);
    h.owner.Clear();
    // A drag of (-50, -30) scrolls by (+50, +30), from 100 to 150 and 130. The picture follows the
    // pointer.
    Drag(h.ctrl, QPoint(200, 150), QPoint(150, 120));
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_HORZ), 150);
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_VERT), 130);
    const std::vector<int> codes = h.owner.Codes();
    EXPECT_EQ(codes[0], ICN_LBUTTONDOWN);
    // ICN_HANDSTART comes right after the press notice.
    EXPECT_EQ(codes[1], ICN_HANDSTART);
    EXPECT_EQ(codes.back(), ICN_HANDEND);
    EXPECT_GE(h.owner.Count(ICN_HSCROLL), 1);
    EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
}

// The owner ends a drag under a held button (before changing the zoom): the area is reported
// as on release and later moves with the button still held change nothing.
TEST_F(AreaTest, EndDragFinishesAreaAndHandDrags)
{
    h.owner.Clear();
    QTest::mousePress(h.ctrl, Qt::LeftButton, {}, QPoint(40, 30));
    MoveWithButton(h.ctrl, QPoint(120, 90));
    ASSERT_TRUE(h.ctrl->IsDragging());
    h.ctrl->EndDrag();
    EXPECT_FALSE(h.ctrl->IsDragging());
    // EndDrag reports the area exactly as a release at the last move would.
    ExpectDragNotices(h.owner, CCornerRect(RECT{40, 30, 120, 90}));
    h.owner.Clear();
    // The button is still held, but the drag is over, so this move changes nothing.
    MoveWithButton(h.ctrl, QPoint(200, 200));
    QTest::mouseRelease(h.ctrl, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(h.ctrl->GetActiveArea(), CCornerRect(RECT{40, 30, 120, 90}));
    EXPECT_EQ(h.owner.Count(ICN_AREACHANGING) + h.owner.Count(ICN_AREACHANGED), 0);
    h.ctrl->EndDrag(); // no drag: no notice
    EXPECT_EQ(h.owner.Count(ICN_AREACHANGED), 0);

    h.ctrl->SetMouseMode(kMouseModeHand);
    h.owner.Clear();
    QTest::mousePress(h.ctrl, Qt::LeftButton, {}, QPoint(200, 150));
    MoveWithButton(h.ctrl, QPoint(180, 140));
    // Ending a hand drag sends ICN_HANDEND once. The later move and release neither scroll nor
    // send it again.
    h.ctrl->EndDrag();
    EXPECT_EQ(h.owner.Codes().back(), ICN_HANDEND);
    const int x = h.ctrl->GetScrollPos(SB_HORZ);
    MoveWithButton(h.ctrl, QPoint(100, 100));
    QTest::mouseRelease(h.ctrl, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_HORZ), x);
    EXPECT_EQ(h.owner.Count(ICN_HANDEND), 1);
}

struct CursorCase {
    QPoint at;
    int notice;
    Qt::CursorShape shape;
};

TEST_F(AreaTest, CursorsInAreaMode)
{
    h.ctrl->SetZoom(5000); // 320 x 240, centred: room beside the picture
    const RECT img = h.ctrl->GetImageRect();
    ASSERT_TRUE(h.ctrl->SetArea(CCornerRect(RECT{40, 40, 200, 160})));
    const CCornerRect c = h.ctrl->ImageToClient(h.ctrl->GetActiveArea());
    // Corners get diagonal cursors, the top edge a vertical one, the left edge a horizontal one,
    // and the inside a move cursor. The picture outside the area gets the cross, and the room
    // beside the picture gets the arrow.
    const CursorCase cases[] = {
        {Q(c.TopLeft()), ICN_CURSORSIZE, Qt::SizeFDiagCursor},
        {Q(c.TopRight()), ICN_CURSORSIZE, Qt::SizeBDiagCursor},
        {QPoint(c.TopLeft().x + 30, c.TopLeft().y), ICN_CURSORSIZE, Qt::SizeVerCursor},
        {QPoint(c.TopLeft().x, c.TopLeft().y + 30), ICN_CURSORSIZE, Qt::SizeHorCursor},
        {QPoint(c.TopLeft().x + 30, c.TopLeft().y + 30), ICN_CURSORMOVE, Qt::SizeAllCursor},
        {QPoint(img.right - 5, img.bottom - 5), ICN_CURSORIMAGE, Qt::CrossCursor},
        {QPoint(img.left - 10, img.top + 10), ICN_CURSORARROW, Qt::ArrowCursor},
    };
    for (const CursorCase& k : cases) {
        h.owner.Clear();
        QTest::mouseMove(h.ctrl, k.at);
        ASSERT_FALSE(h.owner.Codes(true).empty()) << k.at.x() << "," << k.at.y();
        EXPECT_EQ(h.owner.Codes(true).back(), k.notice) << k.at.x() << "," << k.at.y();
        EXPECT_EQ(h.ctrl->cursor().shape(), k.shape) << k.at.x() << "," << k.at.y();
    }
    // With areas fixed, the inside of the area shows the cross cursor.
    h.ctrl->SetAreasMovable(FALSE);
    h.owner.Clear();
    QTest::mouseMove(h.ctrl, QPoint(c.TopLeft().x + 31, c.TopLeft().y + 30));
    EXPECT_EQ(h.owner.Codes(true).back(), ICN_CURSORSIZE);
    EXPECT_EQ(h.ctrl->cursor().shape(), Qt::CrossCursor);
    // With areas disabled, the same spot counts as plain picture for the notice.
    h.ctrl->EnableAreas(FALSE);
    QTest::mouseMove(h.ctrl, QPoint(c.TopLeft().x + 30, c.TopLeft().y + 31));
    EXPECT_EQ(h.owner.Codes(true).back(), ICN_CURSORARROW);
}

TEST_F(AreaTest, HoverNotices)
{
    h.ctrl->EnableMouseTracking(TRUE);
    h.owner.Clear();
    // The first tracked move gives ICN_MOUSEENTER with its own point, and the next gives
    // ICN_MOUSEMOVE.
    QTest::mouseMove(h.ctrl, QPoint(30, 40));
    QTest::mouseMove(h.ctrl, QPoint(31, 42));
    ASSERT_EQ(h.owner.Codes(), (std::vector<int>{ICN_MOUSEENTER, ICN_MOUSEMOVE}));
    EXPECT_TRUE(h.owner.notices.size() >= 2);
    EXPECT_EQ(h.owner.Last(ICN_MOUSEENTER)->point, (POINT{30, 40})); // the first point is not lost
    EXPECT_EQ(h.owner.Last(ICN_MOUSEMOVE)->point, (POINT{31, 42}));
    // The ants timer also checks for leaving. While the pointer is over the control it sends
    // nothing, and once the pointer is off it sends ICN_MOUSELEAVE only once.
    h.ctrl->SendMessage(WM_TIMER, kImageCtrlAntsTimer);
    EXPECT_EQ(h.owner.Count(ICN_MOUSELEAVE), 0);
    QTest::mouseMove(&h.owner, QPoint(5, 5)); // off the control
    h.ctrl->SendMessage(WM_TIMER, kImageCtrlAntsTimer);
    EXPECT_EQ(h.owner.Count(ICN_MOUSELEAVE), 1);
    h.ctrl->SendMessage(WM_TIMER, kImageCtrlAntsTimer);
    EXPECT_EQ(h.owner.Count(ICN_MOUSELEAVE), 1);
}

TEST_F(AreaTest, RightButtonNotice)
{
    h.owner.Clear();
    POINT anchor{};
    // The anchor is read inside the notice, while the right press is being handled.
    h.owner.onNotice = [&](const Notice& n) {
        if (n.code == ICN_RBUTTONDOWN)
            anchor = h.ctrl->GetAnchorPoint();
    };
    h.ctrl->ScrollHorz(SB_THUMBPOSITION, 100);
    QTest::mouseClick(h.ctrl, Qt::RightButton, {}, QPoint(20, 30));
    EXPECT_EQ(h.owner.Codes(), (std::vector<int>{ICN_HSCROLL, ICN_RBUTTONDOWN}));
    // Scrolled 100 to the right at 100 %, client (20, 30) is picture (120, 30). The ICN_HSCROLL
    // from ScrollHorz comes before the press notice.
    EXPECT_EQ(anchor, (POINT{120, 30}));
    EXPECT_TRUE(h.ctrl->IsAnchorOnImage());
}

// Level 0 entries are popups and level 1 entries their items; an item with id 0 and empty text is
// a separator. Menu 161 shows its first popup's items.
const MenuItemResource kMenuItems[] = {
    {0, 0, "Image"}, {1, 57634, "Copy"}, {1, 0, ""}, {1, 249, "Zoom in"}, {0, 0, "Other"}, {1, 9, "x"},
};
const MenuResource kMenus[] = {{161, kMenuItems}};
const ResourceModule kModule{{}, kMenus, {}, {}, {}};

TEST_F(AreaTest, ContextMenuSendsItsCommandToTheMainWindow)
{
    CWinApp app("test", &kModule);
    CFrameWnd frame;
    app.SetMainWnd(&frame);
    UINT ran = 0;
    // Commands are registered on the main window; ran records which one ran.
    frame.AddCommand(57634, [&] { ran = 57634; });
    frame.AddCommand(249, [&] { ran = 249; });
    h.ctrl->SetContextMenu(161);
    QStringList shown;
    // Posted with a zero delay, so it runs once the menu's own event loop is going. It reads the
    // items, then moves down twice and presses Return. The separator is skipped, so Zoom in runs.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            shown << a->text();
        QTest::keyClick(menu, Qt::Key_Down); // Copy
        QTest::keyClick(menu, Qt::Key_Down); // over the separator to Zoom in
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 30), h.ctrl->mapToGlobal(QPoint(30, 30)));
    QApplication::sendEvent(h.ctrl, &event);
    // Lets the posted and pending events run before the checks.
    Pump();
    EXPECT_EQ(shown, (QStringList{"Copy", "", "Zoom in"}));
    EXPECT_EQ(ran, 249u);
}

TEST_F(AreaTest, ModalLoopEndsWithReturnOrEscape)
{
    EXPECT_FALSE(h.ctrl->ContinueModal());
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(h.ctrl->ContinueModal());
        QTest::keyClick(&h.owner, Qt::Key_Escape);
    });
    // Escape ends the loop with 2 and Return with 1. ContinueModal is true only while the loop
    // runs.
    EXPECT_EQ(h.ctrl->RunModalLoop(), 2);
    QTimer::singleShot(0, [&] { QTest::keyClick(h.ctrl, Qt::Key_Return); });
    EXPECT_EQ(h.ctrl->RunModalLoop(), 1);
    EXPECT_FALSE(h.ctrl->ContinueModal());
}

// Records each call in order. The enter call includes its point; scroll always answers
// DROPEFFECT_NONE.
class RecordingDropHandler : public CImageDropHandler {
public:
    DROPEFFECT answer = DROPEFFECT_COPY;
    BOOL accept = TRUE;
    std::vector<std::string> calls;
    DROPEFFECT OnDragEnter(const QMimeData*, DWORD, int x, int y) override
    {
        calls.push_back("enter " + std::to_string(x) + "," + std::to_string(y));
        return answer;
    }
    DROPEFFECT OnDragOver(const QMimeData*, DWORD, int, int) override
    {
        calls.push_back("over");
        return answer;
    }
    DROPEFFECT OnDragScroll(CWndBase*, DWORD, int, int) override
    {
        calls.push_back("scroll");
        return DROPEFFECT_NONE;
    }
    BOOL OnDrop(const QMimeData*, DROPEFFECT effect, int, int) override
    {
        calls.push_back("drop " + std::to_string(effect));
        return accept;
    }
};

// Builds the Qt event for the type, offering copy and move with the left button. It returns
// whether the control accepted it; any type other than Drop and DragEnter is sent as a drag move.
bool SendDrag(QWidget* w, QEvent::Type type, QMimeData* data, QPoint at)
{
    if (type == QEvent::Drop) {
        QDropEvent e(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    }
    if (type == QEvent::DragEnter) {
        QDragEnterEvent e(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    }
    QDragMoveEvent e(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

TEST_F(AreaTest, DropThroughTheHandler)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.jpg")});
    QMimeData text;
    text.setText("x");
    RecordingDropHandler handler;
    // CF_HDROP is the accepted format. The file URLs offer it and the plain text does not, so the
    // text is refused below.
    h.ctrl->AddDropFormat(CF_HDROP);
    h.ctrl->SetDropHandler(&handler);

    EXPECT_FALSE(SendDrag(h.ctrl, QEvent::DragEnter, &files, QPoint(10, 12))); // drops not enabled
    h.ctrl->EnableDrop();
    EXPECT_FALSE(SendDrag(h.ctrl, QEvent::DragEnter, &text, QPoint(10, 12))); // no accepted format
    EXPECT_TRUE(handler.calls.empty());

    // The drop data is read during ICN_DROP. After the drop the control returns null for it.
    const QMimeData* seen = nullptr;
    h.owner.onNotice = [&](const Notice& n) {
        if (n.code == ICN_DROP)
            seen = h.ctrl->GetDropData();
    };
    EXPECT_TRUE(SendDrag(h.ctrl, QEvent::DragEnter, &files, QPoint(10, 12)));
    EXPECT_TRUE(SendDrag(h.ctrl, QEvent::DragMove, &files, QPoint(11, 12)));
    EXPECT_TRUE(SendDrag(h.ctrl, QEvent::Drop, &files, QPoint(11, 12)));
    EXPECT_EQ(seen, &files);
    EXPECT_EQ(h.ctrl->GetDropData(), nullptr);
    // Scroll is asked before the drag-over. It answers without DROPEFFECT_SCROLL, so the question
    // goes on to OnDragOver. The drop gets effect 1, DROPEFFECT_COPY.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"enter 10,12", "scroll", "over", "drop 1"}));
    EXPECT_EQ(h.owner.Count(ICN_DROP), 1);

    // A refused drop is not accepted and sends no ICN_DROP.
    handler.accept = FALSE;
    EXPECT_FALSE(SendDrag(h.ctrl, QEvent::Drop, &files, QPoint(11, 12)));
    EXPECT_EQ(h.owner.Count(ICN_DROP), 1);
    // A handler answering DROPEFFECT_NONE on enter makes the control refuse the drag.
    handler.answer = DROPEFFECT_NONE;
    EXPECT_FALSE(SendDrag(h.ctrl, QEvent::DragEnter, &files, QPoint(10, 12)));

    // Without a handler every accepted format is copied.
    h.ctrl->SetDropHandler(nullptr);
    EXPECT_TRUE(SendDrag(h.ctrl, QEvent::DragEnter, &files, QPoint(10, 12)));
    EXPECT_TRUE(SendDrag(h.ctrl, QEvent::Drop, &files, QPoint(10, 12)));
    EXPECT_EQ(h.owner.Count(ICN_DROP), 2);
}

} // namespace
