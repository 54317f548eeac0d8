/*
 * Maps Qt key events onto the accelerator table of a loaded resource and sends matches to the
 * owner window as WM_COMMAND. VirtualKey and Modifiers turn an event into a virtual-key code and
 * flag byte, Lookup compares these with each entry in table order, and Translate sends the first
 * match. Load must run first, or Lookup and Translate do nothing.
 */
#include "platform/gui/AccelTable.h"

#include "platform/gui/WndBase.h"

#include <QKeyEvent>

bool CAccelTable::Load(CWndBase* owner, UINT resourceId)
{
    m_owner = owner;
    m_table = FindAccelResource(resourceId);
    return m_table != nullptr;
}

WORD CAccelTable::VirtualKey(const QKeyEvent* event)
{
    const int key = event->key();
    // Qt's codes for A to Z and 0 to 9 equal their ASCII values, as the virtual-key codes do, so
    // they pass through unchanged.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<WORD>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    default: return 0;
    }
}

BYTE CAccelTable::Modifiers(const QKeyEvent* event)
{
    // FVIRTKEY is always set, so the result is compared against entry flags with FVIRTKEY forced
    // on.
    BYTE flags = FVIRTKEY;
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m & Qt::ShiftModifier)
        flags |= FSHIFT;
    if (m & Qt::ControlModifier)
        flags |= FCONTROL;
    if (m & Qt::AltModifier)
        flags |= FALT;
    return flags;
}

UINT CAccelTable::Lookup(const QKeyEvent* event) const
{
    if (!m_table || !event)
        return 0;
    const WORD key = VirtualKey(event);
    const BYTE mods = Modifiers(event);
    for (const AccelResource& a : m_table->entries) {
        // Shift, Control and Alt must match exactly: Ctrl+S gives key 'S' with FVIRTKEY|FCONTROL
        // and matches an entry flagged FCONTROL, but not one flagged FCONTROL|FSHIFT. The first
        // matching entry wins.
        if (a.key == key && (a.flags | FVIRTKEY) == mods)
            return a.id;
    }
    return 0;
}

int CAccelTable::Translate(const QKeyEvent* event) const
{
    if (!m_owner || !m_table)
        return 0;
    const UINT id = Lookup(event);
    if (id == 0)
        return 0;
    // Code 1 marks an accelerator; no control, so the enable rule applies.
    m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, 1), 0);
    // The result is 1 whenever the key matched, whether or not the owner ran the command.
    return 1;
}
