// The owner-painted status bar over the frame's status panes: where the panes lie, the colours,
// the size grip, and pane texts from the frame's enable handlers.
#include "controls/bars/StatusBarEx.h"

#include "media/draw/ColorScheme.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace {

// Pane ids keyed to the frame's update handlers; the info id is used for two panes below, so both
// show the same text.
constexpr UINT kPaneMessage = 32790, kPaneInfo = 32852;

QRgb Rgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000;
}

// The columns of the bar's picture that hold text (white) inside the rectangle.
std::pair<int, int> TextColumns(const QImage& image, const RECT& r)
{
    // -1 stays when no white pixel is found; scanning column by column makes first the leftmost
    // text column.
    int first = -1, last = -1;
    for (int x = r.left; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            if (At(image, x, y) == qRgb(255, 255, 255)) {
                if (first < 0)
                    first = x;
                last = x;
            }
    return {first, last};
}

struct StatusBarTest : ::testing::Test {
    CWinApp app{"VelostraPI", VelostraPIResources()};
    CFrameWnd frame;
    CStatusBarEx* bar = new CStatusBarEx;
    // The message starts non-empty and info empty, so at first only the first pane has text.
    std::string message = "準備完了";
    std::string info;

    // Handlers are added before the window is shown; UpdateControlBars after exposure puts the
    // texts in at once, without waiting for the frame's refresh.
    void Show(const std::vector<std::pair<UINT, int>>& panes)
    {
        frame.setStatusBar(bar);
        frame.CreateStatusPanes(panes);
        frame.AddUpdate(kPaneMessage, [this](CCmdUI* ui) { ui->SetText(message); });
        frame.AddUpdate(kPaneInfo, [this](CCmdUI* ui) { ui->SetText(info); });
        frame.setCentralWidget(new QLabel("centre"));
        frame.resize(500, 200);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.UpdateControlBars();
    }
};

TEST_F(StatusBarTest, TheStretchingPaneTakesWhatTheOthersLeaveUpToTheGripSquare)
{
    // Width 0 marks the stretching pane; the fixed panes take 40 + 80 = 120 pixels.
    Show({{kPaneMessage, 0}, {kPaneInfo, 40}, {kPaneInfo, 80}});
    ASSERT_EQ(bar->GetPaneCount(), 3);
    const RECT square = bar->GetGripSquare();
    EXPECT_EQ(square.right, bar->width());
    EXPECT_EQ(square.Width(), bar->height());
    // Worked layout: pane 2 ends 4 pixels before the grip square and is 80 wide, so it starts at
    // square.left - 84; pane 1, 40 wide, starts at square.left - 124; pane 0 fills up to that
    // point.
    EXPECT_EQ(bar->GetPaneRect(0), (RECT{0, 0, square.left - 120 - 4, bar->height()}));
    EXPECT_EQ(bar->GetPaneRect(1), (RECT{square.left - 124, 0, square.left - 84, bar->height()}));
    EXPECT_EQ(bar->GetPaneRect(2), (RECT{square.left - 84, 0, square.left - 4, bar->height()}));
    EXPECT_EQ(bar->GetTextRect(0).left, 8);
    // Text rectangles are 4 pixels inside their panes on the outer sides: 8 from the bar's left
    // and square.left - 8 on the right.
    EXPECT_EQ(bar->GetTextRect(2).right, square.left - 8);
    // An index past the last pane gives an empty rectangle.
    EXPECT_EQ(bar->GetPaneRect(3), RECT{});

    const QImage shot = bar->grab().toImage();
    EXPECT_EQ(At(shot, 2, 2), Rgb(GetSchemeDarkColor()));
    EXPECT_EQ(At(shot, square.left + 1, 1), Rgb(GetSchemeSysColor(COLOR_BTNFACE)));
    // The size grip, 16 x 16 in the square's lower right corner, over the face colour.
    const QImage grip = LoadImageResource(CStatusBarEx::kSizeGripIconId).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(grip.size(), QSize(16, 16));
    int mismatches = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb g = grip.pixel(x, y);
            // Any grip pixel that is not fully opaque is expected to show the face colour
            // underneath.
            const QRgb want = qAlpha(g) == 255 ? g : Rgb(GetSchemeSysColor(COLOR_BTNFACE));
            mismatches += At(shot, square.right - 16 + x, square.bottom - 16 + y) != want;
        }
    EXPECT_EQ(mismatches, 0);
    // The message is drawn in white from the left of the first pane.
    const auto [first, last] = TextColumns(shot, bar->GetTextRect(0));
    EXPECT_GE(first, 8);
    // The message's first white column must lie between 8 and 11.
    EXPECT_LT(first, 12);
    EXPECT_GT(last, first);
}

TEST_F(StatusBarTest, ASingleStretchingPaneReachesTheSquareAndIsRightAligned)
{
    Show({{kPaneMessage, 0}});
    const RECT square = bar->GetGripSquare();
    EXPECT_EQ(bar->GetPaneRect(0), (RECT{0, 0, square.left - 4, bar->height()}));
    const RECT text = bar->GetTextRect(0);
    EXPECT_EQ(text.right, square.left - 8);
    const auto [first, last] = TextColumns(bar->grab().toImage(), text);
    // Right alignment: the text begins well into the pane and ends within 4 pixels of the text
    // rectangle's right side.
    EXPECT_GT(first, text.left + 100);
    EXPECT_GE(last, text.right - 4);
}

TEST_F(StatusBarTest, PaneTextsFromTheFramesHandlersAreRepainted)
{
    Show({{kPaneMessage, 0}, {kPaneInfo, 40}, {kPaneInfo, 120}});
    const RECT last = bar->GetTextRect(2);
    // The info text is empty at first, so the third pane has no white pixels.
    EXPECT_EQ(TextColumns(bar->grab().toImage(), last).first, -1);
    info = LoadStringResource(IDS_READONLY);
    // The test does not call UpdateControlBars here; the 300 ms wait lets the frame's own refresh
    // run the handlers.
    QTest::qWait(300); // the frame refreshes its panes on its own
    const auto [first, end] = TextColumns(bar->grab().toImage(), last);
    EXPECT_GT(first, last.left);
    EXPECT_GE(end, last.right - 4);
    message.clear();
    QTest::qWait(300);
    // Clearing the message leaves the first pane without text after the next refresh.
    EXPECT_EQ(TextColumns(bar->grab().toImage(), bar->GetTextRect(0)).first, -1);
}

} // namespace
