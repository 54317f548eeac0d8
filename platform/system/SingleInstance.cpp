#include "platform/system/SingleInstance.h"

#include "platform/system/FileNameLimit.h"
#include "platform/system/TempFile.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/socket.h>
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

// The machine's own id (systemd's or D-Bus's, else this boot's): two machines that share a
// home may well report the same host name, and only the id tells them apart. Lower-case hex;
// empty when none can be read.
std::string MachineId()
{
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id", "/proc/sys/kernel/random/boot_id"}) {
        std::ifstream in(file);
        std::string line;
        if (!std::getline(in, line))
            continue;
        std::string id;
        for (const char c : line) {
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (c != '-') {
                id.clear();
                break;
            }
        }
        if (id.size() >= 16 && id.size() <= 64)
            return id;
    }
    return std::string();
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
    const std::string id = MachineId();
    const std::string folder = pelora + "/instance-" + HostName() + (id.empty() ? "" : "-" + id);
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

std::optional<std::string> GetInstanceSocketName(std::string_view name)
{
    const auto lockPath = GetInstanceLockPath(name);
    if (!lockPath)
        return std::nullopt;
    // The same in every build, so programs of different builds still find each other.
    const uint64_t hash = StableNameHash(*lockPath);
    char text[64];
    std::snprintf(text, sizeof text, "Pelora-%u-%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(hash));
    return std::string(text);
}

bool IsPeerOfThisUser(int fd)
{
    struct ucred peer{};
    socklen_t size = sizeof peer;
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::getuid();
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
