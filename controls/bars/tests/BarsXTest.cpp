// The frame's toolbar and status bar and an owner-drawn button on a real X server: hot tracking
// follows the real pointer and clears once it has gone, the bars look as specified on screen.
#include "controls/bars/ButtonEx.h"
#include "controls/bars/StatusBarEx.h"
#include "controls/bars/ToolBarEx.h"

#include "media/draw/ColorScheme.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/SysMetrics.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const std::vector<UINT> kButtons = {57635, 57634, 57637, 57643, ID_SEPARATOR, 202, 250, 249, 301,
                                    258, 259, 260, 261, 263};

int MoveTo(QPoint global)
{
    return RunXdoTool({"mousemove", QString::number(global.x()), QString::number(global.y())});
}

QRgb ScreenPixel(QWidget* w, QPoint local)
{
    const QPoint g = w->mapToGlobal(local);
    return w->screen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage().pixel(0, 0) | 0xFF000000;
}

QRgb Rgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST(BarsOnX, ToolbarHotTrackingStatusBarAndButtonWithRealInput)
{
    CWinApp app{"VelostraPI", VelostraPIResources()};
    CFrameWnd frame;
    std::string status = "準備完了";
    frame.AddUpdate(32790, [&](CCmdUI* ui) { ui->SetText(status); });
    frame.AddUpdate(ID_EDIT_PASTE, [](CCmdUI* ui) { ui->Enable(false); });
    for (UINT id : kButtons)
        if (id != ID_SEPARATOR && id != ID_EDIT_PASTE)
            frame.AddCommand(id, [] {});
    auto* toolbar = new CToolBarEx;
    frame.CreateToolBar(toolbar, AFX_IDW_TOOLBAR, IDB_TOOLBAR, 24, 24, kButtons);
    toolbar->SetSizes(QSize(31, 30), QSize(24, 24));
    auto* statusBar = new CStatusBarEx;
    frame.setStatusBar(statusBar);
    frame.CreateStatusPanes({{32790, 0}, {32852, 40}, {32852, 80}});
    auto* centre = new CWnd;
    int clicks = 0;
    centre->AddCommand(1073, [&] { ++clicks; });
    frame.setCentralWidget(centre);
    auto* button = new CButtonEx;
    ASSERT_TRUE(button->Create("追加", 0, QRect(20, 20, 80, 26), centre, 1073, GetSchemeSysColor(COLOR_BTNFACE)));
    frame.resize(560, 240);
    frame.move(40, 40);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(WaitUntilShown(&frame));
    QTest::qWait(300);
    SaveScreenScreenshot(&frame, "bars_frame");

    // The pointer over the copy button makes it hot, with its raised frame on the screen.
    const QRect copy = toolbar->GetItemRect(1);
    ASSERT_EQ(MoveTo(toolbar->mapToGlobal(copy.center())), 0);
    ASSERT_TRUE(WaitUntil([&] { return toolbar->GetHotItem() == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(ScreenPixel(toolbar, {copy.left(), copy.center().y()}), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(ScreenPixel(toolbar, {copy.right(), copy.center().y()}), Rgb(GetSysColor(COLOR_BTNSHADOW)));
    SaveScreenScreenshot(&frame, "bars_toolbar_hot");
    // The disabled paste button does not become hot.
    ASSERT_EQ(MoveTo(toolbar->mapToGlobal(toolbar->GetItemRect(2).center())), 0);
    ASSERT_TRUE(WaitUntil([&] { return toolbar->GetHotItem() == -1; }));
    ASSERT_EQ(MoveTo(toolbar->mapToGlobal(copy.center())), 0);
    ASSERT_TRUE(WaitUntil([&] { return toolbar->GetHotItem() == 1; }));
    // Off the bar, the hot look goes within the timer's 250 ms.
    ASSERT_EQ(MoveTo(centre->mapToGlobal(QPoint(300, 100))), 0);
    QTest::qWait(400);
    EXPECT_EQ(toolbar->GetHotItem(), -1);
    EXPECT_EQ(ScreenPixel(toolbar, {copy.left(), copy.center().y()}), Rgb(GetSysColor(COLOR_BTNFACE)));

    // The status bar on screen: dark background, the size-grip square in the scheme's face.
    const RECT square = statusBar->GetGripSquare();
    EXPECT_EQ(ScreenPixel(statusBar, {2, 2}), Rgb(GetSchemeDarkColor()));
    EXPECT_EQ(ScreenPixel(statusBar, {square.left + 1, 1}), Rgb(GetSchemeSysColor(COLOR_BTNFACE)));

    // The button pressed and released with the real pointer.
    ASSERT_EQ(MoveTo(button->mapToGlobal(button->rect().center())), 0);
    ASSERT_EQ(RunXdoTool({"mousedown", "1"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return button->isDown(); }));
    SaveScreenScreenshot(&frame, "bars_button_pressed");
    ASSERT_EQ(RunXdoTool({"mouseup", "1"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return clicks == 1; }));
}

} // namespace
