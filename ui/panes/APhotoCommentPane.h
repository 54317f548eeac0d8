// APhotoCommentPane: the right pane of the annotation view, a child dialog (template 908) with
// the document's title, the annotation tree and the buttons that post the window's main
// commands to the owner. It owns the enable rules of the annotation commands and the limits
// of the outline (256 annotations, new entries below level 6 at most, titles of 64
// characters), the read-only states, plays sound annotations, and moves, scales and rotates
// the annotation areas when the picture changes. Entry indexes are 1-based, as the tree's.
// The reader's pane shows the same controls but edits nothing: its title, edit, save, mail
// and delete buttons do nothing and the tree's entries cannot be edited or moved.
#pragma once

#include "core/ProgramProfile.h"
#include "core/format/AnoEntry.h"
#include "core/format/PvxFormat.h"
#include "media/sound/Wave.h"
#include "platform/gui/AccelTable.h"
#include "platform/gui/Dialog.h"

#include <QPointer>
#include <string>
#include <vector>

class CAPhotoContent;
class CAPhotoTree;
class QLineEdit;

class APhotoCommentPane : public CDialog {
public:
    static constexpr UINT IDD = 908;
    static constexpr UINT kTreeId = 1051;
    static constexpr UINT kTitleEditId = 1080;
    static constexpr UINT kTitleStaticId = 2735;
    static constexpr UINT kEditButtonId = 1056;
    static constexpr int kMaxTitleChars = 64;
    // The outline holds what a document may hold, no more.
    static constexpr int kMaxAnnotations = pvx::kMaxEntries;
    // A new entry may go below an entry of this level at most.
    static constexpr int kMaxParentLevel = pvx::kMaxOutlineLevel - 1;
    // Refusal reasons of the add command.
    static constexpr UINT kReasonTooMany = 1066;
    static constexpr UINT kReasonTooDeep = 6261;

    explicit APhotoCommentPane(QWidget* parent = nullptr, ProgramProfile profile = ProgramProfile::Authoring);
    ~APhotoCommentPane() override;

    CAPhotoTree* GetTree() const { return m_tree; }
    bool IsReader() const { return m_profile == ProgramProfile::Reader; }

    // The window that gets the posted commands; the main window when null. Empties the title
    // and the tree.
    void SetOwner(CWndBase* owner);
    // Fills the tree from the entries; false when they could not be taken.
    bool SetContent(const CAnoEntryArray& entries);
    // Stores the tree's entries into the content.
    void FillContent(CAPhotoContent& content) const;
    void SetTitleText(const std::string& title);
    std::string GetTitleText();
    void SetContentLoaded(bool loaded);
    bool IsContentLoaded() const { return m_contentLoaded; }
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }
    // A document opened read-only: nothing may change, not even through saving.
    void SetOpenReadOnly(bool openReadOnly);
    bool IsOpenReadOnly() const { return m_openReadOnly; }
    void SetHoverTracking(bool on);
    // Takes the show-date-and-user setting again.
    void ReadPreferences();

    // Unchecks and unmarks every entry and leaves none current; ends editing.
    void ClearSelection(bool notify);
    void ClearMarks();
    // The current entry's annotation, the hovered one while the pointer rests on an entry of a
    // tree without a current entry, else an empty default annotation.
    const CAnoItem& GetCurrentItem() const;
    // The first checked entry's annotation, else the default annotation.
    const CAnoItem& GetSelectedItem() const;
    const CAnoItem& GetItemAt(int index) const;
    int GetItemCount() const;
    // The entries whose area holds the picture point.
    void HitTestItems(POINT point, std::vector<int>& list) const;
    void MarkItems(const std::vector<int>& list);
    // Adds an annotation as the last child of the checked entry when exactly one is checked,
    // else at the end of the top level. Refused (0) beyond the outline's limits. The new index.
    int InsertItem(const CAnoItem& item);

    // Runs an edit or delete command of the view when the pane takes it; true when done.
    bool DoEditCommand(UINT id);
    // The pane's enable rule for a command; for a refused add the reason is a string id.
    bool IsCommandEnabled(UINT id, UINT* reason = nullptr);

    // A new area was drawn for the current entry: it and every entry sharing its old area take it.
    void SetItemArea(const CAnoArea& area);
    void SaveAreas(std::vector<CAnoArea>& list) const;
    void RestoreAreas(const std::vector<CAnoArea>& list);
    void OffsetAreas(int dx, int dy);
    void ScaleAreas(int oldSize, int newSize);
    void RotateAreas(int degrees, int width, int height);

    // Searches the entries; shows message 6280 when nothing is found.
    bool FindNext(const std::string& text, bool searchDown, bool matchCase, bool wholeWord);
    // The current entry takes the annotation's font and colour.
    void ApplyFont(const CAnoItem& item);
    // Plays a sound annotation, or asks the owner to show an image annotation.
    void PlayCurrent();
    bool IsPlaying() const { return m_player.IsPlaying(); }
    // Ends editing; the pane never keeps the window open.
    bool CanClose();
    bool IsEditing() const { return m_editing; }

    // The narrowest and lowest the pane can be with every control in view.
    QSize GetMinimumSize() const { return m_minSize; }
    // Brings the buttons and the title edit up to the pane's state.
    void UpdateControls();

    void OnOK() override {}
    void OnCancel() override {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitPane();
    void DropEditing();
    void Layout();
    bool Delete();
    void Stamp(int index);
    void OnEditButton();
    void OnTitleEdited();
    CWndBase* NotifyWindow() const;
    void PostOwner(UINT command);
    void SendOwner(UINT command);
    // The edit control holding the focus inside the pane (title or the tree's label edit).
    QWidget* FocusedEdit() const;
    bool HasFocusInside() const;
    bool CanDoEdit(UINT id) const;
    bool IsUsable() const { return m_contentLoaded && !m_readOnly && !m_openReadOnly; }

    ProgramProfile m_profile;
    QLineEdit* m_titleEdit = nullptr;
    CAPhotoTree* m_tree = nullptr;
    std::string m_title;
    QPointer<QWidget> m_owner;
    bool m_contentLoaded = false;
    bool m_readOnly = false;
    bool m_openReadOnly = false;
    CAccelTable m_accel;
    CWave m_player;
    CAnoItem m_default;
    bool m_editing = false;
    // The edit button's press has just ended the edit (the label edit lost the focus to it).
    bool m_endedByEditButton = false;
    QSize m_minSize;
};
