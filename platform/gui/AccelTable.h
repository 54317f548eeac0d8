// An accelerator table loaded from the program's resources for an owner window. Translate
// turns a matching key press into the owner's WM_COMMAND (which runs only when enabled).
#pragma once

#include "platform/gui/Resources.h"

class CWndBase;
class QKeyEvent;

class CAccelTable {
public:
    CAccelTable() = default;

    // Remembers the owner and the table; false when the resource does not exist.
    bool Load(CWndBase* owner, UINT resourceId);
    // 1 when the key press matched an entry (the command was sent), 0 otherwise, also
    // before Load or without an owner.
    int Translate(const QKeyEvent* event) const;
    // The command id an event would send, 0 when none.
    UINT Lookup(const QKeyEvent* event) const;

    // The virtual-key code and accelerator flags of a Qt key event (0 when none).
    static WORD VirtualKey(const QKeyEvent* event);
    static BYTE Modifiers(const QKeyEvent* event);

private:
    CWndBase* m_owner = nullptr;
    const AccelTableResource* m_table = nullptr;
};
