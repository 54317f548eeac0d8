// Stops a window's timer for the scope and starts it again with the same id and period.
#pragma once

#include "platform/gui/WndBase.h"

class CTimerPause {
public:
    CTimerPause(CWndBase& window, UINT id, UINT periodMs) : m_window(window), m_id(id), m_period(periodMs)
    {
        m_window.KillTimer(m_id);
    }
    ~CTimerPause() { m_window.SetTimer(m_id, m_period); }
    CTimerPause(const CTimerPause&) = delete;
    CTimerPause& operator=(const CTimerPause&) = delete;

private:
    CWndBase& m_window;
    UINT m_id;
    UINT m_period;
};
