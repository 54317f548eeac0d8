// What the image control paints: outlines and marching ants pixel for pixel, ants steps that
// repaint only their strips, the owner's painters and filter, and the resampling methods.
#include "ImageCtrlTestSupport.h"

#include "platform/gui/DC.h"

#include <QPaintEvent>
#include <gtest/gtest.h>

namespace {

QRgb Coded(int x, int y)
{
    return qRgb(x & 255, y & 255, ((x >> 8) & 15) << 4 | ((y >> 8) & 15));
}

QRgb Inverted(QRgb c)
{
    return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
}

// Collects the regions the control is asked to paint.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* w) { w->installEventFilter(this); }
    QRegion painted;
    int events = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            painted |= static_cast<QPaintEvent*>(e)->region();
            ++events;
        }
        return false;
    }
};

struct PaintTest : ::testing::Test {
    ImageCtrlHarness h{400, 300};
    const RECT area{50, 40, 150, 120};
    void SetUp() override
    {
        h.ShowCoded(640, 480);
        h.ctrl->SetZoomMode(TRUE, TRUE); // 100 %, scrolled to 0: client pixel = picture pixel
        ASSERT_TRUE(h.ctrl->SetArea(CCornerRect(area)));
        Pump();
    }
    void Tick()
    {
        h.ctrl->SendMessage(WM_TIMER, kImageCtrlAntsTimer);
        Pump();
    }
    // The marching ants as the drawing rule gives them: dashes of 4 in 8 from each edge's
    // start plus the phase; pixels covered twice are back to the picture (NOT-XOR).
    QRgb ExpectedAnts(int x, int y, int phase) const
    {
        const auto dash = [phase](int t) { return t >= phase && (t - phase) % 8 < 4; };
        int cover = 0;
        const bool inX = x >= area.left && x < area.right, inY = y >= area.top && y < area.bottom;
        if (y == area.top && inX)
            cover += dash(x - area.left);
        if (x == area.left && inY)
            cover += dash(y - area.top);
        if (y == area.bottom - 1 && inX)
            cover += dash(x - area.left);
        if (x == area.right - 1 && inY)
            cover += dash(y - area.top);
        return cover % 2 ? Inverted(Coded(x, y)) : Coded(x, y);
    }
    ::testing::AssertionResult ShowsAnts(const QImage& screen, int phase) const
    {
        for (int y = area.top - 2; y < area.bottom + 2; ++y)
            for (int x = area.left - 2; x < area.right + 2; ++x)
                if (screen.pixel(x, y) != ExpectedAnts(x, y, phase))
                    return ::testing::AssertionFailure() << "phase " << phase << " pixel " << x << "," << y;
        return ::testing::AssertionSuccess();
    }
};

TEST_F(PaintTest, MarchingAntsRepaintOnlyTheirStrips)
{
    EXPECT_TRUE(ShowsAnts(h.Fresh(), 0));
    EXPECT_TRUE(ShowsAnts(h.Screen(), 0));
    const QRegion strips = QRegion(50, 40, 100, 1) | QRegion(50, 40, 1, 80) | QRegion(50, 119, 100, 1) |
                           QRegion(149, 40, 1, 80);
    for (int step = 1; step <= 8; ++step) {
        PaintRecorder recorder(h.ctrl);
        Tick();
        const int phase = step % 8;
        EXPECT_EQ(h.ctrl->GetAntsPhase(), phase);
        EXPECT_EQ(recorder.painted, strips) << "step " << step;
        EXPECT_TRUE(ShowsAnts(h.Screen(), phase));
        EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
    }
}

TEST_F(PaintTest, AntsAndScrollingInterleaved)
{
    // Strips waiting to be repainted move with the pixels the window scrolls.
    Tick();
    h.ctrl->ScrollHorz(SB_LINERIGHT);
    Tick();
    h.ctrl->ScrollVert(SB_PAGEDOWN);
    h.ctrl->ScrollHorz(SB_LINELEFT);
    Tick();
    EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
    h.ctrl->SendMessage(WM_TIMER, kImageCtrlAntsTimer);
    h.ctrl->ScrollVert(SB_LINEUP);
    h.ctrl->SendMessage(WM_TIMER, kImageCtrlAntsTimer);
    h.ctrl->ScrollVert(SB_LINEUP);
    EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
}

TEST_F(PaintTest, LargeQuadrilateralAtHighZoom)
{
    // Outlines far larger than the window: only their visible pieces are drawn, and strip by
    // strip they come out as a full repaint draws them.
    ASSERT_TRUE(h.ctrl->SetArea(CCornerRect(POINT{20, 10}, POINT{600, 40}, POINT{5, 470}, POINT{630, 430})));
    for (bool animated : {true, false}) {
        h.ctrl->SetAnimatedOutline(animated);
        h.ctrl->SetZoomAt(40000, 20, 200); // the left edge runs down the window
        Pump();
        for (int i = 0; i < 6; ++i) {
            // Each strip painted on its own: one axis at a time.
            h.ctrl->ScrollVert(i % 2 ? SB_PAGEDOWN : SB_LINEDOWN);
            Pump();
            h.ctrl->ScrollHorz(SB_LINERIGHT);
            Pump();
            Tick();
        }
        EXPECT_TRUE(SameImage(h.Screen(), h.Fresh())) << (animated ? "ants" : "solid");
    }
    // Straight edges of a large rectangle, scrolled along.
    ASSERT_TRUE(h.ctrl->SetArea(CCornerRect(RECT{10, 10, 630, 470})));
    h.ctrl->SetAnimatedOutline(TRUE);
    h.ctrl->SetZoomAt(40000, 320, 12);
    Pump();
    for (int i = 0; i < 6; ++i) {
        h.ctrl->ScrollHorz(SB_PAGERIGHT);
        Tick();
    }
    EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
}

TEST_F(PaintTest, AntsStayStillWhereNothingMarches)
{
    // Sloped edges do not march: no repaint at all.
    ASSERT_TRUE(h.ctrl->SetArea(CCornerRect(POINT{60, 40}, POINT{200, 50}, POINT{50, 150}, POINT{210, 160})));
    Pump();
    {
        PaintRecorder recorder(h.ctrl);
        Tick();
        EXPECT_EQ(recorder.events, 0);
        EXPECT_EQ(h.ctrl->GetAntsPhase(), 1);
        EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
    }
    // Not animated, hidden, or without areas: the phase stays.
    h.ctrl->SetAnimatedOutline(FALSE);
    Tick();
    EXPECT_EQ(h.ctrl->GetAntsPhase(), 1);
    h.ctrl->SetAnimatedOutline(TRUE);
    h.ctrl->hide();
    Tick();
    EXPECT_EQ(h.ctrl->GetAntsPhase(), 1);
    h.ctrl->show();
    h.ctrl->ClearSelection();
    Tick();
    EXPECT_EQ(h.ctrl->GetAntsPhase(), 1);
}

TEST_F(PaintTest, SolidOutlineWhenNotAnimated)
{
    h.ctrl->SetAnimatedOutline(FALSE);
    const QImage screen = h.Fresh();
    for (int y = area.top - 2; y < area.bottom + 2; ++y) {
        for (int x = area.left - 2; x < area.right + 2; ++x) {
            const bool onBorder = x >= area.left && x < area.right && y >= area.top && y < area.bottom &&
                                  (x == area.left || x == area.right - 1 || y == area.top || y == area.bottom - 1);
            ASSERT_EQ(screen.pixel(x, y), onBorder ? Inverted(Coded(x, y)) : Coded(x, y)) << x << "," << y;
        }
    }
}

struct PainterLog {
    std::vector<std::pair<int, CCornerRect>> areas;
    std::vector<std::pair<int, int>> steps;
    RECT overlayClient{};
    RECT overlayImage{};
    bool drawOwn = true;
};

BOOL PaintArea(CDC*, int index, CCornerRect* client, int phase, intptr_t user1, intptr_t)
{
    auto* log = reinterpret_cast<PainterLog*>(user1);
    log->areas.emplace_back(index * 10 + phase, *client);
    return log->drawOwn ? TRUE : FALSE;
}

void StepSelection(CDC*, CCornerRect*, int oldPhase, int newPhase, intptr_t user1, intptr_t)
{
    reinterpret_cast<PainterLog*>(user1)->steps.emplace_back(oldPhase, newPhase);
}

void PaintOverlay(CDC* dc, const RECT* client, CDib*, const RECT*, const RECT* image, intptr_t user1, intptr_t)
{
    auto* log = reinterpret_cast<PainterLog*>(user1);
    log->overlayClient = *client;
    log->overlayImage = *image;
    dc->FillSolidRect(RECT{0, 0, 10, 10}, RGB(0, 255, 0));
}

void InvertCopy(CDib* copy, intptr_t user1, intptr_t user2)
{
    EXPECT_EQ(user1, 7);
    EXPECT_EQ(user2, 8);
    for (int y = 0; y < copy->GetSize().cy; ++y) {
        uint8_t* row = copy->GetRow(y);
        for (int i = 0; i < copy->GetSize().cx * 3; ++i)
            row[i] = uint8_t(255 - row[i]);
    }
}

TEST_F(PaintTest, OwnerPaintersAndFilter)
{
    PainterLog log;
    h.ctrl->SetDrawCallback(PaintArea, reinterpret_cast<intptr_t>(&log), 0);
    QImage screen = h.Fresh();
    ASSERT_FALSE(log.areas.empty());
    EXPECT_EQ(log.areas.back().first, 0);
    EXPECT_EQ(log.areas.back().second, CCornerRect(area)); // client coordinates (100 %, no scroll)
    EXPECT_EQ(screen.pixel(60, 40), Coded(60, 40));          // it drew the area itself: no outline
    // An owner's painter gets a repaint of the whole area when it changes, and no ants steps.
    Pump();
    {
        PaintRecorder recorder(h.ctrl);
        Tick();
        EXPECT_EQ(recorder.events, 0);
    }
    log.drawOwn = false;
    screen = h.Fresh();
    EXPECT_TRUE(ShowsAnts(screen, 1));

    h.ctrl->SetSelectionCallback(StepSelection, reinterpret_cast<intptr_t>(&log), 0);
    Tick();
    EXPECT_EQ(log.steps, (std::vector<std::pair<int, int>>{{1, 2}}));

    h.ctrl->SetOverlayCallback(PaintOverlay, reinterpret_cast<intptr_t>(&log), 0);
    screen = h.Fresh();
    const RECT c = h.ctrl->GetClientRect();
    EXPECT_EQ(log.overlayClient, (RECT{0, 0, c.right - 1, c.bottom - 1}));
    EXPECT_EQ(log.overlayImage, (RECT{0, 0, 640, 480}));
    EXPECT_EQ(screen.pixel(5, 5), qRgb(0, 255, 0));

    h.ctrl->SetImageFilter(InvertCopy, 7, 8);
    screen = h.Fresh();
    EXPECT_EQ(screen.pixel(300, 200), Inverted(Coded(300, 200)));
    EXPECT_EQ(Coded(300, 200), qRgb(300 & 255, 200, 1 << 4)); // the picture itself is untouched
    EXPECT_EQ(h.image->GetPixel(300, 200), RGB(300 & 255, 200, 1 << 4));
}

TEST_F(PaintTest, ResamplingMethods)
{
    h.ctrl->SetZoom(5000);
    h.ctrl->SetReduceMethod(kDrawAveraged);
    CDib averaged;
    ASSERT_TRUE(h.image->StretchAverage(averaged, SIZE{320, 240}));
    QImage screen = h.Fresh();
    const RECT r = h.ctrl->GetImageRect();
    for (POINT p : {POINT{0, 0}, POINT{100, 50}, POINT{319, 239}}) {
        const COLORREF want = averaged.GetPixel(p.x, p.y);
        EXPECT_EQ(screen.pixel(r.left + p.x, r.top + p.y), qRgb(GetRValue(want), GetGValue(want), GetBValue(want)));
    }
    // Plain reduction takes every second pixel.
    h.ctrl->SetReduceMethod(kDrawPlain);
    screen = h.Fresh();
    EXPECT_EQ(screen.pixel(r.left + 100, r.top + 50), Coded(200, 100));

    // Enlarging bicubically: the visible part is resampled to its shown size.
    h.ctrl->SetEnlargeMethod(kDrawBicubic);
    h.ctrl->SetZoomAt(40000, 320, 240);
    screen = h.Fresh();
    const POINT middle = h.ctrl->ImageToClient(POINT{320, 240});
    const QRgb near = screen.pixel(middle.x + 1, middle.y + 1);
    EXPECT_NEAR(qRed(near), 320 & 255, 3);
    EXPECT_NEAR(qGreen(near), 240, 3);
    EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
}

} // namespace
