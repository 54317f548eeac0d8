// What the view asks of the comment pane: the entries, the enable rules and edit commands,
// deleting, the area transforms, the search and playing an annotation.
#include "ui/panes/APhotoCommentPane.h"

#include "core/AppSettings.h"
#include "media/window/EditHelpers.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/MessageBox.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/AnoAreaTransform.h"
#include "ui/panes/PaneCommands.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

constexpr UINT kNotFoundMessage = 6280;
constexpr UINT kDeleteQuestion = 6259;
constexpr UINT kDeleteWithChildrenQuestion = 6258;

} // namespace

// ---- entries -----------------------------------------------------------------------------

void APhotoCommentPane::ClearSelection(bool notify)
{
    // Any open in-place edit is ended before the checks and the current entry change; notify is
    // passed through to the tree for both calls.
    m_tree->EndEdit();
    m_tree->CheckAll(notify);
    // Index 0 means no current entry, so afterwards GetCurrentItem falls back to the hovered entry
    // or m_default.
    m_tree->SetCurrent(0, notify);
    UpdateControls();
}

void APhotoCommentPane::ClearMarks()
{
    m_tree->ClearMarks();
}

const CAnoItem& APhotoCommentPane::GetCurrentItem() const
{
    // While the pointer rests on an entry of a tree without a current one, that entry is the
    // one the image pane shows.
    const int index = m_tree->GetCurrent() ? m_tree->GetCurrent() : m_tree->GetHoverItem();
    // Tree indexes start at 1, and 0 stands for none; with neither a current nor a hovered entry,
    // the shared m_default is returned.
    return index ? m_tree->GetAnoItem(index) : m_default;
}

const CAnoItem& APhotoCommentPane::GetSelectedItem() const
{
    const int index = m_tree->GetFirstChecked();
    // Only the first checked entry counts, however many are checked.
    return index ? m_tree->GetAnoItem(index) : m_default;
}

const CAnoItem& APhotoCommentPane::GetItemAt(int index) const
{
    // The index is 1-based and checked against the count: with 3 entries, indexes 0 and 4 both
    // give m_default.
    return index >= 1 && index <= m_tree->GetItemCount() ? m_tree->GetAnoItem(index) : m_default;
}

int APhotoCommentPane::GetItemCount() const
{
    return m_tree->GetItemCount();
}

void APhotoCommentPane::HitTestItems(POINT point, std::vector<int>& list) const
{
    // The list is emptied first, so a point outside every area leaves it empty; hits come out in
    // tree order.
    list.clear();
    for (int i = 1; i <= m_tree->GetItemCount(); ++i) {
        if (AreaContains(m_tree->GetAnoItem(i).GetArea(), point))
            list.push_back(i);
    }
}

void APhotoCommentPane::MarkItems(const std::vector<int>& list)
{
    for (int index : list) {
        // Entries already in check state 1 are left as they are; every other listed entry gets
        // state 2 without a notice. For example, with {2, 5} where 5 is in state 1, only entry 2
        // changes.
        if (m_tree->GetCheckState(index) != 1)
            m_tree->SetCheckState(index, 2, false);
    }
}

int APhotoCommentPane::InsertItem(const CAnoItem& item)
{
    // The limits hold here too, whatever asked for the entry.
    if (m_tree->GetItemCount() >= kMaxAnnotations)
        return 0;
    // The new entry goes under the checked one only when exactly one is checked; with none or
    // several checked it goes to the top level.
    const int parent = m_tree->GetCheckedCount() == 1 ? m_tree->GetFirstChecked() : 0;
    // A refusal returns 0, the same value the tree uses for no entry, so callers cannot mistake it
    // for a real index.
    if (parent && m_tree->GetLevel(parent) > kMaxParentLevel)
        return 0;
    const int index = m_tree->InsertItem(item, parent);
    UpdateControls();
    return index;
}

void APhotoCommentPane::Stamp(int index)
{
    if (index < 1 || index > m_tree->GetItemCount())
        return;
    // The entry is copied, given the current user and local time, and written back. The tree's own
    // date-and-time setting is passed on unchanged.
    CAnoItem item = m_tree->GetAnoItem(index);
    item.SetAuthor(GetAppSettings().userName);
    item.SetTime(CAnoItem::GetLocalTime());
    m_tree->SetAnoItem(index, item, m_tree->GetShowDateTime());
}

// ---- enable rules and edit commands ------------------------------------------------------

bool APhotoCommentPane::IsCommandEnabled(UINT id, UINT* reason)
{
    // The reason is cleared first, so every path that refuses without setting it reports 0; only
    // the add command gives a reason.
    if (reason)
        *reason = 0;
    switch (id) {
    case ID_SAVEPRINTSCREEN:
    case ID_SAVECONTENTS:
    case ID_FILE_SEND_MAIL:
        return m_contentLoaded && !m_openReadOnly;
    case ID_ADDANNOTATION: {
        if (!IsUsable())
            return false;
        if (m_tree->GetItemCount() >= kMaxAnnotations) {
            if (reason)
                *reason = kReasonTooMany;
            return false;
        }
        // The depth limit is judged on the first checked entry, even when several are checked.
        const int first = m_tree->GetFirstChecked();
        if (first && m_tree->GetLevel(first) > kMaxParentLevel) {
            if (reason)
                *reason = kReasonTooDeep;
            return false;
        }
        return true;
    }
    case ID_DELETEANNOTATION:
    case ID_DELETEANNOTATION_ALT:
    case ID_STARTCOMMENTEDIT:
        return IsUsable() && m_tree->GetCheckedCount() > 0;
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
        return IsUsable();
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_UNDO:
        return CanDoEdit(id);
    default:
        // Any command not listed is enabled exactly when the content was not opened read-only.
        return !m_openReadOnly;
    }
}

QWidget* APhotoCommentPane::FocusedEdit() const
{
    QWidget* focus = QApplication::focusWidget();
    // Only the title line and the tree's in-place edit control count as edits; focus anywhere else
    // gives nullptr.
    if (focus && (focus == m_titleEdit || focus == m_tree->GetEditControl()))
        return focus;
    return nullptr;
}

bool APhotoCommentPane::HasFocusInside() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

bool APhotoCommentPane::CanDoEdit(UINT id) const
{
    QWidget* focus = FocusedEdit();
    if (!focus)
        return false;
    // Read-only is taken only from the title line; the tree's edit control is treated as writable
    // here.
    const bool readOnly = focus == m_titleEdit && m_titleEdit->isReadOnly();
    switch (id) {
    case ID_EDIT_COPY: return EditHasSelection(focus);
    case ID_EDIT_CUT: return EditCanCut(focus);
    case ID_EDIT_PASTE: return !readOnly && ClipboardHasText(focus);
    case ID_EDIT_UNDO: {
        if (auto* line = qobject_cast<QLineEdit*>(focus))
            return !readOnly && line->isUndoAvailable();
        auto* text = qobject_cast<QPlainTextEdit*>(focus);
        return text && text->document()->isUndoAvailable();
    }
    default: return false;
    }
}

bool APhotoCommentPane::DoEditCommand(UINT id)
{
    switch (id) {
    case ID_DELETEANNOTATION:
    case ID_DELETEANNOTATION_ALT:
        // Deleting checks the enable rule again, so a command sent while disabled does nothing.
        return IsCommandEnabled(id) && Delete();
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_UNDO:
        break;
    default:
        return false;
    }
    // Both checks are needed: the focus must lie inside this pane, and the focused edit must allow
    // the command at this moment.
    if (!HasFocusInside() || !CanDoEdit(id))
        return false;
    QWidget* focus = FocusedEdit();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        switch (id) {
        case ID_EDIT_COPY: line->copy(); break;
        case ID_EDIT_CUT: line->cut(); break;
        case ID_EDIT_PASTE: line->paste(); break;
        default: line->undo(); break;
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        switch (id) {
        case ID_EDIT_COPY: text->copy(); break;
        case ID_EDIT_CUT: text->cut(); break;
        case ID_EDIT_PASTE: text->paste(); break;
        default: text->undo(); break;
        }
    }
    return true;
}

bool APhotoCommentPane::Delete()
{
    std::vector<int> checked;
    m_tree->GetCheckedItems(checked);
    if (checked.empty())
        return false;
    // Warn of lower entries wherever they are among the checked ones: they go too.
    bool withChildren = false;
    // Each checked index is shifted by one before it reaches the tree, both here and when the
    // areas are cleared below.
    for (int i : checked)
        withChildren |= m_tree->HasChildren(i + 1);
    const UINT question = withChildren ? kDeleteWithChildrenQuestion : kDeleteQuestion;
    if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION, {}, this) != IDOK) {
        // On cancel the focus goes back to the tree, and nothing is changed.
        m_tree->setFocus(Qt::OtherFocusReason);
        return false;
    }
    for (int i : checked)
        m_tree->SetArea(i + 1, CAnoArea());
    // UpdateControls runs only after the entries are gone, so the enable state follows the new
    // count.
    m_tree->DeleteChecked();
    UpdateControls();
    return true;
}

// ---- areas -------------------------------------------------------------------------------

void APhotoCommentPane::SetItemArea(const CAnoArea& area)
{
    const int current = m_tree->GetCurrent();
    if (!current)
        return;
    // If the new area equals the old one, nothing changes and the entry is not stamped.
    const CAnoArea old = m_tree->GetAnoItem(current).GetArea();
    if (old == area)
        return;
    // Entries that shared the old area keep sharing it.
    for (int i = 1; i <= m_tree->GetItemCount(); ++i) {
        if (m_tree->GetAnoItem(i).GetArea() == old)
            m_tree->SetArea(i, area);
    }
    // Only the current entry is stamped. For example, if entries 2 and 4 share area A and 2 is
    // current, both take the new area but only 2 gets a new author and time.
    Stamp(current);
}

void APhotoCommentPane::SaveAreas(std::vector<CAnoArea>& list) const
{
    list.clear();
    // Position k-1 of the list holds entry k's area, which is the pairing RestoreAreas expects.
    for (int i = 1; i <= m_tree->GetItemCount(); ++i)
        list.push_back(m_tree->GetAnoItem(i).GetArea());
}

void APhotoCommentPane::RestoreAreas(const std::vector<CAnoArea>& list)
{
    // The shorter side limits the copy: with 5 entries and 3 saved areas, entries 4 and 5 keep
    // their present areas.
    const int count = std::min(m_tree->GetItemCount(), int(list.size()));
    for (int i = 1; i <= count; ++i)
        m_tree->SetArea(i, list[size_t(i - 1)]);
}

namespace {

template <class Change>
void ChangeAreas(CAPhotoTree* tree, Change change)
{
    // Each area is copied, changed by the callable and written back, one entry at a time from 1 to
    // the count.
    for (int i = 1; i <= tree->GetItemCount(); ++i) {
        CAnoArea area = tree->GetAnoItem(i).GetArea();
        change(area);
        tree->SetArea(i, area);
    }
}

} // namespace

void APhotoCommentPane::OffsetAreas(int dx, int dy)
{
    ChangeAreas(m_tree, [&](CAnoArea& area) { OffsetArea(area, dx, dy); });
}

void APhotoCommentPane::ScaleAreas(int oldSize, int newSize)
{
    ChangeAreas(m_tree, [&](CAnoArea& area) { ScaleArea(area, oldSize, newSize); });
}

void APhotoCommentPane::RotateAreas(int degrees, int width, int height)
{
    ChangeAreas(m_tree, [&](CAnoArea& area) { RotateArea(area, degrees, width, height); });
}

// ---- search, fonts, playing --------------------------------------------------------------

bool APhotoCommentPane::FindNext(const std::string& text, bool searchDown, bool matchCase, bool wholeWord)
{
    // A negative result from the tree means no match; the message box is parented to this pane.
    if (m_tree->FindNext(text, searchDown, matchCase, wholeWord) < 0) {
        AfxMessageBox(kNotFoundMessage, MB_OK | MB_ICONINFORMATION, {}, this);
        return false;
    }
    return true;
}

void APhotoCommentPane::ApplyFont(const CAnoItem& font)
{
    const int current = m_tree->GetCurrent();
    if (!current)
        return;
    CAnoItem item = m_tree->GetAnoItem(current);
    // Only the font and the colour are taken from the argument; every other field of the current
    // entry is kept.
    item.SetFont(font.GetFont());
    item.SetColor(font.GetColor());
    m_tree->SetAnoItem(current, item, true);
}

void APhotoCommentPane::PlayCurrent()
{
    // GetCurrentItem is used so that, with no current entry, the hovered one plays.
    const CAnoItem& item = GetCurrentItem();
    if (item.GetKind() == kAnoKindSound) {
        // Any playback in progress is stopped before the new sound loads, so two sounds never
        // overlap; if loading fails, nothing plays.
        m_player.Stop();
        if (m_player.LoadFromMemory(item.GetAttachment()))
            m_player.Play(nullptr, nullptr);
    } else if (item.GetKind() == kAnoKindImage) {
        // Image annotations are not opened here; the owner receives the command and does it.
        SendOwner(ID_OPENIMAGEANO);
    }
}
