/*
 * Implements the modeless comment search. Its option fields outlive the window, and Show calls
 * Create whenever the window is hidden, filling the controls again from those fields. Find Next
 * copies the controls back into the fields and then posts command 200 to the target, which reads
 * the options through the getters.
 */
#include "ui/docdialogs/AnoSearchDlog.h"

#include "controls/bars/ButtonEx.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/Messages.h"
#include "platform/gui/SysMetrics.h"

#include <QCloseEvent>

CAnoSearchDlog::CAnoSearchDlog(CWndBase* target, QWidget* parent) : CDialogEx(IDD_ANO_SEARCH, parent), m_target(target)
{
    AddCommand(IDC_SEARCH_NEXT, [this] { OnFindNext(); });
    AddCommand(IDC_SEARCH_UP, [this] { SetDirection(0); });
    AddCommand(IDC_SEARCH_DOWN, [this] { SetDirection(1); });
}

bool CAnoSearchDlog::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    for (UINT id : {IDC_SEARCH_NEXT, UINT(IDCANCEL)})
        CButtonEx::SubclassDlgItem(id, this, GetSchemeSysColor(COLOR_BTNFACE));
    // Filled from the kept fields, so a dialog made again shows the last options used.
    SetDlgItemText(IDC_SEARCH_TEXT, m_text);
    CheckDlgButton(IDC_SEARCH_MATCH_CASE, m_matchCase);
    CheckDlgButton(IDC_SEARCH_WILDCARD, m_wildcard);
    SetDirection(m_direction);
    UpdateControlColors();
    return true;
}

void CAnoSearchDlog::Show()
{
    if (!isVisible())
        Create();
    show();
    raise();
    activateWindow();
    if (QWidget* edit = GetDlgItem(IDC_SEARCH_TEXT))
        edit->setFocus();
}

void CAnoSearchDlog::SetDirection(int direction)
{
    m_direction = direction;
    // Both radio buttons are set from the one index: 0 checks Up, 1 checks Down.
    CheckDlgButton(IDC_SEARCH_UP, direction == 0);
    CheckDlgButton(IDC_SEARCH_DOWN, direction == 1);
}

void CAnoSearchDlog::ReadControls()
{
    m_text = GetDlgItemText(IDC_SEARCH_TEXT);
    m_matchCase = IsDlgButtonChecked(IDC_SEARCH_MATCH_CASE);
    m_wildcard = IsDlgButtonChecked(IDC_SEARCH_WILDCARD);
    // Anything other than a checked Down counts as up.
    m_direction = IsDlgButtonChecked(IDC_SEARCH_DOWN) ? 1 : 0;
}

void CAnoSearchDlog::OnFindNext()
{
    ReadControls();
    if (m_target)
        m_target->PostMessage(WM_COMMAND, ID_ANOFINDNEXT, 0);
}

void CAnoSearchDlog::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the view keeps the dialog and its options.
    event->ignore();
    hide();
}
