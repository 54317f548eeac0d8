/*
 * Text annotation editor: a plain text edit whose content is cut back to kMaxTextChars after each
 * change. Add and clear post commands to the owner, while copy, cut, paste and undo go to the
 * edit. DoDataExchange moves the text between the edit and m_text in the direction asked.
 * DoCommand asks IsCommandEnabled first, so a command never runs while it is disabled.
 */
#include "ui/editors/TextAnoEditor.h"

#include "controls/bars/ButtonEx.h"
#include "core/format/AnoItem.h"
#include "media/window/EditHelpers.h"
#include "platform/gui/CommandIds.h"
#include "ui/AnoCommandIds.h"

#include <QPlainTextEdit>

namespace {

constexpr int kMargin = 5;

QString ToQString(const std::string& s)
{
    // The size is passed explicitly, so embedded zero bytes are kept.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

CTextAnoEditor::CTextAnoEditor(QWidget* parent) : CAnoEditor(IDD_TEXT_ANO_EDITOR, parent)
{
    AddCommand(IDC_ANO_ADD, [this] { PostToOwner(ID_ADDANOTATION); });
    AddCommand(IDC_ANO_CLEAR, [this] { OnClear(); });
}

int CTextAnoEditor::GetAnoKind() const
{
    return kAnoKindText;
}

bool CTextAnoEditor::OnInitDialog()
{
    CAnoEditor::OnInitDialog();
    // qobject_cast gives null when the item is not a QPlainTextEdit; every method then does
    // nothing.
    m_edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_ANO_TEXT));
    if (m_edit)
        QObject::connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(); });
    WatchKeys();
    LayoutControls();
    return true;
}

void CTextAnoEditor::DoDataExchange(bool save)
{
    if (!m_edit)
        return;
    // true copies the edit's text into m_text; false puts m_text into the edit.
    if (save)
        m_text = m_edit->toPlainText().toStdString();
    else
        m_edit->setPlainText(ToQString(m_text));
}

void CTextAnoEditor::OnTextChanged()
{
    // LimitEditText changes the text and so raises textChanged again; m_limiting stops that nested
    // call from limiting a second time.
    if (m_limiting || !m_edit)
        return;
    m_limiting = true;
    LimitEditText(m_edit, kMaxTextChars);
    m_limiting = false;
    UpdateCommandUI();
}

void CTextAnoEditor::OnClear()
{
    if (m_edit)
        m_edit->setPlainText(QString());
    PostToOwner(ID_CLEARANOTATION);
    UpdateCommandUI();
}

bool CTextAnoEditor::EditHasFocus() const
{
    return m_edit && m_edit->hasFocus();
}

bool CTextAnoEditor::IsCommandEnabled(UINT id)
{
    // Add and clear depend only on a writable editor holding some text, wherever the focus is.
    if (id == ID_ADDANOTATION || id == ID_CLEARANOTATION)
        return !IsReadOnly() && m_edit && !m_edit->document()->isEmpty();
    // Every edit command needs the focus in the edit.
    if (!EditHasFocus())
        return false;
    switch (id) {
    case ID_EDIT_DELETE:
    case ID_EDIT_COPY: return EditHasSelection(m_edit);
    case ID_EDIT_CUT: return !IsReadOnly() && EditCanCut(m_edit);
    case ID_EDIT_PASTE: return ClipboardHasText(m_edit);
    case ID_EDIT_UNDO: return m_edit->document()->isUndoAvailable();
    default: return false;
    }
}

bool CTextAnoEditor::DoCommand(UINT id)
{
    // An enabled command implies the edit has focus, so m_edit is non-null in the cases below.
    if (!IsCommandEnabled(id))
        return false;
    switch (id) {
    case ID_EDIT_COPY: m_edit->copy(); return true;
    case ID_EDIT_CUT: m_edit->cut(); return true;
    case ID_EDIT_PASTE: m_edit->paste(); return true;
    case ID_EDIT_UNDO: m_edit->undo(); return true;
    default: return false;
    }
}

void CTextAnoEditor::LayoutControls()
{
    if (!m_add || !m_clear || !m_edit)
        return;
    const QRect client = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // The add button sits at the top right and clear one margin below it. The edit takes the rest
    // of the width to their left, clamped at 0 when the editor is narrow.
    m_add->move(client.right() + 1 - m_add->width(), client.top());
    m_clear->move(m_add->x(), m_add->geometry().bottom() + 1 + kMargin);
    m_edit->setGeometry(client.left(), client.top(), std::max(0, m_add->x() - kMargin - client.left()),
                        client.height());
}

int CTextAnoEditor::GetMinHeight() const
{
    // Enough height for the add button plus 10 pixels of margin.
    return m_add ? m_add->height() + 10 : 0;
}

bool CTextAnoEditor::FillAnnotation(CAnoItem& item)
{
    // Always succeeds: whatever GetText returns, empty text included, becomes the annotation.
    item.SetTextAnnotation(GetText());
    return true;
}
