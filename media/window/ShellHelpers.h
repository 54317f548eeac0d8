// Shell helpers of the shared utilities: the files of a drop, the home folder, the system's
// icons for files and folders, and the read-only warning.
#pragma once

#include "platform/system/WinTypes.h"

#include <QIcon>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;
class QWidget;

constexpr UINT SHGFI_LARGEICON = 0x0000;
constexpr UINT SHGFI_SMALLICON = 0x0001;
constexpr UINT SHGFI_OPENICON = 0x0002;

// The local files of a drop (a file list or a DROPFILES block), double quotes removed,
// appended to the array. FALSE for a null drop or when the array stays empty.
BOOL GetDroppedFiles(const QMimeData* drop, std::vector<std::string>& files);

// The system's icons, one list for the whole program: an index stands for a kind of icon
// (a folder, an open folder, the desktop, a file type), the same in the small and the large list.
class CSystemImageList {
public:
    explicit CSystemImageList(int side) : m_side(side) {}
    int GetImageCount() const;
    QSize GetIconSize() const { return QSize(m_side, m_side); }
    // The icon at the list's size; a null icon for an index out of range.
    QIcon GetIcon(int index) const;

private:
    int m_side;
};

// The user's home folder as the shell shows it: $HOME through the shared XDG lookup, normalised
// and without a trailing separator (the root keeps its one); empty when $HOME is no absolute path.
std::string GetShellHomeFolder();

// The list of 32 x 32 icons (large) or 16 x 16 icons.
CSystemImageList* GetSystemImageList(BOOL large);
// The index of a file's or folder's icon in the system lists: "" is the desktop, "/" the file
// system's root, the home folder has its own; SHGFI_OPENICON gives a folder's open icon.
// Files need not exist (the type follows the name then). Always TRUE.
BOOL GetFileIconIndex(std::string_view path, int* index, UINT flags = 0);

// A file the user cannot write: shows message 6274 with the path and answers TRUE.
BOOL WarnIfReadOnly(std::string_view path, QWidget* parent = nullptr);
