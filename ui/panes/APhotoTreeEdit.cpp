// The annotation tree's in-place editing of a row's text and its text search.
#include "ui/panes/APhotoTree.h"

#include "media/window/EditHelpers.h"
#include "platform/gui/DC.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/DialogEditKeys.h"
#include "ui/panes/PaneCommands.h"
#include "ui/panes/PaneText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_WANTRETURN = 0x1000;
// The style word recorded on the in-place edit: a bordered, multi-line child that keeps Return as
// text; the visible behaviour itself comes from the Qt settings made in MakeEdit.
constexpr DWORD kEditStyle = WS_CHILD | CAPhotoTree::WS_BORDER | ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE;
constexpr DWORD ES_NOHIDESEL = 0x0100;
// The search hit box adds read-only and keep-selection bits, because its only job is to show the
// found range selected while it never takes the focus.
constexpr DWORD kSearchHitStyle = kEditStyle | ES_READONLY | ES_NOHIDESEL;
// DT_CALCRECT makes DrawText only compute the height into the rectangle; the other flags are the
// ones DrawRow draws a row's text with, so the edit is sized like the text it covers.
constexpr UINT kMeasureFlags = DT_CALCRECT | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK;
// Frame and document margin of the edit boxes, on each side.
constexpr int kEditInset = 2;
// The edit counts its last line as shown only with a pixel free below it; without that pixel
// it scrolls the caret's line into view and the first line out of it.
constexpr int kLastLineRoom = 1;

// Builds a hidden, framed, word-wrapping edit with no scroll bars on the viewport; without scroll
// bars, text that does not fit would be cut off, so PlaceEdit must grow the box to the text height
// after each change.
QPlainTextEdit* MakeEdit(QWidget* parent, UINT id, DWORD style)
{
    auto* edit = new QPlainTextEdit(parent);
    CWndBase::SetControlId(edit, id);
    CWndBase::SetStyleWord(edit, style);
    edit->setFrameStyle(QFrame::Box | QFrame::Plain);
    edit->setLineWidth(1);
    // Margin 1 plus the frame's line width 1 gives the kEditInset of 2 on each side that PlaceEdit
    // subtracts from the width and adds to the height.
    edit->document()->setDocumentMargin(kEditInset - 1);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    UseDialogEditKeys(edit);
    edit->hide();
    return edit;
}

// The height the text needs in the width, measured as the rows are.
int MeasureText(const CFont& font, const std::string& text, int width)
{
    CDC dc;
    dc.SelectObject(const_cast<CFont*>(&font));
    RECT r{0, 0, std::max(1, width), 0};
    // An empty text is measured as one letter, so an empty edit still gets one line's height; the
    // width is at least 1 so a very narrow row still gives a measuring rectangle.
    dc.DrawText(text.empty() ? std::string("A") : text, &r, kMeasureFlags);
    return r.Height();
}

} // namespace

QPlainTextEdit* CAPhotoTree::GetEditControl() const
{
    return m_edit && m_edit->isVisible() ? m_edit : nullptr;
}

QPlainTextEdit* CAPhotoTree::GetSearchHitControl() const
{
    return m_searchHit && m_searchHit->isVisible() ? m_searchHit : nullptr;
}

bool CAPhotoTree::StartEdit(int index)
{
    if (m_readOnly)
        return false;
    // Any running edit ends first, so its text is stored under the old index before m_editIndex
    // changes.
    EndEdit();
    if (index == 0)
        index = GetFirstChecked();
    if (index < 1 || index > GetItemCount())
        return false;
    HideSearchHit();
    // The state is set before the notice so the parent sees the row through GetEditedIndex; the
    // parent may end the edit or start another one, which the next check catches.
    m_editing = true;
    m_editIndex = index;
    SendToParent(ID_STARTCOMMENTEDIT);
    if (!m_editing || m_editIndex != index)
        return false; // the parent ended it again
    const CAnoItem& item = GetAnoItem(index);
    // Scrolled before PlaceEdit, so GetTextRect gives the row's on-screen place.
    EnsureVisible(index);
    if (item.GetKind() == kAnoKindText) {
        // The edit is made once and reused; the filter lets eventFilter end the edit when it loses
        // the focus.
        if (!m_edit) {
            m_edit = MakeEdit(viewport(), kEditId, kEditStyle);
            m_edit->installEventFilter(this);
            QObject::connect(m_edit, &QPlainTextEdit::textChanged, m_edit, [this] { OnEditChanged(); });
        }
        m_editFont.CreateFontIndirect(item.GetFont());
        m_edit->setFont(m_editFont.ToQFont());
        // setPlainText fires textChanged; m_limiting makes OnEditChanged skip it, so no limiting
        // or placing runs before the box is shown.
        m_limiting = true;
        m_edit->setPlainText(QString::fromStdString(ToDisplayText(item.GetText())));
        m_limiting = false;
        m_edit->moveCursor(QTextCursor::End);
        // Shown before PlaceEdit, which places only a visible edit.
        m_edit->show();
        PlaceEdit();
        m_edit->setFocus(Qt::OtherFocusReason);
    }
    RepaintRow(index);
    return true;
}

void CAPhotoTree::EndEdit()
{
    if (!m_editing)
        return;
    // Cleared first: hiding the focused edit ends it again through its focus loss.
    m_editing = false;
    const int index = m_editIndex;
    if (m_edit && m_edit->isVisible()) {
        const std::string text = m_edit->toPlainText().toStdString();
        // Stored only when the text differs from its display form; the index is checked because
        // rows may have gone while editing.
        if (index >= 1 && index <= GetItemCount() && text != ToDisplayText(GetAnoItem(index).GetText())) {
            // The parent stamps the edited entry while it still knows which one it is.
            SendToParent(ID_COMMENTCHANGED);
            // Checked again: the parent's handling of the change notice may have removed rows.
            if (index <= GetItemCount())
                m_items[size_t(index - 1)].entry.GetItem().SetText(text);
        }
        // The focus goes back to the tree only if the edit held it, so hiding the edit neither
        // drops the focus nor takes it from another window.
        const bool hadFocus = m_edit->hasFocus();
        m_edit->hide();
        if (hadFocus)
            setFocus(Qt::OtherFocusReason);
    }
    m_editIndex = 0;
    SendToParent(ID_ENDCOMMENTEDIT);
    // Laid out again because the new text can change the row's height.
    Relayout();
}

// Example: text rect 200 by 30; if the text measured at width 196 is 45 high, the edit becomes 200
// by max(30, 45 + 4 + 1) = 50, growing down over the rows below.
void CAPhotoTree::PlaceEdit()
{
    if (m_edit && m_editing && m_edit->isVisible()) {
        const RECT text = GetTextRect(m_editIndex);
        const int width = std::max<int>(1, text.Width());
        const int needed = MeasureText(m_editFont, m_edit->toPlainText().toStdString(), width - 2 * kEditInset) +
                           2 * kEditInset + kLastLineRoom;
        m_edit->setGeometry(text.left, text.top, width, std::max<int>(text.Height(), needed));
    }
    if (m_searchHit && m_searchHit->isVisible()) {
        const RECT text = GetTextRect(m_searchHitIndex);
        m_searchHit->setGeometry(text.left, text.top, std::max<int>(1, text.Width()), std::max<int>(1, text.Height() + 2 * kEditInset));
    }
}

void CAPhotoTree::OnEditChanged()
{
    if (m_limiting || !m_edit)
        return;
    m_limiting = true;
    // LimitEditText may change the text and fire textChanged again; m_limiting stops that
    // re-entry, and the box is then re-placed to follow the text height.
    LimitEditText(m_edit, kMaxTextChars);
    m_limiting = false;
    PlaceEdit();
}

bool CAPhotoTree::eventFilter(QObject* watched, QEvent* event)
{
    if (m_edit && watched == m_edit && event->type() == QEvent::FocusOut) {
        // Losing the focus to another window ends the edit; a menu or another application
        // taking the keyboard for a moment does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            EndEdit();
    }
    // Only the edit's focus loss is acted on; every event still goes on to the base class.
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---- search --------------------------------------------------------------------------------

void CAPhotoTree::HideSearchHit()
{
    if (m_searchHit && m_searchHit->isVisible())
        m_searchHit->hide();
    // Reset so FindNext does not go on inside a row whose hit box is gone.
    m_searchHitIndex = 0;
}

// Positions are QString positions as FindNext found them in the same label text, and the box uses
// the row's font, so the selection lies over the matching characters.
bool CAPhotoTree::ShowSearchHit(int index, int from, int length)
{
    if (!m_searchHit) {
        m_searchHit = MakeEdit(viewport(), kSearchHitId, kSearchHitStyle);
        m_searchHit->setReadOnly(true);
        m_searchHit->setCursorWidth(0);
        m_searchHit->setFocusPolicy(Qt::NoFocus);
    }
    CFont& font = FontFor(GetAnoItem(index));
    m_searchHit->setFont(font.ToQFont());
    m_searchHit->setPlainText(QString::fromStdString(GetLabelText(index)));
    QTextCursor cursor = m_searchHit->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(from + length, QTextCursor::KeepAnchor);
    m_searchHit->setTextCursor(cursor);
    m_searchHitIndex = index;
    m_searchHit->show();
    PlaceEdit();
    return true;
}

int CAPhotoTree::FindNext(const std::string& text, bool searchDown, bool matchCase, bool)
{
    const int count = GetItemCount();
    if (text.empty() || count == 0)
        return -1;
    const QString needle = QString::fromStdString(text);
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Searching up finds the last occurrence first.
    const auto find = [&](const QString& label, int from, int before) -> qsizetype {
        if (searchDown)
            return label.indexOf(needle, from, cs);
        const qsizetype last = before - needle.size();
        return last < 0 ? -1 : label.lastIndexOf(needle, last, cs);
    };

    int start = m_current;
    if (GetSearchHitControl() && m_searchHitIndex >= 1 && m_searchHitIndex <= count) {
        // Go on inside the entry shown, from the range found last.
        const int index = m_searchHitIndex;
        const QString label = QString::fromStdString(GetLabelText(index));
        const QTextCursor cursor = m_searchHit->textCursor();
        // Down goes on after the selection's end, up before its start; when nothing more is found,
        // the row loop starts from this row.
        const qsizetype at = find(label, cursor.selectionEnd(), cursor.selectionStart());
        if (at >= 0) {
            ShowSearchHit(index, int(at), int(needle.size()));
            return index;
        }
        start = index;
    }
    // Each row is tried once, wrapping, with the start row last. Down with 5 rows from row 4: 5,
    // 1, 2, 3, 4; from 0: 1 to 5. Up from row 2: 1, 5, 4, 3, 2; up from 0 counts as from 6, giving
    // 5 to 1.
    for (int step = 1; step <= count; ++step) {
        int index;
        if (searchDown)
            index = (start + step - 1) % count + 1;
        else
            index = ((start == 0 ? count + 1 : start) - step - 1 + 2 * count) % count + 1;
        const QString label = QString::fromStdString(GetLabelText(index));
        const qsizetype at = find(label, 0, int(label.size()));
        if (at < 0)
            continue;
        SetCurrent(index, true);
        // Scrolled before ShowSearchHit so the box is placed over the row where it shows.
        EnsureVisible(index);
        ShowSearchHit(index, int(at), int(needle.size()));
        return index;
    }
    return -1;
}
