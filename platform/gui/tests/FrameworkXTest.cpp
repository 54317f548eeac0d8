// The framework's main window on a real X server: it is mapped, takes focus, and real input
// from the X server (xdotool) reaches its widgets; the screenshot is kept for a person to see.
#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/testmain/TestScreenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr UINT kTemplateId = 129;
const StringResource kStrings[] = {{kTemplateId, "テスト\nTEST\nTEST\nテスト (*.tst)\n.tst"}};
const MenuItemResource kMenuItems[] = {{0, 0, "ファイル(&F)"}, {1, ID_APP_EXIT, "終了(&X)"}};
const MenuResource kMenus[] = {{kTemplateId, kMenuItems}};
const ResourceModule kModule{kStrings, kMenus, {}, {}, {}};

TEST(FrameworkOnX, WindowIsShownAndTakesRealInput)
{
    CWinApp app{"テスト", &kModule};
    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadMenu(kTemplateId));
    auto* edit = new QLineEdit(&frame);
    frame.setCentralWidget(edit);
    frame.resize(480, 200);
    frame.move(40, 40);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(WaitUntilShown(&frame));
    EXPECT_NE(frame.winId(), 0u);

    ASSERT_NO_FATAL_FAILURE(ClickWidget(edit));
    ASSERT_EQ(RunXdoTool({"type", "--delay", "20", "abc"}), 0);
    for (int i = 0; i < 100 && edit->text() != "abc"; ++i)
        QTest::qWait(20);
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_TRUE(edit->hasFocus());

    SaveWidgetScreenshot(&frame, "framework_frame");
    SaveScreenScreenshot(&frame, "framework_frame_screen");
}

} // namespace
