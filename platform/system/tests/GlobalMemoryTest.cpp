/*
 * Tests the GlobalAlloc family. A movable block keeps its handle across GlobalReAlloc, and growth
 * zero-fills the added bytes under GMEM_ZEROINIT. Locks nest with a count, null handles give null
 * or zero, and a failed reallocation leaves the block as it was.
 */
#include "platform/system/GlobalMemory.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(GlobalMemory, AnEmptyMovableBlockGrowsInPlaceKeepingItsContents)
{
    // The JPEG destination's pattern: start empty, grow by steps, zero-filled.
    HGLOBAL h = GlobalAlloc(GHND, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    // A zero-size block has a handle but nothing to lock, so GlobalLock returns null.
    EXPECT_EQ(GlobalLock(h), nullptr);

    ASSERT_EQ(GlobalReAlloc(h, 16, GMEM_ZEROINIT), h);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, 16);
    // GlobalUnlock returns false once the lock count is back to zero.
    EXPECT_FALSE(GlobalUnlock(h));

    ASSERT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), size_t(1) << 20);
    p = static_cast<uint8_t*>(GlobalLock(h));
    EXPECT_EQ(p[15], 0x5A);
    // Bytes 0 to 15 keep 0x5A, while bytes from 16 on were added zeroed.
    EXPECT_EQ(p[16], 0);
    EXPECT_EQ(p[(1 << 20) - 1], 0);
    GlobalUnlock(h);

    // Shrinking to 8 bytes with no flags keeps the first 8 bytes.
    ASSERT_EQ(GlobalReAlloc(h, 8, 0), h);
    EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(h))[7], 0x5A);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, LocksNestAndBadHandlesAreHarmless)
{
    HGLOBAL h = GlobalAlloc(GPTR, 40);
    ASSERT_NE(h, nullptr);
    void* a = GlobalLock(h);
    // A nested lock returns the same pointer. The first unlock returns true because one lock
    // remains, and every later unlock returns false.
    EXPECT_EQ(GlobalLock(h), a);
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    const auto* bytes = static_cast<const uint8_t*>(a);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(bytes[i], 0);
    GlobalFree(h);

    EXPECT_EQ(GlobalSize(nullptr), 0u);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalReAlloc(nullptr, 10, 0), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, AFailedGrowthLeavesTheBlockAsItWas)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(h, nullptr);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);
    // SIZE_MAX - 64 bytes cannot be had, so the call returns null and leaves the size and contents
    // unchanged.
    EXPECT_EQ(GlobalReAlloc(h, SIZE_MAX - 64, 0), nullptr);
    EXPECT_EQ(GlobalSize(h), 4u);
    EXPECT_EQ(std::memcmp(GlobalLock(h), "abcd", 4), 0);
    GlobalUnlock(h);
    GlobalFree(h);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_MAX - 64), nullptr);
}

} // namespace
