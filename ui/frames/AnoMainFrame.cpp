/*
 * Sets up the frame for an annotation document. It reads the bar flags and the placement from the
 * settings, builds the menu bar, the toolbar and a three-pane status bar with a help object, and
 * sends hover over toolbar buttons and menu items to ShowPrompt. A timer calls RefreshStatus,
 * which drops a prompt once the pointer leaves its source and redraws the panes. The bar commands
 * flip the flags, and an accepted close writes those flags back with the window rectangle.
 */
#include "ui/frames/AnoMainFrame.h"

#include "controls/bars/BarFonts.h"
#include "controls/bars/StatusBarEx.h"
#include "controls/bars/ToolBarEx.h"
#include "controls/statushelp/StatusBarHelp.h"
#include "core/app/APhotoDoc.h"
#include "media/util/ProfileSettings.h"
#include "media/window/WindowRects.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "ui/view/APhotoView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QLabel>

// The vector is built once on the first call and serves both to create the toolbar and to hook its
// hover prompts, so the two lists cannot drift apart.
const std::vector<UINT>& CAnoMainFrame::ToolbarButtons()
{
    static const std::vector<UINT> buttons = {57635, 57634, 57637, 57643, 202, 250, 249,
                                              301,   258,   259,   260,   261, 263};
    return buttons;
}

CAnoMainFrame::CAnoMainFrame(QWidget* parent) : CKezFrameWnd(parent)
{
    // A missing setting reads as 1, so both bars show on a first run. Any nonzero value means
    // shown.
    m_toolBarVisible = ReadSettingInt(kSettingsSection, kToolBarSetting, 1);
    m_statusBarVisible = ReadSettingInt(kSettingsSection, kStatusBarSetting, 1);

    // The last placement, fitted into the screen; the default size when it lies off it.
    if (!RestoreWindowRectById(this, kSettingsSection, kFrameRectName))
        resize(960, 720);

    // The menu bar and the toolbar must exist before WatchPrompts, which walks their actions and
    // popups.
    CreateMenuBar(kMenuId);

    m_toolBar = new CToolBarEx;
    CreateToolBar(m_toolBar, AFX_IDW_TOOLBAR, kToolbarBitmap, 24, 24, ToolbarButtons());
    m_toolBar->SetSizes(QSize(31, 30), QSize(24, 24));

    m_statusBar = new CStatusBarEx;
    CWndBase::SetControlId(m_statusBar, ID_VIEW_STATUS_BAR);
    setStatusBar(m_statusBar);
    // The marker pane is as wide as the read-only text in the status bar font plus 4 pixels. The
    // size pane is given width 0 and stretches.
    CDC measure;
    CSelectFont font(measure, &StatusBarFont());
    const int readOnlyWidth = measure.GetTextExtent(LoadStringResource(kReadOnlyText)).cx + 4;
    CreateStatusPanes({{kSizePaneId, 0}, {kEmptyPaneId, kEmptyPaneWidth}, {kEmptyPaneId, readOnlyWidth}});
    // The help object writes into pane 0, the same pane the size update fills.
    m_help = std::make_unique<CStatusBarHelp>(m_statusBar, 0);
    m_help->Enable();

    WatchPrompts();

    m_toolBar->setVisible(m_toolBarVisible != 0);
    m_statusBar->setVisible(m_statusBarVisible != 0);
    SetTimer(kStatusTimer, kStatusPeriodMs);
    SetCaptionIcon(kCaptionIcon);

    // Each bar command passes the opposite of its flag, so one call shows a hidden bar and hides a
    // shown one. The check mark follows the flag.
    AddCommand(ID_VIEW_TOOLBAR, [this] { ShowBar(m_toolBar, m_toolBarVisible, m_toolBarVisible == 0); },
               [this](CCmdUI* ui) { ui->SetCheck(m_toolBarVisible != 0); });
    AddCommand(ID_VIEW_STATUS_BAR, [this] { ShowBar(m_statusBar, m_statusBarVisible, m_statusBarVisible == 0); },
               [this](CCmdUI* ui) { ui->SetCheck(m_statusBarVisible != 0); });
    // Without a view the size pane shows the hover help alone.
    AddUpdate(kSizePaneId, [this](CCmdUI* ui) { ui->SetText(m_help->GetText()); });
}

CAnoMainFrame::~CAnoMainFrame() = default;

// A null view clears m_view and leaves the central widget alone. Only a CAPhotoView is given the
// frame as owner and the status help.
void CAnoMainFrame::AttachView(CView* view)
{
    m_view = view;
    if (!view)
        return;
    view->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
    setCentralWidget(view);
    SetActiveView(view);
    // The annotation view's panes post their commands to this frame; its help goes to the
    // status bar.
    if (auto* photo = dynamic_cast<CAPhotoView*>(view)) {
        photo->SetOwnerWnd(this);
        photo->SetStatusHelp(m_help.get());
    }
}

// The flag is set before the bar changes, so the check-mark update and SaveFrameState both see the
// new state.
void CAnoMainFrame::ShowBar(QWidget* bar, int& flag, bool show)
{
    flag = show ? 1 : 0;
    bar->setVisible(show);
}

// False when there is no active document or when it is not a CAPhotoDoc.
bool CAnoMainFrame::IsDocumentReadOnly() const
{
    const auto* doc = dynamic_cast<const CAPhotoDoc*>(GetActiveDocument());
    return doc && doc->IsReadOnly();
}

// Popup actions carry their command id in their data. A separator or an action without data yields
// 0, which ShowPrompt turns into an empty prompt.
void CAnoMainFrame::WatchPrompts()
{
    for (UINT id : ToolbarButtons())
        QObject::connect(GetCommandAction(id), &QAction::hovered, this, [this, id] { ShowPrompt(id); });
    CMenuBar* bar = GetMenuBar();
    // The loop does nothing without a menu bar, and it skips items that are not buttons or have no
    // popup.
    for (int i = 0; bar && i < bar->GetItemCount(); ++i) {
        auto* button = dynamic_cast<CMenuBarButton*>(bar->GetItem(i));
        if (QMenu* popup = button ? button->GetPopup() : nullptr)
            QObject::connect(popup, &QMenu::hovered, this, [this](QAction* a) { ShowPrompt(a->data().toUInt()); });
    }
}

// The prompt is the first substring of the command's string resource. Setting m_promptShown makes
// the timer's refresh clear it once the pointer moves away.
void CAnoMainFrame::ShowPrompt(UINT id)
{
    const std::string prompt = id != 0 ? LoadSubString(id, 0) : std::string();
    m_help->SetOverrideText(prompt);
    m_promptShown = true;
    RefreshStatus();
}

// Any open popup counts as the source. Otherwise the widget under the pointer must be the visible
// toolbar or one of its children.
bool CAnoMainFrame::IsPointerOnPromptSource() const
{
    if (QApplication::activePopupWidget())
        return true;
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    return under && m_toolBar->isVisible() && (under == m_toolBar || m_toolBar->isAncestorOf(under));
}

void CAnoMainFrame::RefreshStatus()
{
    // A prompt lasts while the pointer stays on the bar or the menu that showed it.
    if (m_promptShown && !IsPointerOnPromptSource()) {
        m_help->SetOverrideText(std::string());
        m_promptShown = false;
    }
    m_help->Update();
    if (QLabel* empty = GetStatusPane(1))
        empty->clear();
    if (QLabel* marker = GetStatusPane(2)) {
        const QString text = IsDocumentReadOnly() ? QString::fromStdString(LoadStringResource(kReadOnlyText)) : QString();
        // The marker is set only when it changes, which spares a relayout on every 300 ms tick.
        if (marker->text() != text)
            marker->setText(text);
    }
    // The size pane follows the help at once rather than at the next bar update.
    if (QLabel* size = GetStatusPane(0)) {
        // The size pane's update goes through the command routing, so a handler for kSizePaneId
        // elsewhere, such as the view's, can decide its text.
        CLabelCmdUI ui(kSizePaneId, size);
        ui.DoUpdate(this, false);
    }
}

void CAnoMainFrame::OnTimer(UINT id)
{
    // Timer ids other than the status timer go to the base frame.
    if (id == kStatusTimer)
        RefreshStatus();
    else
        CKezFrameWnd::OnTimer(id);
}

void CAnoMainFrame::SaveFrameState()
{
    SaveWindowRectById(kSettingsSection, kFrameRectName, this);
    WriteSettingInt(kSettingsSection, kToolBarSetting, m_toolBarVisible);
    WriteSettingInt(kSettingsSection, kStatusBarSetting, m_statusBarVisible);
}

void CAnoMainFrame::closeEvent(QCloseEvent* event)
{
    // The base close handler may ask about unsaved changes and reject the event. The timer is
    // stopped and the state saved only when the close is accepted, so a frame that stays open
    // writes nothing.
    CKezFrameWnd::closeEvent(event);
    // A close the user cancelled (the save question) leaves the status refresh running.
    if (!event->isAccepted())
        return;
    KillTimer(kStatusTimer);
    SaveFrameState();
}
