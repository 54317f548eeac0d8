// The frames' status bar: the framework's status panes (their texts come from the frame's
// enable handlers) painted the system's way: white text on the scheme's dark colour, a square
// in the button-face colour with the size grip at the right end, the stretching pane taking
// the width the others leave, the last pane right-aligned. Install it with
// frame->setStatusBar(new CStatusBarEx) before the frame creates its panes.
#pragma once

#include "platform/gui/WndBase.h"

#include <QPointer>
#include <QStatusBar>
#include <map>

class CDC;
class CFont;
class CFrameWnd;
class QLabel;

class CStatusBarEx : public CWndImpl<QStatusBar> {
public:
    explicit CStatusBarEx(QWidget* parent = nullptr);

    // The icon drawn in the size-grip square.
    static constexpr UINT kSizeGripIconId = 229;

    int GetPaneCount() const;
    // The pane's part of the bar (bar coordinates), as painted; empty for a missing pane.
    RECT GetPaneRect(int index) const;
    // Where the pane's text goes: inside the part, at least 8 pixels from the left and 8
    // pixels clear of the size-grip square.
    RECT GetTextRect(int index) const;
    // The square at the right end, as wide as the bar is high.
    RECT GetGripSquare() const;
    // The font the panes' texts are painted in (null: the platform's status-bar font). The
    // bar keeps the pointer; the font must outlive it or be replaced first.
    void SetTextFont(CFont* font);
    CFont* GetTextFont() const { return m_textFont; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CFrameWnd* Frame() const;
    QLabel* Pane(int index) const;
    void Adopt(QObject* child);

    // The text each pane showed when the bar last painted it.
    std::map<const QObject*, QString> m_painted;
    CFont* m_textFont = nullptr;
};
