/*
 * Implements the document frame: actions keyed by command id, menus and toolbars built from
 * resource tables onto those actions, status panes, the title, command routing and closing. Each
 * action trigger becomes a WM_COMMAND sent to the frame. OnCmdMsg hands it to the active view,
 * then the frame's own handlers, then the application. Enabled states and pane texts come from
 * CCmdUI updates: menus when they are about to show, toolbars and panes from a repeating timer
 * started in the constructor. An application-wide event filter lets the accelerator table see key
 * presses first.
 */
#include "platform/gui/FrameWnd.h"

#include "platform/gui/CommandIds.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Document.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

namespace {

// Period of the toolbar and status-pane refresh.
constexpr int kIdleUpdateMs = 200;

QString FromUtf8(const char* text)
{
    // A null resource text gives an empty label.
    return QString::fromUtf8(text ? text : "");
}

} // namespace

CFrameWnd::CFrameWnd(QWidget* parent) : CWndImpl<QMainWindow>(parent)
{
    // The timer is a child of the frame and is stopped in closeEvent.
    m_idleTimer = new QTimer(this);
    QObject::connect(m_idleTimer, &QTimer::timeout, this, [this] { UpdateControlBars(); });
    m_idleTimer->start(kIdleUpdateMs);
    // Installed on the application, so keys reaching any child widget pass through eventFilter;
    // the destructor removes it.
    qApp->installEventFilter(this);
}

CFrameWnd::~CFrameWnd()
{
    qApp->removeEventFilter(this);
}

CView* CFrameWnd::GetActiveView() const
{
    return m_activeView;
}

void CFrameWnd::SetActiveView(CView* view)
{
    m_activeView = view;
    // The title can show the active view's document, so it is rebuilt at once.
    OnUpdateFrameTitle();
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    return m_activeView ? m_activeView->GetDocument() : nullptr;
}

QAction* CFrameWnd::GetCommandAction(UINT id)
{
    // operator[] inserts a null entry for a new id, filled below, so each id has at most one
    // action.
    QAction*& action = m_actions[id];
    if (!action) {
        // The frame owns the action; the id in data() lets the update code map an action back to
        // its command.
        action = new QAction(this);
        action->setData(id);
        // Every trigger goes through the routing, so a stale enabled look cannot run a
        // command its enable handler now refuses.
        QObject::connect(action, &QAction::triggered, this, [this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); });
    }
    return action;
}

bool CFrameWnd::LoadMenu(UINT menuId)
{
    // Checked first so a missing resource leaves the current menu bar untouched.
    if (!FindMenuResource(menuId))
        return false;
    QMenuBar* bar = menuBar();
    bar->clear();
    for (const MenuEntry& entry : BuildMenu(menuId, bar)) {
        if (entry.popup)
            bar->addMenu(entry.popup);
        else
            bar->addAction(GetCommandAction(entry.id));
    }
    return true;
}

std::vector<CFrameWnd::MenuEntry> CFrameWnd::BuildMenu(UINT menuId, QWidget* popupParent)
{
    std::vector<MenuEntry> entries;
    const MenuResource* menu = FindMenuResource(menuId);
    if (!menu)
        return entries;
    auto newPopup = [this, popupParent](const char* text) {
        auto* m = new QMenu(FromUtf8(text), popupParent);
        QObject::connect(m, &QMenu::aboutToShow, this, [this, m] { UpdateMenu(m); });
        return m;
    };
    std::vector<QMenu*> stack; // stack[d] is the open popup at depth d + 1
    for (const MenuItemResource& item : menu->items) {
        if (item.depth < 0 || size_t(item.depth) > stack.size())
            continue; // a malformed table: skip entries without a parent popup
        // Cutting the stack closes deeper popups: for File (0), Open (1), Recent popup (1), entry
        // (2), Exit (1), the stack shrinks to File at Exit, so Exit follows Recent in File.
        stack.resize(size_t(item.depth));
        // Id 0 marks a separator when the text is null or empty, and a popup when it has text.
        const bool separator = item.id == 0 && (!item.text || !*item.text);
        const bool popup = item.id == 0 && !separator;
        // Top-level separators are dropped.
        if (item.depth == 0) {
            if (popup) {
                QMenu* m = newPopup(item.text);
                entries.push_back({m->title(), 0, m});
                stack.push_back(m);
            } else if (!separator) {
                GetCommandAction(item.id)->setText(FromUtf8(item.text));
                entries.push_back({FromUtf8(item.text), item.id, nullptr});
            }
            continue;
        }
        // Never empty: depth is at least 1 here and the stack was cut to exactly depth entries.
        QMenu* parentMenu = stack.back();
        if (separator) {
            parentMenu->addSeparator();
        } else if (popup) {
            QMenu* m = newPopup(item.text);
            parentMenu->addMenu(m);
            stack.push_back(m);
        } else {
            QAction* a = GetCommandAction(item.id);
            a->setText(FromUtf8(item.text));
            if (item.id == ID_FILE_MRU_FILE1)
                m_recentFilePlaceholder = a->text();
            parentMenu->addAction(a);
        }
    }
    return entries;
}

QToolBar* CFrameWnd::CreateToolBar(UINT toolbarId, UINT bitmapId, int imageWidth, int imageHeight,
                                   const std::vector<UINT>& buttons)
{
    return CreateToolBar(new QToolBar, toolbarId, bitmapId, imageWidth, imageHeight, buttons);
}

QToolBar* CFrameWnd::CreateToolBar(QToolBar* bar, UINT toolbarId, UINT bitmapId, int imageWidth, int imageHeight,
                                   const std::vector<UINT>& buttons, const std::vector<int>& images)
{
    addToolBar(bar);
    CWndBase::SetControlId(bar, toolbarId);
    bar->setIconSize(QSize(imageWidth, imageHeight));
    bar->setMovable(false);
    const QPixmap strip = LoadMaskedStrip(bitmapId);
    int next = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const UINT id = buttons[i];
        if (id == ID_SEPARATOR) {
            bar->addSeparator();
            continue;
        }
        QAction* a = GetCommandAction(id);
        // Without images, image numbers count only buttons: for A, separator, B, the buttons get
        // images 0 and 1.
        const int image = i < images.size() ? images[i] : next;
        ++next;
        // Only an image lying wholly inside the strip is cut: with 16-pixel images and a 64-pixel
        // strip, images 0 to 3 get icons and image 4 none.
        if (!strip.isNull() && image >= 0 && (image + 1) * imageWidth <= strip.width())
            a->setIcon(QIcon(strip.copy(image * imageWidth, 0, imageWidth, imageHeight)));
        // The tool tip is the second line of the command's prompt string.
        const std::string tip = LoadSubString(id, 1);
        if (!tip.empty())
            a->setToolTip(QString::fromStdString(tip));
        bar->addAction(a);
    }
    m_toolbars.push_back(bar);
    return bar;
}

void CFrameWnd::CreateStatusPanes(const std::vector<std::pair<UINT, int>>& panes)
{
    QStatusBar* bar = statusBar();
    for (const auto& [id, width] : panes) {
        auto* label = new QLabel(bar);
        CWndBase::SetControlId(label, id);
        if (width > 0)
            label->setMinimumWidth(width);
        // Width 0 gives a left-hand pane taking the spare space; any other width gives a
        // right-hand permanent pane, with a minimum only when positive.
        if (width == 0)
            bar->addWidget(label, 1);
        else
            bar->addPermanentWidget(label);
        m_statusPanes.push_back({id, label, width});
    }
}

QLabel* CFrameWnd::GetStatusPane(int index) const
{
    if (index < 0 || size_t(index) >= m_statusPanes.size())
        return nullptr;
    return m_statusPanes[size_t(index)].label;
}

int CFrameWnd::GetStatusPaneWidth(int index) const
{
    if (index < 0 || size_t(index) >= m_statusPanes.size())
        return -1;
    return m_statusPanes[size_t(index)].width;
}

void CFrameWnd::SetMessageText(const std::string& text)
{
    if (QLabel* first = GetStatusPane(0))
        first->setText(QString::fromStdString(text));
}

void CFrameWnd::OnUpdateFrameTitle()
{
    CDocument* doc = GetActiveDocument();
    std::string title = m_title;
    // With no frame title the document title stands alone; with no document title the frame title
    // does.
    if (m_addToTitle && doc && !doc->GetTitle().empty())
        title = m_title.empty() ? doc->GetTitle() : doc->GetTitle() + " - " + m_title;
    setWindowTitle(QString::fromStdString(title));
}

void CFrameWnd::UpdateAction(UINT id, QAction* action)
{
    CActionCmdUI ui(id, action);
    ui.DoUpdate(this, true);
}

void CFrameWnd::UpdateActions(const QList<QAction*>& actions)
{
    for (QAction* a : actions) {
        const UINT id = a->data().toUInt();
        auto it = m_actions.find(id);
        // Separators and actions not made by GetCommandAction read as id 0 or map to another
        // action, so they are skipped.
        if (id != 0 && it != m_actions.end() && it->second == a)
            UpdateAction(id, a);
    }
}

void CFrameWnd::FillRecentFileMenu(QMenu* menu)
{
    auto isEntry = [this](QAction* a) {
        const UINT id = a->data().toUInt();
        const auto it = m_actions.find(id);
        return id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST && it != m_actions.end() && it->second == a;
    };
    const QList<QAction*> actions = menu->actions();
    const auto first = std::find_if(actions.begin(), actions.end(), isEntry);
    if (first == actions.end())
        return;
    // The entries stand where the placeholder stood: before whatever followed the old ones.
    auto after = std::find_if_not(first, actions.end(), isEntry);
    // A null position makes insertAction append, for a run that ends the menu.
    QAction* before = after == actions.end() ? nullptr : *after;
    // Only the first unbroken run of entries is replaced.
    for (auto it = first; it != after; ++it)
        menu->removeAction(*it);
    CWinApp* app = AfxGetApp();
    const CRecentFileList* list = app ? &app->GetRecentFileList() : nullptr;
    const size_t count = list ? list->GetFiles().size() : 0;
    if (count == 0) {
        // The placeholder is the first entry's own action, so its resource text is put back.
        QAction* placeholder = GetCommandAction(ID_FILE_MRU_FILE1);
        placeholder->setText(m_recentFilePlaceholder);
        menu->insertAction(before, placeholder);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        QAction* entry = GetCommandAction(ID_FILE_MRU_FILE1 + static_cast<UINT>(i));
        entry->setText(QString::fromStdString(list->GetMenuText(i)));
        menu->insertAction(before, entry);
    }
}

void CFrameWnd::UpdateMenu(QMenu* menu)
{
    // Filling first puts the new entries into the update that follows.
    FillRecentFileMenu(menu);
    UpdateActions(menu->actions());
}

void CFrameWnd::UpdateControlBars()
{
    for (QToolBar* bar : m_toolbars) {
        // Hidden toolbars get no handler calls.
        if (bar->isVisible())
            UpdateActions(bar->actions());
    }
    for (const StatusPane& pane : m_statusPanes) {
        // Separator and status-message panes get no handler update.
        if (pane.id == ID_SEPARATOR || pane.id == ID_INDICATOR_STATUS)
            continue;
        CLabelCmdUI ui(pane.id, pane.label);
        ui.DoUpdate(this, false);
    }
}

bool CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui)
{
    // The first of view, frame and application to handle the command ends the search.
    if (m_activeView && m_activeView->OnCmdMsg(id, code, ui))
        return true;
    if (DispatchOwn(id, code, ui))
        return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, ui);
}

bool CFrameWnd::CanClose()
{
    CDocument* doc = GetActiveDocument();
    // Without an active document nothing stops the close.
    return !doc || doc->CanCloseFrame(this);
}

void CFrameWnd::closeEvent(QCloseEvent* event)
{
    if (!CanClose()) {
        event->ignore();
        return;
    }
    // The main window takes the program's other windows with it: their documents are asked
    // about their changes first.
    CWinApp* app = AfxGetApp();
    const bool mainWindow = app && app->GetMainWnd() == this;
    // Any refusal at the save question keeps the window open.
    if (mainWindow && !app->SaveAllModified(GetActiveDocument())) {
        event->ignore();
        return;
    }
    // Stopped so no timer refresh runs against a closing frame.
    m_idleTimer->stop();
    QMainWindow::closeEvent(event);
    if (!app)
        return;
    CDocument* doc = GetActiveDocument();
    CDocTemplate* own = doc ? doc->GetDocTemplate() : nullptr;
    // The main window closes the documents of every other template with a different frame; any
    // other frame gives itself back to its own template when that template still holds it.
    if (mainWindow) {
        for (CDocTemplate* t : app->GetDocTemplates()) {
            if (t != own && t->GetFrame() != this)
                t->CloseAllDocuments();
        }
    } else if (own && own->GetFrame() == this) {
        own->ReleaseFrame(this);
    }
}

bool CFrameWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Accelerators are translated before the focused control sees the key, as the
    // platform's message loop does for the frame's table.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only keys aimed at widgets in this frame's window are offered; a key the table
        // translates is consumed and never reaches the focused control.
        if (widget && widget->window() == this && m_accel.Translate(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
