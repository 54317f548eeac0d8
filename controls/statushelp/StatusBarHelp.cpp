#include "controls/statushelp/StatusBarHelp.h"

#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WndBase.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <algorithm>

namespace {

// Ids whose string resource is the help text, and the command ids, whose prompt string has
// the status-line text before its first line break.
constexpr UINT kFirstHelpId = 1000;
constexpr UINT kLastHelpId = 9999;
constexpr UINT kFirstCommandId = 0x8000;
constexpr UINT kCommandIdEnd = 0xEF00;

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The control a widget belongs to: Qt builds some controls from inner widgets without ids
// (a scroll area's viewport, a spin box's edit), so the nearest widget with an id stands for it.
const QWidget* ControlOf(const QWidget* widget)
{
    const QWidget* w = widget;
    while (w && CWndBase::GetControlId(w) == 0 && !w->isWindow())
        w = w->parentWidget();
    return w;
}

} // namespace

CStatusBarHelp::CStatusBarHelp(QStatusBar* statusBar, int paneIndex) : m_statusBar(statusBar), m_pane(paneIndex) {}

void CStatusBarHelp::AddText(UINT id, std::string text)
{
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it != m_ids.end()) {
        m_texts[size_t(it - m_ids.begin())] = std::move(text);
        return;
    }
    m_ids.insert(m_ids.begin(), id);
    m_texts.insert(m_texts.begin(), std::move(text));
}

bool CStatusBarHelp::FindText(UINT id, std::string& text) const
{
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end())
        return false;
    text = m_texts[size_t(it - m_ids.begin())];
    return true;
}

void CStatusBarHelp::AddWindowTextId(UINT id)
{
    if (!IsWindowTextId(id))
        m_windowTextIds.push_back(id);
}

bool CStatusBarHelp::IsWindowTextId(UINT id) const
{
    return std::find(m_windowTextIds.begin(), m_windowTextIds.end(), id) != m_windowTextIds.end();
}

std::string CStatusBarHelp::TextFor(const QWidget* control) const
{
    const QWidget* w = ControlOf(control);
    const UINT id = CWndBase::GetControlId(w);
    if (id == 0)
        return std::string();
    std::string text;
    if (IsWindowTextId(id))
        return CWndBase::GetWindowText(w);
    if (FindText(id, text))
        return text;
    if (id >= kFirstHelpId && id <= kLastHelpId)
        return LoadStringResource(id);
    if (id > kFirstCommandId && id < kCommandIdEnd)
        return FirstLine(LoadStringResource(id));
    return std::string();
}

void CStatusBarHelp::Update()
{
    if (!m_enabled || !m_statusBar)
        return;
    std::string text = m_override;
    if (text.empty()) {
        const QWidget* under = QApplication::widgetAt(QCursor::pos());
        // The pointer on the status bar leaves the pane as it is.
        if (under && (under == m_statusBar || m_statusBar->isAncestorOf(under)))
            return;
        if (under)
            text = TextFor(under);
    }
    m_text = FirstLine(text);
    auto* frame = dynamic_cast<CFrameWnd*>(m_statusBar->parentWidget());
    QLabel* pane = frame ? frame->GetStatusPane(m_pane) : nullptr;
    const QString shown = QString::fromStdString(m_text);
    if (pane && pane->text() != shown)
        pane->setText(shown);
}
