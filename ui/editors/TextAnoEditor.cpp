#include "ui/editors/TextAnoEditor.h"

#include "controls/bars/ButtonEx.h"
#include "core/format/AnoItem.h"
#include "media/util/StringUtils.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/CommandIds.h"
#include "ui/AnoCommandIds.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

constexpr int kMargin = 5;

QString ToQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Byte offset in the UTF-8 form of the text of a position in its UTF-16 form.
int Utf8Offset(const QString& text, int position)
{
    return static_cast<int>(text.left(position).toUtf8().size());
}

// UTF-16 position of a byte offset in the UTF-8 form of the text.
int Utf16Position(const std::string& text, int offset)
{
    return static_cast<int>(QString::fromUtf8(text.data(), offset).size());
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
    if (save)
        m_text = m_edit->toPlainText().toStdString();
    else
        m_edit->setPlainText(ToQString(m_text));
}

void CTextAnoEditor::OnTextChanged()
{
    if (m_limiting || !m_edit)
        return;
    const QString text = m_edit->toPlainText();
    const std::string utf8 = text.toStdString();
    if (GetCharCount(utf8) > kMaxTextChars) {
        m_limiting = true;
        QTextCursor cursor = m_edit->textCursor();
        const LimitedEdit limited = LimitEditText(utf8, Utf8Offset(text, cursor.selectionStart()),
                                                  Utf8Offset(text, cursor.selectionEnd()), kMaxTextChars);
        const QString kept = ToQString(limited.text);
        // Remove the dropped characters in place, so the edit's undo stays usable; when they
        // do not form one run, the text is replaced.
        int prefix = 0;
        while (prefix < kept.size() && kept[prefix] == text[prefix])
            ++prefix;
        int suffix = 0;
        while (suffix < kept.size() - prefix && kept[kept.size() - 1 - suffix] == text[text.size() - 1 - suffix])
            ++suffix;
        QTextCursor edit(m_edit->document());
        if (text.left(prefix) + text.right(suffix) == kept) {
            edit.setPosition(prefix);
            edit.setPosition(static_cast<int>(text.size()) - suffix, QTextCursor::KeepAnchor);
            // One undo step with the typing that went over the limit.
            edit.joinPreviousEditBlock();
            edit.removeSelectedText();
            edit.endEditBlock();
        } else {
            m_edit->setPlainText(kept);
        }
        QTextCursor caret = m_edit->textCursor();
        caret.setPosition(Utf16Position(limited.text, limited.selStart));
        caret.setPosition(Utf16Position(limited.text, limited.selEnd), QTextCursor::KeepAnchor);
        m_edit->setTextCursor(caret);
        m_limiting = false;
    }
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
    if (id == ID_ADDANOTATION || id == ID_CLEARANOTATION)
        return !IsReadOnly() && m_edit && !m_edit->document()->isEmpty();
    if (!EditHasFocus())
        return false;
    const bool selection = m_edit->textCursor().hasSelection();
    switch (id) {
    case ID_EDIT_DELETE:
    case ID_EDIT_COPY: return selection;
    case ID_EDIT_CUT: return !IsReadOnly() && selection;
    case ID_EDIT_PASTE: return IsClipboardFormatAvailable(CF_TEXT);
    case ID_EDIT_UNDO: return m_edit->document()->isUndoAvailable();
    default: return false;
    }
}

bool CTextAnoEditor::DoCommand(UINT id)
{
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
    m_add->move(client.right() + 1 - m_add->width(), client.top());
    m_clear->move(m_add->x(), m_add->geometry().bottom() + 1 + kMargin);
    m_edit->setGeometry(client.left(), client.top(), std::max(0, m_add->x() - kMargin - client.left()),
                        client.height());
}

int CTextAnoEditor::GetMinHeight() const
{
    return m_add ? m_add->height() + 10 : 0;
}

bool CTextAnoEditor::FillAnnotation(CAnoItem& item)
{
    item.SetTextAnnotation(GetText());
    return true;
}
