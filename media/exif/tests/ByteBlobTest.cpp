// CByteBlob's archive form and ProfileChoice's kind rules.
#include <gtest/gtest.h>

#include <vector>

#include "media/exif/ByteBlob.h"
#include "media/exif/ProfileChoice.h"
#include "platform/archive/Archive.h"
#include "platform/archive/MemFile.h"

namespace {

// Bytes of a stream: an int32 length, `payload` bytes, then the marker 0x12345678.
std::vector<BYTE> Stream(int32_t length, size_t payload)
{
    // The length is written as given, whatever the payload, so a stream can claim more or fewer
    // bytes than follow it, or a negative count.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << length;
        std::vector<BYTE> bytes(payload, 0xAB);
        ar.WriteBytes(bytes);
        ar << int32_t(0x12345678);
    }
    // The inner block closes the archive before the memory file's bytes are copied out.
    return {file.Bytes().begin(), file.Bytes().end()};
}

// Loads a blob from `bytes` and returns the int32 that follows it.
int32_t LoadBlob(const std::vector<BYTE>& bytes, CByteBlob& blob)
{
    CMemFile file(std::span<const BYTE>(bytes.data(), bytes.size()));
    CArchive ar(&file, CArchive::load);
    blob.Load(ar);
    int32_t after = 0;
    // Reading the marker right after Load shows whether Load consumed exactly the length field
    // plus what it claimed, whether it loaded those bytes or passed over them.
    ar >> after;
    return after;
}

} // namespace

TEST(ByteBlobTest, LengthsBelowTheLimitLoadLongerOrNegativeOnesAreSkipped)
{
    struct Case {
        int32_t length;
        size_t payload;
        size_t loaded;
    };
    // 0x9FFFFF bytes still load; 0xA00000 bytes are passed over and leave the blob empty; a
    // negative length with no payload reads nothing past the length field, as the marker check
    // shows.
    for (const Case& c : {Case{0, 0, 0}, Case{3, 3, 3}, Case{0x9FFFFF, 0x9FFFFF, 0x9FFFFF},
                          Case{0xA00000, 0xA00000, 0}, Case{-5, 0, 0}}) {
        SCOPED_TRACE(c.length);
        // The blob starts with two bytes, so a loaded length of zero shows Load emptied it rather
        // than leaving it as it was.
        CByteBlob blob(std::vector<uint8_t>{1, 2});
        EXPECT_EQ(LoadBlob(Stream(c.length, c.payload), blob), 0x12345678); // next field in place
        EXPECT_EQ(size_t(blob.GetLength()), c.loaded);
    }
}

TEST(ByteBlobTest, OverLimitLengthPastTheDataThrows)
{
    CByteBlob blob;
    std::vector<BYTE> bytes = Stream(0xA00000, 16);
    EXPECT_THROW(LoadBlob(bytes, blob), CArchiveException);
    // A length under the limit that runs past the 16 bytes present throws too, like the over-limit
    // one that cannot be passed over.
    bytes = Stream(100, 16);
    EXPECT_THROW(LoadBlob(bytes, blob), CArchiveException);
    EXPECT_FALSE(blob.IsSet());
}

TEST(ByteBlobTest, RoundTripAndOverLimitStoredEmpty)
{
    for (size_t n : {size_t(0), size_t(5), size_t(0xA00000)}) {
        CByteBlob blob(std::vector<uint8_t>(n, 7));
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            blob.Store(ar);
            ar << int32_t(0x12345678);
        }
        std::vector<BYTE> bytes(file.Bytes().begin(), file.Bytes().end());
        CByteBlob back;
        EXPECT_EQ(LoadBlob(bytes, back), 0x12345678);
        // An over-limit blob comes back with no bytes, while the marker written after it still
        // reads in place.
        EXPECT_EQ(back.GetLength(), n > size_t(CByteBlob::kMaxLoadLength) ? 0 : int32_t(n));
    }
}

TEST(ProfileChoiceTest, KindRules)
{
    const CByteBlob bytes(std::vector<uint8_t>{1, 2, 3});
    ProfileChoice c;
    EXPECT_EQ(c.GetKind(), ProfileChoice::kKindNone);
    c.SetBytes(CByteBlob());
    EXPECT_EQ(c.GetKind(), ProfileChoice::kKindNone); // empty blob: nothing changes

    c.SetBytes(bytes);
    EXPECT_TRUE(c.HasBytes());
    c.SetPath("");
    EXPECT_TRUE(c.HasBytes()); // an empty path only clears the path
    EXPECT_EQ(c.GetKind(), ProfileChoice::kKindFile);

    c.SetPath("/p/x.icc");
    EXPECT_TRUE(c.HasPath());
    EXPECT_FALSE(c.GetBytes().IsSet());
    c.SetBytes(bytes);
    EXPECT_TRUE(c.GetPath().empty());

    // The defaulted equality compares kind, bytes and path; the copy keeps its own bytes after the
    // original changes kind.
    ProfileChoice copy = c;
    EXPECT_EQ(copy, c);
    c.SetKind(17);
    EXPECT_TRUE(ProfileChoice::IsEmbeddedKind(c.GetKind()));
    EXPECT_FALSE(c.GetBytes().IsSet());
    EXPECT_TRUE(copy.HasBytes());
    // Going back to kind 1 and then resetting ends at kind 14, the default.
    c.SetKind(1);
    c.Reset();
    EXPECT_EQ(c.GetKind(), ProfileChoice::kKindNone);
}
