/*
 * Tests CArchive over memory files: little-endian fixed-width values, the 16-bit count with its
 * 32-bit escape, and checks that counts and reads fit the bytes left. It also covers raw reads and
 * blocks mixed through a small buffer, the direction rules, flushing on destruction and on demand,
 * a closed archive, and the shared exception base with its texts.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/archive/tests/ArchiveTestUtil.h"

namespace {

using namespace archive_test;

TEST(Archive, FixedWidthValuesAreLittleEndian)
{
    const Bytes stored = Store([](CArchive& ar) {
        ar << BYTE(0xAB) << int8_t(-1) << 'z' << WORD(0x1234) << int16_t(-2) << int32_t(-2)
           << uint32_t(0xDEADBEEF) << LONGLONG(-3) << ULONGLONG(0x0102030405060708ull) << 1.5f << 1.0;
    });
    // Each value is little-endian with no padding. For example, int32 -2 is FE FF FF FF, 1.5f is
    // the IEEE 754 pattern 0x3FC00000 stored as 00 00 C0 3F, and 1.0 is 0x3FF0000000000000.
    const Bytes expected = {
        0xAB, 0xFF, 'z', 0x34, 0x12, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE,
        0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
        0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F};
    EXPECT_EQ(stored, expected);

    BYTE b = 0; int8_t i8 = 0; char c = 0; WORD w = 0; int16_t i16 = 0; int32_t i32 = 0;
    uint32_t u32 = 0; LONGLONG i64 = 0; ULONGLONG u64 = 0; float f = 0; double d = 0;
    EXPECT_EQ(Load(stored, [&](CArchive& ar) { ar >> b >> i8 >> c >> w >> i16 >> i32 >> u32 >> i64 >> u64 >> f >> d; }), 0u);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(i8, -1);
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i64, -3);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 1.0);
}

TEST(Archive, CountFormAtTheSixteenBitBoundary)
{
    struct Case { size_t count; Bytes stored; };
    // A count below 0xFFFF takes two bytes. 0xFFFF is the escape followed by a 32-bit count, so
    // 0xFFFF itself needs the six-byte form.
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        const Bytes stored = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(stored, c.stored) << c.count;
        DWORD count = 0;
        Load(stored, [&](CArchive& ar) { count = ar.ReadCount(); });
        EXPECT_EQ(count, c.count);
    }
}

TEST(Archive, CountCheckedAgainstTheBytesLeft)
{
    // Ten points of 8 bytes each need 80 bytes after the count.
    Bytes stored = {0x0A, 0x00};
    // The count 10 with element size 8 needs 80 bytes. With 79 the read fails, and the pushed byte
    // makes 80, for which the load throws nothing and ArchiveCause gives -1.
    stored.resize(2 + 79);
    EXPECT_EQ(ArchiveCause([&] { Load(stored, [](CArchive& ar) { ar.ReadCount(8); }); }),
              CArchiveException::endOfFile);
    stored.push_back(0);
    EXPECT_EQ(ArchiveCause([&] { Load(stored, [](CArchive& ar) { EXPECT_EQ(ar.ReadCount(8), 10u); }); }), -1);
    // A 32-bit count far beyond the data.
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(ArchiveCause([&] { Load(huge, [](CArchive& ar) { ar.ReadCount(1); }); }),
              CArchiveException::endOfFile);
}

TEST(Archive, TruncatedValuesRaiseEndOfFile)
{
    struct Case { const char* what; Bytes bytes; std::function<void(CArchive&)> read; };
    const Case cases[] = {
        {"byte of nothing", {}, [](CArchive& ar) { BYTE v; ar >> v; }},
        {"word of one byte", {1}, [](CArchive& ar) { WORD v; ar >> v; }},
        {"int32 of three bytes", {1, 2, 3}, [](CArchive& ar) { int32_t v; ar >> v; }},
        {"double of seven bytes", {1, 2, 3, 4, 5, 6, 7}, [](CArchive& ar) { double v; ar >> v; }},
        {"second int32", {1, 0, 0, 0, 2}, [](CArchive& ar) { int32_t a, b; ar >> a >> b; }},
        {"cut 32-bit count", {0xFF, 0xFF, 1, 0}, [](CArchive& ar) { ar.ReadCount(); }},
        {"byte block", {1, 2, 3}, [](CArchive& ar) { ar.ReadBytes(4); }},
        {"16-byte record", {1, 2, 3}, [](CArchive& ar) { RECT r; ar.ReadExact(&r, sizeof(r)); }},
        {"huge byte block", {1, 2, 3}, [](CArchive& ar) { ar.ReadBytes(0xFFFFFFFFFFull); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveCause([&] { Load(c.bytes, c.read); }), CArchiveException::endOfFile) << c.what;
}

TEST(Archive, RawReadReturnsShortCountAtTheEnd)
{
    const Bytes stored = {1, 2, 3, 4, 5};
    BYTE buffer[16] = {};
    UINT first = 0, second = 0;
    Load(stored, [&](CArchive& ar) {
        first = ar.Read(buffer, 3);
        second = ar.Read(buffer + 3, 16);
    });
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(std::memcmp(buffer, stored.data(), 5), 0);
}

TEST(Archive, LargeAndSmallBlocksMixThroughTheBuffer)
{
    Bytes big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i * 31);
    const Bytes stored = Store([&](CArchive& ar) {
        for (int i = 0; i < 50; ++i) {
            ar << int32_t(i);
            ar.Write(big.data(), static_cast<UINT>(i * 97 % 200));
            ar.WriteBytes(big);
        }
    }, 64);
    // WriteBytes stores no length: the size is each 4-byte int32, each raw block of i*97%200 bytes
    // and each 10000-byte block.
    ASSERT_EQ(stored.size(), 50 * (4 + 10000) + [] { size_t s = 0; for (int i = 0; i < 50; ++i) s += i * 97 % 200; return s; }());
    Load(stored, [&](CArchive& ar) {
        for (int i = 0; i < 50; ++i) {
            int32_t v = -1;
            ar >> v;
            ASSERT_EQ(v, i);
            const UINT n = static_cast<UINT>(i * 97 % 200);
            Bytes small(n);
            ASSERT_EQ(ar.Read(small.data(), n), n);
            EXPECT_TRUE(std::equal(small.begin(), small.end(), big.begin()));
            // ReadBytes is given the block's size, since no length was written for it.
            EXPECT_EQ(ar.ReadBytes(big.size()), big);
        }
    }, 64);
}

TEST(Archive, WrongDirectionRaisesReadOnlyOrWriteOnly)
{
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        EXPECT_TRUE(ar.IsStoring());
        EXPECT_EQ(ArchiveCause([&] { int32_t v; ar >> v; }), CArchiveException::writeOnly);
        EXPECT_EQ(ArchiveCause([&] { ar.ReadString(); }), CArchiveException::writeOnly);
        // The archive's destructor at the end of this scope flushes the 7 into mem, which is
        // rewound before loading.
        ar << int32_t(7);
    }
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    EXPECT_TRUE(ar.IsLoading());
    EXPECT_EQ(ar.GetFile(), &mem);
    EXPECT_EQ(ArchiveCause([&] { ar << int32_t(1); }), CArchiveException::readOnly);
    EXPECT_EQ(ArchiveCause([&] { ar.WriteString("a"); }), CArchiveException::readOnly);
}

TEST(Archive, DestructorFlushesUnlessAskedNotTo)
{
    CMemFile kept;
    { CArchive ar(&kept, CArchive::store); ar << int32_t(5); }
    EXPECT_EQ(kept.GetLength(), 4u);

    CMemFile dropped;
    { CArchive ar(&dropped, CArchive::store | CArchive::bNoFlushOnDelete); ar << int32_t(5); }
    EXPECT_EQ(dropped.GetLength(), 0u);

    // A stream abandoned by an exception is not written out half-built.
    CMemFile abandoned;
    try {
        CArchive ar(&abandoned, CArchive::store);
        ar << int32_t(5);
        // The destructor runs during unwinding and must not write out the 4 buffered bytes.
        throw CUserException();
    } catch (const CUserException&) {
    }
    EXPECT_EQ(abandoned.GetLength(), 0u);
}

TEST(Archive, FlushOfALoadingArchiveReturnsTheFileToItsPosition)
{
    Bytes bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i);
    CMemFile mem(std::span<const BYTE>(bytes.data(), bytes.size()));
    CArchive ar(&mem, CArchive::load);
    int32_t v = 0;
    ar >> v;
    // The archive read all 100 bytes ahead, and Flush seeks the file back to the 4 bytes actually
    // consumed.
    EXPECT_EQ(mem.GetPosition(), 100u); // read ahead into the buffer
    ar.Flush();
    EXPECT_EQ(mem.GetPosition(), 4u);
    BYTE next = 0;
    ASSERT_EQ(mem.Read(&next, 1), 1u);
    EXPECT_EQ(next, 4);
    // After the direct read of byte 4 the file stands at 5, so the next int32 is bytes 5 to 8
    // little-endian, and 100 minus 9 bytes remain.
    ar >> v; // the archive goes on from the file
    EXPECT_EQ(v, 0x08070605);
    EXPECT_EQ(ar.GetRemaining(), 100u - 9u);
}

TEST(Archive, ClosedArchiveRefusesWork)
{
    CMemFile mem;
    CArchive ar(&mem, CArchive::store);
    ar.Close();
    // Close detaches the file, and later writes raise genericException.
    EXPECT_EQ(ar.GetFile(), nullptr);
    EXPECT_EQ(ArchiveCause([&] { ar << int32_t(1); }), CArchiveException::genericException);
}

TEST(Archive, ExceptionsShareTheBaseAndDescribeThemselves)
{
    try {
        Load({}, [](CArchive& ar) { ar.ReadString(); });
        FAIL();
    } catch (const CException& e) {
        // what() gives an English text for the cause, and a file exception's text includes its
        // path.
        EXPECT_NE(std::string(e.what()).find("end of file"), std::string::npos);
    }
    const CFileException fe(CFileException::fileNotFound, ENOENT, "/x/y");
    EXPECT_NE(std::string(fe.what()).find("/x/y"), std::string::npos);
    EXPECT_EQ(CFileException::ErrnoToCause(ENOSPC), CFileException::diskFull);
    EXPECT_EQ(CFileException::ErrnoToCause(EACCES), CFileException::accessDenied);
}

} // namespace
