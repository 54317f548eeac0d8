/*
 * Implements the window side shared by every window. Control ids and style words are stored as
 * dynamic Qt properties, so plain Qt controls carry them too. Messages reach WindowProc either
 * directly, when SendMessage runs on the widget's thread, or as a custom QEvent queued by
 * PostMessage and unpacked by HandleWndEvent. Timers are QTimers kept by id whose ticks arrive as
 * WM_TIMER, and WM_NOTIFY reaches the handlers registered with AddNotify, newest first.
 */
#include "platform/gui/WndBase.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {

const char* const kIdProperty = "pvxControlId";
const char* const kStyleProperty = "pvxStyle";

QEvent::Type PostedMessageType()
{
    // Registered once, on first use, so every PostedMessage shares one event type that
    // HandleWndEvent can test for.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class PostedMessage : public QEvent {
public:
    PostedMessage(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(PostedMessageType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
    {
    }
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

bool OnUiThread(const QObject* object)
{
    // SendMessage uses this to choose between a direct call and posting.
    return QThread::currentThread() == object->thread();
}

} // namespace

CWndBase::CWndBase(QWidget* self) : m_self(self) {}

CWndBase::~CWndBase()
{
    // The timers are children of the widget, which is destroyed after this part; stop them
    // so none fires into a half-destroyed window.
    for (auto& [id, timer] : m_timers)
        delete timer;
}

CWndBase* CWndBase::FromWidget(QObject* object)
{
    // The cross-cast works because CWndImpl derives from both the Qt widget and CWndBase; a plain
    // Qt widget gives null.
    return dynamic_cast<CWndBase*>(object);
}

void CWndBase::SetControlId(QWidget* widget, UINT id)
{
    if (widget)
        widget->setProperty(kIdProperty, id);
}

UINT CWndBase::GetControlId(const QWidget* widget)
{
    // A widget without the property yields an invalid QVariant, whose toUInt is 0, so 0 means no
    // id.
    return widget ? widget->property(kIdProperty).toUInt() : 0;
}

void CWndBase::SetStyleWord(QWidget* widget, DWORD style)
{
    if (widget)
        widget->setProperty(kStyleProperty, style);
}

DWORD CWndBase::GetStyleWord(const QWidget* widget)
{
    return widget ? widget->property(kStyleProperty).toUInt() : 0;
}

std::string CWndBase::GetWindowText(const QWidget* w)
{
    QString s;
    // The first matching kind supplies the text; any other widget gives its window title, and a
    // null widget an empty string.
    if (auto* l = qobject_cast<const QLabel*>(w))
        s = l->text();
    else if (auto* b = qobject_cast<const QAbstractButton*>(w))
        s = b->text();
    else if (auto* e = qobject_cast<const QLineEdit*>(w))
        s = e->text();
    else if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        s = p->toPlainText();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        s = g->title();
    else if (w)
        s = w->windowTitle();
    return s.toStdString();
}

void CWndBase::ReplaceControl(QWidget* old, QWidget* replacement)
{
    // Geometry, id, style, focus neighbour and visibility are all read before `old` is deleted.
    replacement->setGeometry(old->geometry());
    SetControlId(replacement, GetControlId(old));
    SetStyleWord(replacement, GetStyleWord(old));
    QWidget* before = old->previousInFocusChain();
    const bool visible = !old->isHidden();
    delete old;
    // The tab order is set only when that neighbour is a different widget in the same top-level
    // window, as setTabOrder needs both in one window.
    if (before && before != replacement && before->window() == replacement->window())
        QWidget::setTabOrder(before, replacement);
    replacement->setVisible(visible);
}

QWidget* CWndBase::GetDlgItem(UINT id) const
{
    // 0 is what a widget without an id reports, so it is never looked up.
    if (id == 0)
        return nullptr;
    // Direct children are searched first, so a direct child wins over a deeper widget with the
    // same id; the second pass covers all descendants.
    for (QWidget* child : m_self->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (GetControlId(child) == id)
            return child;
    }
    for (QWidget* child : m_self->findChildren<QWidget*>()) {
        if (GetControlId(child) == id)
            return child;
    }
    return nullptr;
}

void CWndBase::SetOwner(CWndBase* owner)
{
    // Kept as a QPointer to the widget, so an owner destroyed later reads as null and GetOwner
    // falls back to the parent window.
    m_owner = owner ? owner->GetWidget() : nullptr;
}

CWndBase* CWndBase::GetOwner() const
{
    if (m_owner)
        return FromWidget(m_owner.data());
    return GetParentWnd();
}

CWndBase* CWndBase::GetParentWnd() const
{
    // Plain Qt widgets in between are skipped; the first ancestor that is a window object is
    // returned.
    for (QObject* p = m_self->parent(); p; p = p->parent()) {
        if (CWndBase* w = FromWidget(p))
            return w;
    }
    return nullptr;
}

LRESULT CWndBase::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Off the widget's thread the message is queued instead of run, so the result there is always
    // 0, and a WM_NOTIFY is not delivered since PostMessage returns false for it.
    if (!OnUiThread(m_self)) {
        PostMessage(message, wParam, lParam);
        return 0;
    }
    return WindowProc(message, wParam, lParam);
}

bool CWndBase::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY)
        return false;
    // Qt takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(m_self, new PostedMessage(message, wParam, lParam));
    return true;
}

LRESULT CWndBase::NotifyOwner(int code, NMHDR* header)
{
    NMHDR plain;
    NMHDR* h = header ? header : &plain;
    h->hwndFrom = this;
    h->idFrom = GetDlgCtrlID();
    h->code = code;
    CWndBase* owner = GetOwner();
    if (!owner)
        return 0;
    return owner->SendMessage(WM_NOTIFY, h->idFrom, reinterpret_cast<LPARAM>(h));
}

UINT CWndBase::SetTimer(UINT id, UINT periodMs)
{
    // operator[] inserts a null entry for a new id, so the first call creates the QTimer and later
    // calls only restart it with the new period.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(m_self);
        // Ticks go through SendMessage, so they reach WindowProc and OnTimer like any other
        // message.
        QObject::connect(timer, &QTimer::timeout, m_self, [this, id] { SendMessage(WM_TIMER, id, 0); });
    }
    // QTimer takes an int, so periods above INT32_MAX are capped; e.g. 0xFFFFFFFF becomes
    // 2147483647.
    timer->start(static_cast<int>(std::min<UINT>(periodMs, INT32_MAX)));
    return id;
}

bool CWndBase::KillTimer(UINT id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    // The timer may be the one whose tick is running now.
    it->second->stop();
    // The map entry goes at once, so HasTimer turns false and a later SetTimer with this id
    // creates a fresh timer.
    it->second->deleteLater();
    m_timers.erase(it);
    return true;
}

UINT CWndBase::GetTimerPeriod(UINT id) const
{
    auto it = m_timers.find(id);
    return it == m_timers.end() ? 0 : static_cast<UINT>(it->second->interval());
}

void CWndBase::UpdateDialogControls(CCmdTarget* target, bool disableIfNoHandler)
{
    // Only buttons carrying a nonzero control id are updated, each through a CButtonCmdUI passed
    // to the target's update handlers.
    for (QAbstractButton* button : m_self->findChildren<QAbstractButton*>()) {
        const UINT id = GetControlId(button);
        if (id == 0)
            continue;
        CButtonCmdUI ui(id, button);
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

void CWndBase::AddNotify(UINT controlId, int code, NotifyHandler handler)
{
    // Inserted at the front, so OnNotify meets the newest registration first and a later AddNotify
    // for the same id and code overrides an earlier one.
    m_notifyHandlers.insert(m_notifyHandlers.begin(), NotifyEntry{controlId, code, std::move(handler)});
}

LRESULT CWndBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: return OnCommand(wParam, lParam) ? 1 : 0;
    case WM_NOTIFY: {
        LRESULT result = 0;
        OnNotify(wParam, reinterpret_cast<NMHDR*>(lParam), &result);
        return result;
    }
    case WM_TIMER: OnTimer(static_cast<UINT>(wParam)); return 0;
    // Closes the widget the Qt way, so its close event handling runs.
    case WM_CLOSE: m_self->close(); return 0;
    default: return OnMessage(message, wParam, lParam);
    }
}

bool CWndBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The command id is the low word; lParam 0 means no control sent it, e.g. a menu, accelerator
    // or posted id.
    const UINT id = LOWORD(wParam);
    if (lParam == 0)
        return Execute(id);
    // A click from a control: the control is enabled (or it could not have sent), so no
    // query. Other control notifications reach Qt code through the control's signals.
    if (HIWORD(wParam) != BN_CLICKED)
        return false;
    return OnCmdMsg(id, CN_COMMAND, nullptr);
}

bool CWndBase::OnNotify(WPARAM id, NMHDR* header, LRESULT* result)
{
    if (!header)
        return false;
    for (const NotifyEntry& e : m_notifyHandlers) {
        if (e.controlId == static_cast<UINT>(id) && e.code == header->code) {
            // Copied before running so the handler stays alive even if it calls AddNotify and the
            // vector reallocates.
            NotifyHandler run = e.handler;
            *result = run(header);
            return true;
        }
    }
    return false;
}

void CWndBase::OnTimer(UINT) {}

LRESULT CWndBase::OnMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}

bool CWndBase::HandleWndEvent(QEvent* event)
{
    // Any other event goes back to the Qt widget's own event handling.
    if (event->type() != PostedMessageType())
        return false;
    auto* posted = static_cast<PostedMessage*>(event);
    // The result is dropped; nobody waits for a posted message.
    WindowProc(posted->m_message, posted->m_wParam, posted->m_lParam);
    return true;
}
