/*
 * Splits paths into folder, name and extension, recognises picture files by extension whatever
 * their case, invents unused file names and lists folders. Most helpers work on plain strings with
 * a separator chosen by the caller; only the existence checks, ListFolder and GetModuleFolder
 * touch the file system. GetFileExt's rule, that an extension is the text after a last dot lying
 * past the last separator, underlies the name, type and filter helpers.
 */
#include "media/util/PathUtils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "media/util/StringUtils.h"
#include "platform/system/ProgramPath.h"

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string ExtUpper(std::string_view path)
{
    std::string ext;
    GetFileExt(path, ext, false, kPathSeparator);
    return Upper(ext);
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

} // namespace

bool GetFileExt(std::string_view path, std::string& ext, bool withDot, char separator)
{
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension, "x/f.tar.gz"
    // gives "gz" and ".profile" gives "profile".
    const size_t dot = path.rfind('.');
    const size_t sep = path.rfind(separator);
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) {
        ext.clear();
        return false;
    }
    ext = std::string(path.substr(withDot ? dot : dot + 1));
    return true;
}

bool GetFileNamePart(std::string_view path, std::string& name, bool withExt, char separator)
{
    const size_t sep = path.rfind(separator);
    name = std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
    if (!withExt) {
        std::string ext;
        if (GetFileExt(name, ext, true, separator))
            name.resize(name.size() - ext.size());
    }
    // False only when nothing is left, as for a path ending in the separator, or ".ext" with its
    // extension removed.
    return !name.empty();
}

bool GetFolderPart(std::string_view path, std::string& folder, char separator)
{
    std::string name;
    GetFileNamePart(path, name, true, separator);
    // The extra 1 drops the separator before the name; "/file" and "file" both give an empty
    // folder.
    const int64_t length = static_cast<int64_t>(path.size()) - static_cast<int64_t>(name.size()) - 1;
    folder = length > 0 ? std::string(path.substr(0, static_cast<size_t>(length))) : std::string();
    return true;
}

std::string JoinPath(std::string_view folder, std::string_view name, char separator)
{
    if (folder.empty())
        return std::string(name);
    std::string out(folder);
    if (out.back() != separator)
        out += separator;
    out += name;
    return out;
}

std::string GetModuleFolder()
{
    const std::string folder = GetProgramFolder();
    if (folder.empty())
        return folder;
    return folder.back() == kPathSeparator ? folder : folder + kPathSeparator;
}

std::string_view InvalidFileNameChars()
{
    return "\\/:,;*?\"<>|";
}

bool HasInvalidFileNameChar(std::string_view name)
{
    return name.find_first_of(InvalidFileNameChars()) != std::string_view::npos;
}

bool IsTiffName(std::string_view ext)
{
    const std::string u = Upper(std::string(ext));
    return u == "TIFF" || u == "TIF";
}

bool IsTiffFile(std::string_view path) { return IsTiffName(ExtUpper(path)); }
bool IsBmpFile(std::string_view path) { return ExtUpper(path) == "BMP"; }
bool IsZrwFile(std::string_view path) { return ExtUpper(path) == "ZRW"; }

bool IsJpegFile(std::string_view path)
{
    const std::string u = ExtUpper(path);
    return u == "JPEG" || u == "JPG" || u == "JPE";
}

bool MakeUniqueFileName(std::string_view path, std::string& out, bool withExt, char separator)
{
    std::string nameWithExt, title, ext, folder;
    GetFileNamePart(path, nameWithExt, true);
    GetFileNamePart(path, title, false);
    GetFileExt(nameWithExt, ext, true);
    folder = std::string(path.substr(0, path.size() - nameWithExt.size()));
    // Here separator joins title and number rather than path parts: with '_', "photo_3.jpg" gives
    // the title "photo", so numbering starts afresh instead of growing "photo_3_1".
    const size_t at = title.rfind(separator);
    if (at != std::string::npos &&
        std::all_of(title.begin() + at + 1, title.end(), [](char c) { return c >= '0' && c <= '9'; }))
        title.resize(at);
    // The bare title is the answer only when no file of that name exists either.
    if (!Exists(std::string(path)) && !Exists(folder + title + ext)) {
        out = withExt ? title + ext : title;
        return true;
    }
    // Tries title + separator + 1, 2 and so on until a name is free; out holds the name without
    // its folder.
    for (long long n = 1;; ++n) {
        const std::string candidate = title + separator + std::to_string(n);
        if (!Exists(folder + candidate + ext)) {
            out = withExt ? candidate + ext : candidate;
            return true;
        }
    }
}

bool GetFilterExtensions(const char* filter, int n, std::vector<std::string>& out, char separator)
{
    if (!filter || n < 1)
        return false;
    std::string_view text(filter);
    size_t pos = 0;
    // Skip n - 1 description-and-pattern pairs, then the n-th description.
    for (int field = 0; field < 2 * (n - 1) + 1; ++field) {
        const size_t next = text.find(separator, pos);
        if (next == std::string_view::npos)
            return false;
        pos = next + 1;
    }
    const size_t end = std::min(text.find(separator, pos), text.size());
    const std::string_view pattern = text.substr(pos, end - pos);
    if (pattern.empty())
        return false;
    SplitString(pattern, out, ';', false);
    for (std::string& piece : out) {
        std::string ext;
        GetFileExt(piece, ext, false, kPathSeparator);
        // Each pattern becomes its bare extension: "*.jpg" gives "jpg", "*.*" gives "*", which
        // ListFolder takes as any file, and a piece with no dot gives an empty string.
        piece = ext;
    }
    return true;
}

bool ListFolder(const std::string& folder, const std::vector<std::string>& extensions,
                std::vector<std::string>& files, std::vector<std::string>& folders)
{
    // Only files is cleared; folders keeps what it held. A folder that can't be opened sets ec,
    // lists nothing and still returns true.
    files.clear();
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const auto& e : fs::directory_iterator(fs::path(folder), ec))
        entries.push_back(e);
    // Sorting by name puts entries in byte order of their names, as the iterator's own order is
    // unspecified.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    const bool any = extensions.empty() ||
                     std::find(extensions.begin(), extensions.end(), "*") != extensions.end();
    for (const auto& e : entries) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.')
            continue; // hidden, "." and ".."
        const std::string full = JoinPath(folder, name);
        if (e.is_directory(ec)) {
            folders.push_back(full);
            continue;
        }
        if (!e.is_regular_file(ec))
            continue; // devices, sockets and the like
        std::string ext;
        GetFileExt(name, ext);
        // Extensions compare ignoring case, so "JPG" in extensions matches "photo.jpg".
        const std::string u = Upper(ext);
        if (any || std::any_of(extensions.begin(), extensions.end(),
                               [&](const std::string& x) { return Upper(x) == u; }))
            files.push_back(full);
    }
    return true;
}
