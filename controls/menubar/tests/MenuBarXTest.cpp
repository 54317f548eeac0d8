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
#include <QTest>
#include <gtest/gtest.h>

namespace {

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
    ASSERT_NO_FATAL_FAILURE(ClickScreenAt(c));
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));

    ASSERT_EQ(RunXdoTool({"key", "alt"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return bar->GetTracking() == CMenuBar::kKeyHot; }));
    EXPECT_EQ(bar->GetHotItem(), 0);
    SaveScreenScreenshot(&frame, "menubar_alt_hot");
    ASSERT_EQ(RunXdoTool({"key", "Escape"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return bar->GetTracking() == CMenuBar::kNone; }));

    ASSERT_EQ(RunXdoTool({"key", "alt+e"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == ItemPopup(bar, 1); }));
    SaveScreenScreenshot(&frame, "menubar_edit_popup");
    ASSERT_EQ(RunXdoTool({"key", "Right"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == ItemPopup(bar, 2); }));
    EXPECT_EQ(bar->GetHotItem(), 2);

    // The pointer onto another menu's button takes the open popup there.
    const RECT& tools = bar->GetItem(3)->m_rect;
    const QPoint t = bar->mapToGlobal(QPoint((tools.left + tools.right) / 2, (tools.top + tools.bottom) / 2));
    ASSERT_EQ(RunXdoTool({"mousemove", QString::number(t.x()), QString::number(t.y())}), 0);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == ItemPopup(bar, 3); }));
    SaveScreenScreenshot(&frame, "menubar_tools_popup");
    ASSERT_EQ(RunXdoTool({"click", "1"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(bar->GetHotItem(), 3);
    ASSERT_EQ(RunXdoTool({"mousemove", QString::number(c.x()), QString::number(c.y())}), 0);
    EXPECT_TRUE(WaitUntil([&] { return bar->GetHotItem() == -1; }));
    EXPECT_TRUE(edit->text().isEmpty());
}

} // namespace
