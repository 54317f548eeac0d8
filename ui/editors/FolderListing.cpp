/*
 * Holds the folder a file editor lists and fills its file and sub-folder lists on Read. An empty
 * current folder means the root list, so Read then offers "/" and the home folder instead of
 * reading the disk. GetParentFolder walks up one level at a time: from a folder to its parent,
 * then to "/", then to the empty root list.
 */
#include "ui/editors/FolderListing.h"

#include "media/util/PathUtils.h"

#include <QDir>

void CFolderListing::SetExtensions(std::vector<std::string> extensions)
{
    m_extensions = std::move(extensions);
}

void CFolderListing::SetCurrentFolder(const std::string& folder)
{
    m_folder = folder;
    // The size check keeps "/" itself intact; "/pics/" becomes "/pics".
    if (m_folder.size() > 1 && m_folder.back() == kPathSeparator)
        m_folder.pop_back();
}

std::string CFolderListing::GetParentFolder(const std::string& folder)
{
    if (folder.empty() || folder == "/")
        return {};
    std::string parent;
    GetFolderPart(folder, parent);
    // A folder right below the root has an empty folder part; its parent is the root itself.
    if (parent.empty() && folder.front() == kPathSeparator)
        return "/";
    return parent;
}

std::vector<std::string> CFolderListing::GetRootFolders()
{
    std::vector<std::string> roots{"/"};
    const std::string home = QDir::homePath().toStdString();
    // A home folder that is empty or is "/" is not listed a second time.
    if (!home.empty() && home != "/")
        roots.push_back(home);
    return roots;
}

void CFolderListing::Read()
{
    m_files.clear();
    m_folders.clear();
    if (m_folder.empty()) {
        m_folders = GetRootFolders();
        return;
    }
    ListFolder(m_folder, m_extensions, m_files, m_folders);
}
