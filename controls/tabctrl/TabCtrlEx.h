// The owner-drawn tab strip of the image pane: one row of tabs along the top of a window whose
// area below holds the pages (the owner places them there). The background and the band behind
// the tabs have colours of their own; a tab's text is drawn on the background colour.
// Selecting a tab (mouse, Left and Right keys) sends TCN_SELCHANGING, which the owner may
// refuse with a non-zero answer, then TCN_SELCHANGE; SetCurSel sends neither.
#pragma once

#include "platform/gui/WndBase.h"

#include <string>
#include <string_view>
#include <vector>

constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000;
constexpr int TCN_SELCHANGE = -551;
constexpr int TCN_SELCHANGING = -552;

class CDC;

class CTabCtrlEx : public CWnd {
public:
    explicit CTabCtrlEx(QWidget* parent = nullptr);

    // Places the control in the parent with the id and style (owner drawing is added).
    bool Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    // Inserts a tab before index (clamped to the end); returns its index.
    int InsertItem(int index, std::string_view text);
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const { return int(m_items.size()); }
    std::string GetItemText(int index) const;

    int GetCurSel() const { return m_curSel; }
    // Selects a tab without notifications; returns the previous selection (-1 when none or
    // when the index is out of range).
    int SetCurSel(int index);

    // A tab's rectangle in client coordinates, as it is when not selected; the bottom of any
    // tab is the top of the page area.
    bool GetItemRect(int index, RECT* rect) const;
    // The tab under a client point; -1 when none.
    int HitTest(QPoint point) const;

    void SetColors(COLORREF background, COLORREF tabRow);
    COLORREF GetBkColor() const { return m_bkColor; }
    COLORREF GetTabRowColor() const { return m_tabRowColor; }

protected:
    // Draws one tab's face: its text centred on the background colour, 3 pixels lower when the
    // tab is not selected.
    virtual void DrawItem(CDC& dc, int index, const RECT& rect, bool selected);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Item {
        std::string text;
        int width = 0;
    };
    void Relayout();
    // The selected tab stands out: 2 pixels wider on each side and taller at the top, and its
    // foot covers the page frame below it.
    RECT SelectedRect(const RECT& itemRect) const;
    void DrawTabEdges(CDC& dc, const RECT& rect) const;
    // Selection by the user: asks the owner first; true when the selection changed.
    bool SelectByUser(int index);

    std::vector<Item> m_items;
    int m_curSel = -1;
    int m_tabHeight = 0;
    COLORREF m_bkColor;
    COLORREF m_tabRowColor;
};
