// The frames' flat toolbar: the framework's toolbar (its buttons are the frame's command
// actions, brought up to date by the frame) painted the system's way. A grip along the leading
// edge; a raised frame on the button under the pointer (hot tracking), a sunken frame on a
// pressed or checked one; images in the disabled look when the command is disabled; etched
// separators. The owner may take part in the drawing through NM_CUSTOMDRAW.
// Give it to the frame with CFrameWnd::CreateToolBar(bar, ...).
#pragma once

#include "platform/gui/Font.h"
#include "platform/gui/WndBase.h"

#include <QToolBar>

class CDC;
class QToolButton;

class CToolBarEx : public CWndImpl<QToolBar> {
public:
    explicit CToolBarEx(QWidget* parent = nullptr);

    // The size of every button and of its image; the image sits centred in the button (below
    // the top inset when the buttons show texts).
    void SetSizes(QSize button, QSize image);
    QSize GetButtonSize() const { return m_buttonSize; }
    QPoint GetImageOffset() const { return m_imageOffset; }
    // Hot tracking is on while the bar is flat (the default).
    void SetFlat(bool flat);
    bool IsFlat() const { return m_flat; }
    // Index (among the items) of the hot button; -1 when none.
    int GetHotItem() const { return m_hot; }
    // The rectangle of a button or separator, in bar coordinates; empty when there is none.
    QRect GetItemRect(int index) const;
    int GetItemCount() const { return static_cast<int>(Items().size()); }
    // The buttons and separators in order (the bar's actions without the grip's room).
    QList<QAction*> Items() const;

    // The timer that clears the hot button once the pointer has left it.
    static constexpr UINT kHotTimer = 1;
    static constexpr UINT kHotPeriodMs = 250;

protected:
    void paintEvent(QPaintEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnTimer(UINT id) override;

private:
    void AdoptButton(QWidget* widget);
    void UpdateMargins();
    void TrackPointer(QPoint barPoint);
    int ItemAt(QPoint barPoint) const;
    // The grip along the leading edge (the part the platform paints outside the client area).
    void DrawGrip(CDC& dc);
    void DrawSeparator(CDC& dc, const QRect& r);
    void DrawItem(CDC& dc, int index);
    void DrawImage(CDC& dc, QAction* action, QPoint at, bool enabled);
    LRESULT CustomDraw(DWORD stage, CDC& dc, const QRect& r, QAction* action);

    int m_hot = -1;
    bool m_flat = true;
    CFont m_font;
    COLORREF m_face;
    COLORREF m_highlight;
    COLORREF m_shadow;
    COLORREF m_light;
    QSize m_buttonSize{23, 22};
    QSize m_imageSize{16, 15};
    QPoint m_imageOffset;
    // Keeps the room of the grip free at the leading edge (Qt's toolbar layout has one margin
    // for all sides).
    QWidget* m_lead = nullptr;
    QAction* m_leadAction = nullptr;
};
