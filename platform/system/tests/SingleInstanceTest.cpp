#include "platform/system/SingleInstance.h"

#include "platform/system/tests/ScratchFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
protected:
    ScratchFolder runtime;
    ScratchFolder tmp;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.Path()};
    ScopedEnv tmpEnv{"TMPDIR", tmp.Path()};
};

TEST_F(SingleInstanceTest, TheLockFileLiesInTheRuntimeFolderOrAPrivateTemporaryOne)
{
    EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName), runtime.Path() + "/Varosen.PVReader");
    {
        ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
        EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName),
                  tmp.Path() + "/Pelora-" + std::to_string(::getuid()) + "/Varosen.PVReader");
    }
    {
        ScopedEnv missing("XDG_RUNTIME_DIR", runtime / "missing");
        EXPECT_EQ(GetInstanceLockPath(kReaderInstanceName)->rfind(tmp.Path(), 0), 0u);
    }
    EXPECT_FALSE(GetInstanceLockPath("a/b"));
    EXPECT_FALSE(GetInstanceLockPath(""));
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
