/*
 * Keeps a command table for a target and dispatches command and update messages through it.
 * Entries cover id ranges and are searched newest first, so later registrations shadow older ones,
 * and RemoveCommand splits ranges without changing that order. Execute and IsCommandEnabled ask
 * the update handler first and then the command handler; DoUpdate fills a CCmdUI, whose subclasses
 * pass each change on to a QAction, button or label.
 */
#include "platform/gui/CmdTarget.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>

void CCmdTarget::AddCommand(UINT id, std::function<void()> handler, UpdateHandler update)
{
    Handler h;
    // A null handler leaves the entry with only an update handler, and CN_COMMAND then passes it
    // by.
    if (handler)
        h = [handler = std::move(handler)](UINT) { handler(); };
    AddCommandRange(id, id, std::move(h), std::move(update));
}

void CCmdTarget::AddCommandRange(UINT first, UINT last, Handler handler, UpdateHandler update)
{
    // A later registration for the same ids takes precedence, as a derived class's map does.
    m_entries.insert(m_entries.begin(), Entry{first, last, std::move(handler), std::move(update)});
}

void CCmdTarget::RemoveCommand(UINT id)
{
    std::vector<Entry> kept;
    kept.reserve(m_entries.size() + 1);
    for (Entry& e : m_entries) {
        // Entries that do not contain the id are kept unchanged.
        if (id < e.first || id > e.last) {
            kept.push_back(std::move(e));
            continue;
        }
        // The rest of a range keeps its place, so precedence among entries stays as it was.
        if (e.first < id)
            kept.push_back(Entry{e.first, id - 1, e.handler, e.update});
        if (id < e.last)
            kept.push_back(Entry{id + 1, e.last, e.handler, e.update});
    }
    m_entries = std::move(kept);
}

bool CCmdTarget::DispatchOwn(UINT id, int code, CCmdUI* ui)
{
    // Entries are searched from the front, where the newest registration sits.
    for (const Entry& e : m_entries) {
        if (id < e.first || id > e.last)
            continue;
        if (code == CN_UPDATE_COMMAND_UI) {
            // An entry without an update handler lets older entries covering the id answer.
            if (!e.update || !ui)
                continue;
            ui->m_handled = true;
            e.update(ui);
            return true;
        }
        if (code == CN_COMMAND && e.handler) {
            // With a CCmdUI the call only reports that a handler exists; IsCommandEnabled and
            // DoUpdate rely on this to ask without running the command.
            if (!ui) {
                // Copy: the handler may register commands and so move the table.
                Handler run = e.handler;
                run(id);
            }
            return true;
        }
    }
    return false;
}

bool CCmdTarget::OnCmdMsg(UINT id, int code, CCmdUI* ui)
{
    return DispatchOwn(id, code, ui);
}

bool CCmdTarget::IsCommandEnabled(UINT id)
{
    CCmdUI probe(id);
    OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe);
    // A command whose update handler did not run counts as enabled; it then also needs a command
    // handler.
    if (probe.m_handled && !probe.m_enabled)
        return false;
    CCmdUI exists(id);
    return OnCmdMsg(id, CN_COMMAND, &exists);
}

bool CCmdTarget::Execute(UINT id)
{
    CCmdUI probe(id);
    OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe);
    if (probe.m_handled && !probe.m_enabled)
        return false;
    // A null CCmdUI runs the handler.
    return OnCmdMsg(id, CN_COMMAND, nullptr);
}

// ---- CCmdUI --------------------------------------------------------------------------------

bool CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler)
{
    if (!target)
        return false;
    // Reset so that a handled flag from an earlier update cannot carry over.
    m_handled = false;
    target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    // With no update handler, the item is enabled just when some command handler exists.
    if (!m_handled && disableIfNoHandler) {
        CCmdUI exists(m_nID);
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, &exists));
    }
    return m_handled;
}

void CActionCmdUI::Enable(bool on)
{
    CCmdUI::Enable(on);
    if (m_action)
        m_action->setEnabled(on);
}

void CActionCmdUI::SetCheck(int check)
{
    CCmdUI::SetCheck(check);
    if (!m_action)
        return;
    // The action is made checkable first; otherwise setChecked would have no effect.
    m_action->setCheckable(true);
    m_action->setChecked(check != 0);
}

void CActionCmdUI::SetRadio(bool on)
{
    CCmdUI::SetRadio(on);
    SetCheck(on ? 1 : 0);
}

void CActionCmdUI::SetText(std::string_view text)
{
    CCmdUI::SetText(text);
    if (m_action)
        m_action->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void CButtonCmdUI::Enable(bool on)
{
    CCmdUI::Enable(on);
    if (m_button)
        m_button->setEnabled(on);
}

void CButtonCmdUI::SetCheck(int check)
{
    CCmdUI::SetCheck(check);
    // Only buttons that are already checkable take the check state.
    if (m_button && m_button->isCheckable())
        m_button->setChecked(check != 0);
}

void CButtonCmdUI::SetRadio(bool on)
{
    CCmdUI::SetRadio(on);
    SetCheck(on ? 1 : 0);
}

void CButtonCmdUI::SetText(std::string_view text)
{
    CCmdUI::SetText(text);
    if (m_button)
        m_button->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void CLabelCmdUI::Enable(bool on)
{
    CCmdUI::Enable(on);
    // A disabled label is blanked, and SetText leaves it blank until it is enabled again.
    if (m_label && !on)
        m_label->clear();
}

void CLabelCmdUI::SetText(std::string_view text)
{
    CCmdUI::SetText(text);
    if (m_label && m_enabled)
        m_label->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}
