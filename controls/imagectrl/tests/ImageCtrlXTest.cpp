// The image control shown for real on the X server: an area drawn with the real pointer at
// 200 %, the marching ants on the running timer, the client edge, border rings, scroll bars
// clicked for real, the disabled look and a turned picture fitted to the window. What the
// server shows is compared pixel for pixel where the drawing is fixed, and kept as
// screenshots to look at.
#include "ImageCtrlTestSupport.h"

#include "platform/gui/Dialog.h"
#include "platform/gui/SysMetrics.h"
#include "platform/gui/testmain/TestScreenshots.h"

#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

namespace {

QRgb Inverted(QRgb c)
{
    return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
}

QString Num(int v)
{
    return QString::number(v);
}

// Real pointer input at a point of the control (client coordinates).
int Pointer(CImageCtrl* ctrl, const QStringList& before, QPoint client, const QStringList& after = {})
{
    const QPoint g = ctrl->mapToGlobal(client + ctrl->GetClientOrigin());
    return RunXdoTool(before + QStringList{"mousemove", "--sync", Num(g.x()), Num(g.y())} + after);
}

// The ants of an axis-aligned area as the drawing rule fixes them, over the picture the
// control maps each client pixel to.
::testing::AssertionResult ShowsAnts(CImageCtrl* ctrl, const QImage& screen, QPoint origin, int phase)
{
    const RECT a = ctrl->ImageToClient(ctrl->GetActiveArea()).GetRect();
    const auto dash = [phase](int t) { return t >= phase && (t - phase) % 8 < 4; };
    for (int y = a.top - 2; y < a.bottom + 2; ++y) {
        for (int x = a.left - 2; x < a.right + 2; ++x) {
            const bool inX = x >= a.left && x < a.right, inY = y >= a.top && y < a.bottom;
            int cover = 0;
            cover += y == a.top && inX && dash(x - a.left);
            cover += x == a.left && inY && dash(y - a.top);
            cover += y == a.bottom - 1 && inX && dash(x - a.left);
            cover += x == a.right - 1 && inY && dash(y - a.top);
            POINT p{};
            ctrl->ClientToImage(x, y, &p);
            const QRgb picture = qRgb(p.x & 255, p.y & 255, ((p.x >> 8) & 15) << 4 | ((p.y >> 8) & 15));
            const QRgb want = cover % 2 ? Inverted(picture) : picture;
            const QRgb got = screen.pixel(origin.x() + x, origin.y() + y);
            if (got != want)
                return ::testing::AssertionFailure() << "phase " << phase << " at " << x << "," << y << ": "
                                                     << std::hex << got << " instead of " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ImageCtrlOnX, AreaDrawnWithThePointerAndMarchingAnts)
{
    ImageCtrlHarness h(480, 360);
    h.owner.move(40, 40);
    h.ShowCoded(640, 480);
    h.ctrl->SetZoomMode(TRUE, TRUE);
    h.ctrl->SetZoomAt(20000, 200, 150);
    h.ctrl->SetMouseMode(kMouseModeArea);
    Pump(100);
    h.owner.Clear();

    const QPoint from(90, 70), to(301, 233);
    POINT a{}, b{};
    h.ctrl->ClientToImage(from.x(), from.y(), &a);
    h.ctrl->ClientToImage(to.x(), to.y(), &b);
    ASSERT_EQ(Pointer(h.ctrl, {}, from, {"mousedown", "1"}), 0);
    ASSERT_EQ(Pointer(h.ctrl, {}, (from + to) / 2), 0);
    ASSERT_EQ(Pointer(h.ctrl, {}, to, {"mouseup", "1"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return h.owner.Count(ICN_AREACHANGED) == 1; }));
    const CCornerRect want(RECT{a.x, a.y, b.x, b.y});
    EXPECT_EQ(h.ctrl->GetActiveArea(), want);
    const std::vector<int> codes = h.owner.Codes();
    EXPECT_EQ(codes.front(), ICN_LBUTTONDOWN);
    EXPECT_EQ(codes.back(), ICN_AREACHANGED);
    EXPECT_EQ(h.owner.Last(ICN_AREACHANGED)->area, want);
    // The pointer rests on the new area's corner: the next move shows the corner's cursor.
    ASSERT_EQ(Pointer(h.ctrl, {}, to + QPoint(1, 0)), 0);
    EXPECT_TRUE(WaitUntil([&] { return h.ctrl->cursor().shape() == Qt::SizeFDiagCursor; }));

    QImage screen = h.Screen();
    EXPECT_TRUE(ShowsAnts(h.ctrl, screen, QPoint(0, 0), h.ctrl->GetAntsPhase()));
    EXPECT_TRUE(SameImage(screen, h.Fresh()));
    SaveScreenScreenshot(&h.owner, "imagectrl_area_200");

    // The timer marches the ants; the screen keeps up strip by strip.
    h.ctrl->SetTimer(kImageCtrlAntsTimer, kImageCtrlAntsPeriod);
    const int start = h.ctrl->GetAntsPhase();
    ASSERT_TRUE(WaitUntil([&] { return h.ctrl->GetAntsPhase() == (start + 3) % 8; }, 3000));
    h.ctrl->KillTimer(kImageCtrlAntsTimer);
    screen = h.Screen();
    EXPECT_TRUE(ShowsAnts(h.ctrl, screen, QPoint(0, 0), h.ctrl->GetAntsPhase()));
    EXPECT_TRUE(SameImage(screen, h.Fresh()));
    SaveScreenScreenshot(&h.owner, "imagectrl_area_ants_later");
}

TEST(ImageCtrlOnX, EdgeRingsScrollBarsAndDisabledLook)
{
    ImageCtrlHarness h(360, 260, WS_BORDER);
    h.owner.move(40, 40);
    h.ShowCoded(640, 480);
    h.ctrl->SetBorderWidth(4);
    h.ctrl->SetHighlightBorder(TRUE);
    h.ctrl->SetMarkColor(RGB(85, 127, 170));
    h.ctrl->SetZoomMode(TRUE, TRUE);
    Pump(100);
    QImage screen = h.Screen();
    // The sunken client edge, then the 3-D ring and three rings of the mark colour.
    const auto rgb = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
    EXPECT_EQ(screen.pixel(100, 0), rgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(screen.pixel(100, 1), rgb(GetSysColor(COLOR_3DDKSHADOW)));
    EXPECT_EQ(screen.pixel(100, 2), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(2, 100), qRgb(0, 0, 0));
    for (int ring = 3; ring <= 5; ++ring) {
        EXPECT_EQ(screen.pixel(100, ring), qRgb(85, 127, 170)) << ring;
        EXPECT_EQ(screen.pixel(ring, 100), qRgb(85, 127, 170)) << ring;
    }
    const RECT c = h.ctrl->GetClientRect();
    EXPECT_EQ(screen.pixel(2 + c.right - 1, 100), qRgb(255, 255, 255)); // white bottom-right ring
    EXPECT_TRUE(SameImage(screen, h.Fresh()));
    SaveScreenScreenshot(&h.owner, "imagectrl_edge_rings_bars");

    // The vertical bar's down arrow, clicked for real: one line.
    QScrollBar* vbar = nullptr;
    for (QScrollBar* bar : h.ctrl->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical)
            vbar = bar;
    ASSERT_TRUE(vbar && vbar->isVisible());
    QStyleOptionSlider opt;
    opt.initFrom(vbar);
    opt.orientation = Qt::Vertical;
    opt.minimum = vbar->minimum();
    opt.maximum = vbar->maximum();
    opt.pageStep = vbar->pageStep();
    const QPoint arrow = vbar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, vbar).center();
    const QPoint g = vbar->mapToGlobal(arrow);
    h.owner.Clear();
    ASSERT_EQ(RunXdoTool({"mousemove", "--sync", Num(g.x()), Num(g.y()), "click", "1"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return h.owner.Count(ICN_VSCROLL) == 1; }));
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_VERT), 8);
    screen = h.Screen();
    EXPECT_TRUE(SameImage(screen, h.Fresh()));
    SaveScreenScreenshot(&h.owner, "imagectrl_scrolled_line");

    h.ctrl->SetBorderWidth(0);
    h.ctrl->SetDisabledLook(TRUE);
    h.ctrl->setEnabled(false);
    Pump(100);
    screen = h.Screen();
    int marked = 0;
    for (int y = 40; y < 48; ++y)
        for (int x = 40; x < 48; ++x)
            marked += screen.pixel(x, y) == qRgb(85, 127, 170);
    EXPECT_EQ(marked, 32); // a 50 % checker
    SaveScreenScreenshot(&h.owner, "imagectrl_disabled");
}

// Collects the regions the control is asked to paint.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* w) { w->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted |= static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

TEST(ImageCtrlOnX, ScrollingPaintsOnlyTheUncoveredStrips)
{
    ImageCtrlHarness h(400, 300);
    h.owner.move(40, 40);
    h.ShowCoded(640, 480);
    h.ctrl->SetZoomMode(TRUE, TRUE);
    // An outline far larger than the window, sloped and straight, at 400 %.
    ASSERT_TRUE(h.ctrl->SetAreas({CCornerRect(POINT{20, 10}, POINT{600, 40}, POINT{5, 470}, POINT{630, 430}),
                                  CCornerRect(RECT{30, 150, 620, 460})}));
    h.ctrl->SetZoomAt(40000, 20, 200);
    Pump(100);
    const RECT c = h.ctrl->GetClientRect();
    for (int i = 0; i < 8; ++i) {
        PaintRecorder recorder(h.ctrl);
        if (i % 2)
            h.ctrl->ScrollHorz(SB_LINERIGHT);
        else
            h.ctrl->ScrollVert(i % 4 ? SB_LINEDOWN : SB_LINEUP);
        Pump();
        // One strip of a line step in the client, not the window (the bars paint themselves).
        const QRegion client = recorder.painted & QRect(0, 0, c.Width(), c.Height());
        const QRect strip = client.boundingRect();
        EXPECT_TRUE(strip.width() <= 8 || strip.height() <= 8) << i << ": " << strip.width() << "x" << strip.height();
        h.ctrl->SendMessage(WM_TIMER, kImageCtrlAntsTimer);
        Pump();
    }
    EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
    SaveScreenScreenshot(&h.owner, "imagectrl_large_outlines_400");
}

TEST(ImageCtrlOnX, TurnedPictureFittedToTheWindow)
{
    ImageCtrlHarness h(400, 300);
    h.owner.move(40, 40);
    h.ShowCoded(640, 480);
    h.ctrl->SetBackColor(RGB(42, 95, 170));
    ASSERT_TRUE(h.ctrl->SetArea(CCornerRect(RECT{100, 50, 300, 200})));
    ASSERT_TRUE(h.ctrl->Rotate(90));
    Pump(100);
    const QImage screen = h.Screen();
    const RECT r = h.ctrl->GetImageRect();
    EXPECT_EQ(r, (RECT{87, 0, 312, 300})); // 480 x 640 fitted and centred
    EXPECT_EQ(screen.pixel(50, 150), qRgb(42, 95, 170));
    EXPECT_EQ(screen.pixel(350, 150), qRgb(42, 95, 170));
    EXPECT_TRUE(SameImage(screen, h.Fresh()));
    SaveScreenScreenshot(&h.owner, "imagectrl_fit_turned");
}

} // namespace
