// The splitter between a window's panes: a fixed grid of rows and columns separated by bars
// the user drags. Its owner may refuse (or adjust) every layout; one column can be hidden and
// shown again; a column and a row may keep their size when the splitter itself is resized.
#pragma once

#include "platform/gui/CommandIds.h"
#include "platform/gui/GdiConst.h"
#include "platform/gui/WndBase.h"

#include <QPointer>
#include <vector>

class CSplitter;
class QWidget;

// What a splitter asks its owner before it lays out its panes.
class CSplitterOwner {
public:
    virtual ~CSplitterOwner() = default;
    // FALSE leaves every pane where it is. The owner may change column and row information
    // (SetColumnInfo, SetRowInfo) before it answers; the layout then uses it.
    virtual BOOL CanRecalcLayout(CSplitter* splitter) = 0;
};

// Pane ids: AFX_IDW_PANE_FIRST (CommandIds.h) + row x 16 + column.

class CSplitter : public CWnd {
public:
    // The parts the splitter draws itself.
    static constexpr int kBorder = 2; // frame around each pane
    static constexpr int kBar = 3;    // face-coloured bar between two frames
    static constexpr int kGap = kBorder + kBar + kBorder;

    explicit CSplitter(QWidget* parent = nullptr);

    // Makes the grid (1 to 16 rows and columns); panes follow with CreateView. The parent, when
    // given, replaces the constructor's; WS_VISIBLE in the style shows the splitter.
    bool CreateStatic(QWidget* parent, int rows, int cols, DWORD style, UINT id);
    // Places the pane in the cell with the cell's pane id; its width and height become the
    // column's and the row's ideal sizes. The splitter owns the pane from then on, and sizes it
    // freely, as the platform's child windows know no minimum size.
    bool CreateView(int row, int col, QWidget* pane, SIZE initialSize);

    static UINT IdFromRowCol(int row, int col) { return AFX_IDW_PANE_FIRST + UINT(row) * 16 + UINT(col); }
    QWidget* GetPane(int row, int col) const;
    int GetRowCount() const { return int(m_rows.size()); }
    int GetColumnCount() const { return int(m_cols.size()); }
    // TRUE once CreateStatic made the row and column information.
    bool IsReady() const { return !m_rows.empty() && !m_cols.empty(); }

    // Ideal and minimum sizes; they take effect with the next RecalcLayout. An ideal size below
    // the minimum lays the column (row) out with size 0.
    void SetColumnInfo(int col, int ideal, int min);
    void GetColumnInfo(int col, int& current, int& min) const;
    void SetRowInfo(int row, int ideal, int min);
    void GetRowInfo(int row, int& current, int& min) const;
    int GetIdealSize(int col) const;

    void SetSplitterOwner(CSplitterOwner* owner) { m_splitterOwner = owner; }
    // Bar face, highlight and shadow; CLR_INVALID takes the system colour.
    void SetColors(COLORREF face, COLORREF highlight, COLORREF shadow);
    COLORREF GetFaceColor() const;
    COLORREF GetHighlightColor() const;
    COLORREF GetShadowColor() const;

    // Places every pane from the column and row information, unless the owner refuses.
    virtual void RecalcLayout();

    // Hides a column (not the only one); its panes keep their objects and come back with
    // ShowColumn at the same place. Only one column can be hidden at a time.
    bool HideColumn(int col);
    // Shows the hidden column again; nothing happens when none is hidden.
    void ShowColumn();
    int GetHiddenColumn() const { return m_hiddenCol; }

    // The column and the row that keep their size when the splitter is resized; their left
    // (upper) neighbour takes the difference. -1: none.
    void SetKeptColumn(int col) { m_keptCol = col; }
    void SetKeptRow(int row) { m_keptRow = row; }
    int GetKeptColumn() const { return m_keptCol; }
    int GetKeptRow() const { return m_keptRow; }

    // The bars and intersections under a point: the column whose right bar it is, and the row
    // whose lower bar it is (-1 where none).
    void HitTest(QPoint point, int* colBar, int* rowBar) const;
    bool IsTracking() const { return m_tracker != nullptr; }

protected:
    // Notifications the splitter does not handle go on to its parent.
    bool OnNotify(WPARAM id, NMHDR* header, LRESULT* result) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Info {
        int ideal = 0;
        int min = 0;
        int current = 0;
    };

    static void Layout(std::vector<Info>& infos, int available);
    static int Start(const std::vector<Info>& infos, int index);
    // Restores the kept column (row) size after a resize; true when anything changed.
    static bool KeepSize(std::vector<Info>& infos, int kept, int before);
    void PlacePanes();
    void UpdateCursor(QPoint point);
    void StartTracking(QPoint point, int colBar, int rowBar);
    void EndTracking(bool apply);
    QPoint TrackPosition(QPoint point) const;

    std::vector<Info> m_cols;
    std::vector<Info> m_rows;
    Info m_hiddenInfo;
    int m_hiddenCol = -1;
    int m_keptCol = -1;
    int m_keptRow = -1;
    CSplitterOwner* m_splitterOwner = nullptr;
    bool m_askingOwner = false;
    COLORREF m_face = CLR_INVALID;
    COLORREF m_highlight = CLR_INVALID;
    COLORREF m_shadow = CLR_INVALID;

    // Dragging a bar: the halftone tracker the user moves, and what it moves.
    QPointer<QWidget> m_tracker;
    int m_trackCol = -1;
    int m_trackRow = -1;
    QPoint m_trackOffset;
    QPointer<QWidget> m_focusBefore;

};
