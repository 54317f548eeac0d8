/*
 * Finds the home folder, dropped files and file icons on top of Qt. Icons are cached by kind in
 * one program-wide table. GetFileIconIndex picks a kind string for a path, and IndexOf makes the
 * icon only the first time that kind is met and hands out its position in the table. Both
 * CSystemImageList objects read that same table, so an index means the same icon in the small and
 * the large list.
 */
#include "media/window/ShellHelpers.h"

#include "platform/archive/File.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/MessageBox.h"
#include "platform/system/XdgFolders.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QStyle>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace {

constexpr UINT kMsgFileReadOnly = 6274; // "%s\nこのファイルは読み取り専用です"

// The icons met so far, each kind once. Kept for the life of the program (an index, once
// given out, always means the same icon).
struct IconTable {
    std::vector<QIcon> icons;
    std::map<std::string, int> byKind;
};

IconTable& Icons()
{
    // The table is allocated and never freed, so it outlives static destruction and the indexes
    // stay valid to the end.
    static auto* table = new IconTable;
    return *table;
}

int IndexOf(const std::string& kind, const std::function<QIcon()>& make)
{
    IconTable& table = Icons();
    const auto it = table.byKind.find(kind);
    if (it != table.byKind.end())
        return it->second;
    // make runs only for a new kind. Its index is its place in the vector: 0 for the first kind
    // met, 1 for the next.
    table.icons.push_back(make());
    const int index = int(table.icons.size()) - 1;
    table.byKind.emplace(kind, index);
    return index;
}

} // namespace

std::string GetShellHomeFolder()
{
    const std::string home = XdgHomeFolder();
    if (home.empty())
        return home;
    std::string path = std::filesystem::path(home).lexically_normal().string();
    // A lone '/' is kept, so the root does not become empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

BOOL GetDroppedFiles(const QMimeData* drop, std::vector<std::string>& files)
{
    if (!drop)
        return FALSE;
    for (std::string name : GetMimeFileList(drop)) {
        // Every double quote in a name goes, not only the outer ones, so a "b".jpg becomes a
        // b.jpg.
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
        files.push_back(std::move(name));
    }
    // This tests the whole array, so an array that already held names answers TRUE even when the
    // drop added none.
    return !files.empty();
}

int CSystemImageList::GetImageCount() const
{
    return int(Icons().icons.size());
}

QIcon CSystemImageList::GetIcon(int index) const
{
    const IconTable& table = Icons();
    return index >= 0 && index < int(table.icons.size()) ? table.icons[size_t(index)] : QIcon();
}

CSystemImageList* GetSystemImageList(BOOL large)
{
    // Both lists share the icon table and differ only in the icon size they report.
    static CSystemImageList small(16), big(32);
    return large ? &big : &small;
}

BOOL GetFileIconIndex(std::string_view pathText, int* index, UINT flags)
{
    const std::string path(pathText);
    QFileIconProvider provider;
    int found = 0;
    std::error_code ec;
    if (path.empty()) {
        found = IndexOf("desktop", [&] { return provider.icon(QAbstractFileIconProvider::Desktop); });
    } else if (path == "/") {
        found = IndexOf("root", [&] { return provider.icon(QAbstractFileIconProvider::Drive); });
    } else if (std::filesystem::is_directory(path, ec)) {
        // Made before the branches, since the home folder's icon falls back to it.
        const QIcon folder = provider.icon(QAbstractFileIconProvider::Folder);
        if (flags & SHGFI_OPENICON)
            found = IndexOf("folder-open", [&] {
                return QIcon::fromTheme("folder-open", QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon));
            });
        else if (path == GetShellHomeFolder())
            found = IndexOf("home", [&] { return QIcon::fromTheme("user-home", folder); });
        else
            found = IndexOf("folder", [&] { return folder; });
    } else {
        // The type follows the name when the file does not exist, so a missing .jpg shares the
        // icon of an existing one.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
        // The "type:" prefix keeps MIME names apart from the fixed kinds. The icon falls back from
        // the type's theme icon to its generic icon, then to the plain file icon.
        found = IndexOf("type:" + type.name().toStdString(), [&] {
            return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                                                      provider.icon(QAbstractFileIconProvider::File)));
        });
    }
    if (index)
        *index = found;
    return TRUE;
}

BOOL WarnIfReadOnly(std::string_view path, QWidget* parent)
{
    // A file that is not read-only, a missing one included, gives FALSE with no message.
    if (!CFile::IsReadOnly(std::string(path)))
        return FALSE;
    AfxMessageBox(kMsgFileReadOnly, MB_OK, path, parent);
    return TRUE;
}
