// Saving and reloading message documents: field-by-field round trips, the outline token
// stream, the safe save, the profile limit, reduced copies.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/format/APhotoContent.h"
#include "core/format/tests/TestSupport.h"
#include "platform/archive/Archive.h"
#include "platform/archive/Exceptions.h"
#include "platform/archive/File.h"
#include "platform/archive/MemFile.h"

namespace {

// Author, time stamp and ellipse shape are fixed, so only the text and, when a caller passes one,
// the rectangle vary between items.
CAnoItem TextItem(const std::string& text, RECT r = RECT{10, 10, 100, 60})
{
    SYSTEMTIME t{};
    t.wYear = 2005; t.wMonth = 6; t.wDay = 7; t.wHour = 8; t.wMinute = 9; t.wSecond = 10;
    CAnoItem item(kAnoKindText, "\u9234\u6728", t, CAnoArea(r, kAnoShapeEllipse));
    item.SetText(text);
    return item;
}

// Covers every section of the document: identifier, picture name, a 160 x 120 main image, profile
// bytes, path and code, the read-only flag and the image state. It adds five entries at levels 0,
// 1, 2, 1, 0, which are a text, a polygon, a sound, an image and a text item.
CAPhotoContent FullContent(const TestDir& dir)
{
    CAPhotoContent c(90);
    c.SetIdentifier("VelostraPI");
    c.SetMainPictureName("\u5bcc\u58eb\u5c71\u306e\u671d");
    MakeTestPicture(c.GetMainImage(), 160, 120);
    c.SetProfileBytes(CByteBlob(std::vector<uint8_t>{1, 2, 3, 4, 5}));
    c.SetProfilePath("/home/u/profile.icc");
    c.SetProfileCode(17);
    c.SetReadOnly(true);
    c.SetImageState(2);

    // Non-ASCII text makes the archive string form part of what must come back unchanged.
    c.GetEntries().emplace_back(0, TextItem("\u65e5\u672c\u8a9e\u306e\u6ce8\u91c8 caf\u00e9"));

    CAnoItem polygon = TextItem("polygon");
    CAnoArea area;
    // The polygon replaces the ellipse, so the point list is part of what Equals compares after
    // reload.
    area.SetPolygon(CAnoPointArray({{20, 20}, {80, 25}, {50, 70}, {22, 60}}));
    polygon.SetArea(area);
    polygon.SetColor(RGB(255, 0, 0));
    c.GetEntries().emplace_back(1, polygon);

    // The sound item's text becomes this file's name without folder or extension, which is what
    // entry 2 is checked against after reload.
    const auto wav = dir / "\u58f0.wav";
    WriteWhole(wav, MakeTestWave());
    CAnoItem sound = TextItem("");
    EXPECT_TRUE(sound.SetSoundFile(wav.string()));
    c.GetEntries().emplace_back(2, sound);

    CImageBuffer picture;
    MakeTestPicture(picture, 300, 200);
    CAnoItem image = TextItem("");
    // SetImage sets the text from the path, so this item's text becomes "close-up" even though
    // TextItem gave it an empty one.
    EXPECT_TRUE(image.SetImage("/photos/close-up.jpg", picture));
    c.GetEntries().emplace_back(1, image);
    c.GetEntries().emplace_back(0, TextItem("last"));
    return c;
}

// The decoded stream positioned at the outline's entry count.
void SkipToOutline(CArchive& ar)
{
    // The reads follow the stream's order: four strings, eight fixed fields, a string and a
    // counted byte block. Any change to that layout leaves the count read next by OutlineTokens
    // wrong.
    for (int i = 0; i < 4; ++i)
        ar.ReadString();
    int32_t i32 = 0;
    float f = 0;
    ar >> i32 >> i32 >> i32 >> i32 >> f >> f >> i32 >> i32;
    ar.ReadString();
    int32_t count = 0;
    ar >> count;
    // std::max stops a negative count from becoming a huge unsigned length.
    ar.ReadBytes(static_cast<ULONGLONG>(std::max(count, 0)));
}

} // namespace

TEST(APhotoContentTest, SaveAndReloadEqualFieldByField)
{
    TestDir dir;
    const CAPhotoContent saved = FullContent(dir);
    const auto path = dir / "doc.pvx";
    saved.SaveToFile(path.string());

    const std::vector<uint8_t> bytes = ReadWhole(path);
    // The saved bytes must not start with a plain signature, so the file was written scrambled.
    EXPECT_FALSE(pvx::IsPlainBlock(bytes)); // written scrambled

    CAPhotoContent loaded;
    loaded.LoadFromBytes(bytes);
    EXPECT_EQ(loaded.GetVersion(), "1.51");
    EXPECT_EQ(loaded.GetMainPictureName(), saved.GetMainPictureName());
    EXPECT_EQ(loaded.GetMainImage().GetSize(), saved.GetMainImage().GetSize());
    EXPECT_EQ(loaded.GetLoadedDescription().width, 160);
    EXPECT_EQ(loaded.GetLoadedDescription().imageType, kImageTypeBgr24);
    EXPECT_EQ(loaded.GetProfileBytes(), saved.GetProfileBytes());
    EXPECT_EQ(loaded.GetProfilePath(), saved.GetProfilePath());
    EXPECT_EQ(loaded.GetProfileCode(), 17);
    EXPECT_TRUE(loaded.IsReadOnly());
    EXPECT_EQ(loaded.GetImageState(), 2);
    ASSERT_EQ(loaded.GetEntries().size(), saved.GetEntries().size());
    for (size_t i = 0; i < saved.GetEntries().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.GetEntries()[i].GetLevel(), saved.GetEntries()[i].GetLevel());
        EXPECT_TRUE(loaded.GetEntries()[i].GetItem().Equals(saved.GetEntries()[i].GetItem()));
    }
    EXPECT_EQ(loaded.GetEntries()[2].GetItem().GetText(), "\u58f0");
    EXPECT_EQ(loaded.GetEntries()[3].GetItem().GetText(), "close-up");

    // The same stream unscrambled loads the same.
    std::vector<uint8_t> plain = bytes;
    // Undoing the substitution leaves the signature readable in bytes 1..5, so the loader takes
    // the block as plain and does not decode it again.
    pvx::ApplyTable(pvx::kDecodeTable, plain);
    CAPhotoContent fromPlain;
    fromPlain.LoadFromBytes(plain);
    EXPECT_EQ(fromPlain.GetEntries().size(), saved.GetEntries().size());
    EXPECT_EQ(fromPlain.GetProfilePath(), saved.GetProfilePath());
}

// Opening reads the picture as its bytes come from the file, and the whole block with it. The
// writer stores exactly one JPEG stream in the block: bytes after the stream's end inside it
// (more than the decoder takes at once) leave the picture as it is, but nothing behind the block
// is taken for the outline, and the load is cut short.
TEST(APhotoContentTest, OpeningAFileReadsThePictureAsItGoes)
{
    TestDir dir;
    const CAPhotoContent saved = FullContent(dir);
    const std::vector<uint8_t> bytes = saved.BuildFileBytes();
    CAPhotoContent fromBytes;
    fromBytes.LoadFromBytes(bytes);
    ASSERT_TRUE(fromBytes.GetMainImage().IsValid());
    // The reference pixels come from an in-memory load, and both file loads below are compared
    // with them byte for byte.
    const size_t imageBytes = fromBytes.GetMainImage().GetImageSize();

    // Bytes after the JPEG's end inside its block: the count says they belong to it.
    std::vector<uint8_t> plain = bytes;
    pvx::ApplyTable(pvx::kDecodeTable, plain);
    // The first FF D8 FF in the plain stream is taken as the start of the picture's JPEG. The
    // block's 32-bit little-endian count sits in the four bytes just before it.
    const uint8_t soi[3] = {0xFF, 0xD8, 0xFF};
    const auto jpeg = std::search(plain.begin(), plain.end(), soi, soi + 3);
    ASSERT_NE(jpeg, plain.end());
    const size_t at = size_t(jpeg - plain.begin());
    uint32_t count = 0;
    std::memcpy(&count, &plain[at - 4], 4);
    // The padding goes right after the stream's end. Raising the count by the same 100000 keeps it
    // inside the block.
    plain.insert(plain.begin() + ptrdiff_t(at + count), 100000, 0xAB); // more than the decoder takes at once
    count += 100000;
    std::memcpy(&plain[at - 4], &count, 4);

    // The untouched file must load completely. The padded one keeps its picture but loads no
    // outline and reports that it was cut short.
    for (const auto& [name, content] : {std::pair{"doc.pvx", bytes}, std::pair{"trailing.pvx", plain}}) {
        SCOPED_TRACE(name);
        const bool trailing = content.size() != bytes.size();
        const auto path = dir / name;
        WriteWhole(path, content);
        CFile file(path.string(), CFile::modeRead);
        CAPhotoContent loaded;
        loaded.Load(file);
        ASSERT_TRUE(loaded.GetMainImage().IsValid());
        EXPECT_EQ(std::memcmp(loaded.GetMainImage().GetBits(), fromBytes.GetMainImage().GetBits(), imageBytes), 0);
        EXPECT_FALSE(loaded.IsMainImageDamaged());
        EXPECT_EQ(loaded.IsCutShort(), trailing);
        if (trailing) {
            EXPECT_TRUE(loaded.GetEntries().empty());
            continue;
        }
        ASSERT_EQ(loaded.GetEntries().size(), saved.GetEntries().size());
        EXPECT_EQ(loaded.GetEntries().back().GetItem().GetText(), "last");
        EXPECT_EQ(loaded.GetProfileCode(), 17);
        EXPECT_EQ(loaded.GetImageState(), 2);
    }
}

// Each case gives the entry levels, the token stream expected, and the levels after reload. For
// {0,1,1,0}, the item at 0 writes 3, going down writes 1 then 3, the sibling writes 3, and going
// back up writes 2 then 3. For {0,2}, only one 1 is written, so the level-2 entry reloads at level
// 1.
TEST(APhotoContentTest, OutlineTokens)
{
    struct Case {
        std::vector<int> levels;
        std::vector<int32_t> tokens;
        std::vector<int> reloaded;
    };
    const Case cases[] = {
        {{0, 1, 1, 0}, {3, 1, 3, 3, 2, 3}, {0, 1, 1, 0}},
        {{0, 2}, {3, 1, 3}, {0, 1}},
        {{0, 1, 2, 0}, {3, 1, 3, 1, 3, 2, 2, 3}, {0, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        CAPhotoContent content;
        for (int level : c.levels)
            content.GetEntries().emplace_back(level, TextItem("t"));
        std::vector<uint8_t> bytes = content.BuildFileBytes();
        pvx::ApplyTable(pvx::kDecodeTable, bytes);
        CMemFile mem{std::span<const BYTE>(bytes)};
        CArchive ar(&mem, CArchive::load);
        SkipToOutline(ar);
        int32_t count = 0;
        ar >> count;
        EXPECT_EQ(count, int32_t(c.levels.size()));
        std::vector<int32_t> tokens;
        // The loop counts items, not tokens: the level tokens 1 and 2 carry no item. Serialize
        // consumes each item's bytes so that the next token lines up.
        for (int32_t read = 0; read < count;) {
            int32_t token = 0;
            ar >> token;
            tokens.push_back(token);
            if (token == 3) {
                CAnoItem item;
                item.Serialize(1.51, ar);
                ++read;
            }
        }
        EXPECT_EQ(tokens, c.tokens);

        CAPhotoContent back;
        back.LoadFromBytes(content.BuildFileBytes());
        std::vector<int> levels;
        for (const CAnoEntry& e : back.GetEntries())
            levels.push_back(e.GetLevel());
        EXPECT_EQ(levels, c.reloaded);
    }
}

TEST(APhotoContentTest, FailedSaveKeepsTheOldFile)
{
    TestDir dir;
    const auto path = dir / "keep.pvx";
    CAPhotoContent good;
    good.GetEntries().emplace_back(0, TextItem("old"));
    good.SaveToFile(path.string());
    const std::vector<uint8_t> before = ReadWhole(path);

    // A picture the document's JPEG form cannot hold (wider than a JPEG can be) must fail the save.
    CAPhotoContent bad;
    // The picture is one pixel high and too wide for JPEG, so encoding it must fail.
    ASSERT_TRUE(bad.GetMainImage().Create(kStorageHeap, SIZE{65501, 1}, kImageTypeBgr24, 1));
    EXPECT_THROW(bad.SaveToFile(path.string()), CException);
    // A save that throws must leave the earlier file byte for byte as it was.
    EXPECT_EQ(ReadWhole(path), before);
    CMemFile mem;
    // Saving to a stream reports failure by its return value and must leave the stream empty.
    EXPECT_FALSE(bad.Save(mem));
    EXPECT_EQ(mem.GetLength(), 0u);

    // A folder that can't be written to fails too, and leaves nothing behind.
    if (geteuid() != 0) {
        chmod(dir.Path().c_str(), 0500);
        EXPECT_THROW(good.SaveToFile((dir / "new.pvx").string()), CException);
        chmod(dir.Path().c_str(), 0700);
    }
    // A parent folder that does not exist also makes the save throw.
    EXPECT_THROW(good.SaveToFile((dir / "missing" / "x.pvx").string()), CException);
}

// A grey picture (a grey JPEG opened as the main image) is kept in colour, not refused.
TEST(APhotoContentTest, GreyMainImageIsSaved)
{
    CAPhotoContent grey;
    std::vector<uint8_t> rows(16 * 8);
    // The 128 bytes form a ramp from 0 in steps of 2 up to 254.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>(i * 2);
    ASSERT_TRUE(grey.GetMainImage().Create(kStorageHeap, SIZE{16, 8}, kImageTypeGrey8, 1, rows.data()));
    const std::vector<uint8_t> bytes = grey.BuildFileBytes();
    CAPhotoContent back;
    back.LoadFromBytes(bytes);
    ASSERT_TRUE(back.GetMainImage().IsValid());
    EXPECT_EQ(back.GetMainImage().GetSize(), (SIZE{16, 8}));
    // Three channels after reload show that the grey picture was turned into colour before it was
    // stored.
    EXPECT_EQ(back.GetMainImage().GetChannels(), 3);
}

// Every pixel type a picture can arrive in (palette indices of 1 to 8 bits, 5-5-5 words, 16-bit
// samples, the inverted 32-bit forms of 32-bit BMP and RGBA TIFF, C, M, Y, K) is saved as a
// main picture and as an image annotation, and comes back as the same colour.
TEST(APhotoContentTest, EveryPixelTypeIsSavedInColour)
{
    struct Case {
        ImageType type;
        std::vector<uint8_t> pixel; // the bytes of one pixel, or its index for types below 9
        uint8_t r, g, b;
    };
    // The inverted forms store 255 minus each sample, so 245, 235, 225 give 10, 20, 30. CMYK 55,
    // 155, 5, 0 likewise gives red 200, green 100, blue 250. The 16-bit and 48-bit cases keep the
    // high byte of each little-endian sample.
    const Case cases[] = {
        {kImageType1Bit, {1}, 200, 30, 90},
        {kImageType2Bit, {2}, 200, 30, 90},
        {kImageType3Bit, {5}, 200, 30, 90},
        {kImageType4Bit, {9}, 200, 30, 90},
        {kImageType5Bit, {17}, 200, 30, 90},
        {kImageType6Bit, {40}, 200, 30, 90},
        {kImageType7Bit, {100}, 200, 30, 90},
        {kImageType8Bit, {250}, 200, 30, 90},
        {kImageTypeBgr555, {0x45, 0x51}, 160, 80, 40}, // 10100 00010 00101
        {kImageTypeGrey16, {0x12, 0xAB}, 0xAB, 0xAB, 0xAB},
        {kImageTypeBgr24, {10, 20, 30}, 30, 20, 10},
        {kImageTypeInvBgr32, {245, 235, 225, 0}, 30, 20, 10},
        {kImageTypeBgr48, {0, 10, 0, 20, 0, 30}, 30, 20, 10},
        {kImageTypeGrey8, {77}, 77, 77, 77},
        {kImageType555, {0x45, 0x51}, 160, 80, 40},
        {kImageTypeRgb24, {10, 20, 30}, 10, 20, 30},
        {kImageTypeInvRgb32, {245, 235, 225, 255}, 10, 20, 30},
        {kImageTypeRgb48, {0, 10, 0, 20, 0, 30}, 10, 20, 30},
        {kImageTypeCmyk32, {55, 155, 5, 0}, 200, 100, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CAPhotoContent content;
        CImageBuffer& picture = content.GetMainImage();
        const SIZE size{24, 16};
        ASSERT_TRUE(picture.Create(kStorageHeap, size, c.type));
        const int bits = picture.GetBitsPerPixel();
        for (int y = 0; y < size.cy; ++y) {
            uint8_t* row = picture.GetRowPointer(y);
            for (int x = 0; x < size.cx; ++x) {
                // Types of 8 bits or more copy the pixel bytes at x * bits / 8. Narrower types set
                // the index's bits most significant first. For example, 3-bit index 5 (101) at x =
                // 1 sets masks 0x10 and 0x04 in byte 0.
                if (bits >= 8) {
                    std::copy(c.pixel.begin(), c.pixel.end(), row + x * bits / 8);
                    continue;
                }
                for (int b = 0; b < bits; ++b)
                    if (c.pixel[0] & (1 << (bits - 1 - b)))
                        row[(x * bits + b) / 8] |= static_cast<uint8_t>(0x80 >> ((x * bits + b) % 8));
            }
        }
        // Only palette types return a palette. The chosen index gets the expected colour, so every
        // pixel shows it.
        if (RGBQUAD* palette = picture.GetPaletteData())
            palette[c.pixel[0]] = RGBQUAD{c.b, c.g, c.r, 0};

        CAnoItem item = TextItem("image");
        ASSERT_TRUE(item.SetImage("/photos/picture.bmp", picture));
        content.GetEntries().emplace_back(0, item);
        CAPhotoContent back;
        ASSERT_NO_THROW(back.LoadFromBytes(content.BuildFileBytes()));
        CImageBuffer attached;
        ASSERT_EQ(back.GetEntries().size(), 1u);
        ASSERT_TRUE(back.GetEntries()[0].GetItem().GetImage(attached));
        EXPECT_TRUE(back.GetEntries()[0].GetItem().GetThumbnail().IsValid());
        for (const CImageBuffer* image : {&back.GetMainImage(), &attached}) {
            ASSERT_TRUE(image->IsValid());
            ASSERT_EQ(image->GetImageType(), kImageTypeBgr24);
            EXPECT_EQ(image->GetSize(), size);
            const uint8_t* p = image->GetRowPointer(size.cy / 2) + 3 * (size.cx / 2);
            // A tolerance of 3 allows for JPEG loss on a flat colour.
            EXPECT_NEAR(p[2], c.r, 3);
            EXPECT_NEAR(p[1], c.g, 3);
            EXPECT_NEAR(p[0], c.b, 3);
        }
    }
}

// The profile is one byte over the load limit and is stored empty. The path, code, flag and state
// written after it must still reload.
TEST(APhotoContentTest, OverLimitProfileIsStoredEmptyAndTheTailSurvives)
{
    CAPhotoContent c;
    c.SetProfileBytes(CByteBlob(std::vector<uint8_t>(CByteBlob::kMaxLoadLength + 1, 9)));
    c.SetProfilePath("/p.icc");
    c.SetProfileCode(5);
    c.SetReadOnly(true);
    c.SetImageState(2);
    CAPhotoContent back;
    back.LoadFromBytes(c.BuildFileBytes());
    EXPECT_FALSE(back.GetProfileBytes().IsSet());
    EXPECT_EQ(back.GetProfilePath(), "/p.icc");
    EXPECT_EQ(back.GetProfileCode(), 5);
    EXPECT_TRUE(back.IsReadOnly());
    EXPECT_EQ(back.GetImageState(), 2);
}

TEST(APhotoContentTest, CopyAndReducedCopy)
{
    TestDir dir;
    CAPhotoContent c = FullContent(dir);
    // The 2048 x 1536 picture reduces to 1024 x 768, so areas scale by 1024 / 2048.
    MakeTestPicture(c.GetMainImage(), 2048, 1536, kStorageMapping);
    // A one-pixel-wide rectangle checks the edges after halving: {100,200,101,400} is expected as
    // {50,100,52,200}, still at least one pixel wide.
    c.GetEntries()[0].GetItem().SetArea(CAnoArea(RECT{100, 200, 101, 400}, kAnoShapeRect));

    // Copying drops the identifier, profile path and code, but keeps the profile bytes and the
    // read-only flag.
    CAPhotoContent copy(c);
    EXPECT_EQ(copy.GetIdentifier(), "");
    EXPECT_EQ(copy.GetProfilePath(), "");
    EXPECT_EQ(copy.GetProfileCode(), 0);
    EXPECT_EQ(copy.GetProfileBytes(), c.GetProfileBytes());
    EXPECT_TRUE(copy.IsReadOnly());

    copy.MakeReducedCopy();
    EXPECT_EQ(copy.GetMainImage().GetSize(), (SIZE{1024, 768}));
    EXPECT_EQ(copy.GetEntries()[0].GetItem().GetArea().GetRect(), (RECT{50, 100, 52, 200}));
    const CAnoItem& image = copy.GetEntries()[3].GetItem();
    EXPECT_EQ(image.GetText(), "close-up"); // the name survives the new picture
    CImageBuffer picture;
    ASSERT_TRUE(image.GetImage(picture));
    // The attached 300 x 200 picture already fits inside 640 x 480 and is never enlarged, so its
    // size stays the same.
    EXPECT_EQ(picture.GetSize(), (SIZE{300, 200})); // already inside 640 x 480
    // The original is untouched.
    EXPECT_EQ(c.GetMainImage().GetWidth(), 2048);

    // Without a main image nothing is rescaled.
    CAPhotoContent empty;
    empty.GetEntries().emplace_back(0, TextItem("x", RECT{1, 2, 3, 4}));
    // With no main image, the entries keep their rectangles unscaled.
    empty.MakeReducedCopy();
    EXPECT_EQ(empty.GetEntries()[0].GetItem().GetArea().GetRect(), (RECT{1, 2, 3, 4}));
}

TEST(APhotoContentTest, RemoveChildEntries)
{
    CAPhotoContent c;
    for (int level : {0, 1, 2, 0, 1})
        c.GetEntries().emplace_back(level, TextItem(std::to_string(level)));
    // Levels 0, 1, 2, 0, 1 leave only the two level-0 entries, in order.
    c.RemoveChildEntries();
    ASSERT_EQ(c.GetEntries().size(), 2u);
    EXPECT_EQ(c.GetEntries()[1].GetLevel(), 0);
}
