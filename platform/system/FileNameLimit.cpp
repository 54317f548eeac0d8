/*
 * Asks the file system how long a file name may be in a folder, falling back to 255 bytes when the
 * folder cannot answer, and cuts names to fit. AppendToFileName splits a path at its last slash,
 * asks that folder's limit, and trims the name on a UTF-8 boundary so that the name plus the
 * suffix fits.
 */
#include "platform/system/FileNameLimit.h"

#include "platform/system/CodePage.h"

#include <unistd.h>

size_t GetFileNameLimit(const std::string& folder)
{
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : kDefaultFileNameLimit;
}

size_t GetFileNameLimitAt(int folderFd)
{
    const long limit = ::fpathconf(folderFd, _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : kDefaultFileNameLimit;
}

std::string_view FitFileNamePart(std::string_view name, size_t reserve, size_t limit)
{
    const size_t room = limit > reserve ? limit - reserve : 0;
    return name.substr(0, Utf8PrefixLength(name, room));
}

std::string AppendToFileName(const std::string& path, std::string_view suffix)
{
    const size_t slash = path.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // For a path like "/x" the slash is at 0, so one character is kept and the folder asked is "/"
    // rather than the empty current folder.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    const std::string_view name = std::string_view(path).substr(nameAt);
    return path.substr(0, nameAt) + std::string(FitFileNamePart(name, suffix.size(), GetFileNameLimit(folder))) +
           std::string(suffix);
}

uint64_t StableNameHash(std::string_view name)
{
    // FNV-1a: a leftover of one build's save is still found by the next build.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}
