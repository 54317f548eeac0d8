// The program's modal loops: dialogs run with DoModal, message boxes, and any window Qt runs
// modal (file and print questions). Work that must not run under one, because it would change
// what the open dialog works on (a file a later start handed over), waits until the last one
// has closed.
#pragma once

#include <functional>

class QObject;

// Counts one modal loop for its lifetime (user-interface thread only).
class CModalLoopScope {
public:
    CModalLoopScope();
    ~CModalLoopScope();
    CModalLoopScope(const CModalLoopScope&) = delete;
    CModalLoopScope& operator=(const CModalLoopScope&) = delete;
};

// True while a modal loop of the program runs or Qt has a modal window up.
bool IsModalLoopOpen();

// Runs `work` now when no modal loop is open; otherwise once the last has closed, from the
// event loop (never inside another modal loop that opened meanwhile). Dropped when `context`
// goes first.
void RunWhenNoModalLoop(QObject* context, std::function<void()> work);
