/*
 * Checks the two process-wide locks: the image-load semaphore admits one holder and times out,
 * while the colour-engine lock can be taken again on its own thread yet excludes others.
 */
#include "platform/system/ProcessLocks.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(ProcessLocks, TheImageLoadLockAdmitsOneAndTimesOut)
{
    ASSERT_TRUE(g_imageLoadLock.try_acquire_for(0ms));
    bool other = true;
    std::thread([&] { other = g_imageLoadLock.try_acquire_for(20ms); }).join();
    EXPECT_FALSE(other);
    g_imageLoadLock.release();
    std::thread([&] {
        other = g_imageLoadLock.try_acquire_for(20ms);
        // Released in the same thread so the lock is free for later tests.
        g_imageLoadLock.release(); // a semaphore may be released by another thread
    }).join();
    EXPECT_TRUE(other);
}

TEST(ProcessLocks, TheColourEngineLockIsReentrantButExcludesOtherThreads)
{
    std::lock_guard outer(g_colorEngineLock);
    EXPECT_TRUE(g_colorEngineLock.try_lock());
    bool other = true;
    std::thread([&] { other = g_colorEngineLock.try_lock(); }).join();
    EXPECT_FALSE(other);
    // Balances the inner try_lock; the guard releases the outer lock.
    g_colorEngineLock.unlock();
}

} // namespace
