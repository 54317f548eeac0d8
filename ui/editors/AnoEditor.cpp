/*
 * Implements the shared behaviour of the annotation editor panels. OnInitDialog replaces the add
 * and clear placeholders with CButtonEx buttons. UpdateCommandUI then asks the notify window (the
 * set owner, else the application's main window) whether each button is enabled, and PostToOwner
 * sends commands there as WM_COMMAND. Escape is swallowed in keyPressEvent and, once WatchKeys has
 * installed the filter on the children, in eventFilter. Enter is swallowed only in keyPressEvent.
 * Delete is offered to DeleteSelectedFile first.
 */
#include "ui/editors/AnoEditor.h"

#include "controls/bars/ButtonEx.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/WinApp.h"
#include "ui/AnoCommandIds.h"

#include <QKeyEvent>

CAnoEditor::CAnoEditor(UINT templateId, QWidget* parent) : CDialogEx(templateId, parent) {}

CAnoEditor::~CAnoEditor() = default;

bool CAnoEditor::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    const COLORREF face = GetSchemeSysColor(COLOR_BTNFACE);
    m_add = CButtonEx::SubclassDlgItem(IDC_ANO_ADD, this, face);
    m_clear = CButtonEx::SubclassDlgItem(IDC_ANO_CLEAR, this, face);
    return true;
}

void CAnoEditor::WatchKeys()
{
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void CAnoEditor::SetNotifyWnd(CWndBase* owner)
{
    // Held as a QPointer, so once the owner's widget is destroyed the pointer reads null and
    // GetNotifyWnd falls back to the main window instead of using a dead widget.
    m_owner = owner ? owner->GetWidget() : nullptr;
}

CWndBase* CAnoEditor::GetNotifyWnd() const
{
    if (m_owner)
        return CWndBase::FromWidget(m_owner.data());
    CWinApp* app = AfxGetApp();
    return app ? CWndBase::FromWidget(app->GetMainWnd()) : nullptr;
}

void CAnoEditor::PostToOwner(UINT id)
{
    if (CWndBase* owner = GetNotifyWnd())
        owner->PostMessage(WM_COMMAND, id, 0);
}

void CAnoEditor::UpdateCommandUI()
{
    CWndBase* owner = GetNotifyWnd();
    const std::pair<UINT, CButtonEx*> buttons[] = {{ID_ADDANOTATION, m_add}, {ID_CLEARANOTATION, m_clear}};
    for (const auto& [id, button] : buttons) {
        // A button whose placeholder was not replaced is null and simply skipped.
        if (!button)
            continue;
        CButtonCmdUI ui(id, button);
        // With no window to ask, the buttons cannot be judged, so they are disabled.
        if (!owner)
            ui.Enable(false);
        else
            ui.DoUpdate(owner, true);
    }
}

void CAnoEditor::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // The buttons are queried again at once so they follow the new read-only state.
    UpdateCommandUI();
}

void CAnoEditor::SetText(const std::string& text)
{
    m_text = text;
}

std::string CAnoEditor::GetText()
{
    // Pulls the controls into m_text first, so the result is what the controls hold now rather
    // than the last SetText value.
    UpdateData(true);
    return m_text;
}

void CAnoEditor::ClearText()
{
    m_text.clear();
    UpdateData(false);
}

void CAnoEditor::OnShowWindow(bool show)
{
    CDialogEx::OnShowWindow(show);
    // Each time the panel appears, the button state is refreshed from the owner.
    if (show)
        UpdateCommandUI();
}

void CAnoEditor::resizeEvent(QResizeEvent* event)
{
    CDialogEx::resizeEvent(event);
    LayoutControls();
}

void CAnoEditor::keyPressEvent(QKeyEvent* event)
{
    // Keys no control took end here: the panel neither closes nor presses a button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: CDialogEx::keyPressEvent(event);
    }
}

bool CAnoEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Escape is eaten before any child control or the dialog sees it.
        if (key == Qt::Key_Escape)
            return true;
        // Delete is consumed only when the editor takes it; otherwise the control handles it as
        // usual.
        if (key == Qt::Key_Delete && DeleteSelectedFile())
            return true;
    }
    return CDialogEx::eventFilter(watched, event);
}
