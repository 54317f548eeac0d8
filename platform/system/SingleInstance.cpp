#include "platform/system/SingleInstance.h"

#include "platform/system/TempFile.h"
#include "platform/system/XdgFolders.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An abstract name holds up to 107 bytes; ours are far shorter.
constexpr size_t kMaxSocketNameBytes = 100;

// $XDG_RUNTIME_DIR is the user's own by definition; still, only a real folder of ours is used.
bool IsOwnFolder(const std::string& path)
{
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The lock file as only this user can have made it: a regular file of this user's that no one
// else may write (nor read, since it names the socket). A file that others may read gets the
// mode it was created with back.
bool IsOwnPrivateFile(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0700) == 0;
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
    const std::string cache = XdgCacheHome();
    if (cache.empty())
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
    const std::string runtime = XdgRuntimeDir();
    if (IsOwnFolder(runtime))
        return runtime + "/" + std::string(name);
    auto folder = HomeLockFolder();
    if (!folder)
        return std::nullopt;
    return *folder + "/" + std::string(name);
}

std::string MakeInstanceSocketName()
{
    unsigned char bits[16];
    size_t have = 0;
    while (have < sizeof bits) {
        const ssize_t got = ::getrandom(bits + have, sizeof bits - have, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::string();
        have += static_cast<size_t>(got);
    }
    std::string name = "Pelora-" + std::to_string(::getuid()) + "-";
    for (const unsigned char b : bits) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        name += hex;
    }
    return name;
}

bool PublishInstanceSocketName(std::string_view name, const std::string& socketName)
{
    const auto path = GetInstanceLockPath(name);
    if (!path || socketName.size() > kMaxSocketNameBytes)
        return false;
    const int fd = ::open(path->c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const std::string text = socketName.empty() ? std::string() : socketName + "\n";
    const bool written = IsOwnPrivateFile(fd) && ::ftruncate(fd, 0) == 0 &&
                         ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

std::optional<std::string> ReadInstanceSocketName(std::string_view name)
{
    const auto path = GetInstanceLockPath(name);
    if (!path)
        return std::nullopt;
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    char text[kMaxSocketNameBytes + 2];
    const ssize_t size = IsOwnPrivateFile(fd) ? ::pread(fd, text, sizeof text, 0) : -1;
    ::close(fd);
    // Written in one piece, but a start may read between the holder's truncation and its write.
    if (size < 2 || static_cast<size_t>(size) > kMaxSocketNameBytes + 1 || text[size - 1] != '\n')
        return std::nullopt;
    std::string socketName(text, static_cast<size_t>(size) - 1);
    for (const char c : socketName)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return std::nullopt;
    return socketName;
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
