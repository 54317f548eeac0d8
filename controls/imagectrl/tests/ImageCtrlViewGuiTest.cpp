// The image control as a view: placement, zoom, scroll bars and scrolling through real clicks,
// image <-> client round trips under zoom and rotation, what the screen shows, rotation.
#include "ImageCtrlTestSupport.h"

#include "platform/gui/SysMetrics.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

int BarWidth()
{
    return GetSystemMetrics(SM_CXVSCROLL);
}

QScrollBar* Bar(CImageCtrl* ctrl, Qt::Orientation orientation)
{
    for (QScrollBar* bar : ctrl->findChildren<QScrollBar*>())
        if (bar->orientation() == orientation)
            return bar;
    return nullptr;
}

// A point on a part of a scroll bar as its style lays it out.
QPoint PartOf(QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
    if (part == QStyle::SC_ScrollBarAddPage)
        return bar->orientation() == Qt::Vertical ? QPoint(r.center().x(), r.bottom() - 2)
                                                  : QPoint(r.right() - 2, r.center().y());
    return r.center();
}

struct ViewTest : ::testing::Test {
    ImageCtrlHarness h{300, 200};
    void SetUp() override
    {
        h.ShowCoded(640, 480);
    }
};

TEST_F(ViewTest, ZoomModeShowsBothBarsWithTheRemainingClientAsPage)
{
    EXPECT_FALSE(h.ctrl->NeedsScroll(SB_HORZ)); // fit mode never scrolls
    h.ctrl->SetZoomMode(TRUE, TRUE);
    const auto horz = h.ctrl->GetScrollState(SB_HORZ);
    const auto vert = h.ctrl->GetScrollState(SB_VERT);
    EXPECT_TRUE(horz.shown);
    EXPECT_TRUE(vert.shown);
    EXPECT_EQ(horz.min, 0);
    EXPECT_EQ(horz.max, 640);
    EXPECT_EQ(vert.max, 480);
    EXPECT_EQ(horz.page, 300 - BarWidth());
    EXPECT_EQ(vert.page, 200 - BarWidth());
    EXPECT_EQ(h.ctrl->GetClientRect(), (RECT{0, 0, 300 - BarWidth(), 200 - BarWidth()}));
    EXPECT_EQ(h.ctrl->GetScrollLimit(SB_HORZ), 640 - (300 - BarWidth()));
    ASSERT_TRUE(Bar(h.ctrl, Qt::Vertical)->isVisible());
    EXPECT_EQ(Bar(h.ctrl, Qt::Vertical)->maximum(), 480 - (200 - BarWidth()));

    // Zoomed out until the picture fits: the bars go.
    h.ctrl->SetZoom(2500);
    EXPECT_FALSE(h.ctrl->GetScrollState(SB_HORZ).shown);
    EXPECT_FALSE(Bar(h.ctrl, Qt::Horizontal)->isVisible());
    EXPECT_EQ(h.ctrl->GetImageRect(), (RECT{70, 40, 230, 160})); // centred
}

TEST_F(ViewTest, ScrollsByLineAndPageThroughTheBars)
{
    h.ctrl->SetZoomMode(TRUE, TRUE);
    QScrollBar* vbar = Bar(h.ctrl, Qt::Vertical);
    QScrollBar* hbar = Bar(h.ctrl, Qt::Horizontal);
    const int page = h.ctrl->GetClientRect().Height();
    h.owner.Clear();

    QTest::mouseClick(vbar, Qt::LeftButton, {}, PartOf(vbar, QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_VERT), 8);
    QTest::mouseClick(vbar, Qt::LeftButton, {}, PartOf(vbar, QStyle::SC_ScrollBarAddPage));
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_VERT), 8 + page);
    QTest::mouseClick(vbar, Qt::LeftButton, {}, PartOf(vbar, QStyle::SC_ScrollBarAddPage));
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_VERT), h.ctrl->GetScrollLimit(SB_VERT)); // clamped
    QTest::mouseClick(vbar, Qt::LeftButton, {}, PartOf(vbar, QStyle::SC_ScrollBarSubLine));
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_VERT), h.ctrl->GetScrollLimit(SB_VERT) - 8);
    EXPECT_EQ(vbar->value(), h.ctrl->GetScrollPos(SB_VERT));
    EXPECT_EQ(h.owner.Codes(), (std::vector<int>{ICN_VSCROLL, ICN_VSCROLL, ICN_VSCROLL, ICN_VSCROLL}));

    QTest::mouseClick(hbar, Qt::LeftButton, {}, PartOf(hbar, QStyle::SC_ScrollBarAddLine));
    QTest::mouseClick(hbar, Qt::LeftButton, {}, PartOf(hbar, QStyle::SC_ScrollBarAddPage));
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_HORZ), 8 + h.ctrl->GetClientRect().Width());
    EXPECT_EQ(h.owner.Last(ICN_HSCROLL) != nullptr, true);
    // The picture moved with the positions.
    EXPECT_EQ(h.ctrl->ImageToClient(POINT{0, 0}),
              (POINT{-h.ctrl->GetScrollPos(SB_HORZ), -h.ctrl->GetScrollPos(SB_VERT)}));
    // What the scrolled screen shows is what a full repaint shows.
    EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
}

TEST_F(ViewTest, EveryZoomStepShowsWhatAFullRepaintShows)
{
    // The first paint at a new zoom goes straight to the window's pixels: in the right place,
    // the picture point under each pixel as the mapping says, the background around a small one.
    h.ctrl->SetZoomMode(TRUE, TRUE);
    for (int64_t zoom : {5000, 15000, 40000, 3333, 2500}) {
        SCOPED_TRACE(zoom);
        h.ctrl->SetZoomAt(zoom, 300, 200);
        const QImage screen = h.Screen();
        EXPECT_TRUE(SameImage(screen, h.Fresh()));
        const RECT c = h.ctrl->GetClientRect();
        const QPoint corners[] = {QPoint(0, 0), QPoint(c.Width() / 2, c.Height() / 2),
                                  QPoint(c.Width() - 1, c.Height() - 1)};
        for (const QPoint p : corners) {
            POINT onPicture{};
            if (h.ctrl->ClientToImage(p.x(), p.y(), &onPicture))
                EXPECT_EQ(DecodePixel(screen.pixel(p)), QPoint(onPicture.x, onPicture.y)) << p.x() << "," << p.y();
            else
            {
                const COLORREF back = h.ctrl->GetBackColor();
                EXPECT_EQ(screen.pixel(p), qRgb(GetRValue(back), GetGValue(back), GetBValue(back))) << p.x() << "," << p.y();
            }
        }
    }
}

struct ScrollCase {
    int code;
    int pos;
    int expected;
};

TEST_F(ViewTest, InternalScrollPositionWithoutBars)
{
    h.ctrl->SetZoomMode(TRUE, FALSE);
    EXPECT_FALSE(Bar(h.ctrl, Qt::Horizontal)->isVisible());
    EXPECT_EQ(h.ctrl->GetClientRect(), (RECT{0, 0, 300, 200}));
    const ScrollCase cases[] = {
        {SB_LINERIGHT, 0, 8},     {SB_PAGERIGHT, 0, 308},    {SB_LINELEFT, 0, 300},
        {SB_RIGHT, 0, 340},       {SB_LINERIGHT, 0, 340},    {SB_THUMBPOSITION, 100, 100},
        {SB_THUMBTRACK, -50, 0},  {SB_ENDSCROLL, 0, 0},      {SB_THUMBPOSITION, 9999, 340},
        {SB_LEFT, 0, 0},
    };
    int changes = 0, previous = 0;
    h.owner.Clear();
    for (const ScrollCase& c : cases) {
        h.ctrl->ScrollHorz(c.code, c.pos);
        EXPECT_EQ(h.ctrl->GetScrollPos(SB_HORZ), c.expected) << c.code << " " << c.pos;
        changes += c.expected != previous;
        previous = c.expected;
    }
    EXPECT_EQ(h.owner.Count(ICN_HSCROLL), changes);
    h.ctrl->ScrollVert(SB_BOTTOM);
    EXPECT_EQ(h.ctrl->GetScrollPos(SB_VERT), 280);
    EXPECT_EQ(h.owner.Count(ICN_VSCROLL), 1);
    EXPECT_TRUE(SameImage(h.Screen(), h.Fresh()));
}

TEST_F(ViewTest, CentreScrollReachesEveryEdgeToTheCentre)
{
    h.ctrl->SetCentreScroll(TRUE);
    h.ctrl->SetZoomMode(TRUE, FALSE);
    const auto s = h.ctrl->GetScrollState(SB_HORZ);
    EXPECT_EQ(s.min, 150 - 300);
    EXPECT_EQ(s.max, 640 - 150);
    EXPECT_EQ(s.page, 1);
    h.ctrl->ScrollHorz(SB_LEFT);
    EXPECT_EQ(h.ctrl->ImageToClient(POINT{0, 0}).x, 150);
    h.ctrl->ScrollHorz(SB_RIGHT);
    EXPECT_EQ(h.ctrl->ImageToClient(POINT{640, 0}).x, 150);
}

struct MapCase {
    bool zoomMode;
    int64_t zoom;
    int rotation;
    int scrollX, scrollY;
};

// Image -> client -> image is exact wherever an image pixel has a screen pixel of its own
// (zoom of 100 % and more); client -> image -> client where a screen pixel has its own image
// pixel (100 % and less). Either way the screen shows the pixel the mapping names.
TEST_F(ViewTest, CoordinateRoundTripsUnderZoomAndRotation)
{
    const MapCase cases[] = {
        {false, 0, 0, 0, 0},       {false, 0, 90, 0, 0},      {true, 10000, 0, 37, 21},
        {true, 10000, 270, 5, 90}, {true, 2500, 0, 0, 0},     {true, 3300, 180, 0, 0},
        {true, 15000, 90, 101, 77}, {true, 40000, 0, 1234, 567}, {true, 40000, 180, 999, 333},
        {true, 100000, 270, 3000, 2500},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " rotation " << c.rotation);
        ImageCtrlHarness t(300, 200);
        t.ShowCoded(640, 480);
        ASSERT_TRUE(t.ctrl->Rotate(c.rotation));
        if (c.zoomMode) {
            t.ctrl->SetZoomMode(TRUE, TRUE);
            t.ctrl->SetZoom(c.zoom);
            t.ctrl->ScrollHorz(SB_THUMBPOSITION, c.scrollX);
            t.ctrl->ScrollVert(SB_THUMBPOSITION, c.scrollY);
        }
        const SIZE size = t.image->GetSize();
        const RECT client = t.ctrl->GetClientRect();
        const RECT shown = IntersectRects(client, t.ctrl->GetImageRect());
        ASSERT_FALSE(shown.IsEmpty());
        const int64_t zoom = t.ctrl->GetZoom();
        const QImage screen = t.Fresh();
        for (int y = shown.top; y < shown.bottom; y += 7) {
            for (int x = shown.left; x < shown.right; x += 5) {
                POINT p{};
                ASSERT_TRUE(t.ctrl->ClientToImage(x, y, &p));
                ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x < size.cx && p.y < size.cy);
                if (zoom <= 10000) {
                    EXPECT_EQ(t.ctrl->ImageToClient(p), (POINT{x, y}));
                } else {
                    const POINT start = t.ctrl->ImageToClient(p);
                    POINT again{};
                    t.ctrl->ClientToImage(start.x, start.y, &again);
                    EXPECT_EQ(again, p);
                }
                // The screen pixel shows exactly that picture pixel (the coding names the
                // pixel's place before the turn).
                QPoint original(p.x, p.y);
                switch (((c.rotation % 360) + 360) % 360) {
                case 90: original = QPoint(p.y, 479 - p.x); break;
                case 180: original = QPoint(639 - p.x, 479 - p.y); break;
                case 270: original = QPoint(639 - p.y, p.x); break;
                default: break;
                }
                ASSERT_EQ(DecodePixel(screen.pixel(x, y)), original) << x << "," << y;
            }
        }
    }
}

TEST_F(ViewTest, ImageRectAndZoomQueries)
{
    // Fit mode: the picture scaled to the window and centred.
    EXPECT_EQ(h.ctrl->GetImageRect(), (RECT{17, 0, 283, 200}));
    EXPECT_EQ(h.ctrl->GetFitZoom(), 200 * 10000 / 480);
    EXPECT_EQ(h.ctrl->GetZoom(), h.ctrl->GetFitZoom());
    EXPECT_EQ(h.ctrl->CalcFitZoom(RECT{0, 0, 30, 10}), 100000);
    EXPECT_EQ(h.ctrl->CalcFitZoom(RECT{0, 0, 0, 10}), 1);
    // Pixels beside the picture are the background.
    h.ctrl->SetBackColor(RGB(10, 20, 30));
    const QImage screen = h.Fresh();
    EXPECT_EQ(screen.pixel(5, 100), qRgb(10, 20, 30));
    EXPECT_EQ(screen.pixel(295, 100), qRgb(10, 20, 30));
    EXPECT_EQ(DecodePixel(screen.pixel(17, 0)), QPoint(0, 0));

    CImageCtrl empty;
    EXPECT_EQ(empty.GetZoom(), 10000);
    EXPECT_EQ(empty.GetFitZoom(), 10000);
    EXPECT_TRUE(empty.GetImageRect().IsEmpty());
    EXPECT_FALSE(empty.Rotate(90));
    EXPECT_FALSE(empty.SetArea(CCornerRect(RECT{0, 0, 5, 5})));
    EXPECT_FALSE(empty.ClientToImage(5, 5, nullptr));
}

TEST_F(ViewTest, ZoomIsNeverZeroAndSetZoomAtClampsAndCentres)
{
    h.ctrl->SetZoomMode(TRUE, TRUE);
    h.ctrl->SetZoom(0);
    EXPECT_EQ(h.ctrl->GetZoom(), 1);
    h.ctrl->SetZoom(-300);
    EXPECT_EQ(h.ctrl->GetZoom(), 1);
    POINT p{};
    h.ctrl->ClientToImage(100, 100, &p); // no division by zero
    (void)h.Fresh();
    h.ctrl->SetZoom(3); // stored as given: only the steps and SetZoomAt clamp
    EXPECT_EQ(h.ctrl->GetZoom(), 3);

    h.ctrl->SetZoomAt(0, 320, 240);
    EXPECT_EQ(h.ctrl->GetZoom(), 10);
    h.ctrl->SetZoomAt(5000000, 320, 240);
    EXPECT_EQ(h.ctrl->GetZoom(), 100000);
    h.ctrl->SetZoomAt(40000, 500, 400);
    const RECT c = h.ctrl->GetClientRect();
    POINT centre{};
    h.ctrl->ClientToImage(c.Width() / 2, c.Height() / 2, &centre);
    EXPECT_EQ(centre, (POINT{500, 400}));
    // Keeping the centre while zooming out.
    h.ctrl->SetZoom(20000, TRUE);
    h.ctrl->ClientToImage(c.Width() / 2, c.Height() / 2, &centre);
    EXPECT_NEAR(centre.x, 500, 1);
    EXPECT_NEAR(centre.y, 400, 1);
    EXPECT_EQ(h.ctrl->GetZoom(), 20000);
}

TEST_F(ViewTest, RotationTurnsPictureAndAreas)
{
    auto small = MakeCodedDib(100, 50);
    h.ctrl->SetImage(small.get(), FALSE, FALSE);
    ASSERT_TRUE(h.ctrl->SetArea(CCornerRect(RECT{10, 10, 30, 20})));
    h.owner.Clear();
    ASSERT_TRUE(h.ctrl->Rotate(90));
    EXPECT_EQ(small->GetSize(), (SIZE{50, 100}));
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect(), (RECT{30, 10, 40, 30}));
    EXPECT_TRUE(h.ctrl->GetActiveArea().IsAxisAligned());
    // The area still covers the same picture pixels.
    const COLORREF c = small->GetPixel(30, 10);
    EXPECT_EQ(DecodePixel(qRgb(GetRValue(c), GetGValue(c), GetBValue(c))), QPoint(10, 19));
    EXPECT_EQ(h.owner.Codes(), (std::vector<int>{ICN_ROTATED}));
    ASSERT_TRUE(h.ctrl->Rotate(270));
    EXPECT_EQ(h.ctrl->GetActiveArea().GetRect(), (RECT{10, 10, 30, 20}));
}

TEST_F(ViewTest, HandingInTheOwnedImageAgainKeepsIt)
{
    CDib* owned = MakeCodedDib(64, 32).release();
    h.ctrl->SetImage(owned, TRUE);
    h.ctrl->SetImage(owned, TRUE); // the same pointer: must not be freed
    EXPECT_EQ(h.ctrl->GetImage(), owned);
    EXPECT_EQ(owned->GetSize(), (SIZE{64, 32}));
    EXPECT_EQ(DecodePixel(h.Fresh().pixel(150, 100)).y(), 16);
    h.ctrl->SetImage(MakeCodedDib(8, 8).release(), TRUE); // frees the first
}

TEST_F(ViewTest, TheSecondImageIsShownAndBothCopiesTurnWithTheImage)
{
    const COLORREF shownColour = RGB(10, 200, 30);
    const COLORREF printColour = RGB(220, 20, 120);
    auto plain = [](SIZE size, COLORREF colour) {
        auto dib = std::make_unique<CDib>();
        dib->Create(size, 24, nullptr, nullptr, colour);
        return dib;
    };
    // Owned: the control frees all three (the sanitizer sees a leak or a second free).
    h.ctrl->SetImages(MakeCodedDib(100, 50).release(), plain({100, 50}, shownColour).release(),
                      plain({100, 50}, printColour).release(), TRUE);
    ASSERT_TRUE(h.ctrl->GetSecondImage() && h.ctrl->GetThirdImage());
    EXPECT_EQ(h.ctrl->GetShownImage(), h.ctrl->GetSecondImage());
    const QPoint middle = h.Fresh().rect().center();
    EXPECT_EQ(h.Fresh().pixel(middle) & 0xFFFFFF, 0x0AC81Eu) << "the screen shows the display copy";

    ASSERT_TRUE(h.ctrl->Rotate(90));
    for (CDib* dib : {h.ctrl->GetImage(), h.ctrl->GetSecondImage(), h.ctrl->GetThirdImage()})
        EXPECT_EQ(dib->GetSize(), (SIZE{50, 100}));
    EXPECT_EQ(h.ctrl->GetThirdImage()->GetPixel(49, 99), printColour);
    // Picture pixel (0, 0) went to the top right corner, as in the image.
    const COLORREF corner = h.ctrl->GetImage()->GetPixel(49, 0);
    EXPECT_EQ(DecodePixel(qRgb(GetRValue(corner), GetGValue(corner), GetBValue(corner))), QPoint(0, 0));

    // A copy of another size would show other pixels than the areas name: it is not taken.
    auto image = MakeCodedDib(64, 32);
    auto wrong = plain({32, 64}, shownColour);
    h.ctrl->SetImages(image.get(), wrong.get(), nullptr);
    EXPECT_EQ(h.ctrl->GetSecondImage(), nullptr);
    EXPECT_EQ(h.ctrl->GetShownImage(), image.get());
    EXPECT_EQ(DecodePixel(h.Fresh().pixel(150, 100)).y(), 16);
    h.ctrl->SetImage(nullptr);
}

TEST_F(ViewTest, KeepVisibleAreaOnResize)
{
    h.ctrl->SetZoomMode(TRUE, TRUE);
    h.ctrl->SetZoomAt(20000, 320, 240);
    h.ctrl->SetKeepVisibleArea(TRUE);
    const RECT before = h.ctrl->GetVisibleImageRect();
    h.ctrl->resize(600, 400);
    Pump();
    // The same part of the picture fills the larger window.
    const RECT after = h.ctrl->ClientToImageRect(h.ctrl->GetClientRect());
    EXPECT_NEAR(after.left, before.left, 1);
    EXPECT_NEAR(after.top, before.top, 1);
    EXPECT_NEAR(after.right, before.right, 6); // less the bars the new zoom needs
    EXPECT_EQ(h.ctrl->GetZoom(), (600 * 10000) / before.Width());
}

TEST_F(ViewTest, BorderRingsAndDisabledLook)
{
    h.ctrl->SetBackColor(RGB(255, 255, 255));
    h.ctrl->SetBorderWidth(3);
    QImage screen = h.Fresh();
    EXPECT_EQ(screen.pixel(0, 50), qRgb(0, 0, 0));        // black top-left of the 3-D ring
    EXPECT_EQ(screen.pixel(299, 50), qRgb(255, 255, 255)); // white bottom-right
    EXPECT_EQ(screen.pixel(150, 0), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(150, 1), qRgb(255, 255, 255)); // rings in the background colour
    h.ctrl->SetHighlightBorder(TRUE);
    h.ctrl->SetMarkColor(RGB(85, 127, 170));
    screen = h.Fresh();
    EXPECT_EQ(screen.pixel(150, 1), qRgb(85, 127, 170));
    EXPECT_EQ(screen.pixel(150, 2), qRgb(85, 127, 170));
    EXPECT_NE(screen.pixel(150, 3), qRgb(85, 127, 170));

    // Disabled with the disabled look: a checker of the mark colour over the picture.
    h.ctrl->SetBorderWidth(0);
    h.ctrl->SetDisabledLook(TRUE);
    h.ctrl->setEnabled(false);
    screen = h.Fresh();
    const RECT r = h.ctrl->GetImageRect();
    int marked = 0, kept = 0;
    for (int y = r.top; y < r.top + 8; ++y)
        for (int x = r.left; x < r.left + 8; ++x) {
            if ((x + y) % 2 == 0)
                marked += screen.pixel(x, y) == qRgb(85, 127, 170);
            else
                kept += screen.pixel(x, y) != qRgb(85, 127, 170);
        }
    EXPECT_EQ(marked, 32);
    EXPECT_EQ(kept, 32);
}

} // namespace
