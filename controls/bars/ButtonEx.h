// The owner-drawn push button of panes and dialogs: a rounded frame in the program's scheme.
// With an icon: a bevelled face in the button-face colour, the 32 x 32 icon centred (embossed
// when disabled). Without: a light face with a grey edge and the text in the program's Gothic
// face. The frame style is the colour of the cut corners (kNoColor leaves them unpainted).
// Losing the focus sends WM_NOTIFY with code kNotifyKillFocus to the parent.
#pragma once

#include "platform/gui/WndBase.h"

#include <QPushButton>
#include <string_view>

class CDC;

constexpr DWORD BS_OWNERDRAW = 0x0000000B;
// Code of the notification a button sends its parent when it loses the focus.
constexpr int kNotifyKillFocus = 8;

class CButtonEx : public CWndImpl<QPushButton> {
public:
    explicit CButtonEx(QWidget* parent = nullptr);

    // A new button on the parent window (rectangle in the parent's pixels); clicks reach the
    // parent as WM_COMMAND with BN_CLICKED, as template buttons do.
    bool Create(std::string_view text, DWORD style, const QRect& rect, CWndBase* parent, UINT id,
                COLORREF frameStyle = kNoColor);
    // Takes the place of the parent's button with the id: same place, text, icon, style, state,
    // default flag and tab position; the old button goes. Null when there is no such button.
    static CButtonEx* SubclassDlgItem(UINT id, CWndBase* parent, COLORREF frameStyle = kNoColor);

    void SetFrameStyle(COLORREF style);
    COLORREF GetFrameStyle() const { return m_frameStyle; }

    // The icon's size in an icon button.
    static constexpr int kIconSize = 32;
    // Edge colour and text colour of disabled text buttons.
    static constexpr COLORREF kTextEdgeColor = RGB(160, 160, 164);
    // The middle edge colour of icon buttons.
    static constexpr COLORREF kIconEdgeColor = RGB(85, 127, 170);
    // String resource naming the text buttons' face.
    static constexpr UINT kFaceNameId = 30;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ConnectClicks(CWndBase* parent);
    void DrawIconButton(CDC& dc, const RECT& r, bool pressed);
    void DrawTextButton(CDC& dc, const RECT& r, bool pressed);

    COLORREF m_frameStyle = kNoColor;
};
