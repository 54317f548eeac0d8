// The folder tree of the folder selection dialog: the folders of the user's file system from a
// special folder (the desktop by default) down, with the desktop's icons and folder names.
// Children are read only when a folder is expanded, merged with what the tree already shows and
// sorted; a folder can be selected by its path; the visible part is read again on request after
// a folder was made or renamed. With TVS_EDITLABELS the user renames in place: the owner hears
// TVN_BEGINLABELEDIT (non-zero refuses) and TVN_ENDLABELEDIT (non-zero accepts the text; a null
// text means the edit was cancelled) and does the renaming itself.
#pragma once

#include "controls/shelltree/FolderSource.h"
#include "controls/shelltree/ShellTreeItem.h"
#include "platform/gui/WndBase.h"

#include <QPersistentModelIndex>
#include <QTreeWidget>
#include <optional>
#include <string>
#include <string_view>

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;

constexpr int TVN_SELCHANGED = -402;
constexpr int TVN_BEGINLABELEDIT = -410;
constexpr int TVN_ENDLABELEDIT = -411;

// Causes of a selection change.
constexpr UINT TVC_UNKNOWN = 0;
constexpr UINT TVC_BYMOUSE = 1;
constexpr UINT TVC_BYKEYBOARD = 2;

struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = TVC_UNKNOWN;
    QTreeWidgetItem* itemOld = nullptr;
    QTreeWidgetItem* itemNew = nullptr;
};

struct NMTVDISPINFO {
    NMHDR hdr;
    QTreeWidgetItem* item = nullptr;
    const char* text = nullptr; // UTF-8; null when a label edit was cancelled
};

class CShellTreeCtrl : public CWndImpl<QTreeWidget> {
public:
    explicit CShellTreeCtrl(QWidget* parent = nullptr);

    bool Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    // Empties the tree, shows the root item for the special folder and expands it. False for
    // a special folder that has no place on this system.
    bool InitTree(int csidl = CSIDL_DESKTOP);
    // Selects the folder the path names (see CFolderSource::ParsePath), expanding the folders on
    // the way and scrolling it to the top. False, with the tree as it was, when the path names
    // no folder; false when the tree does not show the folder (hidden folders).
    bool SelectPath(std::string_view path);
    // Reads again the children of every expanded item that is shown, and the expand buttons of
    // the collapsed ones, with the wait cursor.
    void RefreshVisible();
    // Reads one item's children again and merges them as on expansion; false when the folder
    // cannot be read (nothing changes then).
    bool RefreshItem(QTreeWidgetItem* item);

    std::string GetDisplayName(std::string_view path) const;
    // The system image index of a path's icon (SHGFI_* flags; see GetFileIconIndex).
    int GetIconIndex(std::string_view path, UINT flags) const;
    const CFolderSource& GetFolderSource() const { return m_source; }

    // The item's data; null for a null item.
    const CShellTreeItem* GetItemData(const QTreeWidgetItem* item) const;
    std::string GetItemPath(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* GetRootItem() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }
    QTreeWidgetItem* GetSelectedItem() const { return currentItem(); }
    bool SelectItem(QTreeWidgetItem* item);
    // The item under the pointer at the last right-button press (null when none).
    QTreeWidgetItem* GetRightClickedItem() const;
    void SetSelectOnRightClick(bool select) { m_selectOnRightClick = select; }
    // Expands (true) or collapses (false) an item the way the user does.
    void Expand(QTreeWidgetItem* item, bool expand);
    // Starts editing an item's label, as a click on the selected item does.
    bool EditLabel(QTreeWidgetItem* item);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QIcon FolderIcon(const std::string& path) const;
    QTreeWidgetItem* InsertFolder(QTreeWidgetItem* parent, const FolderEntry& entry);
    void SetExpandButton(QTreeWidgetItem* item, bool shown);
    void OnExpanded(QTreeWidgetItem* item);
    void OnCollapsed(QTreeWidgetItem* item);
    void RefreshBranch(QTreeWidgetItem* item);
    bool SelectBelow(QTreeWidgetItem* item, const std::string& path);
    void EndLabelEdit(const QPersistentModelIndex& index, const std::optional<std::string>& text);

    CFolderSource m_source;
    bool m_selectOnRightClick = true;
    QPersistentModelIndex m_rightClicked;
    // Set while the tree itself expands or collapses items: those are no requests to read.
    int m_refreshing = 0;
    // The label edit in progress: its item, and the text once the editor handed it over.
    QPersistentModelIndex m_editIndex;
    std::optional<std::string> m_editText;
    UINT m_selectCause = TVC_UNKNOWN;
};
