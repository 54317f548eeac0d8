#include "platform/system/SingleInstance.h"

#include "platform/system/tests/ScratchFolder.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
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

// Each holder draws its socket's name afresh, and later starts read it from the lock file,
// which no other user can read: so no one can take the name before the holder listens on it.
// The name stays short however deep the home and the lock file lie.
TEST_F(SingleInstanceTest, TheSocketNameIsDrawnAfreshAndKeptPrivatelyInTheLockFile)
{
    const std::string first = MakeInstanceSocketName(), second = MakeInstanceSocketName();
    EXPECT_NE(first, second);
    for (const std::string* name : {&first, &second}) {
        EXPECT_EQ(name->rfind("Pelora-" + std::to_string(::getuid()) + "-", 0), 0u) << *name;
        EXPECT_LT(name->size(), 60u) << *name;
    }

    ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    const std::string deep = home / (std::string(120, 'h') + "/" + std::string(120, 'c'));
    std::filesystem::create_directories(deep);
    ScopedEnv deepCache("XDG_CACHE_HOME", deep);
    auto lock = AcquireInstanceLock(kReaderInstanceName, 0ms);
    ASSERT_TRUE(lock);
    const std::string lockPath = *GetInstanceLockPath(kReaderInstanceName);
    EXPECT_GT(lockPath.size(), 300u);
    EXPECT_FALSE(ReadInstanceSocketName(kReaderInstanceName)) << "nothing published yet";
    ASSERT_TRUE(PublishInstanceSocketName(kReaderInstanceName, first));
    EXPECT_EQ(ReadInstanceSocketName(kReaderInstanceName), first);
    struct stat st{};
    ASSERT_EQ(::stat(lockPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // A lock file that others may read is made private again when the name goes in.
    ASSERT_EQ(::chmod(lockPath.c_str(), 0644), 0);
    ASSERT_TRUE(PublishInstanceSocketName(kReaderInstanceName, second));
    ASSERT_EQ(::stat(lockPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // What is not a whole name reads as none: a start read before the holder wrote, or junk.
    const std::vector<std::string> broken = {"", first, first + "\n\n", "../x\n", std::string(200, 'a') + "\n"};
    for (const std::string& text : broken) {
        ScratchFolder::WriteFile(lockPath, text);
        EXPECT_FALSE(ReadInstanceSocketName(kReaderInstanceName)) << text;
    }
    ASSERT_TRUE(PublishInstanceSocketName(kReaderInstanceName, second));
    ASSERT_TRUE(PublishInstanceSocketName(kReaderInstanceName, std::string()));
    EXPECT_FALSE(ReadInstanceSocketName(kReaderInstanceName)) << "taken back";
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

    // A home whose cache is another's thing is no place either.
    ScopedEnv cache("XDG_CACHE_HOME", home / "cache");
    ScratchFolder::WriteFile(home / "cache", "not a folder");
    EXPECT_FALSE(AcquireInstanceLock(kReaderInstanceName, 0ms, &status));
    EXPECT_EQ(status, InstanceLockStatus::Unavailable);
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
