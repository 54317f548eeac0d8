// The annotation tree's rows: the item array and its outline walks, check and caret marks,
// layout and scrolling, and the notices it sends.
#include "ui/panes/APhotoTree.h"

#include "platform/gui/DC.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Resources.h"
#include "ui/panes/PaneCommands.h"
#include "ui/panes/PaneText.h"
#include "ui/panes/PaneOwner.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

// Both scroll bars start off; Relayout switches the vertical bar on only when the rows are taller
// than the viewport.
CAPhotoTree::CAPhotoTree(QWidget* parent) : CWndImpl<QAbstractScrollArea>(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Relayout rounds the content height up to a multiple of this same step.
    verticalScrollBar()->setSingleStep(kLineStep);
    // White in the strip is the mask colour, so it is drawn transparent.
    m_icons = LoadMaskedStrip(kIconBitmapId, RGB(255, 255, 255));
    // Sounds and images have an icon; a text annotation is its text alone.
    m_iconByKind = {-1, -1, 0, 1};
}

CAPhotoTree::~CAPhotoTree()
{
    // The edit goes with the viewport after this object's own part: it must not report to it.
    if (m_edit)
        m_edit->removeEventFilter(this);
}

// Maps window style bits onto the widget: WS_BORDER gives a sunken frame, WS_DISABLED and
// WS_VISIBLE set enabled and visible, and a negative width or height becomes 0. It reparents only
// when given a different parent, and it always returns true.
bool CAPhotoTree::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (parent && parent != parentWidget())
        setParent(parent);
    SetStyleWord(this, style);
    SetDlgCtrlID(id);
    if (style & WS_BORDER) {
        // The sunken client edge.
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    }
    setGeometry(rect.left, rect.top, std::max<LONG>(0, rect.Width()), std::max<LONG>(0, rect.Height()));
    setEnabled(!(style & WS_DISABLED));
    setVisible(style & WS_VISIBLE);
    Relayout();
    return true;
}

// ---- items ---------------------------------------------------------------------------------

void CAPhotoTree::LoadItems(const CAnoEntryArray& entries)
{
    // The edit and the search hit are closed first, because both name rows by index and these rows
    // are about to go.
    EndEdit();
    HideSearchHit();
    m_items.clear();
    m_items.reserve(entries.size());
    for (const CAnoEntry& entry : entries) {
        PhotoTreeItem item;
        item.entry = entry;
        m_items.push_back(std::move(item));
    }
    // Indices are 1-based with 0 meaning none, so the marks are reset to none. The font cache is
    // emptied so it does not grow across loads.
    m_current = 0;
    m_hover = 0;
    m_dragging = false;
    m_fonts.clear();
    verticalScrollBar()->setValue(0);
    Relayout();
}

// Copies the entries back in row order. Check and current marks are not part of an entry and are
// not stored.
void CAPhotoTree::StoreItems(CAnoEntryArray& entries) const
{
    entries.clear();
    entries.reserve(m_items.size());
    for (const PhotoTreeItem& item : m_items)
        entries.push_back(item.entry);
}

// Without a valid parent, the row goes after the last row at the level CAnoEntry(0, item) gives.
// With a parent, it becomes the parent's last child: with levels [0,1,1,0] and parent 1, the
// subtree ends at 3, so the new level-1 row lands at 4 and the old row 4 moves to 5. The return
// value is the new 1-based index.
int CAPhotoTree::InsertItem(const CAnoItem& item, int parentIndex)
{
    HideSearchHit();
    PhotoTreeItem row;
    row.entry = CAnoEntry(0, item);
    int at = GetItemCount() + 1;
    if (parentIndex >= 1 && parentIndex <= GetItemCount()) {
        row.entry.SetLevel(GetLevel(parentIndex) + 1);
        at = GetSubtreeEnd(parentIndex) + 1;
    }
    m_items.insert(m_items.begin() + (at - 1), std::move(row));
    // Marks held by index follow their rows.
    for (int* index : {&m_current, &m_hover, &m_editIndex, &m_dropTarget}) {
        if (*index >= at)
            ++*index;
    }
    Relayout();
    EnsureVisible(at);
    return at;
}

void CAPhotoTree::DeleteChecked()
{
    EndEdit();
    HideSearchHit();
    bool removed = false;
    // Walks from the last row back, so a checked child is erased before a checked ancestor's
    // subtree end is worked out on the rows that remain.
    for (int i = GetItemCount(); i >= 1; --i) {
        if (i > GetItemCount() || m_items[size_t(i - 1)].check != 1)
            continue;
        const int end = GetSubtreeEnd(i);
        const int count = end - i + 1;
        m_items.erase(m_items.begin() + (i - 1), m_items.begin() + end);
        removed = true;
        // Marks inside the erased range become none, and marks after it move up by its size:
        // erasing rows 3..5 moves a current row of 7 to 4.
        for (int* index : {&m_current, &m_hover}) {
            if (*index >= i && *index <= end)
                *index = 0;
            else if (*index > end)
                *index -= count;
        }
    }
    if (!removed)
        return;
    // Each row's current flag is rebuilt from the adjusted m_current.
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i].current = int(i + 1) == m_current ? 1 : 0;
    Relayout();
}

void CAPhotoTree::Reset()
{
    LoadItems({});
}

const PhotoTreeItem& CAPhotoTree::GetItem(int index) const
{
    // Out of range, including 0, gives a shared empty item, so callers may pass "none" without
    // checking.
    if (index < 1 || index > GetItemCount())
        return m_emptyItem;
    return m_items[size_t(index - 1)];
}

const CAnoItem& CAPhotoTree::GetAnoItem(int index) const
{
    return GetItem(index).entry.GetItem();
}

void CAPhotoTree::SetAnoItem(int index, const CAnoItem& item, bool relayout)
{
    if (index < 1 || index > GetItemCount())
        return;
    m_items[size_t(index - 1)].entry.GetItem() = item;
    // Pass relayout when the change may alter the row's height (text, font, kind); otherwise only
    // that row repaints.
    if (relayout)
        Relayout();
    else
        RepaintRow(index);
}

void CAPhotoTree::SetArea(int index, const CAnoArea& area)
{
    if (index >= 1 && index <= GetItemCount())
        m_items[size_t(index - 1)].entry.GetItem().SetArea(area);
}

// Returns -1 for an index out of range and clamps negative stored levels to 0. The outline walks
// rely on the -1 to stop at once.
int CAPhotoTree::GetLevel(int index) const
{
    if (index < 1 || index > GetItemCount())
        return -1;
    return std::max(0, m_items[size_t(index - 1)].entry.GetLevel());
}

int CAPhotoTree::GetCheckState(int index) const
{
    return GetItem(index).check;
}

// States are 0, 1 and 2. State 1 is what the checked queries count, and ClearMarks resets state 2.
// A state outside 0..2 or an out-of-range index is ignored, and an unchanged state sends no
// notice.
void CAPhotoTree::SetCheckState(int index, int state, bool notify)
{
    if (index < 1 || index > GetItemCount() || state < 0 || state > 2)
        return;
    int& check = m_items[size_t(index - 1)].check;
    if (check == state)
        return;
    check = state;
    RepaintRow(index);
    if (notify)
        NotifyParent(kNotifyCheckChanged);
}

// Sets every row to state 0 and notifies only when some row was not already 0.
void CAPhotoTree::CheckAll(bool notify)
{
    bool changed = false;
    for (PhotoTreeItem& item : m_items) {
        changed |= item.check != 0;
        item.check = 0;
    }
    if (!changed)
        return;
    viewport()->update();
    if (notify)
        NotifyParent(kNotifyCheckChanged);
}

// Only state-2 rows are reset, silently; state-1 rows keep their state.
void CAPhotoTree::ClearMarks()
{
    for (int i = 1; i <= GetItemCount(); ++i) {
        if (m_items[size_t(i - 1)].check == 2)
            SetCheckState(i, 0, false);
    }
}

// The list holds zero-based positions (index minus one), while GetFirstChecked returns the 1-based
// index, or 0 when none is checked.
void CAPhotoTree::GetCheckedItems(std::vector<int>& list) const
{
    list.clear();
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].check == 1)
            list.push_back(int(i));
    }
}

int CAPhotoTree::GetFirstChecked() const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].check == 1)
            return int(i + 1);
    }
    return 0;
}

int CAPhotoTree::GetCheckedCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const PhotoTreeItem& i) { return i.check == 1; }));
}

void CAPhotoTree::SetCurrent(int index, bool notify)
{
    // An out-of-range index means none. The search hit stays only when the new current row is that
    // hit, and it is hidden even when the current row does not change.
    if (index < 0 || index > GetItemCount())
        index = 0;
    if (index != m_searchHitIndex)
        HideSearchHit();
    if (index == m_current)
        return;
    const int old = m_current;
    if (old)
        m_items[size_t(old - 1)].current = 0;
    m_current = index;
    if (index)
        m_items[size_t(index - 1)].current = 1;
    // Hovering is for a tree without a current entry.
    if (index && m_hover) {
        const int hover = m_hover;
        m_hover = 0;
        RepaintRow(hover);
    }
    RepaintRow(old);
    RepaintRow(index);
    if (notify)
        NotifyParent(kNotifySelChanged);
}

// ---- outline walks ---------------------------------------------------------------------------

int CAPhotoTree::GetParentIndex(int index) const
{
    // Walks back to the nearest row with a lower level. With levels [0,1,2,1], the parent of row 4
    // is row 1. Top-level rows and invalid indices (level 0 or -1) give 0.
    const int level = GetLevel(index);
    for (int i = index - 1; level > 0 && i >= 1; --i) {
        if (GetLevel(i) < level)
            return i;
    }
    return 0;
}

int CAPhotoTree::GetFirstChild(int index) const
{
    return HasChildren(index) ? index + 1 : 0;
}

int CAPhotoTree::FindSibling(int index, int step) const
{
    // Deeper rows (the children of siblings) are skipped. Reaching a shallower row means the
    // parent's run of children has ended, so there is no sibling.
    const int level = GetLevel(index);
    for (int i = index + step; level >= 0 && i >= 1 && i <= GetItemCount(); i += step) {
        const int l = GetLevel(i);
        if (l < level)
            return 0;
        if (l == level)
            return i;
    }
    return 0;
}

int CAPhotoTree::GetNextSibling(int index) const
{
    return FindSibling(index, +1);
}

int CAPhotoTree::GetPrevSibling(int index) const
{
    return FindSibling(index, -1);
}

int CAPhotoTree::GetTopLevelIndex(int index) const
{
    if (index < 1 || index > GetItemCount())
        return 0;
    // Walks back to the nearest level-0 row; row 1 is returned whatever its level.
    while (GetLevel(index) > 0 && index > 1)
        --index;
    return index;
}

bool CAPhotoTree::HasChildren(int index) const
{
    // Children directly follow their parent at a deeper level, so the last row never has any.
    return index >= 1 && index < GetItemCount() && GetLevel(index + 1) > GetLevel(index);
}

int CAPhotoTree::GetSubtreeEnd(int index) const
{
    if (index < 1 || index > GetItemCount())
        return 0;
    // The subtree is the run of deeper rows after the row: with levels [0,1,2,0], the subtree of
    // row 1 ends at 3.
    const int level = GetLevel(index);
    int end = index;
    while (end < GetItemCount() && GetLevel(end + 1) > level)
        ++end;
    return end;
}

// ---- settings ------------------------------------------------------------------------------

void CAPhotoTree::SetShowDateTime(bool show)
{
    if (m_showDate == show)
        return;
    // The label switches between caption text and plain text, so row heights can change.
    m_showDate = show;
    HideSearchHit();
    Relayout();
}

void CAPhotoTree::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // A read-only tree allows no drags and closes any open edit.
    m_dragAllowed = !readOnly;
    if (readOnly)
        EndEdit();
}

void CAPhotoTree::SetHoverTracking(bool on)
{
    m_hoverTracking = on;
    // Turning tracking off drops the hover mark and repaints the row that had it.
    if (!on && m_hover) {
        const int hover = m_hover;
        m_hover = 0;
        RepaintRow(hover);
    }
}

void CAPhotoTree::SetOwner(CWndBase* owner)
{
    m_owner = owner ? owner->GetWidget() : nullptr;
}

// ---- layout and scrolling ------------------------------------------------------------------

std::string CAPhotoTree::GetLabelText(int index) const
{
    if (index < 1 || index > GetItemCount())
        return {};
    const CAnoItem& item = GetAnoItem(index);
    return ToDisplayText(m_showDate ? item.GetCaptionText() : item.GetText());
}

bool CAPhotoTree::HasIcon(const CAnoItem& item) const
{
    return IconIndex(item) >= 0;
}

int CAPhotoTree::IconIndex(const CAnoItem& item) const
{
    const int kind = item.GetKind();
    return kind >= 0 && kind < int(m_iconByKind.size()) ? m_iconByKind[size_t(kind)] : -1;
}

CFont& CAPhotoTree::FontFor(const CAnoItem& item)
{
    const LOGFONTA& lf = item.GetFont();
    // Fonts are keyed by a byte comparison of the whole LOGFONTA, with a linear search. Each
    // distinct font is created once and kept until LoadItems clears the cache.
    for (auto& [key, font] : m_fonts) {
        if (std::memcmp(&key, &lf, sizeof lf) == 0)
            return font;
    }
    m_fonts.emplace_back(lf, CFont());
    m_fonts.back().second.CreateFontIndirect(lf);
    return m_fonts.back().second;
}

int CAPhotoTree::LayoutRows(int clientWidth)
{
    CDC dc;
    m_layout.resize(m_items.size());
    int y = kTopMargin;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CAnoItem& item = m_items[i].entry.GetItem();
        // The row starts at level × kLevelIndent, and its text starts after the icon offset or the
        // plain offset.
        const int left = GetLevel(int(i + 1)) * kLevelIndent;
        const int textLeft = left + (HasIcon(item) ? kTextOffsetIcon : kTextOffsetPlain);
        RECT text{textLeft, y, std::max(textLeft, clientWidth), y};
        dc.SelectObject(&FontFor(item));
        // DT_CALCRECT only measures: it grows the rectangle's bottom to the wrapped height of the
        // label in the width from textLeft to the client edge.
        dc.DrawText(GetLabelText(int(i + 1)), &text, DT_CALCRECT | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
        // Rows are at least kMinRowHeight tall and kRowGap apart. The returned total includes the
        // top margin and the last gap.
        const int height = std::max<int>(kMinRowHeight, text.Height());
        m_layout[i] = RowLayout{RECT{left, y, clientWidth, y + height}, textLeft};
        y += height + kRowGap;
    }
    return y;
}

void CAPhotoTree::Relayout()
{
    // Turns away a call made while a layout is already running, so switching the bar cannot start
    // a second layout.
    if (m_inLayout)
        return;
    m_inLayout = true;
    // Rounds up to the line step: with a step of 20, a height of 105 becomes 120.
    const auto rounded = [](int h) { return (h + kLineStep - 1) / kLineStep * kLineStep; };
    int total = rounded(LayoutRows(viewport()->width()));
    const bool need = total > viewport()->height();
    if (need != (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)) {
        // The bar takes room from the rows: lay them out again in the width that is left.
        setVerticalScrollBarPolicy(need ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        total = rounded(LayoutRows(viewport()->width()));
    }
    m_contentHeight = total;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, viewport()->height()));
    // The largest scroll position puts the content's bottom at the viewport's bottom, and it is 0
    // when everything fits.
    bar->setRange(0, std::max(0, total - viewport()->height()));
    // The flag is cleared before PlaceEdit, so a layout caused by placing the edit is not turned
    // away.
    m_inLayout = false;
    PlaceEdit();
    viewport()->update();
}

void CAPhotoTree::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

int CAPhotoTree::GetScrollPos() const
{
    return verticalScrollBar()->value();
}

void CAPhotoTree::ScrollBy(int pixels)
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(bar->value() + pixels, bar->minimum(), bar->maximum()));
}

// The rows are painted at their layout position minus the scroll position, so a scroll repaints
// the viewport and moves the edit rather than shifting pixels.
void CAPhotoTree::scrollContentsBy(int, int)
{
    PlaceEdit();
    viewport()->update();
}

void CAPhotoTree::EnsureVisible(int index)
{
    if (index < 1 || index > int(m_layout.size()))
        return;
    const RECT& row = m_layout[size_t(index - 1)].row;
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    const int height = viewport()->height();
    // The bottom is checked before the top. For a row taller than the viewport the second check
    // wins, and its top stays visible.
    if (row.bottom > top + height)
        bar->setValue(std::min(bar->maximum(), int(row.bottom) - height + kRowGap));
    if (row.top < bar->value())
        bar->setValue(std::max(0, int(row.top) - kTopMargin));
}

// Layout coordinates minus the scroll position give viewport coordinates; an invalid index gives
// an empty rectangle.
RECT CAPhotoTree::GetItemRect(int index) const
{
    if (index < 1 || index > int(m_layout.size()))
        return RECT{};
    RECT r = m_layout[size_t(index - 1)].row;
    r.Offset(0, -GetScrollPos());
    return r;
}

RECT CAPhotoTree::GetTextRect(int index) const
{
    RECT r = GetItemRect(index);
    if (!r.IsEmpty())
        r.left = m_layout[size_t(index - 1)].textLeft;
    return r;
}

RECT CAPhotoTree::GetCheckBoxRect(int index) const
{
    const RECT r = GetItemRect(index);
    if (r.IsEmpty())
        return r;
    // A fixed 14×14 box at offset (10, 9) from the row's left edge, so it moves right with the
    // row's level.
    return RECT{r.left + 10, r.top + 9, r.left + 24, r.top + 23};
}

// Points in the gaps between rows hit no row and give 0.
int CAPhotoTree::HitTest(QPoint point) const
{
    for (int i = 1; i <= int(m_layout.size()); ++i) {
        if (GetItemRect(i).Contains(POINT{point.x(), point.y()}))
            return i;
    }
    return 0;
}

void CAPhotoTree::RepaintRow(int index)
{
    if (index < 1 || index > int(m_layout.size()))
        return;
    const RECT r = GetItemRect(index);
    // The gaps hold the row's connector lines and the drop bar.
    viewport()->update(QRect(0, r.top - kRowGap, viewport()->width(), r.Height() + 2 * kRowGap));
}

// ---- notices -------------------------------------------------------------------------------

LRESULT CAPhotoTree::NotifyParent(int code)
{
    // Notices go to the parent (the pane); the owner only hears the hover commands.
    CWndBase* parent = GetParentWnd();
    if (!parent)
        return 0;
    // The header lives on the stack and stays valid only because SendMessage returns after the
    // parent has handled it. Without a parent the result is 0.
    NMHDR header;
    header.hwndFrom = this;
    header.idFrom = GetDlgCtrlID();
    header.code = code;
    return parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void CAPhotoTree::SendToParent(UINT command)
{
    // The command id travels in wParam, and lParam is 0.
    if (CWndBase* parent = GetParentWnd())
        parent->SendMessage(WM_COMMAND, command, 0);
}

void CAPhotoTree::SendToOwner(UINT command)
{
    // The owner is looked up from the stored widget at each send, so an owner set to none in
    // SetOwner is resolved by GetNotifyWindow.
    if (CWndBase* owner = GetNotifyWindow(m_owner))
        owner->SendMessage(WM_COMMAND, command, 0);
}
