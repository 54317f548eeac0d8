#include "platform/system/SingleInstance.h"

#include "platform/system/TempFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAbsolute(const char* path)
{
    return path && path[0] == '/';
}

// $XDG_RUNTIME_DIR is the user's own by definition; still, only a real folder of ours is used.
bool IsOwnFolder(const char* path)
{
    struct stat st{};
    return IsAbsolute(path) && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    std::string host(name);
    for (char& c : host)
        if (c == '/')
            c = '_';
    return host;
}

// Without a runtime folder: the user's cache folder, which only the user can create things in.
// One folder per machine, since a home may be shared by several: a lock held on another machine
// must not send this start's file to a program that does not run here.
std::optional<std::string> HomeLockFolder()
{
    std::string cache;
    if (const char* xdgCache = std::getenv("XDG_CACHE_HOME"); IsAbsolute(xdgCache))
        cache = xdgCache;
    else if (const char* home = std::getenv("HOME"); IsAbsolute(home))
        cache = std::string(home) + "/.cache";
    else
        return std::nullopt;
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    const std::string pelora = cache + "/Pelora";
    const std::string folder = pelora + "/instance-" + HostName();
    if (!MakeUserPrivateFolder(pelora) || !MakeUserPrivateFolder(folder))
        return std::nullopt;
    return folder;
}

} // namespace

std::optional<std::string> GetInstanceLockPath(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsOwnFolder(runtime))
        return std::string(runtime) + "/" + std::string(name);
    auto folder = HomeLockFolder();
    if (!folder)
        return std::nullopt;
    return *folder + "/" + std::string(name);
}

std::optional<FileLock> AcquireInstanceLock(std::string_view name, std::chrono::milliseconds wait,
                                            InstanceLockStatus* status)
{
    InstanceLockStatus ignored;
    InstanceLockStatus& result = status ? *status : ignored;
    result = InstanceLockStatus::Unavailable;
    const auto path = GetInstanceLockPath(name);
    if (!path)
        return std::nullopt;
    // A lock file that can't be opened says nothing about another instance.
    const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    auto lock = FileLock::TryAcquireFor(*path, FileLock::Mode::Exclusive, wait);
    result = lock ? InstanceLockStatus::Acquired : InstanceLockStatus::HeldByAnother;
    return lock;
}
