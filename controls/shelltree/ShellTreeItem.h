// What the folder tree keeps for each of its items: where the folder sits in the hierarchy.
// Folders are named by absolute paths; the desktop by the empty path.
#pragma once

#include <string>

class CShellTreeItem {
public:
    CShellTreeItem() = default;
    CShellTreeItem(bool hasParent, std::string parentPath, std::string relativeName, std::string path)
        : m_hasParent(hasParent), m_parentPath(std::move(parentPath)), m_relativeName(std::move(relativeName)),
          m_path(std::move(path))
    {
    }

    // The four fields, copied.
    CShellTreeItem GetInfo() const { return *this; }

    // False for the tree's root item.
    bool HasParent() const { return m_hasParent; }
    // The parent folder's path ("" for the desktop and for the root item).
    const std::string& GetParentPath() const { return m_parentPath; }
    // The name inside the parent: a folder's own name, or the whole path of the desktop's
    // children.
    const std::string& GetRelativeName() const { return m_relativeName; }
    const std::string& GetPath() const { return m_path; }
    // A folder of the file system, which can hold files (the desktop cannot).
    bool IsFileSystem() const { return !m_path.empty(); }

private:
    bool m_hasParent = false;
    std::string m_parentPath;
    std::string m_relativeName;
    std::string m_path;
};
