// The window a pane or its tree reports to: the owner it was given, else the program's main
// window (none in a program without one).
#pragma once

#include "platform/gui/WinApp.h"
#include "platform/gui/WndBase.h"

#include <QPointer>

inline CWndBase* GetNotifyWindow(const QPointer<QWidget>& owner)
{
    if (owner)
        return CWndBase::FromWidget(owner.data());
    CWinApp* app = AfxGetApp();
    return app ? CWndBase::FromWidget(app->GetMainWnd()) : nullptr;
}
