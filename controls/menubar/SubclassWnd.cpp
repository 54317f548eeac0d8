#include "controls/menubar/SubclassWnd.h"

// Qt runs the event filters of an object newest first and drops a filter when either side is
// destroyed, which is exactly the chain of subclassers the windows need.

bool CSubclassWnd::HookWindow(QWidget* window)
{
    UnhookWindow();
    if (!window)
        return false;
    m_window = window;
    window->installEventFilter(this);
    return true;
}

void CSubclassWnd::UnhookWindow()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
}

bool CSubclassWnd::WindowProc(QEvent*)
{
    return false;
}

bool CSubclassWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window.data())
        return false;
    return WindowProc(event);
}
