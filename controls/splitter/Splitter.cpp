/*
 * Lays out a grid of up to 16 by 16 panes separated by bars the user can drag; each pane is a
 * direct child found only through a control id made from its row and column. Each column and row
 * has an Info holding ideal, min and current sizes: RecalcLayout turns ideals into currents with
 * Layout, PlacePanes positions the panes from Start offsets, and paintEvent draws borders from the
 * same numbers. Dragging a bar moves a halftone tracker, and on release its position becomes the
 * new ideal before layout runs again. A single column can be hidden by renumbering pane ids and
 * removing its Info until ShowColumn puts it back, and notices the base does not consume are
 * forwarded to the parent.
 */
#include "controls/splitter/Splitter.h"

#include "platform/gui/DC.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/SysMetrics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace {

// The bar the user drags: a halftone over whatever lies below it, as the platform's tracker.
class HalftoneTracker : public QWidget {
public:
    explicit HalftoneTracker(QWidget* parent) : QWidget(parent)
    {
        // Lets presses and moves during a drag keep reaching the splitter beneath the bar.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Dense4Pattern colours half the pixels, so what lies beneath shows through.
        painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};

// CLR_INVALID means unset and selects the system colour at index, so passing CLR_INVALID to
// SetColors restores the defaults.
COLORREF OrSystem(COLORREF color, int index)
{
    return color == CLR_INVALID ? GetSysColor(index) : color;
}

} // namespace

CSplitter::CSplitter(QWidget* parent) : CWnd(parent)
{
    // Move events then arrive with no button held, which UpdateCursor needs for hovering.
    setMouseTracking(true);
    // Clicks do not take focus; StartTracking sets the focus explicitly for the length of a drag.
    setFocusPolicy(Qt::NoFocus);
}

bool CSplitter::CreateStatic(QWidget* parent, int rows, int cols, DWORD style, UINT id)
{
    // Counts outside 1 to 16 are refused with nothing changed.
    if (rows < 1 || cols < 1 || rows > 16 || cols > 16)
        return false;
    if (parent && parent != parentWidget())
        setParent(parent);
    SetDlgCtrlID(id);
    SetStyleWord(this, style);
    // Recreating resets every size to the Info defaults and forgets any hidden column.
    m_rows.assign(size_t(rows), Info{});
    m_cols.assign(size_t(cols), Info{});
    m_hiddenCol = -1;
    if (style & WS_VISIBLE)
        show();
    return true;
}

bool CSplitter::CreateView(int row, int col, QWidget* pane, SIZE initialSize)
{
    // Refuses a null pane, a cell out of range and a cell that already has a pane.
    if (!pane || row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount() || GetPane(row, col))
        return false;
    pane->setParent(this);
    // This id is the only record of the pane's cell; GetPane searches by it.
    SetControlId(pane, IdFromRowCol(row, col));
    // Clears size limits so layout can shrink the pane to zero or widen it freely.
    pane->setMinimumSize(0, 0);
    pane->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Sets the ideal of the entire column and row, so for a shared column or row the last
    // CreateView call wins.
    m_cols[size_t(col)].ideal = initialSize.cx;
    m_rows[size_t(row)].ideal = initialSize.cy;
    pane->show();
    return true;
}

QWidget* CSplitter::GetPane(int row, int col) const
{
    const UINT id = IdFromRowCol(row, col);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (GetControlId(child) == id)
            return child;
    }
    return nullptr;
}

void CSplitter::SetColumnInfo(int col, int ideal, int min)
{
    if (col < 0 || col >= GetColumnCount())
        return;
    m_cols[size_t(col)].ideal = ideal;
    m_cols[size_t(col)].min = min;
}

void CSplitter::GetColumnInfo(int col, int& current, int& min) const
{
    // An out-of-range index yields 0 for both.
    current = min = 0;
    if (col < 0 || col >= GetColumnCount())
        return;
    current = m_cols[size_t(col)].current;
    min = m_cols[size_t(col)].min;
}

void CSplitter::SetRowInfo(int row, int ideal, int min)
{
    if (row < 0 || row >= GetRowCount())
        return;
    m_rows[size_t(row)].ideal = ideal;
    m_rows[size_t(row)].min = min;
}

void CSplitter::GetRowInfo(int row, int& current, int& min) const
{
    current = min = 0;
    if (row < 0 || row >= GetRowCount())
        return;
    current = m_rows[size_t(row)].current;
    min = m_rows[size_t(row)].min;
}

int CSplitter::GetIdealSize(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_cols[size_t(col)].ideal : 0;
}

void CSplitter::SetColors(COLORREF face, COLORREF highlight, COLORREF shadow)
{
    m_face = face;
    m_highlight = highlight;
    m_shadow = shadow;
    update();
}

COLORREF CSplitter::GetFaceColor() const
{
    return OrSystem(m_face, COLOR_BTNFACE);
}

COLORREF CSplitter::GetHighlightColor() const
{
    return OrSystem(m_highlight, COLOR_BTNHIGHLIGHT);
}

COLORREF CSplitter::GetShadowColor() const
{
    return OrSystem(m_shadow, COLOR_BTNSHADOW);
}

// Hands out sizes in order: each item but the last gets its ideal (0 when below min) clamped to
// what remains, and the last gets the rest. Example, 300 available, ideals 100 and 180, the second
// with min 50, the third with min 30: 100, then 180, then 20 left, which is below 30, so the
// second grows to 200 and the third gets 0.
void CSplitter::Layout(std::vector<Info>& infos, int available)
{
    int remaining = std::max(available, 0);
    const int n = int(infos.size());
    for (int i = 0; i < n; ++i) {
        Info& info = infos[size_t(i)];
        int size = i == n - 1 ? remaining : (info.ideal < info.min ? 0 : info.ideal);
        size = std::clamp(size, 0, remaining);
        // Too small to be of use: the neighbour before it takes the space.
        if (i > 0 && size > 0 && size < info.min) {
            infos[size_t(i - 1)].current += size;
            size = 0;
        }
        info.current = size;
        remaining -= size;
    }
}

// Offset of an item: border plus each earlier current and one gap each; with currents 100 and 200,
// index 2 starts at kBorder + 300 + 2 * kGap.
int CSplitter::Start(const std::vector<Info>& infos, int index)
{
    int start = kBorder;
    for (int i = 0; i < index && i < int(infos.size()); ++i)
        start += infos[size_t(i)].current + kGap;
    return start;
}

void CSplitter::RecalcLayout()
{
    // m_askingOwner blocks re-entry, so a RecalcLayout started from the owner's CanRecalcLayout
    // returns at once.
    if (!IsReady() || m_askingOwner)
        return;
    if (m_splitterOwner) {
        m_askingOwner = true;
        const BOOL allowed = m_splitterOwner->CanRecalcLayout(this);
        m_askingOwner = false;
        if (!allowed)
            return;
    }
    // Leaves out both borders and one gap between each pair, so 3 columns in width 400 share 400 -
    // 2 * kBorder - 2 * kGap.
    Layout(m_cols, width() - 2 * kBorder - (GetColumnCount() - 1) * kGap);
    Layout(m_rows, height() - 2 * kBorder - (GetRowCount() - 1) * kGap);
    PlacePanes();
}

void CSplitter::PlacePanes()
{
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            if (QWidget* pane = GetPane(r, c))
                pane->setGeometry(Start(m_cols, c), Start(m_rows, r), m_cols[size_t(c)].current,
                                  m_rows[size_t(r)].current);
        }
    }
    update();
}

// Turns a resize's change in the kept item back into its neighbour's ideal. Example: kept column
// was 150 and is now 190, neighbour current 200: the kept ideal becomes 150 and the neighbour's
// 240; returns true so the caller lays out again.
bool CSplitter::KeepSize(std::vector<Info>& infos, int kept, int before)
{
    // The first column (row) has no neighbour to take the difference.
    if (kept <= 0 || kept >= int(infos.size()))
        return false;
    Info& keep = infos[size_t(kept)];
    Info& neighbour = infos[size_t(kept - 1)];
    const int difference = keep.current - before;
    if (difference == 0)
        return false;
    keep.ideal = before;
    neighbour.ideal = std::max(0, neighbour.current + difference);
    return true;
}

void CSplitter::resizeEvent(QResizeEvent* event)
{
    // The first layout has no sizes to keep.
    const bool laidOut = event->oldSize().isValid() && !event->oldSize().isEmpty();
    const bool keepCol = laidOut && m_keptCol >= 0 && m_keptCol < GetColumnCount();
    const bool keepRow = laidOut && m_keptRow >= 0 && m_keptRow < GetRowCount();
    // Read before RecalcLayout changes the currents.
    const int colBefore = keepCol ? m_cols[size_t(m_keptCol)].current : 0;
    const int rowBefore = keepRow ? m_rows[size_t(m_keptRow)].current : 0;
    RecalcLayout();
    bool changed = false;
    if (keepCol)
        changed |= KeepSize(m_cols, m_keptCol, colBefore);
    if (keepRow)
        changed |= KeepSize(m_rows, m_keptRow, rowBefore);
    // A second pass applies the ideals that KeepSize adjusted.
    if (changed)
        RecalcLayout();
}

bool CSplitter::HideColumn(int col)
{
    const int count = GetColumnCount();
    // Only one column may be hidden at a time, and never the last remaining one.
    if (m_hiddenCol >= 0 || col < 0 || col >= count || count < 2)
        return false;
    const int last = count - 1;
    // In each row, panes to the right move left by one id and the hidden pane takes the last id,
    // so the visible columns stay contiguous and the hidden pane sits just beyond the shortened
    // count.
    for (int r = 0; r < GetRowCount(); ++r) {
        QWidget* hidden = GetPane(r, col);
        std::vector<QWidget*> right;
        for (int c = col + 1; c <= last; ++c)
            right.push_back(GetPane(r, c));
        // All panes are collected before any id changes, so a renumbered pane cannot be mistaken
        // for another cell.
        for (size_t i = 0; i < right.size(); ++i) {
            if (right[i])
                SetControlId(right[i], IdFromRowCol(r, col + int(i)));
        }
        if (hidden) {
            SetControlId(hidden, IdFromRowCol(r, last));
            hidden->hide();
        }
    }
    // Kept so ShowColumn restores the same sizes.
    m_hiddenInfo = m_cols[size_t(col)];
    m_cols.erase(m_cols.begin() + col);
    m_hiddenCol = col;
    RecalcLayout();
    return true;
}

void CSplitter::ShowColumn()
{
    if (m_hiddenCol < 0)
        return;
    // After hiding, the count is one less, so this index is exactly where the hidden pane was
    // parked.
    const int newLast = GetColumnCount();
    for (int r = 0; r < GetRowCount(); ++r) {
        QWidget* hidden = GetPane(r, newLast);
        std::vector<QWidget*> right;
        for (int c = m_hiddenCol; c < newLast; ++c)
            right.push_back(GetPane(r, c));
        for (size_t i = 0; i < right.size(); ++i) {
            if (right[i])
                SetControlId(right[i], IdFromRowCol(r, m_hiddenCol + int(i) + 1));
        }
        if (hidden) {
            SetControlId(hidden, IdFromRowCol(r, m_hiddenCol));
            hidden->show();
        }
    }
    // The saved Info returns to its old position.
    m_cols.insert(m_cols.begin() + m_hiddenCol, m_hiddenInfo);
    m_hiddenCol = -1;
    RecalcLayout();
}

bool CSplitter::OnNotify(WPARAM id, NMHDR* header, LRESULT* result)
{
    // What the base does not consume goes to the parent as WM_NOTIFY, and its answer becomes the
    // result.
    if (CWnd::OnNotify(id, header, result))
        return true;
    CWndBase* parent = GetParentWnd();
    if (!parent || !header)
        return false;
    *result = parent->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(header));
    return true;
}

void CSplitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    const COLORREF face = GetFaceColor();
    // Bars and intersections are face; so is any cell without a pane.
    dc.FillSolidRect(RECT{0, 0, width(), height()}, face);
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            const int w = m_cols[size_t(c)].current;
            const int h = m_rows[size_t(r)].current;
            // Collapsed cells get no border.
            if (w <= 0 || h <= 0)
                continue;
            RECT border{Start(m_cols, c), Start(m_rows, r), Start(m_cols, c) + w, Start(m_rows, r) + h};
            // The two frames fill the kBorder margin around the pane, outer then inner.
            border.Inflate(kBorder, kBorder);
            dc.Draw3dRect(border, GetShadowColor(), GetHighlightColor());
            border.Inflate(-1, -1);
            dc.Draw3dRect(border, GetSysColor(COLOR_WINDOWFRAME), face);
        }
    }
}

void CSplitter::HitTest(QPoint point, int* colBar, int* rowBar) const
{
    // Bar i spans the kGap pixels after item i; the last item has no bar after it, and -1 means no
    // bar.
    auto find = [](const std::vector<Info>& infos, int v) {
        for (int i = 0; i + 1 < int(infos.size()); ++i) {
            const int barStart = Start(infos, i) + infos[size_t(i)].current;
            if (v >= barStart && v < barStart + kGap)
                return i;
        }
        return -1;
    };
    const bool inside = rect().contains(point);
    if (colBar)
        *colBar = inside ? find(m_cols, point.x()) : -1;
    if (rowBar)
        *rowBar = inside ? find(m_rows, point.y()) : -1;
}

void CSplitter::UpdateCursor(QPoint point)
{
    int col = -1, row = -1;
    HitTest(point, &col, &row);
    // A point on both a column bar and a row bar is an intersection that moves both.
    if (col >= 0 && row >= 0)
        setCursor(Qt::SizeAllCursor);
    else if (col >= 0)
        setCursor(Qt::SplitHCursor);
    else if (row >= 0)
        setCursor(Qt::SplitVCursor);
    else
        unsetCursor();
}

QPoint CSplitter::TrackPosition(QPoint point) const
{
    // Removes the grab offset so the bar keeps its position relative to the pointer.
    QPoint p = point - m_trackOffset;
    // The bar can go no further left than the start of the item before it (size 0) and no further
    // right than one gap inside the border; std::max keeps the low bound at or below the high one
    // when the window is narrow, as std::clamp requires.
    if (m_trackCol >= 0)
        p.setX(std::clamp(p.x(), Start(m_cols, m_trackCol), std::max(Start(m_cols, m_trackCol), width() - kBorder - kGap)));
    if (m_trackRow >= 0)
        p.setY(std::clamp(p.y(), Start(m_rows, m_trackRow), std::max(Start(m_rows, m_trackRow), height() - kBorder - kGap)));
    return p;
}

void CSplitter::StartTracking(QPoint point, int colBar, int rowBar)
{
    m_trackCol = colBar;
    m_trackRow = rowBar;
    // The pixel where the bar begins, just after the item before it.
    const QPoint barStart(colBar >= 0 ? Start(m_cols, colBar) + m_cols[size_t(colBar)].current : 0,
                          rowBar >= 0 ? Start(m_rows, rowBar) + m_rows[size_t(rowBar)].current : 0);
    m_trackOffset = point - barStart;
    m_tracker = new HalftoneTracker(this);
    // A column bar runs the full height, a row bar the full width; an intersection moves both,
    // shown as the square where they cross.
    const int w = colBar >= 0 ? kGap : width();
    const int h = rowBar >= 0 ? kGap : height();
    m_tracker->setGeometry(colBar >= 0 ? barStart.x() : 0, rowBar >= 0 ? barStart.y() : 0, w, h);
    m_tracker->show();
    m_tracker->raise();
    // Escape must reach the splitter while the bar moves; the focus returns afterwards.
    m_focusBefore = QApplication::focusWidget();
    setFocus(Qt::MouseFocusReason);
}

void CSplitter::EndTracking(bool apply)
{
    if (!m_tracker)
        return;
    // Read before the tracker is deleted.
    const QPoint p(m_tracker->x(), m_tracker->y());
    delete m_tracker;
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
    const int col = m_trackCol, row = m_trackRow;
    m_trackCol = m_trackRow = -1;
    if (!apply)
        return;
    // The tracker's position minus the item's start is the new size, and a size below min
    // collapses the item. Example: start 10, released at 130, min 150: size 120, so the ideal
    // becomes 0.
    auto place = [](Info& info, int size) { info.ideal = size < info.min ? 0 : size; };
    if (col >= 0)
        place(m_cols[size_t(col)], p.x() - Start(m_cols, col));
    if (row >= 0)
        place(m_rows[size_t(row)], p.y() - Start(m_rows, row));
    RecalcLayout();
}

void CSplitter::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a drag; presses during one are ignored.
    if (event->button() != Qt::LeftButton || IsTracking())
        return;
    int col = -1, row = -1;
    HitTest(event->position().toPoint(), &col, &row);
    if (col >= 0 || row >= 0)
        StartTracking(event->position().toPoint(), col, row);
}

void CSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!IsTracking()) {
        UpdateCursor(event->position().toPoint());
        return;
    }
    const QPoint p = TrackPosition(event->position().toPoint());
    // Only the tracked axis moves; the other stays at 0 so a single bar spans the window.
    m_tracker->move(m_trackCol >= 0 ? p.x() : 0, m_trackRow >= 0 ? p.y() : 0);
}

void CSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !IsTracking())
        return;
    // The clamped release point becomes the tracker's place, which EndTracking reads.
    const QPoint p = TrackPosition(event->position().toPoint());
    m_tracker->move(m_trackCol >= 0 ? p.x() : 0, m_trackRow >= 0 ? p.y() : 0);
    EndTracking(true);
}

void CSplitter::keyPressEvent(QKeyEvent* event)
{
    // Escape ends the drag with no size change.
    if (IsTracking() && event->key() == Qt::Key_Escape) {
        EndTracking(false);
        return;
    }
    CWnd::keyPressEvent(event);
}
