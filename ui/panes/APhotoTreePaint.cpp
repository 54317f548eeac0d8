// Painting of the annotation tree's rows: caret fill, check box, icon, connector lines, text.
#include "ui/panes/APhotoTree.h"

#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/SysMetrics.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// COLORREF holds 0x00BBGGRR, so this is pure red and the next is pure blue.
constexpr COLORREF kMarkRed = 0x0000FF;
constexpr COLORREF kHoverBlue = 0xFF0000;
constexpr COLORREF kLineGrey = RGB(128, 128, 128);
// The icons lie side by side as 24 by 24 cells in one strip; IconIndex picks the cell.
constexpr int kIconSize = 24;
constexpr int kDropBar = 3;

} // namespace

// Only rows whose band, widened by kRowGap for connector lines and the drop bar, meets the damaged
// area are drawn; QRect's right and bottom are inclusive, hence the +1.
void CAPhotoTree::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    CDC dc(&painter);
    const QRect area = event->rect();
    dc.FillSolidRect(RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1}, m_bkColor);
    const bool focused = FocusIsMine();
    for (int i = 1; i <= int(m_layout.size()); ++i) {
        const RECT r = GetItemRect(i);
        if (r.bottom + kRowGap < area.top() || r.top - kRowGap > area.bottom())
            continue;
        DrawRow(dc, i, focused);
    }
}

// Focus on either edit box still counts as the tree's, so opening the in-place edit keeps the
// caret row in the highlight colour.
bool CAPhotoTree::FocusIsMine() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || focus == viewport() || (m_edit && focus == m_edit) ||
                     (m_searchHit && focus == m_searchHit));
}

void CAPhotoTree::DrawRow(CDC& dc, int index, bool focused)
{
    const RECT row = GetItemRect(index);
    RECT text = GetTextRect(index);
    const PhotoTreeItem& item = m_items[size_t(index - 1)];
    const CAnoItem& ano = item.entry.GetItem();
    // Drop target wins over caret and caret over hover; a target equal to the dragged row draws as
    // the caret.
    const bool isDropTarget = m_dragging && index == m_dropTarget && index != m_current;

    COLORREF textColor = ano.GetColor();
    if (isDropTarget) {
        // A bar where the dragged entry will land: below the target when it comes from above.
        const bool below = m_current < index;
        // The bar is 3 pixels high: at row.bottom when the dragged entry comes from above, else in
        // the gap just above the row.
        const int y = below ? row.bottom : row.top - kDropBar;
        dc.FillSolidRect(RECT{text.left, y, row.right, y + kDropBar}, kBlack);
    } else if (index == m_current) {
        if (focused) {
            dc.FillSolidRect(text, GetSysColor(COLOR_HIGHLIGHT));
            textColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
        } else {
            dc.FillSolidRect(text, GetSysColor(COLOR_INACTIVEBORDER));
        }
    } else if (index == m_hover) {
        textColor = kHoverBlue;
    }

    DrawConnectors(dc, index, row);
    const RECT box = GetCheckBoxRect(index);
    DrawCheckBox(dc, box, item.check);
    const int icon = IconIndex(ano);
    if (icon >= 0 && !m_icons.isNull())
        dc.GetPainter()->drawPixmap(box.right + 3, row.top + 4, m_icons, icon * kIconSize, 0, kIconSize, kIconSize);

    // The visible edit covers the text, so only a white frame is drawn instead of the text.
    if (m_editing && index == m_editIndex && m_edit && m_edit->isVisible()) {
        CBrush white(kWhite);
        dc.FrameRect(text, &white);
        return;
    }
    CSelectFont font(dc, &FontFor(ano));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(textColor);
    dc.DrawText(GetLabelText(index), &text, DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
}

// A mark is a solid red square; otherwise a white box with a double black frame, and state 1 adds
// a 2-pixel tick from the left middle down to the lower third and up to the top right.
void CAPhotoTree::DrawCheckBox(CDC& dc, const RECT& box, int state)
{
    if (state == 2) {
        dc.FillSolidRect(box, kMarkRed);
        return;
    }
    dc.FillSolidRect(box, kWhite);
    CBrush black(kBlack);
    dc.FrameRect(box, &black);
    RECT inner = box;
    inner.Inflate(-1, -1);
    dc.FrameRect(inner, &black);
    if (state != 1)
        return;
    CPen pen(PS_SOLID, 2, kBlack);
    CSelectGdiObject select(dc, &pen);
    const int middle = (box.top + box.bottom) / 2;
    dc.MoveTo(box.left + 3, middle);
    dc.LineTo(box.left + box.Width() / 3 + 2, box.bottom - 2 - 1);
    dc.LineTo(box.right - 3, box.top + 2);
}

bool CAPhotoTree::HasLaterSibling(int index) const
{
    return GetNextSibling(index) != 0;
}

// Rows are in tree order, so walking back, the first row at the level is the ancestor; meeting a
// shallower row first means there is none.
int CAPhotoTree::AncestorAtLevel(int index, int level) const
{
    for (int i = index; i >= 1; --i) {
        const int l = GetLevel(i);
        if (l == level)
            return i;
        if (l < level)
            return 0;
    }
    return 0;
}

// Example, level 2: columns at x 17 and 37. Column 37 runs from the gap above to the middle, then
// across to the box, and on down only with a later sibling; column 17 runs the full height only if
// the level-1 ancestor has a later sibling.
void CAPhotoTree::DrawConnectors(CDC& dc, int index, const RECT& row)
{
    CPen pen(PS_SOLID, 1, kLineGrey);
    CSelectGdiObject select(dc, &pen);
    const int level = GetLevel(index);
    const RECT box = GetCheckBoxRect(index);
    const int middle = (box.top + box.bottom) / 2;
    // Each level's column lies under the check box of the entry one level up.
    for (int l = 1; l <= level; ++l) {
        const int x = l * kLevelIndent - 3;
        if (l == level) {
            dc.MoveTo(x, row.top - kRowGap);
            dc.LineTo(x, middle + 1);
            dc.MoveTo(x, middle);
            dc.LineTo(box.left, middle);
            if (HasLaterSibling(index)) {
                dc.MoveTo(x, middle);
                dc.LineTo(x, row.bottom);
            }
        } else if (HasLaterSibling(AncestorAtLevel(index, l))) {
            dc.MoveTo(x, row.top - kRowGap);
            dc.LineTo(x, row.bottom);
        }
    }
    // A row with children gets a stub from its box down to the row's bottom, meeting its first
    // child's column across the gap.
    if (HasChildren(index)) {
        const int x = (box.left + box.right) / 2;
        dc.MoveTo(x, box.bottom);
        dc.LineTo(x, row.bottom);
    }
}
