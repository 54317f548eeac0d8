/*
 * Provides a menu bar that sits in the frame's menu-widget slot, with one button per top-level
 * entry of a menu resource, laid out in rows that wrap. It paints optional 3-D borders, a gripper
 * and the items, and drives popups from the mouse and the keyboard. SetHot, OpenItem and
 * OnPopupHidden share the hot index and the tracking mode (none, mouse hover, keyboard, popup
 * open). Create installs an application-wide event filter, through which frame keys reach
 * TranslateFrameMessage and open popups' input reaches FilterPopupEvent. Switching from one popup
 * to another sets m_continue. The closing popup's aboutToHide then reaches OnPopupHidden, which
 * reopens the next item on a zero-delay timer.
 */
#include "controls/menubar/MenuBar.h"

#include "controls/bars/BarFonts.h"
#include "platform/gui/DC.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SysMetrics.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace {

// Width of the grip drawn along the leading edge, with its gap.
constexpr int kGripWidth = 3;
constexpr int kGripGap = 2;
// Width of the 3-D border on each side named by the style.
constexpr int kBorderWidth = 2;

// Qt gives letters the same Key_A..Key_Z codes with or without Shift, so two contiguous ranges
// cover digits and letters.
bool IsAlphanumeric(int key)
{
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
}

// Each pass closes the current active popup, which is the innermost one. The loop stops after 16
// passes, so a popup that stays active after close() cannot spin it forever.
void CloseAllPopups()
{
    // Submenus are popups of their own; close from the innermost outwards.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        popup->close();
    }
}

} // namespace

CMenuBar::CMenuBar()
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The row is at least as tall as a small icon, even when the menu font's metrics are smaller.
    m_itemHeight = std::max(GetNonClientMetrics().iMenuHeight, GetSystemMetrics(SM_CYSMICON));
}

CMenuBar::~CMenuBar()
{
    // Undoes what Create set up: the application-wide filter and the frame hook.
    qApp->removeEventFilter(this);
    m_frameHook.UnhookWindow();
    // The popups are children of the bar: take them down before the bar's own part goes, so
    // none reports its closing to a half-destroyed bar.
    for (auto& item : m_items) {
        if (auto* button = dynamic_cast<CMenuBarButton*>(item.get()))
            delete button->GetPopup();
    }
}

bool CMenuBar::Create(CFrameWnd* frame, DWORD style, UINT id)
{
    // A null frame fails without touching any state.
    if (!frame)
        return false;
    m_frame = frame;
    m_frameWidget = frame;
    setParent(frame);
    SetDlgCtrlID(id);
    SetStyleWord(this, style);
    // Only alignment, border, gripper and visibility bits are kept; Borders and paintEvent read
    // the border and gripper bits.
    m_barStyle = style & (CBRS_ALIGN_ANY | CBRS_BORDER_ANY | CBRS_GRIPPER | WS_VISIBLE);
    frame->setMenuWidget(this);
    m_frameHook.HookWindow(frame);
    // m_created makes a repeated Create install the application filter only once.
    if (!m_created)
        qApp->installEventFilter(this);
    m_created = true;
    // Initial value only; OnFrameActivation keeps it current afterwards.
    m_active = frame->isActiveWindow();
    return true;
}

bool CMenuBar::LoadMenu(UINT menuId)
{
    CFrameWnd* frame = Frame();
    // On failure the current items stay as they were.
    if (!frame || !FindMenuResource(menuId))
        return false;
    // The frame's own menu bar widget gives way to this bar.
    if (frame->menuWidget() != this)
        frame->setMenuWidget(this);
    // Tracking ends before the popups are deleted, so no shown popup is destroyed and m_openPopup
    // does not point at a deleted menu.
    EndTracking();
    for (auto& item : m_items) {
        if (auto* button = dynamic_cast<CMenuBarButton*>(item.get()))
            delete button->GetPopup();
    }
    m_items.clear();
    m_menuId = menuId;
    // Measured with the same font paintEvent selects, so the widths match the drawn text.
    CDC measure;
    CSelectFont font(measure, &MenuBarFont());
    int index = 0;
    for (const CFrameWnd::MenuEntry& entry : frame->BuildMenu(menuId, this)) {
        // The mnemonic marker is stripped before measuring, so the width fits the shown text.
        const QString shown = CMenuBarButton::StripMnemonic(entry.text);
        const int width = measure.GetTextExtent(shown.toStdString()).cx;
        SIZE size{CMenuBarButton::WidthForText(width), m_itemHeight};
        auto button = std::make_unique<CMenuBarButton>(entry.text, entry.popup, entry.id, index++, size);
        if (QMenu* popup = entry.popup) {
            // Only the popup the bar currently has open reports hiding; closings of any other
            // popup are ignored.
            QObject::connect(popup, &QMenu::aboutToHide, this, [this, popup] {
                if (popup == m_openPopup)
                    OnPopupHidden();
            });
        }
        m_items.push_back(std::move(button));
    }
    LayoutItems(width(), true);
    updateGeometry();
    update();
    return true;
}

void CMenuBar::SetBorders(int left, int top, int right, int bottom)
{
    m_borders = QMargins(left, top, right, bottom);
    LayoutItems(width(), true);
    updateGeometry();
    update();
}

void CMenuBar::SetBkColor(COLORREF color)
{
    m_bkColor = color;
    update();
}

CMenuBarItem* CMenuBar::GetItem(int index) const
{
    // Out-of-range indices, including the -1 that means "no hot item", give nullptr, and SetHot
    // relies on this.
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[size_t(index)].get();
}

CMenuBarButton* CMenuBar::Button(int index) const
{
    // Gives nullptr for items that are not buttons.
    return dynamic_cast<CMenuBarButton*>(GetItem(index));
}

int CMenuBar::HitTest(QPoint point) const
{
    const POINT p{point.x(), point.y()};
    // Returns the first visible item whose rectangle holds the point; hidden items are skipped
    // even if a stale rectangle still covers it.
    for (int i = 0; i < GetItemCount(); ++i) {
        const CMenuBarItem* item = m_items[size_t(i)].get();
        if (!item->Has(CMenuBarItem::kHidden) && item->m_rect.Contains(p))
            return i;
    }
    return -1;
}

// Adds fixed widths on top of SetBorders' margins. Example: zero margins with left, top and
// gripper styles give left 2 + 3 + 2 = 7 and top 2.
QMargins CMenuBar::Borders() const
{
    QMargins m = m_borders;
    if (m_barStyle & CBRS_BORDER_LEFT)
        m.setLeft(m.left() + kBorderWidth);
    if (m_barStyle & CBRS_BORDER_TOP)
        m.setTop(m.top() + kBorderWidth);
    if (m_barStyle & CBRS_BORDER_RIGHT)
        m.setRight(m.right() + kBorderWidth);
    if (m_barStyle & CBRS_BORDER_BOTTOM)
        m.setBottom(m.bottom() + kBorderWidth);
    if (m_barStyle & CBRS_GRIPPER)
        m.setLeft(m.left() + kGripWidth + kGripGap);
    return m;
}

// Returns the total height for the given width. With apply false it only measures, for
// heightForWidth. Example: zero borders, width 100, items 40 wide: x = 0, 40, then 80 + 40 > 100
// wraps the third to x = 0 one row down, and the result is two item heights.
int CMenuBar::LayoutItems(int width, bool apply) const
{
    const QMargins m = Borders();
    int x = m.left();
    int y = m.top();
    for (const auto& item : m_items) {
        if (item->Has(CMenuBarItem::kHidden))
            continue;
        // Rows wrap where the next item would cross the right border.
        const bool wrap = x > m.left() && x + item->m_size.cx > width - m.right();
        if (wrap) {
            x = m.left();
            y += m_itemHeight;
        }
        if (apply) {
            item->Set(CMenuBarItem::kWrap, wrap);
            item->Layout(x, y, true);
        }
        x += item->m_size.cx;
    }
    return y + m_itemHeight + m.bottom();
}

QSize CMenuBar::sizeHint() const
{
    const QMargins m = Borders();
    int width = m.left() + m.right();
    for (const auto& item : m_items) {
        if (!item->Has(CMenuBarItem::kHidden))
            width += item->m_size.cx;
    }
    return QSize(width, m.top() + m_itemHeight + m.bottom());
}

// Zero minimum width lets the bar shrink and wrap; heightForWidth supplies the taller rows.
QSize CMenuBar::minimumSizeHint() const
{
    const QMargins m = Borders();
    return QSize(0, m.top() + m_itemHeight + m.bottom());
}

int CMenuBar::heightForWidth(int width) const
{
    return LayoutItems(width, false);
}

void CMenuBar::resizeEvent(QResizeEvent* event)
{
    // Rows are relaid at the new width before the base class handles the resize.
    LayoutItems(width(), true);
    CWnd::resizeEvent(event);
}

void CMenuBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    const RECT all{0, 0, width(), height()};
    // kNoColor falls back to the system button face.
    dc.FillSolidRect(all, m_bkColor != kNoColor ? m_bkColor : GetSysColor(COLOR_BTNFACE));
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    if (m_barStyle & CBRS_BORDER_LEFT)
        dc.Draw3dRect(RECT{0, 0, kBorderWidth, height()}, shadow, hi);
    if (m_barStyle & CBRS_BORDER_TOP)
        dc.Draw3dRect(RECT{0, 0, width(), kBorderWidth}, shadow, hi);
    if (m_barStyle & CBRS_BORDER_RIGHT)
        dc.Draw3dRect(RECT{width() - kBorderWidth, 0, width(), height()}, shadow, hi);
    if (m_barStyle & CBRS_BORDER_BOTTOM)
        dc.Draw3dRect(RECT{0, height() - kBorderWidth, width(), height()}, shadow, hi);
    if (m_barStyle & CBRS_GRIPPER) {
        const QMargins m = Borders();
        // The grip goes in the space Borders reserved just left of the items, so x is the left
        // margin minus grip and gap.
        const int x = m.left() - kGripWidth - kGripGap;
        dc.Draw3dRect(RECT{x, m.top(), x + kGripWidth, height() - m.bottom()}, hi, shadow);
    }
    CSelectFont font(dc, &MenuBarFont());
    dc.SetBkMode(TRANSPARENT);
    // While the frame is inactive every item looks disabled (not while a modal window has
    // disabled the frame).
    const bool dim = !m_active && Frame() && Frame()->isEnabled();
    dc.SetTextColor(GetSysColor(dim ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    for (const auto& item : m_items) {
        if (!item->Has(CMenuBarItem::kHidden))
            item->Draw(dc);
    }
}

// An invalid index clears the hot item and forces tracking to kNone, whatever mode was asked for.
void CMenuBar::SetHot(int index, Tracking tracking)
{
    if (CMenuBarItem* old = GetItem(m_hot))
        old->Set(CMenuBarItem::kHot, false);
    m_hot = GetItem(index) ? index : -1;
    if (CMenuBarItem* item = GetItem(m_hot))
        item->Set(CMenuBarItem::kHot, true);
    m_tracking = m_hot < 0 ? kNone : tracking;
    update();
}

void CMenuBar::EndTracking()
{
    if (m_openPopup) {
        // Cleared first so the popup's aboutToHide, reaching OnPopupHidden, does not reopen a
        // following item.
        m_continue = false;
        CloseAllPopups();
    }
    SetHot(-1, kNone);
}

// Cyclic search for the next selectable item. Example with 4 items: from -1, step 1 gives 0; from
// 0, step -1 gives ((-1 % 4) + 4) % 4 = 3. It can return from itself when no other item is
// selectable, and -1 when none is.
int CMenuBar::NextItem(int from, int step) const
{
    const int n = GetItemCount();
    for (int i = 1; i <= n; ++i) {
        const int index = ((from + step * i) % n + n) % n;
        if (m_items[size_t(index)]->IsSelectable())
            return index;
    }
    return -1;
}

int CMenuBar::FindMnemonic(QChar key) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        const CMenuBarButton* button = Button(i);
        // The key is upper-cased to match the stored mnemonic; hidden buttons never match.
        if (button && !button->Has(CMenuBarItem::kHidden) && button->GetMnemonic() == key.toUpper())
            return i;
    }
    return -1;
}

void CMenuBar::OpenItem(int index, bool byKeyboard)
{
    CMenuBarItem* item = GetItem(index);
    CFrameWnd* frame = Frame();
    if (!item || !frame)
        return;
    if (CMenuBarButton* button = Button(index); button && button->GetPopup())
        button->GetPopup()->setAttribute(Qt::WA_NoMouseReplay, false);
    SetHot(index, kPopup);
    item->Set(CMenuBarItem::kPressed, true);
    // Continue and leave-hot requests left over from an earlier closing must not apply to this
    // popup.
    m_continue = false;
    m_leaveHot = false;
    // The pointer goes null if the bar is destroyed while TrackPopup runs.
    QPointer<CMenuBar> alive(this);
    m_openPopup = Button(index) ? Button(index)->GetPopup() : nullptr;
    const bool open = item->TrackPopup(this, frame);
    if (!alive)
        return; // the command closed the frame
    // Nothing opened: the pressed and hot marks are dropped again.
    if (!open) {
        m_openPopup = nullptr;
        item->Set(CMenuBarItem::kPressed, false);
        SetHot(-1, kNone);
        return;
    }
    if (byKeyboard && m_openPopup) {
        // Opened from the keyboard, the popup starts on its first entry, as the Down key
        // chooses it (choosing it directly would open a submenu there).
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(m_openPopup, &down);
    }
}

void CMenuBar::OnPopupHidden()
{
    if (CMenuBarItem* item = GetItem(m_hot))
        item->Set(CMenuBarItem::kPressed, false);
    m_openPopup = nullptr;
    // A switch to another item was requested while the popup closed.
    if (m_continue) {
        m_continue = false;
        const int next = m_continueItem;
        const bool byKeyboard = m_continueByKeyboard;
        SetHot(next, kPopup);
        // Opened once the closing popup has left Qt's popup stack.
        QTimer::singleShot(0, this, [this, next, byKeyboard] {
            // Opens only if nothing has changed the hot item or opened a popup in the meantime.
            if (m_tracking == kPopup && m_hot == next && !m_openPopup)
                OpenItem(next, byKeyboard);
        });
        return;
    }
    // The press on the open item closed it; the item stays hot under the pointer until the leave
    // timer sees it gone.
    if (m_leaveHot) {
        m_leaveHot = false;
        SetHot(m_hot, kMouseHot);
        SetTimer(kLeaveTimer, kLeavePeriodMs);
        return;
    }
    SetHot(-1, kNone);
}

void CMenuBar::mouseMoveEvent(QMouseEvent* event)
{
    // While a popup is open, moves over the bar come through FilterPopupEvent instead.
    if (m_tracking == kPopup)
        return;
    const int index = HitTest(event->position().toPoint());
    if (index < 0 || !m_items[size_t(index)]->IsSelectable())
        return;
    if (index != m_hot || m_tracking != kMouseHot)
        SetHot(index, kMouseHot);
    // Restarted on every move, so the hot item only drops once the pointer has been away for a
    // period.
    SetTimer(kLeaveTimer, kLeavePeriodMs);
}

void CMenuBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = HitTest(event->position().toPoint());
    if (m_tracking == kPopup && index == m_hot && m_openPopup) {
        // Where the popup does not take the pointer, a press on its item still closes it.
        m_leaveHot = true;
        CloseAllPopups();
        return;
    }
    if (index >= 0 && m_items[size_t(index)]->IsSelectable())
        OpenItem(index, false);
    else if (m_tracking == kKeyHot)
        EndTracking();
}

void CMenuBar::OnTimer(UINT id)
{
    if (id != kLeaveTimer)
        return;
    // The pointer is still over the bar: the timer keeps running.
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    KillTimer(kLeaveTimer);
    if (m_tracking == kMouseHot)
        SetHot(-1, kNone);
}

bool CMenuBar::IsFrameEvent(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // A widget counts as the frame's when its top-level window is the frame.
    return widget && m_frameWidget && widget->window() == m_frameWidget.data();
}

bool CMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (!m_frameWidget)
            return false;
        // While a popup is open, its own events are checked before anything else.
        if (m_openPopup && qobject_cast<QMenu*>(watched))
            return FilterPopupEvent(watched, event);
        if (IsFrameEvent(watched))
            return TranslateFrameMessage(static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
        if (!m_frameWidget)
            return false;
        if (m_openPopup && qobject_cast<QMenu*>(watched))
            return FilterPopupEvent(watched, event);
        // A click anywhere but on the bar ends the keyboard's hot item.
        if (event->type() == QEvent::MouseButtonPress && m_tracking == kKeyHot && watched != this &&
            qobject_cast<QWidget*>(watched))
            EndTracking();
        return false;
    default: return false;
    }
}

bool CMenuBar::TranslateFrameMessage(QKeyEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // F10 counts only without Shift, Ctrl or Alt.
    const bool f10 = key == Qt::Key_F10 && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (key == Qt::Key_Alt || f10) {
        // Acted on at the key-up, so that Alt held for a mnemonic or an accelerator does not
        // leave a hot item behind.
        if (event->isAutoRepeat())
            return true;
        if (press) {
            if (key == Qt::Key_Alt)
                m_altConsumed = false;
            return true;
        }
        if (m_tracking == kKeyHot) {
            EndTracking();
        } else if (m_tracking != kPopup) {
            // Set by any Alt-modified press; Alt+F, for example, opens through the mnemonic and
            // the Alt release then does not also make an item hot.
            if (m_altConsumed)
                m_altConsumed = false;
            else
                SetHot(NextItem(-1, 1), kKeyHot);
        }
        return true;
    }
    if (!press)
        return false;
    const bool alt = mods & Qt::AltModifier;
    if (alt)
        m_altConsumed = true;
    if (m_tracking == kKeyHot) {
        switch (key) {
        case Qt::Key_Escape: EndTracking(); return true;
        case Qt::Key_Space:
        case Qt::Key_Up:
        // Space, Up and Down all open the hot item, with its first entry chosen.
        case Qt::Key_Down: OpenItem(m_hot, true); return true;
        case Qt::Key_Left: SetHot(NextItem(m_hot, -1), kKeyHot); return true;
        case Qt::Key_Right: SetHot(NextItem(m_hot, 1), kKeyHot); return true;
        default: break;
        }
    }
    if (IsAlphanumeric(key) && (alt || m_tracking == kKeyHot)) {
        const int index = FindMnemonic(QChar(key));
        if (index >= 0) {
            OpenItem(index, true);
            return true;
        }
        // Without a matching mnemonic the key is swallowed only in keyboard mode without Alt, so
        // Alt+letter accelerators still reach the frame.
        return m_tracking == kKeyHot && !alt;
    }
    // Any other key ends keyboard tracking and passes on.
    if (m_tracking == kKeyHot)
        EndTracking();
    return false;
}

bool CMenuBar::FilterPopupEvent(QObject*, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* active = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (key == Qt::Key_Alt) {
            // Alt inside a popup must not make an item hot on release.
            m_altConsumed = true;
            return false;
        }
        int next = -1;
        // Left moves on only from the top level of the popup; Right only when the chosen
        // entry opens no submenu of its own.
        if (key == Qt::Key_Left && active == m_openPopup)
            next = NextItem(m_hot, -1);
        else if (key == Qt::Key_Right && active &&
                 (!active->activeAction() || !active->activeAction()->menu() || !active->activeAction()->isEnabled()))
            next = NextItem(m_hot, 1);
        // With no other item to move to, the key is left to the popup.
        if (next < 0 || next == m_hot)
            return false;
        m_continue = true;
        m_continueItem = next;
        m_continueByKeyboard = true;
        CloseAllPopups();
        return true;
    }
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)
        return false;
    const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    const QPoint local = mapFromGlobal(global);
    // Events outside the bar go to the popup unchanged.
    if (!rect().contains(local))
        return false;
    const int index = HitTest(local);
    const bool onItem = index >= 0 && m_items[size_t(index)]->IsSelectable();
    // Moving within the open item or off the items keeps the popup open.
    if (type == QEvent::MouseMove && (!onItem || index == m_hot))
        return false;
    if (!onItem || index == m_hot) {
        // A press on the open item (or the bar beside the items) closes the popup; the open
        // item stays hot.
        m_leaveHot = true;
    } else {
        m_continue = true;
        m_continueItem = index;
        m_continueByKeyboard = false;
    }
    if (m_openPopup)
        m_openPopup->setAttribute(Qt::WA_NoMouseReplay);
    CloseAllPopups();
    return true;
}

bool CMenuBar::FrameHook::WindowProc(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ActivationChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: m_bar->OnFrameActivation(); break;
    default: break;
    }
    // Frame events are only observed, never consumed.
    return false;
}

void CMenuBar::OnFrameActivation()
{
    if (!m_frameWidget)
        return;
    m_active = m_frameWidget->isActiveWindow();
    // Hover and keyboard hot items are dropped on deactivation; an open popup is left alone.
    if (!m_active && (m_tracking == kKeyHot || m_tracking == kMouseHot))
        SetHot(-1, kNone);
    update();
}
