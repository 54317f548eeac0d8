// The tab strip in a real window: a tab clicked with the X server's pointer takes the
// selection and the focus; the window is kept as a screenshot.
#include "controls/tabctrl/TabCtrlEx.h"

#include "platform/gui/Dialog.h"
#include "platform/gui/testmain/TestScreenshots.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(TabCtrlOnX, TabClickedWithTheRealPointer)
{
    CWnd window;
    window.setWindowTitle(QStringLiteral("tabs"));
    window.resize(320, 200);
    window.move(40, 40);
    auto* tabs = new CTabCtrlEx;
    ASSERT_TRUE(tabs->Create(WS_CHILD | WS_VISIBLE, RECT{8, 8, 312, 192}, &window, 1074));
    tabs->InsertItem(0, "テキスト");
    tabs->InsertItem(1, "音声");
    tabs->InsertItem(2, "画像");
    window.show();
    ASSERT_TRUE(WaitUntilShown(&window));
    SaveScreenScreenshot(&window, "tabctrl_first");

    RECT r;
    ASSERT_TRUE(tabs->GetItemRect(2, &r));
    const QPoint p = tabs->mapToGlobal(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    ASSERT_NO_FATAL_FAILURE(ClickScreenAt(p));
    EXPECT_TRUE(WaitUntil([&] { return tabs->GetCurSel() == 2; }));
    EXPECT_TRUE(tabs->hasFocus());
    ASSERT_EQ(RunXdoTool({"key", "Left"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return tabs->GetCurSel() == 1; }));
    SaveScreenScreenshot(&window, "tabctrl_second");
}

} // namespace
