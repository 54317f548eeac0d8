#include "controls/bars/StatusBarEx.h"

#include "controls/bars/BarFonts.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SysMetrics.h"

#include <QChildEvent>
#include <QLabel>
#include <QPainter>
#include <QSizeGrip>
#include <algorithm>

namespace {

// Text keeps this far from the pane's left edge and from the size-grip square.
constexpr int kTextInset = 8;
// Room the stretching pane leaves beside the others.
constexpr int kStretchSlack = 4;
constexpr int kGripIconSize = 16;

} // namespace

CStatusBarEx::CStatusBarEx(QWidget* parent) : CWndImpl<QStatusBar>(parent) {}

CFrameWnd* CStatusBarEx::Frame() const
{
    return dynamic_cast<CFrameWnd*>(parentWidget());
}

int CStatusBarEx::GetPaneCount() const
{
    const CFrameWnd* frame = Frame();
    return frame ? frame->GetStatusPaneCount() : 0;
}

QLabel* CStatusBarEx::Pane(int index) const
{
    const CFrameWnd* frame = Frame();
    return frame ? frame->GetStatusPane(index) : nullptr;
}

RECT CStatusBarEx::GetGripSquare() const
{
    return RECT{std::max(0, width() - height()), 0, width(), height()};
}

RECT CStatusBarEx::GetPaneRect(int index) const
{
    const CFrameWnd* frame = Frame();
    const int count = GetPaneCount();
    if (!frame || index < 0 || index >= count)
        return RECT{};
    const RECT square = GetGripSquare();
    // Panes lie side by side from the left; the first stretching pane (width 0) takes what the
    // others leave of the bar up to the square.
    int fixed = 0;
    int stretch = -1;
    for (int i = 0; i < count; ++i) {
        const int w = frame->GetStatusPaneWidth(i);
        if (w == 0 && stretch < 0)
            stretch = i;
        else
            fixed += std::max(0, w);
    }
    int x = 0;
    for (int i = 0; i < count; ++i) {
        int w = std::max(0, frame->GetStatusPaneWidth(i));
        if (i == stretch)
            w = std::max(0, square.left - fixed - kStretchSlack);
        if (i == index)
            return RECT{x, 0, x + w, height()};
        x += w;
    }
    return RECT{};
}

RECT CStatusBarEx::GetTextRect(int index) const
{
    RECT r = GetPaneRect(index);
    if (r.IsEmpty())
        return r;
    r.left = std::max<LONG>(r.left, kTextInset);
    r.right = std::min<LONG>(r.right, GetGripSquare().left - kTextInset);
    return r;
}

void CStatusBarEx::SetTextFont(CFont* font)
{
    m_textFont = font;
    update();
}

void CStatusBarEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    dc.FillSolidRect(RECT{0, 0, width(), height()}, GetSchemeDarkColor());
    const RECT square = GetGripSquare();
    dc.FillSolidRect(square, GetSchemeSysColor(COLOR_BTNFACE));
    const QImage grip = LoadImageResource(kSizeGripIconId);
    if (!grip.isNull())
        painter.drawImage(QRect(square.right - kGripIconSize, square.bottom - kGripIconSize, kGripIconSize, kGripIconSize), grip);
    CSelectFont font(dc, m_textFont ? m_textFont : &StatusBarFont());
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    const int count = GetPaneCount();
    for (int i = 0; i < count; ++i) {
        const QLabel* label = Pane(i);
        if (!label)
            continue;
        m_painted[label] = label->text();
        RECT r = GetTextRect(i);
        if (r.IsEmpty())
            continue;
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
        if (i == count - 1)
            format |= DT_RIGHT;
        dc.DrawText(label->text().toStdString(), &r, format);
    }
}

void CStatusBarEx::childEvent(QChildEvent* event)
{
    QStatusBar::childEvent(event);
    if (event->added())
        Adopt(event->child());
    else if (event->removed())
        m_painted.erase(event->child());
}

void CStatusBarEx::Adopt(QObject* child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

bool CStatusBarEx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || watched->parent() != this)
        return QStatusBar::eventFilter(watched, event);
    if (qobject_cast<QSizeGrip*>(watched))
        return true; // the square shows the grip
    const auto* label = qobject_cast<const QLabel*>(watched);
    if (!label)
        return false;
    // The label repaints itself when its text changes; the bar draws the pane's text at its
    // own place, so it repaints as a whole (once: then the texts agree).
    auto it = m_painted.find(label);
    if (it == m_painted.end() || it->second != label->text())
        update();
    return true;
}
