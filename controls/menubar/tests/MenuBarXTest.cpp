// The menu bar of a frame on a real X server, driven by real keys and pointer moves: Alt makes
// the first menu hot, Alt with a mnemonic opens its popup, the arrows move between popups, and
// the pointer moves an open popup to another menu.
#include "controls/menubar/MenuBar.h"

#include "platform/gui/FrameWnd.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

int XdoTool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 100 && !done(); ++i)
        QTest::qWait(20);
    return done();
}

QMenu* ItemPopup(CMenuBar* bar, int index)
{
    return dynamic_cast<CMenuBarButton*>(bar->GetItem(index))->GetPopup();
}

TEST(MenuBarOnX, KeysAndThePointerOpenAndMoveBetweenMenus)
{
    CWinApp app{"VelostraPI", VelostraPIResources()};
    CFrameWnd frame;
    auto* bar = new CMenuBar;
    ASSERT_TRUE(bar->Create(&frame));
    ASSERT_TRUE(bar->LoadMenu(IDR_MAINFRAME));
    bar->SetBorders(4, 2, 4, 2);
    auto* edit = new QLineEdit;
    frame.setCentralWidget(edit);
    frame.resize(520, 260);
    frame.move(40, 40);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(WaitUntilShown(&frame));
    const QPoint c = edit->mapToGlobal(edit->rect().center());
    ASSERT_EQ(XdoTool({"mousemove", QString::number(c.x()), QString::number(c.y()), "click", "1"}), 0);
    ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));

    ASSERT_EQ(XdoTool({"key", "alt"}), 0);
    ASSERT_TRUE(WaitFor([&] { return bar->GetTracking() == CMenuBar::kKeyHot; }));
    EXPECT_EQ(bar->GetHotItem(), 0);
    SaveScreenScreenshot(&frame, "menubar_alt_hot");
    ASSERT_EQ(XdoTool({"key", "Escape"}), 0);
    ASSERT_TRUE(WaitFor([&] { return bar->GetTracking() == CMenuBar::kNone; }));

    ASSERT_EQ(XdoTool({"key", "alt+e"}), 0);
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == ItemPopup(bar, 1); }));
    SaveScreenScreenshot(&frame, "menubar_edit_popup");
    ASSERT_EQ(XdoTool({"key", "Right"}), 0);
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == ItemPopup(bar, 2); }));
    EXPECT_EQ(bar->GetHotItem(), 2);

    // The pointer onto another menu's button takes the open popup there.
    const RECT& tools = bar->GetItem(3)->m_rect;
    const QPoint t = bar->mapToGlobal(QPoint((tools.left + tools.right) / 2, (tools.top + tools.bottom) / 2));
    ASSERT_EQ(XdoTool({"mousemove", QString::number(t.x()), QString::number(t.y())}), 0);
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == ItemPopup(bar, 3); }));
    SaveScreenScreenshot(&frame, "menubar_tools_popup");
    ASSERT_EQ(XdoTool({"click", "1"}), 0);
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(bar->GetHotItem(), 3);
    ASSERT_EQ(XdoTool({"mousemove", QString::number(c.x()), QString::number(c.y())}), 0);
    EXPECT_TRUE(WaitFor([&] { return bar->GetHotItem() == -1; }));
    EXPECT_TRUE(edit->text().isEmpty());
}

} // namespace
