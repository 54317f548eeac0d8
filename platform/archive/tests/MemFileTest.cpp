/*
 * Tests CMemFile, the in-memory file: growth as writes arrive, seeks past the end that zero-fill,
 * SetLength, attached buffers with and without growth, Detach, read-only span views and Close.
 * Storage handed out by Detach is released with std::free.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/archive/MemFile.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Contents(const CMemFile& mem)
{
    return Bytes(mem.Bytes().begin(), mem.Bytes().end());
}

TEST(MemFile, GrowsAsWritesArrive)
{
    CMemFile mem; // grows by 1024
    Bytes expected;
    // 3000 writes of 3 bytes each give 9000 bytes, so the storage has to grow several times.
    for (int i = 0; i < 3000; ++i) {
        const BYTE piece[3] = {BYTE(i), BYTE(i >> 8), 0x5A};
        mem.Write(piece, 3);
        expected.insert(expected.end(), piece, piece + 3);
    }
    EXPECT_EQ(mem.GetLength(), 9000u);
    EXPECT_EQ(mem.GetPosition(), 9000u);
    EXPECT_EQ(Contents(mem), expected);

    mem.SeekToBegin();
    Bytes back(9000);
    // Asking for 10000 bytes returns only the 9000 that exist; at the end a further read returns
    // 0.
    EXPECT_EQ(mem.Read(back.data(), 10000), 9000u);
    EXPECT_EQ(back, expected);
    EXPECT_EQ(mem.Read(back.data(), 1), 0u);
}

TEST(MemFile, SeekPastTheEndThenWriteFillsTheGapWithZeros)
{
    CMemFile mem(16);
    mem.Write("ab", 2);
    // After "ab" the position is 2, and 5 more gives 7, beyond the length of 2.
    EXPECT_EQ(mem.Seek(5, CFile::current), 7u);
    mem.Write("c", 1);
    EXPECT_EQ(Contents(mem), (Bytes{'a', 'b', 0, 0, 0, 0, 0, 'c'}));
    // The length is now 8, so -1 from the end is 7, and -9 would fall before the start and throws.
    EXPECT_EQ(mem.Seek(-1, CFile::end), 7u);
    EXPECT_THROW(mem.Seek(-9, CFile::end), CFileException);
    try {
        // A seek before the start is reported with the badSeek cause.
        mem.Seek(-1, CFile::begin);
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
}

TEST(MemFile, SetLengthShrinksAndClampsThePosition)
{
    CMemFile mem;
    mem.Write("abcdef", 6);
    // The position was 6; shrinking to 3 pulls it back to the new end.
    mem.SetLength(3);
    EXPECT_EQ(mem.GetPosition(), 3u);
    EXPECT_EQ(Contents(mem), (Bytes{'a', 'b', 'c'}));
    // Growing through SetLength pads with zero bytes.
    mem.SetLength(5);
    EXPECT_EQ(Contents(mem), (Bytes{'a', 'b', 'c', 0, 0}));
}

TEST(MemFile, AttachedBufferWithoutGrowthIsFixed)
{
    BYTE buffer[4] = {1, 2, 3, 4};
    // Without a growth step the file writes straight into the caller's buffer and cannot grow past
    // its 4 bytes.
    CMemFile mem(buffer, sizeof(buffer));
    EXPECT_EQ(mem.GetLength(), 4u);
    mem.Seek(2, CFile::begin);
    mem.Write("xy", 2);
    EXPECT_EQ(buffer[2], 'x');
    // The position is 4 after "xy", so one more byte would go past the fixed end and throws
    // CMemoryException.
    EXPECT_THROW(mem.Write("z", 1), CMemoryException);
    // Detach returns the caller's own pointer and leaves the file empty.
    EXPECT_EQ(mem.Detach(), buffer);
    EXPECT_EQ(mem.GetLength(), 0u);
}

TEST(MemFile, AttachedBufferWithGrowthMovesToItsOwnStorage)
{
    BYTE buffer[4] = {1, 2, 3, 4};
    CMemFile mem;
    // A growth step of 8 lets the file copy the data into its own storage once it outgrows the 4
    // attached bytes.
    mem.Attach(buffer, sizeof(buffer), 8);
    mem.SeekToEnd();
    mem.Write("abcdef", 6);
    EXPECT_EQ(Contents(mem), (Bytes{1, 2, 3, 4, 'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_EQ(buffer[3], 4); // the caller's buffer is left alone
    const ULONGLONG length = mem.GetLength();
    BYTE* detached = mem.Detach();
    ASSERT_NE(detached, buffer);
    EXPECT_EQ(std::memcmp(detached, "\1\2\3\4abcdef", static_cast<size_t>(length)), 0);
    std::free(detached);
}

TEST(MemFile, DetachHandsOverOwnStorage)
{
    CMemFile mem;
    mem.Write("hello", 5);
    BYTE* data = mem.Detach();
    EXPECT_EQ(std::memcmp(data, "hello", 5), 0);
    EXPECT_EQ(mem.GetLength(), 0u);
    // After Detach the file starts again from empty storage.
    mem.Write("x", 1); // usable again
    EXPECT_EQ(mem.GetLength(), 1u);
    std::free(data);
}

TEST(MemFile, ReadOnlyViewRefusesWrites)
{
    const BYTE data[] = {9, 8, 7};
    // The span constructor gives a view that can be read but not written.
    CMemFile mem(std::span<const BYTE>(data, sizeof(data)));
    BYTE out[3] = {};
    EXPECT_EQ(mem.Read(out, 3), 3u);
    EXPECT_EQ(out[2], 7);
    try {
        mem.Write("a", 1);
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
    EXPECT_THROW(mem.SetLength(1), CFileException);
    EXPECT_EQ(mem.GetBuffer(), nullptr); // no writable access
}

TEST(MemFile, CloseReleasesTheContents)
{
    CMemFile mem;
    mem.Write("abc", 3);
    // Close drops the contents and resets both length and position to 0.
    mem.Close();
    EXPECT_EQ(mem.GetLength(), 0u);
    EXPECT_EQ(mem.GetPosition(), 0u);
}

} // namespace
