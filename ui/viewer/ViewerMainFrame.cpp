/*
 * Builds the image viewer's frame window. The constructor restores the window's placement, creates
 * the menu, toolbar and status bar, applies the bar visibility flags read from the settings, and
 * wires the commands that toggle the bars and close the window. The flags and the placement are
 * written back by SaveFrameState. closeEvent calls it, and so does the destructor when no save has
 * happened yet. m_stateSaved stops a second write after a close that went through, and a close
 * that was refused clears it so a later close or exit saves again.
 */
#include "ui/viewer/ViewerMainFrame.h"

#include "controls/bars/ToolBarEx.h"
#include "media/util/ProfileSettings.h"
#include "media/window/WindowRects.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"

#include <QCloseEvent>
#include <QKeyEvent>

CViewerStatBar::CViewerStatBar(QWidget* parent) : CStatusBarEx(parent)
{
    // The size is in tenths of a point, so 90 gives the 9-point font the bar draws its texts in.
    m_font.CreatePointFont(90, LoadStringResource(kStatusFaceString));
    SetTextFont(&m_font);
}

void CViewerStatBar::keyPressEvent(QKeyEvent* event)
{
    // Accepting the key here marks it handled, so it does not pass on from the bar to its parent.
    event->accept();
}

const std::vector<UINT>& CViewerMainFrame::ToolbarButtons()
{
    // The positions here line up with the reader's explicit image indices: save and print sit at
    // positions 1 and 2, which the reader's bar leaves out.
    static const std::vector<UINT> buttons = {ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_PRINT_PREVIEW, 347, 262, 263,
                                              315,           316,          209,                   210, 317, 319};
    return buttons;
}

const std::vector<UINT>& CViewerMainFrame::ReaderToolbarButtons()
{
    static const std::vector<UINT> buttons = {ID_FILE_CLOSE, 347, 262, 263, 315, 316, 209, 210, 317, 319};
    return buttons;
}

CViewerMainFrame::CViewerMainFrame(QWidget* parent, ProgramProfile profile)
    : CKezFrameWnd(parent), m_profile(profile)
{
    // The last placement, fitted into the screen; the default size when it lies off it.
    if (!RestoreWindowRect(this, LoadStringResource(kSettingsSection), kFrameSetting))
        resize(640, 480);

    CreateMenuBar();
    CreateToolBar();
    // Created without a parent; setStatusBar below places it in the frame.
    m_statusBar = new CViewerStatBar;
    CWndBase::SetControlId(m_statusBar, ID_VIEW_STATUS_BAR);
    setStatusBar(m_statusBar);
    CreateStatusPanes({{kStatusPaneId, 0}});
    m_statusBar->SetFrame(this);
    SetCaptionIcon(kCaptionIcon);

    // A missing setting reads as 1, so both bars are shown on first use.
    m_toolBarVisible = ReadSettingInt(kSettingsSection, kToolBarSetting, 1);
    m_statusBarVisible = ReadSettingInt(kSettingsSection, kStatusBarSetting, 1);
    m_toolBar->setVisible(m_toolBarVisible != 0);
    m_statusBar->setVisible(m_statusBarVisible != 0);

    // The toggle passes the opposite of the current flag, and the update handler checks the menu
    // item from the same flag, so the two stay in step.
    AddCommand(ID_VIEW_TOOLBAR, [this] { ShowBar(m_toolBar, m_toolBarVisible, m_toolBarVisible == 0); },
               [this](CCmdUI* ui) { ui->SetCheck(m_toolBarVisible != 0); });
    AddCommand(ID_VIEW_STATUS_BAR, [this] { ShowBar(m_statusBar, m_statusBarVisible, m_statusBarVisible == 0); },
               [this](CCmdUI* ui) { ui->SetCheck(m_statusBarVisible != 0); });
    // Closing the viewer closes its document (the template lets both go).
    AddCommand(ID_FILE_CLOSE, [this] { close(); });
}

CViewerMainFrame::~CViewerMainFrame()
{
    // A frame deleted with the program (not closed by the user) keeps its placement too.
    if (!m_stateSaved)
        SaveFrameState();
}

bool CViewerMainFrame::CreateMenuBar()
{
    return CreateMenuBar(kMenuId);
}

bool CViewerMainFrame::CreateToolBar()
{
    // The bar is built only once; a second call returns the existing bar.
    if (!m_toolBar) {
        m_toolBar = new CToolBarEx;
        if (m_profile == ProgramProfile::Reader) {
            // Without save and print: their images (1 and 2) stay unused.
            CFrameWnd::CreateToolBar(m_toolBar, AFX_IDW_TOOLBAR, kToolbarBitmap, 24, 24, ReaderToolbarButtons(),
                                     {0, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        } else {
            CFrameWnd::CreateToolBar(m_toolBar, AFX_IDW_TOOLBAR, kToolbarBitmap, 24, 24, ToolbarButtons());
        }
        // Each button is 31x30 around a 24x24 image.
        m_toolBar->SetSizes(QSize(31, 30), QSize(24, 24));
    }
    return m_toolBar != nullptr;
}

void CViewerMainFrame::AttachView(CView* view)
{
    if (!view)
        return;
    // The view gets the first-pane id before it becomes the central widget and the active view.
    view->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
    setCentralWidget(view);
    SetActiveView(view);
}

void CViewerMainFrame::ShowBar(QWidget* bar, int& flag, bool show)
{
    // The flag is kept as 0 or 1 because SaveFrameState writes it to the settings as an integer.
    flag = show ? 1 : 0;
    bar->setVisible(show);
}

void CViewerMainFrame::SaveFrameState()
{
    WriteSettingInt(kSettingsSection, kToolBarSetting, m_toolBarVisible);
    WriteSettingInt(kSettingsSection, kStatusBarSetting, m_statusBarVisible);
    SaveWindowRect(this, LoadStringResource(kSettingsSection), kFrameSetting);
    // Set here so the destructor does not write the same state again.
    m_stateSaved = true;
}

void CViewerMainFrame::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the close, because that call may still refuse it.
    SaveFrameState();
    CKezFrameWnd::closeEvent(event);
    // Kept open (changes kept unsaved): a later close or exit saves again.
    if (!event->isAccepted())
        m_stateSaved = false;
}
