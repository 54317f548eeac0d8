#include "platform/system/SingleInstance.h"

#include "platform/system/LinkRule.h"
#include "platform/system/TempFile.h"
#include "platform/system/XdgFolders.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket's address holds a path of 107 bytes; Qt takes one byte less, and a little room is
// kept besides.
constexpr size_t kMaxSocketPathBytes = sizeof(sockaddr_un::sun_path) - 8;
static_assert(kMaxSocketPathBytes >= 64);
// The socket's name in a folder made for it alone.
constexpr std::string_view kSocketInOwnFolder = "socket";

// A real folder of this user's that no one else may enter, judged without following a link at
// its name: $XDG_RUNTIME_DIR counts only as that (the XDG rules promise it, but a session may set
// anything), and a socket is made, connected to or removed only inside one. A folder the lock
// file names may be long gone (the temporary folder cleaned at a reboot) and its name taken by a
// link that another user planted there, leading to a live folder of the user's own.
bool IsPrivateFolder(const std::string& path)
{
    const int fd = OpenOwnPrivateFolder(path);
    if (fd < 0)
        return false;
    struct stat st{};
    const bool usable = ::fstat(fd, &st) == 0 && (st.st_mode & 0700) == 0700;
    ::close(fd);
    return usable;
}

std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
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
    const std::string cache = FollowLinks(XdgCacheHome());
    if (cache.empty())
        return std::nullopt;
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    // Another user's cache folder (a variable passed on by su or sudo) could have its Pelora
    // folder replaced by its owner. Its mode is the user's own choice and stays; a link to it
    // counts as where it points, where such a link may be followed.
    struct stat st{};
    if (::stat(cache.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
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
    // A link to the runtime folder counts as where it points, where such a link may be followed.
    const std::string runtime = FollowLinks(XdgRuntimeDir());
    if (IsPrivateFolder(runtime))
        return runtime + "/" + std::string(name);
    auto folder = HomeLockFolder();
    if (!folder)
        return std::nullopt;
    return *folder + "/" + std::string(name);
}

std::optional<std::string> MakeInstanceSocketPath(std::string_view name)
{
    const auto lockPath = GetInstanceLockPath(name);
    if (!lockPath)
        return std::nullopt;
    // Only a holder that ended without taking its path back (a crash) leaves one here.
    if (const auto left = ReadInstanceSocketPath(name))
        RemoveInstanceSocket(*left);
    const std::string beside = *lockPath + ".socket";
    if (beside.size() <= kMaxSocketPathBytes) {
        RemoveInstanceSocket(beside);
        return beside;
    }
    // A new folder cannot have been made by anybody first; it is checked all the same, since a
    // umask may have taken bits of its mode.
    constexpr std::string_view kFolderPrefix = "Pelora-";
    for (const std::string& temp : {GetTempFolder(), std::string("/tmp")}) {
        const size_t length = temp.size() + 1 + kFolderPrefix.size() + 6 + 1 + kSocketInOwnFolder.size();
        const auto folder = length <= kMaxSocketPathBytes ? CreatePrivateTempFolder(kFolderPrefix, temp) : std::nullopt;
        if (!folder)
            continue;
        if (::chmod(folder->c_str(), 0700) == 0 && IsPrivateFolder(*folder))
            return *folder + "/" + std::string(kSocketInOwnFolder);
        ::rmdir(folder->c_str());
    }
    return std::nullopt;
}

void RemoveInstanceSocket(const std::string& path)
{
    const std::string folder = ParentFolder(path);
    if (folder.empty())
        return;
    const std::string name = path.substr(folder.size() + 1);
    // The folder checked is the folder worked in: its name is not looked up again.
    const int fd = OpenOwnPrivateFolder(folder);
    if (fd < 0)
        return;
    struct stat st{};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
        ::unlinkat(fd, name.c_str(), 0);
    ::close(fd);
    // Only the folder made for the socket goes (when it is empty), never the lock's own; rmdir
    // takes no link for a folder.
    if (name == kSocketInOwnFolder)
        ::rmdir(folder.c_str());
}

bool PublishInstanceSocketPath(std::string_view name, const std::string& socketPath)
{
    const auto path = GetInstanceLockPath(name);
    if (!path || socketPath.size() > kMaxSocketPathBytes || socketPath.find('\n') != std::string::npos)
        return false;
    const int fd = ::open(path->c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const std::string text = socketPath.empty() ? std::string() : socketPath + "\n";
    const bool written = IsOwnPrivateFile(fd) && ::ftruncate(fd, 0) == 0 &&
                         ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

std::optional<std::string> ReadInstanceSocketPath(std::string_view name)
{
    const auto path = GetInstanceLockPath(name);
    if (!path)
        return std::nullopt;
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    char text[kMaxSocketPathBytes + 2];
    const ssize_t size = IsOwnPrivateFile(fd) ? ::pread(fd, text, sizeof text, 0) : -1;
    ::close(fd);
    // Written in one piece, but a start may read between the holder's truncation and its write.
    // An earlier version kept a bare socket name here, which is no path and so reads as none.
    if (size < 3 || static_cast<size_t>(size) > kMaxSocketPathBytes + 1 || text[0] != '/' || text[size - 1] != '\n')
        return std::nullopt;
    std::string socketPath(text, static_cast<size_t>(size) - 1);
    if (socketPath.find('\n') != std::string::npos || socketPath.find('\0') != std::string::npos ||
        !IsPrivateFolder(ParentFolder(socketPath)))
        return std::nullopt;
    return socketPath;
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
