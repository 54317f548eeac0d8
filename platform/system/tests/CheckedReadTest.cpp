/*
 * Tests checked::ByteReader and the checked arithmetic helpers. Reads in either byte order return
 * an empty optional instead of passing the end, and Mul, Add and InRange report overflow instead
 * of wrapping.
 */
#include "platform/system/CheckedRead.h"

#include <gtest/gtest.h>

using checked::ByteReader;
using checked::Endian;

TEST(CheckedRead, ReadsBothByteOrdersAndStopsAtTheEnd)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    ByteReader le(bytes, sizeof bytes);
    // Little-endian is the default, so bytes 01 02 03 04 read as 0x04030201.
    EXPECT_EQ(le.U32(), 0x04030201u);
    EXPECT_FALSE(le.U16().has_value()); // only one byte left
    EXPECT_EQ(le.Position(), 4u);       // a failed read does not move
    EXPECT_EQ(le.U8(), 0x05);
    EXPECT_FALSE(le.U8().has_value());

    ByteReader be(bytes, sizeof bytes, Endian::Big);
    EXPECT_EQ(be.U16(), 0x0102);
    EXPECT_EQ(be.U32At(1), 0x02030405u);
    // U32At(2) needs bytes 2 to 5, one byte past the five-byte buffer; an offset near UINT64_MAX
    // must fail rather than wrap.
    EXPECT_FALSE(be.U32At(2).has_value());
    EXPECT_FALSE(be.U32At(UINT64_MAX - 1).has_value());
}

TEST(CheckedRead, SeekSkipAndBytesRefuseToPassTheEnd)
{
    const uint8_t bytes[8] = {};
    ByteReader r(bytes, sizeof bytes);
    EXPECT_TRUE(r.Seek(8));
    EXPECT_FALSE(r.Seek(9));
    EXPECT_TRUE(r.Seek(2));
    EXPECT_FALSE(r.Skip(7));
    EXPECT_FALSE(r.Bytes(UINT64_MAX).has_value());
    EXPECT_EQ(r.Bytes(6)->size(), 6u);
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(CheckedRead, ArithmeticDetectsOverflow)
{
    // 43691 * 3 * 32768 = 131073 * 32768 = 4295000064, which is too big for int32_t but fits
    // int64_t.
    EXPECT_FALSE(checked::Mul<int32_t>(43691 * 3, 32768).has_value());
    EXPECT_EQ(checked::Mul<int64_t>(43691 * 3, 32768), int64_t(43691) * 3 * 32768);
    EXPECT_FALSE(checked::Add<uint32_t>(0xFFFFFFF0u, 0x20u).has_value());
    // The cases treat the arguments as offset, length and size: 4 + 4 = 8 fits in 8, 5 + 4 = 9
    // does not, and a length of UINT64_MAX must not wrap into range.
    EXPECT_TRUE(checked::InRange(4, 4, 8));
    EXPECT_FALSE(checked::InRange(5, 4, 8));
    EXPECT_FALSE(checked::InRange(9, 0, 8));
    EXPECT_FALSE(checked::InRange(4, UINT64_MAX, 8));
}
