#include "platform/system/SingleInstance.h"

#include "platform/system/tests/ScratchFolder.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
protected:
    ScratchFolder runtime;
    ScratchFolder tmp;
    ScratchFolder home;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.Path()};
    ScopedEnv tmpEnv{"TMPDIR", tmp.Path()};
    ScopedEnv homeEnv{"HOME", home.Path()};
    ScopedEnv cacheEnv{"XDG_CACHE_HOME", home / "cache"};
};

// The folder of this machine's locks in a cache folder: named by host and machine id.
std::string MachineFolder()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    std::ifstream in("/etc/machine-id");
    std::string id;
    std::getline(in, id);
    return std::string("Pelora/instance-") + name + "-" + id;
}

TEST_F(SingleInstanceTest, TheLockFileLiesInTheRuntimeFolderOrAPrivateOneInTheHome)
{
    EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName), runtime.Path() + "/Varosen.PVReader");
    const std::string inCache = home / ("cache/" + MachineFolder() + "/Varosen.PVReader");
    {
        ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
        EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName), inCache);
        struct stat st{};
        ASSERT_EQ(::stat((home / "cache/Pelora").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ScopedEnv noCache("XDG_CACHE_HOME", "");
        EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName),
                  home / (".cache/" + MachineFolder() + "/Varosen.PVReader"));
    }
    {
        ScopedEnv missing("XDG_RUNTIME_DIR", runtime / "missing");
        EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName), inCache);
    }
    EXPECT_FALSE(GetInstanceLockPath("a/b"));
    EXPECT_FALSE(GetInstanceLockPath(""));
}

// The runtime folder counts only as the XDG rules have it, a folder of the user's own with mode
// 0700: in any other the lock goes to the cache folder, where no other user can reach it.
TEST_F(SingleInstanceTest, OnlyAPrivateRuntimeFolderOfTheUsersOwnHoldsTheLock)
{
    const std::string inCache = home / ("cache/" + MachineFolder() + "/Varosen.PVReader");
    const struct {
        const char* what;
        mode_t mode;
        bool anotherUsers;
        bool aFile;
        bool holds;
    } cases[] = {
        {"the user's own with mode 0700", 0700, false, false, true},
        {"open to the group", 0750, false, false, false},
        {"open to all", 0777, false, false, false},
        {"not writable", 0500, false, false, false},
        {"another user's with mode 0700", 0700, true, false, false},
        {"a file", 0700, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUsers && ::getuid() != 0)
            continue; // giving a folder away needs root
        const std::string folder = runtime / c.what;
        if (c.aFile) {
            ScratchFolder::WriteFile(folder, "");
        } else {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        if (c.anotherUsers) {
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        }
        ScopedEnv env("XDG_RUNTIME_DIR", folder);
        EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName), c.holds ? folder + "/Varosen.PVReader" : inCache);
    }
}

// A local socket bound at `path`, as a holder leaves it when it is killed; -1 when it can't be.
int BindSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsSocket(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Runs `part` in a child process and reads back the one character it gives (0 when it gave
// none). The child then stays until killed when `stay` is set, else ends at once; the caller
// waits for it.
std::pair<pid_t, char> RunInChild(const std::function<char()>& part, bool stay)
{
    int report[2];
    if (::pipe(report) != 0)
        return {-1, 0};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const char flag = part();
        (void)!::write(report[1], &flag, 1);
        while (stay)
            ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    char flag = 0;
    if (child < 0 || ::read(report[0], &flag, 1) != 1)
        flag = 0;
    ::close(report[0]);
    return {child, flag};
}

// The holder's socket lies beside the lock file, in the private runtime folder; what a holder
// that was killed left there is cleared away for the next one.
TEST_F(SingleInstanceTest, TheSocketLiesBesideTheLockAndALeftOverOneIsCleared)
{
    auto lock = AcquireInstanceLock(kReaderInstanceName, 0ms);
    ASSERT_TRUE(lock);
    const std::string beside = runtime / "Varosen.PVReader.socket";
    const int leftOver = BindSocket(beside);
    ASSERT_GE(leftOver, 0);
    ::close(leftOver);
    EXPECT_EQ(MakeInstanceSocketPath(kReaderInstanceName), beside);
    EXPECT_FALSE(IsSocket(beside)) << "the killed holder's socket is still there";
    ASSERT_TRUE(PublishInstanceSocketPath(kReaderInstanceName, beside));
    EXPECT_EQ(ReadInstanceSocketPath(kReaderInstanceName), beside);

    // The lock's folder is never taken for one made for the socket.
    RemoveInstanceSocket(beside);
    EXPECT_TRUE(std::filesystem::exists(runtime / "Varosen.PVReader"));
}

// Where the path beside the lock would not fit a socket's address, the socket gets a short
// private folder of its own under the temporary folder, whose path the lock file keeps; later
// starts read it there and use it only while the folder is still the user's own and private.
TEST_F(SingleInstanceTest, AFolderOfItsOwnHoldsTheSocketWhereTheLocksPathIsLong)
{
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    const std::string deep = home / (std::string(120, 'h') + "/" + std::string(120, 'c'));
    std::filesystem::create_directories(deep);
    ScopedEnv deepCache("XDG_CACHE_HOME", deep);
    auto lock = AcquireInstanceLock(kReaderInstanceName, 0ms);
    ASSERT_TRUE(lock);
    const std::string lockPath = *GetInstanceLockPath(kReaderInstanceName);
    EXPECT_FALSE(ReadInstanceSocketPath(kReaderInstanceName)) << "nothing published yet";

    const auto path = MakeInstanceSocketPath(kReaderInstanceName);
    ASSERT_TRUE(path);
    const std::string folder = std::filesystem::path(*path).parent_path();
    EXPECT_EQ(folder.rfind(tmp / "Pelora-", 0), 0u) << *path;
    EXPECT_LE(path->size(), 100u);
    struct stat st{};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const int holder = BindSocket(*path);
    ASSERT_GE(holder, 0);
    ASSERT_TRUE(PublishInstanceSocketPath(kReaderInstanceName, *path));
    EXPECT_EQ(ReadInstanceSocketPath(kReaderInstanceName), *path);
    ASSERT_EQ(::stat(lockPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // A lock file that others may read is made private again when the path goes in.
    ASSERT_EQ(::chmod(lockPath.c_str(), 0644), 0);
    ASSERT_TRUE(PublishInstanceSocketPath(kReaderInstanceName, *path));
    ASSERT_EQ(::stat(lockPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // A folder others may enter, or another user's, is no place to hand anything to.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_FALSE(ReadInstanceSocketPath(kReaderInstanceName)) << "a folder open to all";
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(ReadInstanceSocketPath(kReaderInstanceName)) << "another user's folder";
        ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    }
    ASSERT_EQ(ReadInstanceSocketPath(kReaderInstanceName), *path);

    // A link under the folder's name is no folder of the user's, even where it leads to one (a
    // live holder's): nothing is read or cleared through it.
    const std::string real = folder + "-real";
    ASSERT_EQ(::rename(folder.c_str(), real.c_str()), 0);
    ASSERT_EQ(::symlink(real.c_str(), folder.c_str()), 0);
    EXPECT_FALSE(ReadInstanceSocketPath(kReaderInstanceName)) << "a link to a folder of the user's";
    RemoveInstanceSocket(*path);
    EXPECT_TRUE(IsSocket(real + "/socket")) << "a live socket was removed through a link";
    ASSERT_EQ(::unlink(folder.c_str()), 0);
    ASSERT_EQ(::rename(real.c_str(), folder.c_str()), 0);

    // What is not a whole path reads as none: a start read before the holder wrote, junk, or
    // the bare socket name an earlier version kept.
    const std::vector<std::string> broken = {"", *path, *path + "\n\n", "socket\n", "Pelora-0-0123abcd\n",
                                             "/" + std::string(200, 'a') + "\n"};
    for (const std::string& text : broken) {
        ScratchFolder::WriteFile(lockPath, text);
        EXPECT_FALSE(ReadInstanceSocketPath(kReaderInstanceName)) << text;
    }

    // The holder is killed: the next one clears its socket and folder away and makes its own.
    ::close(holder);
    ASSERT_TRUE(PublishInstanceSocketPath(kReaderInstanceName, *path));
    const auto next = MakeInstanceSocketPath(kReaderInstanceName);
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *path);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the killed holder's folder is still there";
    ASSERT_TRUE(PublishInstanceSocketPath(kReaderInstanceName, *next));
    RemoveInstanceSocket(*next);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(*next).parent_path()));
    ASSERT_TRUE(PublishInstanceSocketPath(kReaderInstanceName, std::string()));
    EXPECT_FALSE(ReadInstanceSocketPath(kReaderInstanceName)) << "taken back";
}

// Two machines that share a home and report the same host name: each has its own lock, so a
// start on one never hands its file to a program that runs on the other. The second machine is
// played by a child that sees another machine id (a mount of its own over /etc/machine-id).
TEST_F(SingleInstanceTest, TwoMachinesWithOneHostNameDoNotShareALock)
{
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    const std::string otherId = home / "other-machine-id";
    ScratchFolder::WriteFile(otherId, "0123456789abcdef0123456789abcdef\n");
    auto here = AcquireInstanceLock(kReaderInstanceName, 0ms);
    ASSERT_TRUE(here);

    const auto [child, flag] = RunInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(otherId.c_str(), "/etc/machine-id", nullptr, MS_BIND, nullptr) != 0)
            return 's'; // no other machine could be played
        InstanceLockStatus status{};
        const auto there = AcquireInstanceLock(kReaderInstanceName, 0ms, &status);
        return there ? '1' : status == InstanceLockStatus::HeldByAnother ? 'h' : 'u';
    }, false);
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (flag == 's')
        GTEST_SKIP() << "playing another machine needs a mount namespace (root)";
    EXPECT_EQ(flag, '1') << "the other machine found the lock held";
}

// Another local user who creates the temporary folder's "Pelora-<uid>" first (a file, or a
// folder of theirs) no longer switches the check off: the lock lies in the home, where they
// can create nothing.
TEST_F(SingleInstanceTest, ANamePlantedInTheTemporaryFolderDoesNotSwitchTheCheckOff)
{
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    const std::string planted = tmp / ("Pelora-" + std::to_string(::getuid()));
    for (const bool asFolder : {false, true}) {
        SCOPED_TRACE(asFolder ? "a folder open to all" : "a file");
        std::filesystem::remove_all(planted);
        if (asFolder) {
            ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
            if (::getuid() == 0) {
                ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0); // as another user would own it
            }
        } else {
            ScratchFolder::WriteFile(planted, "planted");
        }
        InstanceLockStatus status{};
        auto first = AcquireInstanceLock(kReaderInstanceName, 0ms, &status);
        ASSERT_TRUE(first);
        EXPECT_EQ(status, InstanceLockStatus::Acquired);
        EXPECT_FALSE(AcquireInstanceLock(kReaderInstanceName, 0ms, &status)) << "a second instance starts";
        EXPECT_EQ(status, InstanceLockStatus::HeldByAnother);
    }
}

// With neither a runtime folder nor a home there is no place for the lock, and the caller is
// told so rather than that another instance runs.
TEST_F(SingleInstanceTest, WithoutAPrivatePlaceNoLockCanBeHad)
{
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    ScopedEnv noCache("XDG_CACHE_HOME", "");
    ScopedEnv noHome("HOME", "");
    InstanceLockStatus status{};
    EXPECT_FALSE(AcquireInstanceLock(kReaderInstanceName, 0ms, &status));
    EXPECT_EQ(status, InstanceLockStatus::Unavailable);

    // A home whose cache is another's thing is no place either: a file, another user's folder.
    ScopedEnv cache("XDG_CACHE_HOME", home / "cache");
    ScratchFolder::WriteFile(home / "cache", "not a folder");
    EXPECT_FALSE(AcquireInstanceLock(kReaderInstanceName, 0ms, &status));
    EXPECT_EQ(status, InstanceLockStatus::Unavailable);
    if (::getuid() == 0) {
        const std::string othersCache = home / "others-cache";
        ASSERT_EQ(::mkdir(othersCache.c_str(), 0755), 0);
        ASSERT_EQ(::chown(othersCache.c_str(), 65534, 65534), 0);
        ScopedEnv others("XDG_CACHE_HOME", othersCache);
        EXPECT_FALSE(AcquireInstanceLock(kReaderInstanceName, 0ms, &status));
        EXPECT_EQ(status, InstanceLockStatus::Unavailable);
    }
}

TEST_F(SingleInstanceTest, ASecondHolderWaitsThenGivesUp)
{
    auto first = AcquireInstanceLock(kReaderInstanceName);
    ASSERT_TRUE(first);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(AcquireInstanceLock(kReaderInstanceName, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    first->Release();
    EXPECT_TRUE(AcquireInstanceLock(kReaderInstanceName, 0ms));
}

TEST_F(SingleInstanceTest, TheLockIsFreedWhenItsHolderIsKilled)
{
    const auto [child, flag] = RunInChild([] {
        static auto lock = AcquireInstanceLock(kReaderInstanceName, 0ms); // held until killed
        return lock ? '1' : '0';
    }, true);
    ASSERT_GT(child, 0);
    ASSERT_EQ(flag, '1');

    EXPECT_FALSE(AcquireInstanceLock(kReaderInstanceName, 50ms));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(AcquireInstanceLock(kReaderInstanceName));
}

} // namespace
