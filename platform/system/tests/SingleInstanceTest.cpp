#include "platform/system/SingleInstance.h"

#include "platform/system/tests/ScratchFolder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string HostName()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

TEST_F(SingleInstanceTest, TheLockFileLiesInTheRuntimeFolderOrAPrivateOneInTheHome)
{
    EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName), runtime.Path() + "/Varosen.PVReader");
    const std::string inCache = home / ("cache/Pelora/instance-" + HostName() + "/Varosen.PVReader");
    {
        ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
        EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName), inCache);
        struct stat st{};
        ASSERT_EQ(::stat((home / "cache/Pelora").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ScopedEnv noCache("XDG_CACHE_HOME", "");
        EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName),
                  home / (".cache/Pelora/instance-" + HostName() + "/Varosen.PVReader"));
    }
    {
        ScopedEnv missing("XDG_RUNTIME_DIR", runtime / "missing");
        EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName), inCache);
    }
    EXPECT_FALSE(GetInstanceLockPath("a/b"));
    EXPECT_FALSE(GetInstanceLockPath(""));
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
            if (::getuid() == 0)
                ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0); // as another user would own it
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
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto lock = AcquireInstanceLock(kReaderInstanceName, 0ms);
        const char flag = lock ? '1' : '0';
        (void)!::write(ready[1], &flag, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char flag = 0;
    ASSERT_EQ(::read(ready[0], &flag, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(flag, '1');

    EXPECT_FALSE(AcquireInstanceLock(kReaderInstanceName, 50ms));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(AcquireInstanceLock(kReaderInstanceName));
}

} // namespace
