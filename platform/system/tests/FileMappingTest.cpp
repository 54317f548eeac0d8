/*
 * Tests page-file mappings and the views mapped from them. A new mapping reads as zeros, and
 * shared views see each other's writes. A copy-on-write view keeps its own changes, and views stay
 * usable after the handle is closed. A view must start on a multiple of kAllocationGranularity and
 * lie inside the mapping; a length of 0 maps from the offset to the end.
 */
#include "platform/system/FileMapping.h"

#include <gtest/gtest.h>

namespace {

TEST(FileMapping, StartsZeroedAndViewsShareTheSameBytes)
{
    // The extra 100 bytes make the last block partial, so the window from 2 * granularity is
    // granularity + 100 bytes long.
    const uint64_t size = 3 * kAllocationGranularity + 100;
    const MappingHandle mapping = CreatePageFileMapping(size);
    ASSERT_NE(mapping, kNoMapping);
    EXPECT_EQ(GetMappingSize(mapping), size);
    {
        MappedView whole = MappedView::Map(mapping, 0, 0);
        ASSERT_TRUE(whole);
        ASSERT_EQ(whole.Size(), size);
        // Stepping by 997 samples bytes spread across every block without reading all of them.
        for (uint64_t i = 0; i < size; i += 997)
            ASSERT_EQ(whole.Data()[i], 0);
        whole.Data()[2 * kAllocationGranularity + 5] = 0xAB;
        whole.Data()[size - 1] = 0xCD;

        // A length of 0 runs to the end, so window byte 5 is byte 2 * granularity + 5 of the whole
        // view.
        MappedView window = MappedView::Map(mapping, 2 * kAllocationGranularity, 0, false);
        ASSERT_TRUE(window);
        EXPECT_EQ(window.Size(), kAllocationGranularity + 100);
        EXPECT_EQ(window.Offset(), 2 * kAllocationGranularity);
        EXPECT_EQ(window.Data()[5], 0xAB);
        EXPECT_EQ(window.Data()[window.Size() - 1], 0xCD);
    }
    // Views outlive a closed handle, as the image buffer relies on when it gives one away.
    MappedView kept = MappedView::Map(mapping, kAllocationGranularity, 16);
    // The handle closes while kept is still mapped, and the write through kept below must still
    // work.
    CloseMapping(mapping);
    ASSERT_TRUE(kept);
    kept.Data()[0] = 1;
}

TEST(FileMapping, ACopyOnWriteViewKeepsItsWritesAndOutlivesTheMapping)
{
    const uint64_t size = 2 * kAllocationGranularity + 100;
    const MappingHandle mapping = CreatePageFileMapping(size);
    ASSERT_NE(mapping, kNoMapping);
    MappedView shared = MappedView::Map(mapping, 0, 0);
    ASSERT_TRUE(shared);
    shared.Data()[10] = 0x11;
    shared.Data()[size - 1] = 0x22;

    // The copy-on-write view covers the whole mapping and starts with its current contents, 0x11
    // and 0x22.
    MappedView own = MappedView::MapCopyOnWrite(mapping);
    ASSERT_TRUE(own);
    ASSERT_EQ(own.Size(), size);
    EXPECT_EQ(own.Data()[10], 0x11);
    EXPECT_EQ(own.Data()[size - 1], 0x22);
    // Its writes stay in it: neither the mapping nor another view sees them.
    own.Data()[10] = 0x99;
    EXPECT_EQ(shared.Data()[10], 0x11);
    MappedView later = MappedView::Map(mapping, 0, 0, false);
    ASSERT_TRUE(later);
    EXPECT_EQ(later.Data()[10], 0x11);
    EXPECT_EQ(own.Data()[10], 0x99);

    // Everything else gone: its pages are still there.
    shared.Unmap();
    later.Unmap();
    CloseMapping(mapping);
    EXPECT_EQ(own.Data()[size - 1], 0x22);
    EXPECT_EQ(own.Data()[10], 0x99);
    // An invalid handle yields a view that tests false.
    EXPECT_FALSE(MappedView::MapCopyOnWrite(kNoMapping));
}

TEST(FileMapping, RefusesViewsOffTheGrainOrPastTheEnd)
{
    const uint64_t size = 2 * kAllocationGranularity;
    const MappingHandle mapping = CreatePageFileMapping(size);
    ASSERT_NE(mapping, kNoMapping);
    struct Case { uint64_t offset; size_t length; };
    // Each case breaks one rule. Offsets 1 and 4096 are off the granularity. A view starting
    // exactly at the end is refused. Two lengths reach one byte past the end. An offset near
    // UINT64_MAX lies far past the end.
    for (const Case c : {Case{4096, 16}, Case{1, 0}, Case{size, 0}, Case{0, size + 1},
                         Case{kAllocationGranularity, kAllocationGranularity + 1},
                         Case{UINT64_MAX - kAllocationGranularity + 1, 1}}) {
        EXPECT_FALSE(MappedView::Map(mapping, c.offset, c.length)) << c.offset << "+" << c.length;
    }
    // Offset plus length equals the size exactly, which is allowed.
    EXPECT_TRUE(MappedView::Map(mapping, kAllocationGranularity, kAllocationGranularity));
    CloseMapping(mapping);
    EXPECT_FALSE(MappedView::Map(kNoMapping, 0, 0));
    EXPECT_EQ(GetMappingSize(kNoMapping), 0u);
}

TEST(FileMapping, ASizeOfZeroOrAnImpossibleSizeFails)
{
    EXPECT_EQ(CreatePageFileMapping(0), kNoMapping);
    EXPECT_EQ(CreatePageFileMapping(UINT64_MAX), kNoMapping);
}

TEST(FileMapping, MovedViewsUnmapOnce)
{
    const MappingHandle mapping = CreatePageFileMapping(100);
    ASSERT_NE(mapping, kNoMapping);
    MappedView a = MappedView::Map(mapping, 0, 0);
    // Moving empties a, so the view is unmapped once, by its last holder.
    MappedView b = std::move(a);
    EXPECT_FALSE(a);
    ASSERT_TRUE(b);
    b.Data()[99] = 1;
    // Move-assigning into the emptied a works and carries the written byte with it.
    a = std::move(b);
    EXPECT_EQ(a.Data()[99], 1);
    CloseMapping(mapping);
}

} // namespace
