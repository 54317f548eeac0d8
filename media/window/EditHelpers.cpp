/*
 * Bridges the UTF-8 byte-offset string helpers to Qt's three edit kinds. ReadEdit copies the text,
 * the selection in UTF-16 positions and the read-only flag of a QLineEdit, QPlainTextEdit or
 * QTextEdit into EditState. A null pointer or any other widget gives nothing, which makes every
 * exported helper answer FALSE. ToBytes turns positions into byte offsets for LimitEditText and
 * FilterDigits. Replace writes their result back, and FromBytes maps the offsets they return to
 * positions for Select.
 */
#include "media/window/EditHelpers.h"

#include "media/util/StringUtils.h"
#include "platform/gui/Clipboard.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <optional>

namespace {

// What the helpers need of an edit, whichever kind it is.
struct EditState {
    QString text;
    int start = 0; // UTF-16 positions
    int end = 0;
    bool readOnly = false;
};

std::optional<EditState> ReadEdit(const QWidget* edit)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) {
        // Without a selection both ends sit at the caret. The selection ends are read only when
        // text is selected.
        EditState s{line->text(), line->cursorPosition(), line->cursorPosition(), line->isReadOnly()};
        if (line->hasSelectedText()) {
            s.start = line->selectionStart();
            s.end = line->selectionEnd();
        }
        return s;
    }
    // A text cursor's selectionStart is never past its selectionEnd, so start <= end here too.
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(edit))
        return EditState{plain->toPlainText(), plain->textCursor().selectionStart(),
                         plain->textCursor().selectionEnd(), plain->isReadOnly()};
    if (const auto* rich = qobject_cast<const QTextEdit*>(edit))
        return EditState{rich->toPlainText(), rich->textCursor().selectionStart(), rich->textCursor().selectionEnd(),
                         rich->isReadOnly()};
    return std::nullopt;
}

void WriteText(QWidget* edit, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(edit))
        rich->setPlainText(text);
}

// Selects in UTF-16 positions, anchor first.
void Select(QWidget* edit, int anchor, int caret)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        // A negative length selects backwards, leaving the caret at anchor + length, which is
        // caret.
        line->setSelection(anchor, caret - anchor);
        // An empty selection is placed as a plain caret position, so the caret still moves.
        if (anchor == caret)
            line->setCursorPosition(caret);
        return;
    }
    // Setting the anchor first and then moving with KeepAnchor makes caret the moving end, even
    // when it lies before the anchor.
    auto apply = [&](QTextCursor cursor) {
        cursor.setPosition(anchor);
        cursor.setPosition(caret, QTextCursor::KeepAnchor);
        return cursor;
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
        plain->setTextCursor(apply(plain->textCursor()));
    else if (auto* rich = qobject_cast<QTextEdit*>(edit))
        rich->setTextCursor(apply(rich->textCursor()));
}

int ToBytes(const QString& text, int position)
{
    // This is the UTF-8 length of the first position UTF-16 units. For example, position 2 in
    // あいうabc is byte 6.
    return int(text.left(position).toUtf8().size());
}

// The UTF-16 position of a byte offset, as many characters in as the byte walk passes.
int FromBytes(const QString& text, int offset)
{
    const std::string utf8 = text.toStdString();
    const int chars = ByteOffsetToCharIndex(utf8, offset);
    int position = 0;
    // A character outside the basic plane is two UTF-16 units but one character, so the walk steps
    // over both. Byte 4 of あいうabc lies inside the second character, which gives index 2 and
    // position 2.
    for (int i = 0; i < chars && position < text.size(); ++i)
        position += text.at(position).isHighSurrogate() && position + 1 < text.size() ? 2 : 1;
    return position;
}

// Writes the text back (only when it changed) and selects in byte offsets.
void Replace(QWidget* edit, const EditState& before, const LimitedEdit& after)
{
    const QString text = QString::fromStdString(after.text);
    // The text is written only when it changed, so an edit the helper left alone keeps its
    // contents. The selection is set either way, in positions of the new text.
    if (text != before.text)
        WriteText(edit, text);
    Select(edit, FromBytes(text, after.selStart), FromBytes(text, after.selEnd));
}

} // namespace

BOOL EditHasSelection(const QWidget* edit)
{
    const std::optional<EditState> s = ReadEdit(edit);
    return s && s->start != s->end;
}

BOOL EditCanCut(const QWidget* edit)
{
    const std::optional<EditState> s = ReadEdit(edit);
    return s && s->start != s->end && !s->readOnly;
}

BOOL ClipboardHasText(const QWidget* edit)
{
    // Both an edit and clipboard text are needed, so a null or non-edit window answers FALSE
    // whatever the clipboard holds.
    return ReadEdit(edit) && IsClipboardFormatAvailable(CF_TEXT);
}

BOOL EditGetSelBytes(const QWidget* edit, int* start, int* end)
{
    const std::optional<EditState> s = ReadEdit(edit);
    if (!s)
        return FALSE;
    if (start)
        *start = ToBytes(s->text, s->start);
    if (end)
        *end = ToBytes(s->text, s->end);
    return TRUE;
}

BOOL EditSetSelBytes(QWidget* edit, int start, int end)
{
    const std::optional<EditState> s = ReadEdit(edit);
    if (!s)
        return FALSE;
    Select(edit, FromBytes(s->text, start), FromBytes(s->text, end));
    return TRUE;
}

BOOL LimitEditText(QWidget* edit, int maxChars)
{
    const std::optional<EditState> s = ReadEdit(edit);
    if (!s)
        return FALSE;
    // UCS-4 size counts a surrogate pair once. When the edit's textChanged handler calls this, the
    // write-back re-enters it, and this early return ends that second call.
    if (s->text.toUcs4().size() <= maxChars)
        return TRUE;
    // The caret or selection goes in as byte offsets, so the string helper can tell what was just
    // typed before the caret.
    Replace(edit, *s, LimitEditText(s->text.toStdString(), ToBytes(s->text, s->start), ToBytes(s->text, s->end), maxChars));
    return TRUE;
}

BOOL FilterEditDigits(QWidget* edit, std::string* bound)
{
    const std::optional<EditState> s = ReadEdit(edit);
    if (!s)
        return FALSE;
    // Replace runs even when no character was removed, which sets the selection again at the
    // byte-mapped positions.
    const LimitedEdit digits = FilterDigits(s->text.toStdString(), ToBytes(s->text, s->start), ToBytes(s->text, s->end));
    Replace(edit, *s, digits);
    if (bound)
        *bound = digits.text;
    return TRUE;
}
