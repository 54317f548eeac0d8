#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "media/image/MappedBlock.h"

namespace {

size_t CountEntries(const char* folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

size_t OpenDescriptors() { return CountEntries("/proc/self/fd"); }
size_t Threads() { return CountEntries("/proc/self/task"); }

// Waits up to five seconds for the descriptor count to come down to at most `limit`.
bool DescriptorsFallTo(size_t limit)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (OpenDescriptors() > limit) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

constexpr uint64_t kLarge = CMappedBlock::kLargeBlock;

} // namespace

TEST(MappedBlock, AKeptLargeBlockComesBackClearedOnlyForItsOwnSize)
{
    const uint64_t size = kLarge + 3 * 4096;
    {
        CMappedBlock first;
        ASSERT_TRUE(first.Create(size));
        std::memset(first.GetWholeView(), 0xA5, size);
    }
    CMappedBlock next;
    ASSERT_TRUE(next.Create(size));
    const uint8_t* bytes = next.GetWholeView();
    ASSERT_NE(bytes, nullptr);
    // The previous picture's pixels never show through in the next one.
    for (uint64_t i = 0; i < size; i += 4093)
        ASSERT_EQ(bytes[i], 0) << "at " << i;
    EXPECT_EQ(bytes[size - 1], 0);

    // A block whose handle went to another module is never given to a later block.
    std::memset(next.GetWholeView(), 0x5A, size);
    (void)next.GetHandle();
    next.Release();
    CMappedBlock after;
    ASSERT_TRUE(after.Create(size));
    EXPECT_EQ(after.GetWholeView()[0], 0);
}

TEST(MappedBlock, ReleasedLargeBlocksAreGivenBackByOneWorker)
{
    // Blocks of changing sizes: each release gives back the block kept before it.
    {
        CMappedBlock warm;
        ASSERT_TRUE(warm.Create(kLarge));
    }
    // What the worker still had to give back is gone by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const size_t descriptors = OpenDescriptors();
    const size_t threads = Threads();
    for (int i = 1; i <= 24; ++i) {
        CMappedBlock block;
        ASSERT_TRUE(block.Create(kLarge + static_cast<uint64_t>(i) * 65536));
    }
    EXPECT_LE(Threads(), threads + 1);
    // Every mapping but the one kept is closed in the end.
    EXPECT_TRUE(DescriptorsFallTo(descriptors)) << OpenDescriptors() << " open, " << descriptors << " before";
}

TEST(MappedBlock, AForkedChildGivesBackItsBlocksAndEnds)
{
    {
        CMappedBlock block;
        ASSERT_TRUE(block.Create(kLarge + 65536));
    }
    {
        CMappedBlock other;
        ASSERT_TRUE(other.Create(kLarge + 2 * 65536));
    }
    // The worker has nothing left to do, so the child inherits no held lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child inherits no worker: its blocks go back where they are released, and its
        // exit must not wait for a thread that only the parent has.
        for (int i = 3; i < 6; ++i) {
            CMappedBlock block;
            if (!block.Create(kLarge + static_cast<uint64_t>(i) * 65536))
                std::_Exit(2);
        }
        std::exit(0);
    }
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the child did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
