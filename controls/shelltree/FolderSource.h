// The folder hierarchy the folder tree shows, over std::filesystem, in place of the platform's
// shell namespace. A folder is named by its absolute path; the empty path is the desktop, a
// virtual folder whose children are the user's home folder and the file-system root. Only
// folders are listed, never files, and hidden ones (names starting with a dot) are left out,
// as the shell leaves out hidden folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Special folders as the platform numbers them.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_DRIVES = 0x0011;

struct FolderEntry {
    std::string path;
    bool hasSubfolders = false;
};

class CFolderSource {
public:
    // The desktop's home folder (GetShellHomeFolder) is read once here.
    CFolderSource();

    // The folder a special folder stands for: "" (desktop), the home folder, or "/";
    // nullopt for the others.
    std::optional<std::string> SpecialFolder(int csidl) const;
    // The subfolders of a folder, unsorted; nullopt when it cannot be read.
    std::optional<std::vector<FolderEntry>> Enumerate(const std::string& folder) const;
    bool HasSubfolders(const std::string& folder) const;
    // The name shown for a folder: its own name, "/" for the root, the desktop's own name.
    std::string DisplayName(const std::string& folder) const;
    // The existing folder a path names, spelt as the file system spells it: every component
    // matches exactly, or else exactly one folder matches it ignoring letter case. Relative paths
    // count from the working folder; "." and ".." are resolved as text. nullopt when no folder
    // (or more than one) fits.
    std::optional<std::string> ParsePath(std::string_view path) const;

    // A stable order of two folders of the same parent: on the desktop the home folder before
    // the root; elsewhere by name ignoring case, then exactly. 0 only for the same folder.
    static int Compare(const std::string& a, const std::string& b);
    // True when the folder is the path or one of its ancestors, whole components only (the
    // desktop contains every path).
    static bool ContainsPath(const std::string& folder, const std::string& path);
    static std::string Join(const std::string& folder, const std::string& name);

    const std::string& HomeFolder() const { return m_home; }

private:
    std::string m_home;
};
