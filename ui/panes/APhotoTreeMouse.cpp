// The annotation tree under the mouse: clicks on rows and check boxes, double and right
// clicks, dragging top-level entries to a new place, hover notices and the wheel.
#include "ui/panes/APhotoTree.h"

#include "ui/panes/PaneCommands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

POINT ToPoint(QPoint p)
{
    return POINT{p.x(), p.y()};
}

} // namespace

void CAPhotoTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLeftDown(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRightClick(event->position().toPoint());
    event->accept();
}

void CAPhotoTree::OnLeftDown(QPoint point)
{
    setFocus(Qt::MouseFocusReason);
    HideSearchHit();
    const int hit = HitTest(point);
    std::vector<int> checksBefore;
    for (const PhotoTreeItem& item : m_items)
        checksBefore.push_back(item.check);
    const int currentBefore = m_current;

    // The marks change silently here; the notices follow once, in order, below.
    const auto uncheckAll = [this] {
        for (PhotoTreeItem& item : m_items)
            item.check = 0;
    };
    const bool onBox = hit && GetCheckBoxRect(hit).Contains(ToPoint(point));
    int current = hit;
    if (onBox) {
        int& check = m_items[size_t(hit - 1)].check;
        check = check == 1 ? 0 : 1;
    } else if (hit == 0) {
        uncheckAll();
    } else if (hit == m_current) {
        // A click on the caret row takes the caret away; the checks stay only on the first
        // checked row.
        if (hit != GetFirstChecked())
            uncheckAll();
        current = 0;
    } else if (m_items[size_t(hit - 1)].check != 1) {
        uncheckAll();
        m_items[size_t(hit - 1)].check = 1;
    }
    // A checked row clicked keeps every check and takes the caret.

    bool checksChanged = false;
    for (size_t i = 0; i < m_items.size(); ++i)
        checksChanged |= m_items[i].check != checksBefore[i];
    if (checksChanged) {
        viewport()->update();
        NotifyParent(kNotifyCheckChanged);
    }
    SetCurrent(current, true);
    if (checksChanged || m_current != currentBefore)
        NotifyParent(kNotifyClick);

    if (!onBox && hit && hit == m_current && GetLevel(hit) == 0 && m_dragAllowed && !m_readOnly) {
        m_dragging = true;
        m_dropTarget = hit;
    }
}

void CAPhotoTree::OnRightClick(QPoint point)
{
    const int hit = HitTest(point);
    if (!hit)
        return;
    EndEdit();
    if (GetCheckState(hit) != 1) {
        SetCheckState(hit, 1, true);
        NotifyParent(kNotifyClick);
    }
    // The row clicked is the one edited, whatever other rows are checked above it.
    StartEdit(hit);
    NotifyParent(kNotifyRClick);
}

void CAPhotoTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPoint point = event->position().toPoint();
    const int hit = HitTest(point);
    // The second press of a double click has already toggled a check box.
    if (hit && GetCheckBoxRect(hit).Contains(ToPoint(point))) {
        event->accept();
        return;
    }
    if (hit) {
        SetCurrent(hit, true);
        NotifyParent(kNotifyDblClick);
    }
    event->accept();
}

void CAPhotoTree::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_dragging)
        UpdateDropTarget(point);
    else
        UpdateHover(point);
}

void CAPhotoTree::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging)
        FinishDrag();
    event->accept();
}

// ---- dragging ------------------------------------------------------------------------------

void CAPhotoTree::UpdateDropTarget(QPoint point)
{
    const int height = viewport()->height();
    if (point.y() < 0)
        ScrollBy(-(-point.y() / 10 + 1));
    else if (point.y() >= height)
        ScrollBy((point.y() - height) / 10 + 1);
    if (m_items.empty())
        return;
    // The row whose band (row and the gap below it) holds the pointer; past either end, the
    // first or the last row.
    const int y = point.y();
    int row = GetItemCount();
    for (int i = 1; i <= GetItemCount(); ++i) {
        if (y < GetItemRect(i).bottom + kRowGap) {
            row = i;
            break;
        }
    }
    int target = GetTopLevelIndex(row);
    if (m_current < target && HasChildren(target))
        target = GetSubtreeEnd(target);
    if (target == m_dropTarget)
        return;
    RepaintRow(m_dropTarget);
    m_dropTarget = target;
    RepaintRow(m_dropTarget);
}

void CAPhotoTree::FinishDrag()
{
    m_dragging = false;
    const int target = m_dropTarget;
    m_dropTarget = 0;
    viewport()->update();
    if (!m_current || !target || GetTopLevelIndex(target) == m_current)
        return;
    MoveSubtree(m_current, target);
}

void CAPhotoTree::MoveSubtree(int from, int target)
{
    EndEdit();
    HideSearchHit();
    const int end = GetSubtreeEnd(from);
    const int count = end - from + 1;
    std::vector<PhotoTreeItem> block(std::make_move_iterator(m_items.begin() + (from - 1)),
                                     std::make_move_iterator(m_items.begin() + end));
    m_items.erase(m_items.begin() + (from - 1), m_items.begin() + end);
    // From above, the block lands below the target row; from below, above it.
    const int at = from < target ? target - count + 1 : target;
    m_items.insert(m_items.begin() + (at - 1), std::make_move_iterator(block.begin()),
                   std::make_move_iterator(block.end()));
    m_current = at;
    m_hover = 0;
    Relayout();
    EnsureVisible(at);
    // The order is part of the document: the owner must learn that it changed.
    SendToParent(ID_COMMENTCHANGED);
}

// ---- hover and wheel -----------------------------------------------------------------------

void CAPhotoTree::UpdateHover(QPoint point)
{
    if (!m_hoverTracking || m_current || GetFirstChecked() || m_items.empty())
        return;
    // Between two rows the hover stays where it was, so the shown area does not flicker;
    // above the first row and below the last there is none.
    const int y = point.y();
    int row = m_hover;
    if (y < GetItemRect(1).top || y >= GetItemRect(GetItemCount()).bottom)
        row = 0;
    for (int i = 1; i <= GetItemCount(); ++i) {
        const RECT r = GetItemRect(i);
        if (y >= r.top && y < r.bottom) {
            row = i;
            break;
        }
    }
    if (row == m_hover)
        return;
    const int old = m_hover;
    m_hover = row;
    RepaintRow(old);
    RepaintRow(row);
    SendToOwner(ID_MOUSEONCOMMENT);
}

void CAPhotoTree::LeaveClient()
{
    if (m_current)
        return;
    const int old = m_hover;
    m_hover = 0;
    RepaintRow(old);
    SendToOwner(ID_MOUSELEAVECOMMENT);
}

bool CAPhotoTree::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave && !m_dragging)
        LeaveClient();
    return QAbstractScrollArea::viewportEvent(event);
}

void CAPhotoTree::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    const int notches = std::max(1, std::abs(delta) / 120);
    const int page = verticalScrollBar()->pageStep();
    ScrollBy(delta > 0 ? -notches * page : notches * page);
    event->accept();
}

void CAPhotoTree::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

void CAPhotoTree::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RepaintRow(m_current);
}

void CAPhotoTree::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    RepaintRow(m_current);
    NotifyParent(kNotifyKillFocus);
}
