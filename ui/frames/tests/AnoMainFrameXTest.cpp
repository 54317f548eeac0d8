// The message document's frame on a real X server: menu bar, toolbar and status bar as a user
// sees them, the view menu's toolbar item hiding the toolbar through real input, and the hover
// help of a toolbar button reaching the first status pane on the running timer.
#include "ui/frames/AnoMainFrame.h"

#include "controls/bars/StatusBarEx.h"
#include "controls/bars/ToolBarEx.h"
#include "controls/statushelp/StatusBarHelp.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

QString Num(int v)
{
    return QString::number(v);
}

TEST(AnoMainFrameOnX, BarsMenusAndHoverHelp)
{
    ScratchFolder scratch;
    ScopedEnv user(registry::kUserDirVariable, scratch / "user"), machine(registry::kMachineDirVariable, scratch / "machine");
    CWinApp app{"VelostraPI", VelostraPIResources()};
    SetSettingsRoot(HKEY_CURRENT_USER);
    SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
    CAnoMainFrame frame;
    auto* view = new CView(&frame);
    frame.AttachView(view);
    frame.SetFrameTitle("Velostra フォトメッセージ");
    // Commands the view would handle, so that the toolbar shows them enabled.
    for (UINT id : CAnoMainFrame::ToolbarButtons())
        view->AddCommand(id, [] {});
    view->AddUpdate(32790, [&](CCmdUI* ui) {
        const std::string& help = frame.GetStatusHelp()->GetText();
        ui->SetText(help.empty() ? "1600 x 1200" : help);
    });
    frame.setGeometry(60, 60, 720, 480);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(WaitUntilShown(&frame));
    // The pointer starts wherever an earlier test left it: first onto the view, which has no help.
    const QPoint centre = view->mapToGlobal(view->rect().center());
    ASSERT_EQ(RunXdoTool({"mousemove", Num(centre.x()), Num(centre.y())}), 0);
    ASSERT_TRUE(WaitUntil([&] { return frame.GetStatusPane(0)->text() == "1600 x 1200"; }));
    SaveScreenScreenshot(&frame, "anomainframe_start");

    // The pointer on the zoom-in button: its prompt's status line reaches the first pane.
    CToolBarEx* toolbar = frame.GetToolBar();
    const QRect zoom = toolbar->GetItemRect(6);
    const QPoint z = toolbar->mapToGlobal(zoom.center());
    ASSERT_EQ(RunXdoTool({"mousemove", Num(z.x()), Num(z.y())}), 0);
    EXPECT_TRUE(WaitUntil([&] { return frame.GetStatusPane(0)->text() == "画像を拡大します"; }));
    SaveScreenScreenshot(&frame, "anomainframe_hover_help");
    ASSERT_EQ(RunXdoTool({"mousemove", Num(centre.x()), Num(centre.y())}), 0);
    EXPECT_TRUE(WaitUntil([&] { return frame.GetStatusPane(0)->text() == "1600 x 1200"; }));

    // View menu, then its toolbar item.
    CMenuBar* bar = frame.GetMenuBar();
    const RECT& viewItem = bar->GetItem(2)->m_rect;
    const QPoint v = bar->mapToGlobal(QPoint((viewItem.left + viewItem.right) / 2, (viewItem.top + viewItem.bottom) / 2));
    ASSERT_NO_FATAL_FAILURE(ClickScreenAt(v));
    QMenu* popup = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    QAction* toolbarItem = frame.GetCommandAction(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(toolbarItem->isChecked());
    SaveScreenScreenshot(&frame, "anomainframe_view_menu");
    const QPoint t = popup->mapToGlobal(popup->actionGeometry(toolbarItem).center());
    ASSERT_NO_FATAL_FAILURE(ClickScreenAt(t));
    ASSERT_TRUE(WaitUntil([&] { return !toolbar->isVisible(); }));
    SaveScreenScreenshot(&frame, "anomainframe_toolbar_hidden");
    frame.close();
    EXPECT_EQ(ReadSettingInt(7, "AnoToolBar", 1), 0);
}

} // namespace
