// The frames' menu bar: it takes the place of the frame's own menu bar widget and shows the
// top-level entries of a menu resource as flat buttons. Their popups open with the mouse or the
// keyboard (Alt or F10, then the arrows, Space and Escape; mnemonics with or without Alt); Left
// and Right in an open popup move to the neighbouring menu. The popups use the frame's command
// actions, so they are brought up to date and run commands through the frame's routing.
#pragma once

#include "controls/menubar/MenuBarItem.h"
#include "controls/menubar/SubclassWnd.h"
#include "platform/gui/WndBase.h"

#include <memory>
#include <vector>

class CFrameWnd;
class QKeyEvent;
class QMenu;

// Control-bar style bits as the frames pass them.
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr UINT AFX_IDW_MENUBAR = 59398;

class CMenuBar : public CWnd {
public:
    // How the bar is being used: nothing, an item hot by keyboard, a popup open, an item hot
    // under the mouse.
    enum Tracking { kNone = 0, kKeyHot = 1, kPopup = 2, kMouseHot = 3 };

    CMenuBar();
    ~CMenuBar() override;

    // Becomes the frame's menu bar (the frame's own menu bar widget goes), watches the frame's
    // activation and its keyboard. False without a frame.
    bool Create(CFrameWnd* frame, DWORD style = 0x5000A032, UINT id = AFX_IDW_MENUBAR);
    // Shows the menu resource; false when it does not exist (the bar keeps what it showed).
    bool LoadMenu(UINT menuId);
    UINT GetMenuId() const { return m_menuId; }
    void SetBorders(int left, int top, int right, int bottom);
    // kNoColor: the platform's button face.
    void SetBkColor(COLORREF color);

    // The keyboard side of the bar for a key event of the frame's windows; true when the bar
    // consumed it. The bar calls it itself for every key of the frame.
    bool TranslateFrameMessage(QKeyEvent* event);

    Tracking GetTracking() const { return m_tracking; }
    int GetHotItem() const { return m_hot; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CMenuBarItem* GetItem(int index) const;
    // The popup that is open now, or null.
    QMenu* GetOpenPopup() const { return m_openPopup; }
    // Index of the item at a point of the bar, -1 when none.
    int HitTest(QPoint point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The timer that ends the mouse-hot state once the pointer left the bar.
    static constexpr UINT kLeaveTimer = 1;
    static constexpr UINT kLeavePeriodMs = 100;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnTimer(UINT id) override;

private:
    class FrameHook : public CSubclassWnd {
    public:
        explicit FrameHook(CMenuBar* bar) : m_bar(bar) {}

    protected:
        bool WindowProc(QEvent* event) override;

    private:
        CMenuBar* m_bar;
    };

    void RebuildItems();
    // Lays the items out in rows for the width; returns the height used.
    int LayoutItems(int width, bool apply) const;
    QMargins Borders() const;
    void SetHot(int index, Tracking tracking);
    void EndTracking();
    // The next selectable item from `from` in the direction (+1 or -1), wrapping; -1 when none.
    int NextItem(int from, int step) const;
    int FindMnemonic(QChar key) const;
    void OpenItem(int index, bool byKeyboard);
    void OnPopupHidden();
    // Events that reach an open popup: arrows and the pointer on the bar move to another menu.
    bool FilterPopupEvent(QObject* watched, QEvent* event);
    bool IsFrameEvent(QObject* watched) const;
    void OnFrameActivation();
    CMenuBarButton* Button(int index) const;

    // The frame, and a guard that says whether it still exists.
    CFrameWnd* Frame() const { return m_frameWidget ? m_frame : nullptr; }
    CFrameWnd* m_frame = nullptr;
    QPointer<QWidget> m_frameWidget;
    COLORREF m_bkColor = kNoColor;
    int m_hot = -1;
    bool m_continue = false;       // a popup closes only to open the next one
    int m_continueItem = -1;
    bool m_continueByKeyboard = false;
    bool m_altConsumed = false;    // the Alt key was used with another key
    bool m_leaveHot = false;       // the popup closes by a press on its own item
    Tracking m_tracking = kNone;
    std::vector<std::unique_ptr<CMenuBarItem>> m_items;
    UINT m_menuId = 0;
    QPointer<QMenu> m_openPopup;
    FrameHook m_frameHook{this};
    bool m_active = true;
    DWORD m_barStyle = 0;
    QMargins m_borders;
    int m_itemHeight = 0;
    bool m_created = false;
};
