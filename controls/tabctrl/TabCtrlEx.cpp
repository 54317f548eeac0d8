/*
 * Implements an owner-drawn strip of tabs kept as a list of texts with cached pixel widths and one
 * selection index. Relayout measures every text and the tab height with the stock GUI font; it
 * must run after every change to the items, because GetItemRect and painting read the cached
 * widths. Tabs are placed left to right by summing those widths, and the selected tab is drawn 2
 * pixels larger on every side. HitTest and painting both treat that larger rectangle first or
 * last, because it overlaps its neighbours. Mouse and arrow keys go through SelectByUser, which
 * asks the owner before changing the selection.
 */
#include "controls/tabctrl/TabCtrlEx.h"

#include "platform/gui/DC.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/SysMetrics.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kFirstLeft = 2;  // room for the selected tab to stand out at the left
constexpr int kRowTop = 2;     // and at the top
constexpr int kPadX = 6;       // text to tab edge
constexpr int kPadY = 4;
constexpr int kMinTabWidth = 24;
constexpr int kUnselectedDrop = 3;
constexpr int kMaxTextChars = 255;

CFont* TabFont()
{
    // Used both to measure in Relayout and to draw in paintEvent, so the cached widths match the
    // drawn text.
    return static_cast<CFont*>(CDC::GetStockObject(DEFAULT_GUI_FONT));
}

// The text as the control keeps it: at most 255 characters.
std::string Clip(std::string_view text)
{
    // QString::size counts UTF-16 units, so the 255 limit applies to those; a 400-character text
    // keeps its first 255.
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return s.size() > kMaxTextChars ? s.left(kMaxTextChars).toStdString() : std::string(text);
}

} // namespace

CTabCtrlEx::CTabCtrlEx(QWidget* parent)
    : CWnd(parent), m_bkColor(GetSysColor(COLOR_BTNFACE)), m_tabRowColor(GetSysColor(COLOR_BTNFACE))
{
    // Strong focus lets the strip take the focus from a click or the Tab key, which the arrow-key
    // handling needs.
    setFocusPolicy(Qt::StrongFocus);
    SetStyleWord(this, TCS_OWNERDRAWFIXED);
    // Sets the tab height even while there are no tabs.
    Relayout();
}

bool CTabCtrlEx::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (parent && parent != parentWidget())
        setParent(parent);
    SetStyleWord(this, style | TCS_OWNERDRAWFIXED);
    SetDlgCtrlID(id);
    // A rectangle whose right or bottom lies before its left or top gives a zero size.
    setGeometry(rect.left, rect.top, std::max<LONG>(0, rect.Width()), std::max<LONG>(0, rect.Height()));
    setEnabled(!(style & WS_DISABLED));
    setVisible(style & WS_VISIBLE);
    return true;
}

int CTabCtrlEx::InsertItem(int index, std::string_view text)
{
    // An index past the end appends: 9 in a three-tab strip becomes 3.
    index = std::clamp(index, 0, GetItemCount());
    m_items.insert(m_items.begin() + index, Item{Clip(text), 0});
    // The selection stays on its tab; the first tab inserted becomes the selection.
    if (m_curSel >= index)
        ++m_curSel;
    else if (m_curSel < 0)
        m_curSel = 0;
    Relayout();
    return index;
}

bool CTabCtrlEx::DeleteItem(int index)
{
    if (index < 0 || index >= GetItemCount())
        return false;
    m_items.erase(m_items.begin() + index);
    // Deleting the selected tab leaves no selection; deleting an earlier tab shifts the selection
    // down by one.
    if (m_curSel == index)
        m_curSel = -1;
    else if (m_curSel > index)
        --m_curSel;
    Relayout();
    return true;
}

void CTabCtrlEx::DeleteAllItems()
{
    m_items.clear();
    m_curSel = -1;
    Relayout();
}

std::string CTabCtrlEx::GetItemText(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[size_t(index)].text : std::string();
}

int CTabCtrlEx::SetCurSel(int index)
{
    // An out-of-range index leaves the selection unchanged; widths do not change, so only a
    // repaint is needed.
    if (index < 0 || index >= GetItemCount())
        return -1;
    const int previous = m_curSel;
    m_curSel = index;
    update();
    return previous;
}

void CTabCtrlEx::Relayout()
{
    CDC dc;
    dc.SelectObject(TabFont());
    // Tab height is the font's text height plus 4 pixels above and below; with a 13-pixel font it
    // is 21.
    m_tabHeight = dc.GetTextExtent("Ag").cy + 2 * kPadY;
    for (Item& item : m_items)
        item.width = std::max<int>(kMinTabWidth, dc.GetTextExtent(item.text).cx + 2 * kPadX);
    update();
}

bool CTabCtrlEx::GetItemRect(int index, RECT* rect) const
{
    if (!rect || index < 0 || index >= GetItemCount())
        return false;
    // Each tab starts where the previous one ends: with widths 60 and 40, tab 2 starts at 2 + 60 +
    // 40 = 102.
    int left = kFirstLeft;
    for (int i = 0; i < index; ++i)
        left += m_items[size_t(i)].width;
    *rect = RECT{left, kRowTop, left + m_items[size_t(index)].width, kRowTop + m_tabHeight};
    return true;
}

RECT CTabCtrlEx::SelectedRect(const RECT& itemRect) const
{
    // The rectangle {2, 2, 62, 23} becomes {0, 0, 64, 25}.
    return RECT{itemRect.left - 2, itemRect.top - 2, itemRect.right + 2, itemRect.bottom + 2};
}

int CTabCtrlEx::HitTest(QPoint point) const
{
    const POINT p{point.x(), point.y()};
    RECT r;
    // The selected tab overlaps its neighbours.
    if (GetItemRect(m_curSel, &r) && SelectedRect(r).Contains(p))
        return m_curSel;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetItemRect(i, &r) && r.Contains(p))
            return i;
    }
    return -1;
}

void CTabCtrlEx::SetColors(COLORREF background, COLORREF tabRow)
{
    m_bkColor = background;
    m_tabRowColor = tabRow;
    update();
}

bool CTabCtrlEx::SelectByUser(int index)
{
    // Reselecting the current tab returns false before any notification, so the owner hears
    // nothing.
    if (index < 0 || index >= GetItemCount() || index == m_curSel)
        return false;
    // A non-zero answer from the owner refuses the change.
    if (NotifyOwner(TCN_SELCHANGING) != 0)
        return false;
    SetCurSel(index);
    // Sent after the selection has changed, so the owner can read the new GetCurSel.
    NotifyOwner(TCN_SELCHANGE);
    return true;
}

void CTabCtrlEx::DrawTabEdges(CDC& dc, const RECT& r) const
{
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    // Left edge and top with cut corners in the light colour, right edge in shadow and dark.
    dc.FillSolidRect(RECT{r.left, r.top + 2, r.left + 1, r.bottom}, light);
    dc.FillSolidRect(RECT{r.left + 1, r.top + 1, r.left + 2, r.top + 2}, light);
    dc.FillSolidRect(RECT{r.left + 2, r.top, r.right - 2, r.top + 1}, light);
    dc.FillSolidRect(RECT{r.right - 2, r.top + 1, r.right - 1, r.bottom}, shadow);
    dc.FillSolidRect(RECT{r.right - 1, r.top + 2, r.right, r.bottom}, dark);
}

void CTabCtrlEx::DrawItem(CDC& dc, int index, const RECT& rect, bool selected)
{
    RECT text = rect;
    // Unselected tabs sit lower in the row, so their text moves down with them.
    if (!selected)
        text.top += kUnselectedDrop;
    dc.SetBkColor(m_bkColor);
    dc.SetBkMode(OPAQUE);
    dc.SetTextColor(isEnabled() ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    // DT_NOPREFIX shows '&' as it is instead of underlining the next character.
    dc.DrawText(m_items[size_t(index)].text, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CTabCtrlEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    dc.SelectObject(TabFont());
    const RECT client{0, 0, width(), height()};

    // Background: the whole window, the band behind the tabs, each tab.
    dc.FillSolidRect(client, m_bkColor);
    RECT all{};
    for (int i = 0; i < GetItemCount(); ++i) {
        RECT r;
        GetItemRect(i, &r);
        all = UnionRects(all, r);
    }
    // With no tabs the page begins at the top, and the band is not painted.
    const int pageTop = GetItemCount() > 0 ? all.bottom : 0;
    if (GetItemCount() > 0)
        dc.FillSolidRect(RECT{0, 0, client.right, all.bottom}, m_tabRowColor);
    for (int i = 0; i < GetItemCount(); ++i) {
        RECT r;
        GetItemRect(i, &r);
        // The selected tab's background uses the enlarged rectangle so that it covers the edges of
        // its neighbours.
        dc.FillSolidRect(i == m_curSel ? SelectedRect(r) : r, m_bkColor);
    }

    // The page area's raised frame, then the tabs standing on it (the selected one last, its
    // foot open into the page).
    RECT page{0, pageTop, client.right, client.bottom};
    // Two nested one-pixel frames give the page a raised edge.
    dc.Draw3dRect(page, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    page.Inflate(-1, -1);
    dc.Draw3dRect(page, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
    // Unselected tabs are drawn first so the selected one can overlap them.
    for (int i = 0; i < GetItemCount(); ++i) {
        if (i == m_curSel)
            continue;
        RECT r;
        GetItemRect(i, &r);
        DrawTabEdges(dc, r);
        DrawItem(dc, i, r, false);
    }
    RECT sel;
    if (GetItemRect(m_curSel, &sel)) {
        const RECT r = SelectedRect(sel);
        // Fills from the page top to the foot of the selected tab, wiping the page frame's top
        // lines beneath it so the tab opens into the page; its right edge stays 2 pixels in,
        // keeping the shadow.
        dc.FillSolidRect(RECT{r.left + 1, pageTop, r.right - 2, r.bottom}, m_bkColor);
        DrawTabEdges(dc, r);
        DrawItem(dc, m_curSel, r, true);
        if (hasFocus()) {
            RECT focus = r;
            // The focus rectangle sits 3 pixels inside the selected tab.
            focus.Inflate(-3, -3);
            dc.DrawFocusRect(focus);
        }
    }
}

void CTabCtrlEx::mousePressEvent(QMouseEvent* event)
{
    // Other buttons keep the base class's handling.
    if (event->button() != Qt::LeftButton) {
        CWnd::mousePressEvent(event);
        return;
    }
    const int index = HitTest(event->position().toPoint());
    // A click beside the tabs neither selects nor takes the focus.
    if (index < 0)
        return;
    // The focus is taken before the owner is asked, so it moves even when the owner refuses the
    // change.
    setFocus(Qt::MouseFocusReason);
    SelectByUser(index);
}

void CTabCtrlEx::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Only plain Left and Right are handled; any modifier or other key goes to the base class.
    if (step == 0 || event->modifiers() != Qt::NoModifier) {
        CWnd::keyPressEvent(event);
        return;
    }
    // With no selection the arrows do nothing; at either end the next index is out of range, so
    // SelectByUser returns false without notifying.
    if (m_curSel >= 0)
        SelectByUser(m_curSel + step);
}
