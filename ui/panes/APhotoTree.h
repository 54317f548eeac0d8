// CAPhotoTree: the outline of a document's annotations in the comment pane. One owner-drawn row
// per entry with a check box, an icon by kind, connector lines by level and the annotation's
// text (optionally with its date and author); its own scrolling, in-place text editing, drag
// reordering of top-level entries, hover notices for the image pane and a text search.
// Row indexes are 1-based in every operation; 0 means none.
#pragma once

#include "core/format/AnoEntry.h"
#include "platform/gui/Font.h"
#include "platform/gui/WndBase.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPointer>
#include <string>
#include <vector>

class CDC;
class QPlainTextEdit;

// One row: the caller's value, the caret and check marks, and the entry it shows.
struct PhotoTreeItem {
    int user = -1;
    int current = 0; // 1 on the row that has the caret
    int check = 0;   // 0 unchecked, 1 checked, 2 marked (display only)
    CAnoEntry entry;
};

class CAPhotoTree : public CWndImpl<QAbstractScrollArea> {
public:
    // Notices to the parent (WM_NOTIFY with the tree's id).
    static constexpr int kNotifyCheckChanged = 1025;
    static constexpr int kNotifySelChanged = -402;
    static constexpr int kNotifyClick = 0x201;    // a click changed checks or the current entry
    static constexpr int kNotifyDblClick = 0x203; // a double click outside the check box
    static constexpr int kNotifyRClick = 0x204;   // a right click started editing
    static constexpr int kNotifyKillFocus = 8;

    static constexpr UINT kEditId = 1050;
    static constexpr UINT kSearchHitId = 2365;
    static constexpr UINT kIconBitmapId = 1016;
    static constexpr int kMaxTextChars = 512;
    static constexpr int kLineStep = 8;
    static constexpr int kLevelIndent = 20;
    static constexpr int kRowGap = 9;
    static constexpr int kMinRowHeight = 24;
    static constexpr int kTopMargin = 4;
    static constexpr int kTextOffsetIcon = 57;
    static constexpr int kTextOffsetPlain = 30;
    static constexpr DWORD WS_BORDER = 0x00800000;

    explicit CAPhotoTree(QWidget* parent = nullptr);
    ~CAPhotoTree() override;

    // Places the tree in the parent; WS_BORDER gives it the sunken client edge.
    bool Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    // Replaces every row by the entries, in order; StoreItems writes them back in row order.
    void LoadItems(const CAnoEntryArray& entries);
    void StoreItems(CAnoEntryArray& entries) const;
    // Appends a top-level entry (parent 0) or the last child of the parent row (placed after its
    // whole subtree). Returns the new row.
    int InsertItem(const CAnoItem& item, int parentIndex);
    // Removes every checked row with its subtree (the following rows of a deeper level).
    void DeleteChecked();
    void Reset();

    int GetItemCount() const { return int(m_items.size()); }
    // The row's annotation; an empty one out of range.
    const CAnoItem& GetAnoItem(int index) const;
    void SetAnoItem(int index, const CAnoItem& item, bool relayout = true);
    // The row's area only (areas are not shown in the tree; nothing is laid out again).
    void SetArea(int index, const CAnoArea& area);
    const PhotoTreeItem& GetItem(int index) const;
    int GetLevel(int index) const; // -1 out of range
    int GetCheckState(int index) const;
    void SetCheckState(int index, int state, bool notify);
    // Unchecks every row (marks included).
    void CheckAll(bool notify);
    // Turns every mark (state 2) back to unchecked.
    void ClearMarks();
    // 0-based indexes of the checked rows (state 1 only: marks are display only).
    void GetCheckedItems(std::vector<int>& list) const;
    int GetFirstChecked() const;
    int GetCheckedCount() const;
    int GetCurrent() const { return m_current; }
    void SetCurrent(int index, bool notify);
    int GetParentIndex(int index) const;
    int GetFirstChild(int index) const;
    int GetNextSibling(int index) const;
    int GetPrevSibling(int index) const;
    int GetTopLevelIndex(int index) const;
    bool HasChildren(int index) const;
    // The last row of the row's subtree (the row itself when it has no children).
    int GetSubtreeEnd(int index) const;

    void SetShowDateTime(bool show);
    bool GetShowDateTime() const { return m_showDate; }
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }
    void SetHoverTracking(bool on);
    bool GetHoverTracking() const { return m_hoverTracking; }
    int GetHoverItem() const { return m_hover; }
    // The window that hears 244 and 161 (hover); the main window when none.
    void SetOwner(CWndBase* owner);

    // In-place editing of a row's text: the first checked row when index is 0. Refused (false)
    // while read-only or without such a row. Only text annotations get the edit box; the others
    // are in editing state without one.
    bool StartEdit(int index = 0);
    void EndEdit();
    bool IsEditing() const { return m_editing; }
    int GetEditedIndex() const { return m_editIndex; }
    // The in-place edit while it shows, else null.
    QPlainTextEdit* GetEditControl() const;
    QPlainTextEdit* GetSearchHitControl() const;

    // Searches the rows' label texts for the text; the hit becomes current and is shown with the
    // found range selected. The third option has no effect on matching. -1 when nothing matches.
    int FindNext(const std::string& text, bool searchDown, bool matchCase, bool wholeWord);

    // The text a row shows: the annotation text, with date and author when they are shown.
    std::string GetLabelText(int index) const;
    // Row rectangles in client (viewport) coordinates, with the scroll position applied.
    RECT GetItemRect(int index) const;
    RECT GetTextRect(int index) const;
    RECT GetCheckBoxRect(int index) const;
    // The row under a client point; 0 when none.
    int HitTest(QPoint point) const;
    // The top-level row a drag would drop onto (0 when no drag runs).
    int GetDropTarget() const { return m_dragging ? m_dropTarget : 0; }
    bool IsDragging() const { return m_dragging; }
    int GetScrollPos() const;
    // Scrolls so the row is fully visible where it can be.
    void EnsureVisible(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The rows have no keyboard navigation: keys go on to the pane (accelerators).
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowLayout {
        RECT row;  // tree coordinates
        int textLeft = 0;
    };

    // Layout and scrolling.
    void Relayout();
    int LayoutRows(int clientWidth);
    bool HasIcon(const CAnoItem& item) const;
    int IconIndex(const CAnoItem& item) const;
    CFont& FontFor(const CAnoItem& item);
    void RepaintRow(int index);
    void ScrollBy(int pixels);

    // Painting.
    void DrawRow(CDC& dc, int index, bool focused);
    void DrawCheckBox(CDC& dc, const RECT& box, int state);
    void DrawConnectors(CDC& dc, int index, const RECT& row);
    bool HasLaterSibling(int index) const;
    int AncestorAtLevel(int index, int level) const;

    // Mouse.
    void OnLeftDown(QPoint point);
    void OnRightClick(QPoint point);
    void UpdateDropTarget(QPoint point);
    void FinishDrag();
    void MoveSubtree(int from, int target);
    void UpdateHover(QPoint point);
    void LeaveClient();

    // Notices and commands.
    LRESULT NotifyParent(int code);
    void SendToParent(UINT command);
    void SendToOwner(UINT command);
    int FindSibling(int index, int step) const;

    // Editing and searching.
    void PlaceEdit();
    void OnEditChanged();
    void HideSearchHit();
    bool ShowSearchHit(int index, int from, int length);
    bool FocusIsMine() const;

    std::vector<PhotoTreeItem> m_items;
    QPixmap m_icons;
    std::vector<int> m_iconByKind;
    std::vector<RowLayout> m_layout;
    int m_contentHeight = 0;
    PhotoTreeItem m_emptyItem;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_current = 0;
    int m_hover = 0;
    QPlainTextEdit* m_edit = nullptr;
    QPlainTextEdit* m_searchHit = nullptr;
    int m_searchHitIndex = 0;
    CFont m_editFont;
    bool m_editing = false;
    int m_editIndex = 0;
    bool m_showDate = true;
    bool m_readOnly = false;
    bool m_dragAllowed = true;
    int m_dropTarget = 0;
    bool m_dragging = false;
    bool m_hoverTracking = true;
    QPointer<QWidget> m_owner;
    bool m_limiting = false;
    bool m_inLayout = false;
    // Fonts of the rows, made once per distinct description.
    std::vector<std::pair<LOGFONTA, CFont>> m_fonts;
};
