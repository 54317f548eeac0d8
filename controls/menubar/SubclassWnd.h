// Lets an object see a window's events before the window does, without deriving from its class.
// Several subclassers may watch one window: each event reaches the one installed last first,
// then the earlier ones, then the window itself, unless one of them consumes it. Removing a
// subclasser leaves the others working; when the window goes away they all let go of it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class CSubclassWnd : public QObject {
public:
    CSubclassWnd() = default;
    ~CSubclassWnd() override { UnhookWindow(); }
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // Starts watching the window (a subclasser watches one window at a time; hooking another
    // lets go of the first). False for a null window.
    bool HookWindow(QWidget* window);
    void UnhookWindow();
    bool IsHooked() const { return !m_window.isNull(); }
    QWidget* GetHookedWindow() const { return m_window; }

protected:
    // Sees one event of the window; true consumes it, so later subclassers and the window do
    // not see it. The default passes everything on.
    virtual bool WindowProc(QEvent* event);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> m_window;
};
