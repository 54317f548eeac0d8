// The file list of the file editors: one column of items, the folders first and then the
// files, each with its file-system icon and the last part of its path as label (the roots of
// the root list keep their whole path). Single selection, whole rows. The owner hears of a
// double-click (NM_DBLCLK) and of a change of the selected item (LVN_ITEMCHANGED).
#pragma once

#include "platform/gui/WndBase.h"

#include <QListWidget>
#include <string>
#include <vector>

constexpr int NM_DBLCLK = -3;
constexpr int LVN_ITEMCHANGED = -101;

// The notification record: the item the notice is about (-1 for none).
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
};

class CFileListCtrl : public CWndImpl<QListWidget> {
public:
    explicit CFileListCtrl(QWidget* parent = nullptr);

    // Takes the place and tab position of the parent's placeholder control with the id; null
    // when there is none.
    static CFileListCtrl* SubclassDlgItem(UINT id, CWndBase* parent);

    // Shows the folders, then the files. With `wholeLabels` the items show their whole path.
    void SetItems(const std::vector<std::string>& folders, const std::vector<std::string>& files,
                  bool wholeLabels = false);
    int GetItemCount() const { return count(); }
    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    bool IsFolderItem(int item) const { return item >= 0 && item < GetFolderCount(); }
    bool IsFileItem(int item) const { return item >= GetFolderCount() && item < GetItemCount(); }
    // The path an item names: folder i below the folder count, else file i - folder count.
    std::string GetItemPath(int item) const;
    std::string GetItemLabel(int item) const;
    // The selected item, -1 when none.
    int GetSelectedItem() const;
    // Selects and focuses the item whose label equals the name (ignoring case) and deselects
    // the others; an empty name deselects every item.
    void SelectByName(const std::string& name, bool ensureVisible);
    void DeselectAll() { SelectByName({}, false); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void NotifyItem(int code, int item);

    std::vector<std::string> m_folders;
    std::vector<std::string> m_files;
};
