/*
 * Implements the menu bar's items: the base item's placement and flag bits, and the button that
 * stands for one top-level entry. A button keeps its text with its "&" marks and either a popup or
 * a command id. It paints itself raised when hot and sunken when pressed. TrackPopup opens the
 * popup below the button without waiting, or sends the command to the top-level window at once.
 */
#include "controls/menubar/MenuBarItem.h"

#include "controls/menubar/MenuBar.h"
#include "platform/gui/DC.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/SysMetrics.h"

#include <QMenu>

void CMenuBarItem::Layout(int x, int y, bool)
{
    // The orientation is ignored; the rectangle is the top left plus the stored size, so (10, 2)
    // with a 40x20 size gives {10, 2, 50, 22}.
    m_rect = RECT{x, y, x + m_size.cx, y + m_size.cy};
}

void CMenuBarItem::Set(Flag flag, bool on)
{
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~DWORD(flag);
}

CMenuBarButton::CMenuBarButton(const QString& text, QMenu* popup, UINT commandId, int index, SIZE size)
    : m_text(text), m_popup(popup), m_commandId(popup ? -1 : static_cast<int>(commandId)), m_index(index)
{
    m_size = size;
}

QString CMenuBarButton::StripMnemonic(const QString& text)
{
    QString shown;
    // "&&A&b" gives "&Ab": each "&" skips to the character after it, which is kept as it is; a
    // lone trailing "&" is kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i; // "&&" shows one ampersand, "&x" shows x
        shown += text[i];
    }
    return shown;
}

QChar CMenuBarButton::GetMnemonic() const
{
    // The first "&" not doubled wins: in "&&x&y" the pair is stepped over and "&y" gives 'Y'; a
    // trailing "&" gives none.
    for (qsizetype i = 0; i + 1 < m_text.size(); ++i) {
        if (m_text[i] != u'&')
            continue;
        if (m_text[i + 1] != u'&')
            return m_text[i + 1].toUpper();
        ++i;
    }
    return QChar();
}

void CMenuBarButton::Draw(CDC& dc)
{
    RECT text = m_rect;
    // Pressed draws a sunken edge and shifts the text one pixel down and right; hot draws a raised
    // edge.
    if (Has(kPressed)) {
        dc.Draw3dRect(m_rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        text.Offset(1, 1);
    } else if (Has(kHot)) {
        dc.Draw3dRect(m_rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    // The previous colour is saved either way, so the restore below leaves the context as it was.
    const COLORREF old = Has(kDisabled) ? dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT)) : dc.GetTextColor();
    dc.DrawText(m_text.toStdString(), &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    dc.SetTextColor(old);
}

bool CMenuBarButton::TrackPopup(CMenuBar* bar, QWidget* topLevelParent)
{
    // An entry without a popup sends its command at once; returning false tells the bar that no
    // popup is waiting to close.
    if (!m_popup) {
        if (auto* frame = dynamic_cast<CWndBase*>(topLevelParent))
            frame->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(m_commandId), 0), 0);
        return false;
    }
    // Below the button, left-aligned with it; Qt keeps the popup on the screen.
    m_popup->popup(bar->mapToGlobal(QPoint(m_rect.left, m_rect.bottom)));
    return true;
}
