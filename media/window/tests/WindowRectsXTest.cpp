// The window under a screen point and child rectangles on a real X server, where windows sit
// where the server put them.
#include "media/window/WindowRects.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WndBase.h"
#include "platform/gui/testmain/TestScreenshots.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The lookups are expected to return the edit for a point inside it, the main window for its empty
// client area, and null for a point in the second top-level window.
TEST(WindowRectsOnX, TheControlUnderThePointIsFoundInTheMainWindow)
{
    CWinApp app{"テスト"};
    CWnd main;
    main.setWindowTitle(QStringLiteral("main"));
    main.setGeometry(60, 60, 320, 200);
    auto* edit = new QLineEdit(&main);
    edit->setGeometry(20, 30, 200, 24);
    app.SetMainWnd(&main);
    main.show();
    CWnd other;
    other.setGeometry(500, 60, 200, 200);
    other.show();
    ASSERT_TRUE(WaitUntilShown(&main));
    ASSERT_TRUE(WaitUntilShown(&other));

    // Screen points come from mapToGlobal after both windows are shown, because the server decides
    // where each window lands.
    const QPoint inEdit = edit->mapToGlobal(QPoint(10, 10));
    EXPECT_EQ(ChildWindowFromScreenPoint(inEdit.x(), inEdit.y()), edit);
    const QPoint beside = main.mapToGlobal(QPoint(300, 180));
    EXPECT_EQ(ChildWindowFromScreenPoint(beside.x(), beside.y()), &main);
    const QPoint elsewhere = other.mapToGlobal(QPoint(50, 50));
    EXPECT_EQ(ChildWindowFromScreenPoint(elsewhere.x(), elsewhere.y()), nullptr);

    RECT r{};
    ASSERT_TRUE(GetChildWindowRect(&r, &main, edit));
    // The edit's geometry in main's coordinates gives right 20+200=220 and bottom 30+24=54.
    EXPECT_EQ(r, (RECT{20, 30, 220, 54}));
    SaveScreenScreenshot(&main, "window_rects_main");
}

} // namespace
