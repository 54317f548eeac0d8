/*
 * Maps a folder tree onto std::filesystem, where the empty path is the desktop with two children,
 * the home folder and "/", and every other folder is an absolute path. Enumerate and HasSubfolders
 * list only directories whose names don't start with a dot, using the error_code overloads, so
 * unreadable folders give nullopt or false instead of throwing. ParsePath walks a normalized
 * absolute path one component at a time from "/", falling back to a case-insensitive match only
 * when it is unique. Join builds the child paths that Enumerate returns, and Compare and
 * ContainsPath then work on those paths purely as text.
 */
#include "controls/shelltree/FolderSource.h"

#include "media/window/ShellHelpers.h"

#include <QStandardPaths>
#include <QString>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool IsHidden(const std::string& name)
{
    return !name.empty() && name[0] == '.';
}

// directory_entry::is_directory follows symbolic links, so a link to a folder counts as a folder;
// on error it gives false.
bool IsFolder(const fs::directory_entry& entry)
{
    std::error_code ec;
    return entry.is_directory(ec);
}

// For "/usr/lib" this gives "lib". A trailing slash would leave an empty name, which is why
// DisplayName trims the path first.
std::string NameOf(const std::string& path)
{
    if (path == "/")
        return path;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

QString ToQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The path without a trailing separator (the root keeps its one).
std::string Trimmed(std::string path)
{
    // For example, "/usr//" becomes "/usr" and "///" becomes "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

CFolderSource::CFolderSource() : m_home(GetShellHomeFolder()) {}

std::optional<std::string> CFolderSource::SpecialFolder(int csidl) const
{
    switch (csidl) {
    case CSIDL_DESKTOP: return std::string();
    case CSIDL_PERSONAL:
        // With no home folder, CSIDL_PERSONAL has no folder, and InitTree returns false for it.
        if (m_home.empty())
            return std::nullopt;
        return m_home;
    case CSIDL_DRIVES: return std::string("/");
    default: return std::nullopt;
    }
}

std::optional<std::vector<FolderEntry>> CFolderSource::Enumerate(const std::string& folder) const
{
    std::vector<FolderEntry> entries;
    if (folder.empty()) {
        // The home folder is skipped when it is empty or is "/" itself, so the root is never
        // listed twice.
        if (!m_home.empty() && m_home != "/")
            entries.push_back({m_home, HasSubfolders(m_home)});
        entries.push_back({"/", HasSubfolders("/")});
        return entries;
    }
    std::error_code ec;
    // With skip_permission_denied, a folder that may not be opened gives an end iterator and no
    // error, so it is listed as empty rather than nullopt.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return std::nullopt;
    // increment(ec) reports a failure partway through instead of throwing; the partial list is
    // then dropped.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return std::nullopt;
        const std::string name = it->path().filename().string();
        if (IsHidden(name) || !IsFolder(*it))
            continue;
        const std::string path = Join(folder, name);
        entries.push_back({path, HasSubfolders(path)});
    }
    return entries;
}

bool CFolderSource::HasSubfolders(const std::string& folder) const
{
    // The desktop always has children.
    if (folder.empty())
        return true;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!IsHidden(it->path().filename().string()) && IsFolder(*it))
            return true;
    }
    return false;
}

std::string CFolderSource::DisplayName(const std::string& folder) const
{
    if (folder.empty())
        return QStandardPaths::displayName(QStandardPaths::DesktopLocation).toStdString();
    return NameOf(Trimmed(folder));
}

std::optional<std::string> CFolderSource::ParsePath(std::string_view text) const
{
    if (text.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(text), ec);
    if (ec)
        return std::nullopt;
    std::string current = "/";
    for (const fs::path& part : absolute.lexically_normal().relative_path()) {
        const std::string name = part.string();
        if (name.empty())
            continue;
        const std::string exact = Join(current, name);
        // The exact spelling wins even when other spellings of the name also exist as folders.
        if (fs::is_directory(exact, ec)) {
            current = exact;
            continue;
        }
        // Letter case is significant here; another spelling is taken only when it is the
        // one folder that fits.
        std::string only;
        // For "docs", with both "Docs" and "DOCS" present, matches reaches 2 and the path is
        // refused.
        int matches = 0;
        fs::directory_iterator it(current, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string candidate = it->path().filename().string();
            if (QString::compare(ToQString(candidate), ToQString(name), Qt::CaseInsensitive) == 0 && IsFolder(*it)) {
                only = candidate;
                ++matches;
            }
        }
        if (matches != 1)
            return std::nullopt;
        current = Join(current, only);
    }
    return current;
}

// Example: "bin" and "Bin" are equal when case is folded, so the byte compare puts "Bin" first.
// Distinct paths with the same name fall back to comparing whole paths, so 0 comes only for equal
// strings.
int CFolderSource::Compare(const std::string& a, const std::string& b)
{
    if (a == b)
        return 0;
    // The desktop's children: the root comes last.
    if (a == "/" || b == "/")
        return a == "/" ? 1 : -1;
    const std::string na = NameOf(a), nb = NameOf(b);
    const int folded = QString::compare(ToQString(na), ToQString(nb), Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0 ? -1 : 1;
    const int exact = na.compare(nb);
    if (exact != 0)
        return exact < 0 ? -1 : 1;
    return a < b ? -1 : 1;
}

bool CFolderSource::ContainsPath(const std::string& folder, const std::string& path)
{
    if (folder.empty() || folder == path)
        return true;
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    // Whole components only: "/usr" contains "/usr/lib" but not "/usrx".
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string CFolderSource::Join(const std::string& folder, const std::string& name)
{
    // On the desktop, the child's name is already its full path.
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
