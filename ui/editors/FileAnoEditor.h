// The base of the editors whose content is a file: a list of the current folder's sub-folders
// and of its files of the editor's types, an "up" button, and the current folder kept in the
// settings across runs.
#pragma once

#include "ui/editors/AnoEditor.h"
#include "ui/editors/FolderListing.h"

#include <string>
#include <vector>

class CFileListCtrl;

constexpr UINT IDC_ANO_UP = 1076;
constexpr UINT IDC_ANO_FILES = 1077;

class CFileAnoEditor : public CAnoEditor {
public:
    // The user's own folder for the editor's kind of file.
    enum class UserFolder { Music, Pictures };

    // `settingName` is the value under "Preference" that keeps the current folder.
    CFileAnoEditor(UINT templateId, std::string settingName, UserFolder userFolder, QWidget* parent);
    // Stores the current folder in the settings.
    ~CFileAnoEditor() override;

    // Only the add command: in a writable editor with a file selected.
    bool IsCommandEnabled(UINT id) override;
    bool DoCommand(UINT) override { return false; }
    // The Delete key deletes nothing here, and goes no further.
    bool DeleteSelectedFile() override { return true; }

    // The accepted extensions, upper case without dots.
    virtual void GetFileExtensions(std::vector<std::string>& out) const = 0;
    // The folder kept in the settings; the user's folder when there is none (or it is gone).
    virtual std::string GetDefaultFolder() const;
    // The user's XDG folder of the editor's kind (music, pictures) when it exists, else the
    // home folder: the user's files belong there, never in the program's folder.
    std::string GetUserFolder() const;
    // A file item was double-clicked.
    virtual void ActivateFile(const std::string& path) = 0;
    virtual void ResetPreview() = 0;

    // Makes the folder current (empty: the root list), reads it and shows it.
    void SetCurrentFolder(const std::string& folder);
    const std::string& GetCurrentFolder() const { return m_listing.GetCurrentFolder(); }
    const CFolderListing& GetListing() const { return m_listing; }
    CFileListCtrl* GetFileList() const { return m_list; }
    // The path of the selected file item; empty when none is (or a folder is).
    std::string GetSelectedFile() const;
    // Selects the item labelled with the name, or none for an empty name.
    void SelectItemByName(const std::string& name, bool ensureVisible);
    // "Up": the parent folder, down to the root list.
    void OnUp();

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    // Takes the selected file's path.
    void DoDataExchange(bool save) override;
    // Reads the current folder again and shows it.
    void RefreshList();
    // A change of the selected item (after the list's own change).
    virtual void OnSelectionChanged() {}
    // Places the up button, the list, the add and clear buttons for a column of `columnWidth`
    // at the right edge; returns the rectangle left for the column's own controls.
    QRect LayoutFileControls(int columnWidth);

    QWidget* m_up = nullptr;

private:
    void OnItemDoubleClicked(int item);

    std::string m_settingName;
    UserFolder m_userFolder;
    CFolderListing m_listing;
    CFileListCtrl* m_list = nullptr;
};
