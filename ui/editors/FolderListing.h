// What a file editor's list shows: the current folder, its sub-folders and the files of the
// accepted types in it. With no current folder the list holds the roots a user starts from
// ("/" and the home folder) and no files.
#pragma once

#include <string>
#include <vector>

class CFolderListing {
public:
    // Extensions without dots, upper case ("JPG", "WAV"); compared ignoring case.
    void SetExtensions(std::vector<std::string> extensions);
    const std::vector<std::string>& GetExtensions() const { return m_extensions; }

    // Drops one trailing separator, but "/" stays "/" (it is a folder, not the root list).
    void SetCurrentFolder(const std::string& folder);
    const std::string& GetCurrentFolder() const { return m_folder; }
    bool IsRootList() const { return m_folder.empty(); }
    // The folder "up" leads to: the parent; "/" for a folder right below it; the root list
    // (empty) for "/" itself.
    static std::string GetParentFolder(const std::string& folder);
    // The roots of the empty current folder: "/" and the user's home folder.
    static std::vector<std::string> GetRootFolders();

    // Reads the current folder again (sorted by name; hidden entries left out).
    void Read();
    const std::vector<std::string>& GetFiles() const { return m_files; }
    const std::vector<std::string>& GetFolders() const { return m_folders; }

private:
    std::string m_folder;
    std::vector<std::string> m_extensions;
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;
};
