/*
 * Tests the raw stream of CImageBuffer. SaveRaw writes a 64-byte header, a 32-bit palette count
 * with the palette, then a 32-bit pixel byte count with the stored rows. LoadRaw reads that stream
 * into any storage mode and reports a bad stream by throwing CUserException, which the Loads
 * helper turns into false. Serialize carries the same picture inside a CArchive; an empty buffer
 * stores as four zero bytes that do not load back as a picture.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "media/image/ImageBuffer.h"
#include "media/testsupport/MediaTestSupport.h"
#include "platform/archive/Archive.h"
#include "platform/archive/MemFile.h"

namespace {

std::vector<uint8_t> SaveToBytes(const CImageBuffer& im)
{
    CMemFile mem;
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a helper that returns a
    // value.
    EXPECT_TRUE(im.SaveRaw(mem));
    auto b = mem.Bytes();
    return std::vector<uint8_t>(b.begin(), b.end());
}

void Put32(std::vector<uint8_t>& v, size_t at, int32_t x)
{
    // The value is written in host byte order, the same order in which SaveRaw wrote the fields on
    // this machine.
    std::memcpy(&v[at], &x, 4);
}

bool Loads(const std::vector<uint8_t>& bytes, CImageBuffer& out, int mode = kStorageHeap)
{
    CMemFile mem{std::span<const BYTE>(bytes)};
    try {
        out.LoadRaw(mem, mode, 0);
        return true;
    } catch (const CUserException&) {
        return false;
    }
}

TEST(ImageRawStream, LayoutAndRoundTripInEveryMode)
{
    mediatest::ScratchDir scratch;
    RGBQUAD pal[16];
    for (int i = 0; i < 16; ++i)
        pal[i] = RGBQUAD{uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 0};
    CImageBuffer im;
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{7, 3}, kImageType4Bit, 1, nullptr, pal, 300.f, 200.f, 85));
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 4; ++i)
            im.GetRowPointer(y)[i] = static_cast<uint8_t>(y * 16 + i);
    const std::vector<uint8_t> bytes = SaveToBytes(im);
    // 64 header bytes, a 4-byte palette count, 16 entries of 4 bytes, a 4-byte pixel count, then 3
    // rows of 4 bytes.
    ASSERT_EQ(bytes.size(), 64u + 4 + 64 + 4 + 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Quenbarlotte RawImage");
    int32_t f[8];
    // From offset 32 the header holds eight int32 fields. Field 1 (offset 36) is the type, 5 and 6
    // (offsets 52 and 56) the width and height, and 7 (offset 60) the quality.
    std::memcpy(f, &bytes[32], 32);
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[1], kImageType4Bit);
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[5], 7);
    EXPECT_EQ(f[6], 3);
    EXPECT_EQ(f[7], 85);
    for (int mode : {kStorageHeap, kStorageMapping, kStorageTempFile}) {
        CImageBuffer back;
        ASSERT_TRUE(Loads(bytes, back, mode)) << mode;
        EXPECT_EQ(back.GetStorageMode(), mode);
        EXPECT_EQ(back.GetSize(), (SIZE{7, 3}));
        EXPECT_EQ(back.GetQuality(), 85);
        float x, y;
        back.GetResolution(x, y);
        EXPECT_EQ(x, 300.f);
        EXPECT_EQ(y, 200.f);
        // Entry i was made with red 3i, so entry 5 gives 15.
        EXPECT_EQ(back.GetPaletteData()[5].rgbRed, 15);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(std::memcmp(back.GetRowPointer(r), im.GetRowPointer(r), 4), 0);
    }
}

TEST(ImageRawStream, RejectsDamagedOrInconsistentStreams)
{
    CImageBuffer im;
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{5, 4}, kImageType8Bit));
    const std::vector<uint8_t> good = SaveToBytes(im);
    // 256 palette entries make 1024 bytes; 5 pixels pad to 8 bytes a row, and 4 rows make 32
    // bytes.
    ASSERT_EQ(good.size(), 64u + 4 + 1024 + 4 + 32);
    // Byte offsets of the two count words: the palette count after the header, and the pixel count
    // after that count and the palette.
    const size_t paletteCount = 64, imageCount = 64 + 4 + 1024;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 63)});
    auto text = good; text[3] = 'X'; cases.push_back({"wrong text", text});
    auto pal = good; Put32(pal, paletteCount, 8); cases.push_back({"short palette count", pal});
    auto pal2 = good; Put32(pal2, paletteCount, -4); cases.push_back({"negative palette count", pal2});
    auto pix = good; Put32(pix, imageCount, 16); cases.push_back({"short pixel count", pix});
    auto pix2 = good; Put32(pix2, imageCount, 1 << 30); cases.push_back({"huge pixel count", pix2});
    cases.push_back({"cut pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    // The same size that overflows in Create at 3 bytes a pixel must also be refused when it comes
    // from a stream.
    auto wide = good; Put32(wide, 32 + 20, 43691); Put32(wide, 32 + 24, 32768);
    cases.push_back({"overflowing size", wide});
    auto neg = good; Put32(neg, 32 + 20, -5); cases.push_back({"negative width", neg});
    auto type = good; Put32(type, 32 + 4, 19); cases.push_back({"type without channels", type});
    // 16000 x 16000 pixels (256 MB) claimed by a stream of a few hundred bytes: refused
    // before anything of that size is set aside.
    auto claim = good; Put32(claim, 32 + 20, 16000); Put32(claim, 32 + 24, 16000);
    Put32(claim, imageCount, 16000 * 16000); cases.push_back({"claimed size beyond the stream", claim});

    for (const Case& c : cases) {
        CImageBuffer back;
        EXPECT_FALSE(Loads(c.bytes, back)) << c.what;
        // A refused stream leaves the target buffer invalid, not half filled.
        EXPECT_FALSE(back.IsValid()) << c.what;
    }
    // A palette count of 0 is fine: the palette starts zeroed.
    std::vector<uint8_t> noPal(good.begin(), good.begin() + 64);
    noPal.insert(noPal.end(), {0, 0, 0, 0});
    noPal.insert(noPal.end(), good.begin() + imageCount, good.end());
    CImageBuffer back;
    EXPECT_TRUE(Loads(noPal, back));
}

TEST(ImageRawStream, NarrowRowsOfFourBytePixelsStillLoad)
{
    // Older streams of types 12 and 17 have rows sized for three bytes a pixel.
    CImageBuffer im;
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{3, 2}, kImageTypeInvRgb32));
    std::vector<uint8_t> bytes = SaveToBytes(im);
    // Keeps the header and the palette-count word, then appends a count of 24 and 24 bytes, valued
    // 1..24, as two 12-byte rows.
    bytes.resize(64 + 4);
    int32_t n = 12 * 2;
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + 4);
    for (int i = 0; i < 24; ++i)
        bytes.push_back(static_cast<uint8_t>(i + 1));
    CImageBuffer back;
    ASSERT_TRUE(Loads(bytes, back));
    EXPECT_EQ(back.GetStride(), 12);
    EXPECT_EQ(back.GetRowPointer(1)[0], 1); // stored row 0 is image row 1 (bottom-up)
    // Image row 0 is stored row 1, whose last byte is the 24th byte of data.
    EXPECT_EQ(back.GetRowPointer(0)[11], 24);
}

TEST(ImageRawStream, ArchiveForm)
{
    mediatest::ScratchDir scratch;
    CImageBuffer empty;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // Storing an empty buffer succeeds and writes only four zero bytes.
        EXPECT_TRUE(empty.Serialize(ar));
        ar.Close();
    }
    ASSERT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(file.Bytes().begin(), file.Bytes().end()), (std::vector<uint8_t>{0, 0, 0, 0}));
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        CImageBuffer back;
        // Loading those four bytes returns false and yields no picture.
        EXPECT_FALSE(back.Serialize(ar));
        EXPECT_FALSE(back.IsValid());
    }

    CImageBuffer im;
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{6, 4}, kImageTypeBgr24));
    im.GetRowPointer(2)[4] = 77;
    CMemFile file2;
    {
        CArchive ar(&file2, CArchive::store);
        EXPECT_TRUE(im.Serialize(ar));
        // The trailing value reads back only if Serialize reads exactly the bytes it wrote.
        ar << int32_t{12345}; // what follows must still be in step
        ar.Close();
    }
    file2.SeekToBegin();
    CArchive ar(&file2, CArchive::load);
    CImageBuffer back;
    ASSERT_TRUE(back.Serialize(ar));
    EXPECT_EQ(back.GetStorageMode(), kStorageHeap);
    EXPECT_EQ(back.GetRowPointer(2)[4], 77);
    int32_t tail = 0;
    ar >> tail;
    EXPECT_EQ(tail, 12345);
}

} // namespace
