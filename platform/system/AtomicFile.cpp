#include "platform/system/AtomicFile.h"

#include "platform/system/FileNameLimit.h"
#include "platform/system/LinkRule.h"
#include "platform/system/TempFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kUniqueChars = "XXXXXX"; // what CreateTempFile fills in
// Between the target's name and the unique letters: no name a user gives a file of their own
// (".photo.pvx.backup") carries it, so clean-up can never take such a file for a temporary.
constexpr std::string_view kSaveMark = ".pvx-save-";
constexpr size_t kHashDigits = 16;
constexpr int kCreateAttempts = 8;

// The start of a save temporary's name, before the unique letters. A target whose name leaves
// no room for the mark is cut, and a hash of its whole name follows the mark: two long names
// that begin alike still tell their leftovers apart. Hex digits and a '-' can never end the mark
// where a whole name's form has it, so no temporary of one form is ever read as the other.
std::string SaveTemporaryStart(std::string_view target, size_t nameLimit)
{
    const size_t whole = 1 + target.size() + kSaveMark.size() + kUniqueChars.size();
    if (whole <= nameLimit)
        return "." + std::string(target) + std::string(kSaveMark);
    const size_t reserve = 1 + kSaveMark.size() + kHashDigits + 1 + kUniqueChars.size();
    char hash[kHashDigits + 2];
    std::snprintf(hash, sizeof hash, "%016llx-", static_cast<unsigned long long>(StableNameHash(target)));
    return "." + std::string(FitFileNamePart(target, reserve, nameLimit)) + std::string(kSaveMark) + hash;
}

bool WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The process's umask, which a new file's mode must leave out as open would. Read where it can be
// read without changing it; setting it to read it back would, for that moment, hand every file
// that another thread creates the mode set here, so the fallback sets one that keeps others out.
mode_t CurrentUmask()
{
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A save holds an exclusive lock on its temporary from creation to rename, so a temporary
// whose lock can be had belongs to a save that ended without finishing (killed, power cut).
// Only regular files of this user are taken, links are never followed, and the name must
// still be the file that was checked when it goes.
void RemoveStaleTemporaries(int dir, std::string_view target, size_t nameLimit)
{
    const int listFd = ::dup(dir);
    DIR* list = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(list)) {
        if (!IsSaveTemporaryName(entry->d_name, target, nameLimit))
            continue;
        const int fd = ::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened{}, named{};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::getuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(opened, named))
            ::unlinkat(dir, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(list);
}

// A new temporary for `fileName` in the folder `dir`, locked for as long as the returned
// descriptor is open; `name` gets its name.
int CreateLockedTemporary(int dir, const std::string& fileName, size_t nameLimit, std::string& name)
{
    const std::string start = SaveTemporaryStart(fileName, nameLimit);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        auto file = CreateTempFileAt(dir, start, "");
        if (!file)
            return -1;
        // Another save's clean-up may have taken the file in the moment before it was locked.
        struct stat opened{}, named{};
        if (::flock(file->fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(file->fd, &opened) == 0 &&
            ::fstatat(dir, file->path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named)) {
            name = std::move(file->path);
            return file->fd;
        }
        ::close(file->fd);
    }
    return -1;
}

// The save itself, every step relative to the target's folder: the temporary's name is longer
// than the target's, and a path near the longest the system takes must still be saved when
// only the names differ.
bool ReplaceInFolder(int dir, const std::string& fileName, std::string_view bytes, mode_t newFileMode)
{
    mode_t mode = newFileMode & ~CurrentUmask();
    struct stat st{};
    if (::fstatat(dir, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode))
            return false;
        mode = st.st_mode & 07777;
    }

    // Stale temporaries go first: on a disk that filled up they hold the room this save needs.
    const size_t nameLimit = GetFileNameLimitAt(dir);
    RemoveStaleTemporaries(dir, fileName, nameLimit);

    std::string name;
    const int fd = CreateLockedTemporary(dir, fileName, nameLimit, name);
    if (fd < 0)
        return false;
    // The lock goes with the last descriptor: the copy keeps it until the rename is done, so a
    // clean-up never sees this temporary unlocked under its name, while closing the first one
    // still reports what a network file system failed to write.
    const int lockKeeper = ::dup(fd);
    const bool ok = lockKeeper >= 0 && WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    const bool renamed = ok && closed && ::renameat(dir, name.c_str(), dir, fileName.c_str()) == 0;
    if (!renamed)
        ::unlinkat(dir, name.c_str(), 0);
    if (lockKeeper >= 0)
        ::close(lockKeeper);
    // The new name is on disk only once the folder is: without this a power cut soon after a
    // save reported done could bring back the old file, or none. A file system that cannot
    // flush a folder (EINVAL) keeps its names by other means.
    return renamed && (::fsync(dir) == 0 || errno == EINVAL);
}

} // namespace

bool IsSaveTemporaryName(std::string_view name, std::string_view target, size_t nameLimit)
{
    if (target.empty())
        return false;
    const std::string start = SaveTemporaryStart(target, nameLimit);
    if (name.size() != start.size() + kUniqueChars.size() || !name.starts_with(start))
        return false;
    for (const char c : name.substr(start.size())) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum)
            return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& linkOrPath, std::string_view bytes, mode_t newFileMode,
                         LinkAtTarget atLink)
{
    const std::string path = atLink == LinkAtTarget::Follow ? FollowLinks(linkOrPath) : linkOrPath;
    if (path.empty())
        return false;
    const std::filesystem::path target(path);
    const std::string fileName = target.filename().string();
    if (fileName.empty() || fileName == "." || fileName == "..")
        return false;
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool saved = ReplaceInFolder(dir, fileName, bytes, newFileMode);
    ::close(dir);
    return saved;
}
