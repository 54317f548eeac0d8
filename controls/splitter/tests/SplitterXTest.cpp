// The splitter in a real window on an X server: the bar is dragged with the X server's own
// pointer (xdotool), the panes follow on release, and the window is kept as a screenshot.
#include "controls/splitter/Splitter.h"

#include "platform/gui/Dialog.h"
#include "platform/gui/testmain/TestScreenshots.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// xdotool takes its coordinates as command-line strings.
QString Num(int v)
{
    return QString::number(v);
}

TEST(SplitterOnX, BarDraggedWithTheRealPointer)
{
    CWnd window;
    window.setWindowTitle(QStringLiteral("splitter"));
    window.resize(640, 360);
    window.move(40, 40);
    auto* splitter = new CSplitter(&window);
    ASSERT_TRUE(splitter->CreateStatic(&window, 1, 2, WS_CHILD | WS_VISIBLE, 1079));
    auto* left = new QLabel(QStringLiteral("画像ペイン"));
    left->setAlignment(Qt::AlignCenter);
    left->setAutoFillBackground(true);
    auto* right = new QPlainTextEdit(QStringLiteral("コメント"));
    // The left pane's 300 sets column 0's ideal width; the right column, as the last, takes the
    // rest of the 640 pixels, so its 100 does not show.
    ASSERT_TRUE(splitter->CreateView(0, 0, left, SIZE{300, 400}));
    ASSERT_TRUE(splitter->CreateView(0, 1, right, SIZE{100, 100}));
    splitter->SetColors(RGB(166, 202, 240), RGB(212, 255, 255), RGB(0, 127, 170));
    splitter->setGeometry(0, 0, 640, 360);
    window.show();
    ASSERT_TRUE(WaitUntilShown(&window));
    SaveScreenScreenshot(&window, "splitter_before_drag");

    // The middle of the bar right of the 300-wide pane, mapped to screen coordinates because
    // xdotool moves the X server's pointer rather than sending Qt events.
    const QPoint bar = splitter->mapToGlobal(QPoint(2 + 300 + CSplitter::kGap / 2, 180));
    ASSERT_EQ(RunXdoTool({"mousemove", Num(bar.x()), Num(bar.y()), "mousedown", "1"}), 0);
    ASSERT_EQ(RunXdoTool({"mousemove", Num(bar.x() + 40), Num(bar.y())}), 0);
    ASSERT_EQ(RunXdoTool({"mousemove", Num(bar.x() + 80), Num(bar.y())}), 0);
    // X events reach the application asynchronously, so the test waits for the press to start
    // tracking; the short wait lets the tracker be drawn before the screenshot.
    EXPECT_TRUE(WaitUntil([&] { return splitter->IsTracking(); }));
    QTest::qWait(100);
    SaveScreenScreenshot(&window, "splitter_dragging");
    ASSERT_EQ(RunXdoTool({"mouseup", "1"}), 0);
    // The 80-pixel drag turns the 300-pixel column into 380, and the right pane moves to follow
    // the gap.
    EXPECT_TRUE(WaitUntil([&] { return left->width() != 300; }));
    EXPECT_EQ(left->width(), 380);
    EXPECT_EQ(right->geometry().left(), 2 + 380 + CSplitter::kGap);
    SaveScreenScreenshot(&window, "splitter_after_drag");
}

} // namespace
