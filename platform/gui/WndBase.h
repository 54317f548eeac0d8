// The window side of every window of the system (plain windows, dialogs, frames, views):
// control id and style word, owner, SendMessage/PostMessage of commands and notifications,
// and per-window timers by id. It is mixed into a Qt widget by CWndImpl; plain Qt controls
// built from templates carry their id and style as widget properties and are found by id too.
#pragma once

#include "platform/gui/CmdTarget.h"
#include "platform/gui/Messages.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>

class QTimer;

class CWndBase : public CCmdTarget {
public:
    explicit CWndBase(QWidget* self);
    ~CWndBase() override;
    CWndBase(const CWndBase&) = delete;
    CWndBase& operator=(const CWndBase&) = delete;

    QWidget* GetWidget() const { return m_self; }
    // The window object of a widget, or null for plain Qt widgets.
    static CWndBase* FromWidget(QObject* object);

    // Control ids and style words live on the widget, so plain Qt controls have them too.
    static void SetControlId(QWidget* widget, UINT id);
    static UINT GetControlId(const QWidget* widget);
    static void SetStyleWord(QWidget* widget, DWORD style);
    static DWORD GetStyleWord(const QWidget* widget);
    UINT GetDlgCtrlID() const { return GetControlId(m_self); }
    void SetDlgCtrlID(UINT id) { SetControlId(m_self, id); }
    DWORD GetStyle() const { return GetStyleWord(m_self); }
    // The window text of a widget (UTF-8): a label's or button's text, an edit's contents, a
    // group box's title, else the window title.
    static std::string GetWindowText(const QWidget* widget);
    // Puts `replacement` (a child of the same parent) where the template's control `old` was:
    // same place, control id, style word, tab position and visibility. `old` is deleted.
    static void ReplaceControl(QWidget* old, QWidget* replacement);
    // The child (at any depth, nearest first) with the control id; null when none.
    QWidget* GetDlgItem(UINT id) const;
    CWndBase* GetDlgItemWnd(UINT id) const { return FromWidget(GetDlgItem(id)); }

    // The window that receives this window's commands and notifications: the owner when
    // one was set, else the nearest parent window.
    void SetOwner(CWndBase* owner);
    CWndBase* GetOwner() const;
    CWndBase* GetParentWnd() const;

    // Synchronous delivery on the user-interface thread. Called from another thread, the
    // message is posted instead and 0 returned (workers never wait for the UI).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queued delivery, first in first out; WM_NOTIFY cannot be posted (its record would not
    // outlive the call). Safe from any thread.
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Sends WM_NOTIFY with this window as sender to its owner; fills the header's sender,
    // control id and code. Returns the owner's result (0 when there is no owner).
    LRESULT NotifyOwner(int code, NMHDR* header = nullptr);

    // Starts (or restarts) the window's timer with this id; WM_TIMER arrives as OnTimer(id).
    UINT SetTimer(UINT id, UINT periodMs);
    bool KillTimer(UINT id);
    bool HasTimer(UINT id) const { return m_timers.count(id) != 0; }
    // The period of a running timer; 0 when it is not running.
    UINT GetTimerPeriod(UINT id) const;

    // Brings the buttons among this window's children up to date through the target's
    // enable handlers (panes and dialogs call it where their state changes).
    void UpdateDialogControls(CCmdTarget* target, bool disableIfNoHandler);

    // Runs a command through this window's routing as menus and accelerators do.
    bool ExecuteCommand(UINT id) { return Execute(id); }

protected:
    // Every message arrives here; the default dispatches to the handlers below.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Without a control (menus, accelerators, posted ids) the command runs through the
    // routing only when enabled; control notifications go to this window's table.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    virtual bool OnNotify(WPARAM id, NMHDR* header, LRESULT* result);
    virtual void OnTimer(UINT id);
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // For the notification handlers registered below.
    using NotifyHandler = std::function<LRESULT(NMHDR* header)>;
    void AddNotify(UINT controlId, int code, NotifyHandler handler);

    // Called by CWndImpl::event.
    bool HandleWndEvent(QEvent* event);

private:
    QWidget* m_self;
    QPointer<QWidget> m_owner;
    std::map<UINT, QTimer*> m_timers;
    struct NotifyEntry {
        UINT controlId;
        int code;
        NotifyHandler handler;
    };
    std::vector<NotifyEntry> m_notifyHandlers;
};

// Mixes the window side into a Qt widget class (QWidget, QDialog, QMainWindow, ...).
template <class W>
class CWndImpl : public W, public CWndBase {
public:
    template <class... Args>
    explicit CWndImpl(Args&&... args) : W(std::forward<Args>(args)...), CWndBase(this) {}

protected:
    bool event(QEvent* e) override
    {
        if (HandleWndEvent(e))
            return true;
        return W::event(e);
    }
};

// A plain child window (panes, controls, views).
class CWnd : public CWndImpl<QWidget> {
public:
    explicit CWnd(QWidget* parent = nullptr) : CWndImpl<QWidget>(parent) {}
};
