/*
 * Makes temporary files and folders that no other user can plant, swap or read. File names are
 * drawn here from random bytes and created with O_EXCL relative to an open folder descriptor;
 * CreateTempFile and CreateTempFileName open the folder and wrap that. Private folders are made
 * with mkdtemp or mkdir 0700 and checked by owner, type and mode before use or removal, and
 * removal works through descriptors without following links. CRunFolder holds one such folder,
 * which WriteFile makes on first use and makes anew when the check fails; Remove or the destructor
 * deletes it.
 */
#include "platform/system/TempFile.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <vector>

namespace {

// Six letters, as in mkdtemp's XXXXXX, so that IsPrivateTempFolderName accepts mkdtemp's names.
constexpr size_t kUniqueLetters = 6;
// The letters of a unique name: mkdtemp's, which CreateTempFileAt uses too.
constexpr std::string_view kUniqueLetterSet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Only EEXIST leads to another attempt, so 100 clashes in a row end the call with nullopt.
constexpr int kUniqueNameAttempts = 100;

// mkdtemp rewrites its template in place, so it needs a writable NUL-terminated buffer rather than
// a string's c_str.
std::vector<char> Template(std::string text)
{
    std::vector<char> out(text.begin(), text.end());
    out.push_back('\0');
    return out;
}

} // namespace

std::string GetTempFolder()
{
    const char* dir = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is ignored. Trailing slashes are stripped but a lone slash is
    // kept: "/tmp//" becomes "/tmp", while "/" stays "/".
    std::string folder = (dir && dir[0] == '/') ? dir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::optional<TempFile> CreateTempFileAt(int folderFd, std::string_view prefix, std::string_view suffix)
{
    if (folderFd < 0 || prefix.find('/') != std::string_view::npos || suffix.find('/') != std::string_view::npos)
        return std::nullopt;
    // There is no mkstemp relative to a folder's descriptor: its letters are drawn here.
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        unsigned char random[kUniqueLetters];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return std::nullopt;
        std::string name(prefix);
        for (const unsigned char r : random)
            name += kUniqueLetterSet[r % kUniqueLetterSet.size()];
        name += suffix;
        // With O_EXCL and O_NOFOLLOW the open fails rather than reuse an existing file or a link
        // under that name.
        const int fd = ::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return TempFile{fd, std::move(name)};
        // Any other error, such as a missing folder or no permission, ends the search at once.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TempFile> CreateTempFile(std::string_view prefix, const std::string& folder, std::string_view suffix)
{
    const std::string base = folder.empty() ? GetTempFolder() : folder;
    const int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return std::nullopt;
    auto file = CreateTempFileAt(dir, prefix, suffix);
    ::close(dir);
    // CreateTempFileAt gives the bare name, so the folder is joined here to make a full path. The
    // folder descriptor is already closed; the file's stays open.
    if (file)
        file->path = base + "/" + file->path;
    return file;
}

std::optional<std::string> CreateTempFileName(std::string_view prefix, const std::string& folder,
                                              std::string_view suffix)
{
    // The file's descriptor is closed at once, so only the name is reserved; the caller opens the
    // path again later.
    auto file = CreateTempFile(prefix, folder, suffix);
    if (!file)
        return std::nullopt;
    ::close(file->fd);
    return std::move(file->path);
}

std::optional<std::string> CreatePrivateTempFolder(std::string_view prefix, const std::string& folder)
{
    // mkdtemp replaces the six X's and creates the folder with mode 0700.
    auto name = Template((folder.empty() ? GetTempFolder() : folder) + "/" + std::string(prefix) + "XXXXXX");
    if (!::mkdtemp(name.data()))
        return std::nullopt;
    return std::string(name.data());
}

bool IsPrivateTempFolderName(std::string_view name, std::string_view prefix)
{
    // The length test makes find_first_not_of scan exactly six letters after the prefix; with
    // prefix "Help", "HelpAb12Cd" (10 = 4 + 6) passes and "HelpAb_2Cd" fails.
    return name.size() == prefix.size() + kUniqueLetters && name.starts_with(prefix) &&
           name.find_first_not_of(kUniqueLetterSet, prefix.size()) == std::string_view::npos;
}

bool MakeUserPrivateFolder(const std::string& folder)
{
    const uid_t uid = ::getuid();
    // An existing name passes here and is judged by the lstat check that follows.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st{};
    // lstat: a symbolic link planted under that name must not redirect us.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return false;
    // Only the group and other bits count: mode 0755 is changed to 0700, and 0700 is left alone.
    return (st.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

int OpenOwnPrivateFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st{};
    // The checks run on the opened descriptor, so they describe the very folder returned, whatever
    // the path names later.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// Empties the folder open as `fd` (which it closes); links inside are removed, never followed.
bool RemoveFolderContents(int fd)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool removed = true;
    // All names are gathered before any is removed, so removal does not disturb the readdir walk.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    for (const std::string& name : names) {
        // unlinkat without AT_REMOVEDIR removes files and links but fails on a folder. That folder
        // is then opened without following links, emptied recursively and removed. ENOENT counts
        // as already gone.
        if (::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The recursive call closes sub in every case; a failure marks the result false but does
        // not stop the loop.
        if (sub < 0 || !RemoveFolderContents(sub) || ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
            removed = false;
    }
    ::closedir(dir);
    return removed;
}

} // namespace

bool RemoveOwnPrivateFolder(const std::string& path)
{
    const int fd = OpenOwnPrivateFolder(path);
    if (fd < 0)
        return false;
    // rmdir of a name that meanwhile became a link fails, so only the folder checked goes.
    return RemoveFolderContents(fd) && ::rmdir(path.c_str()) == 0;
}

std::optional<std::string> GetUserPrivateTempFolder()
{
    // The uid in the name gives each user a separate folder; uid 1000 gives a name ending in
    // "-1000".
    const std::string folder = GetTempFolder() + "/Pelora-" + std::to_string(::getuid());
    if (!MakeUserPrivateFolder(folder))
        return std::nullopt;
    return folder;
}

CRunFolder::~CRunFolder()
{
    // Remove clears m_path, so after an earlier Remove this call does nothing.
    Remove();
}

void CRunFolder::Remove()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec); // does not follow links inside
    // Cleared even when removal failed, so the next WriteFile makes a fresh folder.
    m_path.clear();
}

bool CRunFolder::IsOurs() const
{
    // No descriptor is kept, so the answer holds only for the path at this moment.
    const int fd = OpenOwnPrivateFolder(m_path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::optional<std::string> CRunFolder::WriteFile(std::string_view name, std::span<const uint8_t> bytes)
{
    // Only a single plain name is accepted, so the file always lands directly in the run folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return std::nullopt;
    // A folder someone removed (a cleaner of the temporary folder) or changed is not used again.
    if (!m_path.empty() && !IsOurs())
        m_path.clear();
    if (m_path.empty()) {
        const auto folder = CreatePrivateTempFolder(m_prefix);
        if (!folder)
            return std::nullopt;
        m_path = *folder;
    }
    const int dir = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return std::nullopt;
    const std::string file(name);
    ::unlinkat(dir, file.c_str(), 0);
    const int fd = ::openat(dir, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(dir);
    if (fd < 0)
        return std::nullopt;
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked. The loop resumes at done, retries on EINTR, and
        // stops on any other error or a zero return.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    const std::string path = m_path + "/" + file;
    // A short write or a failed close leaves no partial file: it is unlinked and nullopt returned.
    if (done != bytes.size() || !closed) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return path;
}
