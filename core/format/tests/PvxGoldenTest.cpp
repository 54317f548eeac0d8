// The hand-written documents of tests/fixtures/pvx (one per stored version, written from
// the format description by make_pvx_fixtures.py) load to the content noted here; broken
// documents fail or stop where they should.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/format/APhotoContent.h"
#include "core/format/PvxFormat.h"
#include "platform/archive/Exceptions.h"
#include "platform/system/CodePage.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadFixture(const std::string& rel)
{
    std::ifstream in(fs::path(PVX_FIXTURES_DIR) / rel, std::ios::binary);
    EXPECT_TRUE(in.good()) << rel;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CAPhotoContent LoadFixture(const std::string& rel)
{
    CAPhotoContent c;
    c.LoadFromBytes(ReadFixture(rel));
    return c;
}

std::vector<int> Levels(const CAPhotoContent& c)
{
    std::vector<int> levels;
    for (const CAnoEntry& e : c.GetEntries())
        levels.push_back(e.GetLevel());
    return levels;
}

} // namespace

TEST(PvxGoldenTest, Version10HasNoDescriptionAndOldItems)
{
    const CAPhotoContent c = LoadFixture("pvx/v1.0.pvx");
    EXPECT_EQ(c.GetVersion(), "1.0");
    EXPECT_EQ(c.GetMainPictureName(), "old picture");
    EXPECT_FALSE(c.GetMainImage().IsValid());
    EXPECT_EQ(c.GetLoadedDescription().width, 0);
    ASSERT_EQ(c.GetEntries().size(), 1u);
    const CAnoItem& item = c.GetEntries()[0].GetItem();
    EXPECT_EQ(item.GetKind(), kAnoKindText);
    EXPECT_EQ(item.GetArea().GetShape(), kAnoShapeRect);
    EXPECT_EQ(item.GetArea().GetRect(), (RECT{1, 2, 30, 40}));
    EXPECT_EQ(item.GetText(), "first note");
    EXPECT_EQ(item.GetAuthor(), "");
    EXPECT_TRUE(item.GetAttachment().empty());
    // "04/01/02": 2004-01-02 with the current hour and minute.
    EXPECT_EQ(item.GetTime().wYear, 2004);
    EXPECT_EQ(item.GetTime().wDay, 2);
    EXPECT_EQ(item.GetTime().wSecond, 0);
    EXPECT_TRUE(c.IsReadOnly());
    EXPECT_EQ(c.GetImageState(), 1); // not stored before 1.2
}

TEST(PvxGoldenTest, Version11UnscrambledWithImage)
{
    const std::vector<uint8_t> bytes = ReadFixture("pvx/v1.1.pvx");
    ASSERT_TRUE(pvx::IsPlainBlock(bytes));
    const CAPhotoContent c = LoadFixture("pvx/v1.1.pvx");
    EXPECT_EQ(c.GetMainPictureName(), "plain picture");
    ASSERT_TRUE(c.GetMainImage().IsValid());
    EXPECT_EQ(c.GetMainImage().GetWidth(), 8);
    EXPECT_EQ(c.GetMainImage().GetChannels(), 3);
    EXPECT_EQ(c.GetLoadedDescription().width, 8);
    EXPECT_FLOAT_EQ(c.GetLoadedDescription().dpiX, 96.0f);
    EXPECT_EQ(Levels(c), (std::vector<int>{0, 1}));
    const CAnoItem& child = c.GetEntries()[1].GetItem();
    EXPECT_EQ(child.GetArea().GetShape(), kAnoShapeRoundRect);
    EXPECT_EQ(child.GetAuthor(), "Ito");
    EXPECT_EQ(child.FormatTimeStamp(), "2004/01/02 03:04:05");
    EXPECT_EQ(c.GetImageState(), 1);
}

TEST(PvxGoldenTest, Version12TokensAndUtf16Strings)
{
    const CAPhotoContent c = LoadFixture("pvx/v1.2.pvx");
    EXPECT_EQ(c.GetMainPictureName(), "caf\u00e9 \u2615");
    // Tokens: 2 at level 0 ignored, "1 3" after level 0 gives 1, then "2 3".
    EXPECT_EQ(Levels(c), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(c.GetEntries()[2].GetItem().GetText(), "\u00e9t\u00e9");
    // A four-digit year below 2000 is kept.
    EXPECT_EQ(c.GetEntries()[0].GetItem().FormatTimeStamp(), "1999/12/31 23:59:58");
    EXPECT_FALSE(c.IsCutShort());
    EXPECT_EQ(c.GetImageState(), 2);
}

// A token other than 1, 2 or 3 is skipped, and the rest is read; but no writer makes one, and a
// count read wrong falls back into step by skipping what it takes for tokens: the load is cut
// short and read-only.
TEST(PvxGoldenTest, UnknownTokenIsSkippedAndMarksTheLoadCutShort)
{
    const CAPhotoContent c = LoadFixture("broken/pvx-unknown-token.pvx");
    EXPECT_EQ(Levels(c), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(c.GetEntries()[1].GetItem().GetText(), "b");
    EXPECT_EQ(c.GetImageState(), 2);
    EXPECT_TRUE(c.IsCutShort());
    EXPECT_FALSE(c.IsOutlineCut());
    EXPECT_TRUE(c.IsReadOnly());
}

TEST(PvxGoldenTest, Version15AllItemFieldsButNoProfilePath)
{
    const CAPhotoContent c = LoadFixture("pvx/v1.5.pvx");
    ASSERT_EQ(c.GetEntries().size(), 3u);
    EXPECT_EQ(Levels(c), (std::vector<int>{0, 1, 1}));

    const CAnoItem& sound = c.GetEntries()[0].GetItem();
    EXPECT_EQ(sound.GetKind(), kAnoKindSound);
    EXPECT_EQ(sound.GetAuthor(), "\u4f50\u85e4");
    EXPECT_EQ(sound.GetAttachment().size(), 60u);
    EXPECT_EQ(std::string(sound.GetAttachment().begin(), sound.GetAttachment().begin() + 4), "RIFF");
    EXPECT_EQ(sound.GetFont().lfHeight, -16);
    EXPECT_EQ(sound.GetFont().lfWeight, 700);
    EXPECT_EQ(Cp932ToUtf8(sound.GetFont().lfFaceName), "\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af");
    EXPECT_EQ(sound.GetColor(), 0x0000FFu);

    const CAnoItem& polygon = c.GetEntries()[1].GetItem();
    EXPECT_EQ(polygon.GetText(), "\u65e5\u672c\u8a9e\u306e\u6ce8\u91c8");
    ASSERT_EQ(polygon.GetArea().GetPoints().GetSize(), 3u);
    EXPECT_EQ(polygon.GetArea().GetPoints()[2], (POINT{20, 20}));

    const CAnoItem& image = c.GetEntries()[2].GetItem();
    CImageBuffer picture;
    ASSERT_TRUE(image.GetImage(picture));
    EXPECT_EQ(picture.GetWidth(), 8);
    const CImageBuffer& thumb = image.GetThumbnail();
    ASSERT_TRUE(thumb.IsValid());
    EXPECT_EQ(thumb.GetWidth(), 2);
    EXPECT_EQ(thumb.GetRowPointer(0)[5], 60);

    EXPECT_EQ(c.GetProfileBytes().GetLength(), 4);
    EXPECT_EQ(c.GetProfilePath(), "");
    EXPECT_FALSE(c.IsReadOnly());
    EXPECT_EQ(c.GetImageState(), 2);
}

TEST(PvxGoldenTest, Version151ProfilePathAndDeepestLevel)
{
    const CAPhotoContent c = LoadFixture("pvx/v1.51.pvx");
    EXPECT_EQ(c.GetMainPictureName(), "\u5bcc\u58eb\u5c71");
    EXPECT_EQ(Levels(c), (std::vector<int>{0, 7}));
    EXPECT_EQ(c.GetProfilePath(), "/profiles/camera.icc");
    EXPECT_EQ(c.GetProfileCode(), 17);
    EXPECT_TRUE(c.IsReadOnly());
    EXPECT_EQ(c.GetImageState(), 2);
}

// A file that ends inside its tail keeps everything before it; the flags take their defaults,
// but the stored ones are unknown (a read-only document among them), so it is cut short.
TEST(PvxGoldenTest, TruncatedTailKeepsTheRestAndIsCutShort)
{
    const CAPhotoContent c = LoadFixture("pvx/truncated-tail.pvx");
    EXPECT_EQ(c.GetEntries().size(), 2u);
    EXPECT_EQ(c.GetProfileCode(), 17);
    EXPECT_TRUE(c.IsCutShort());
    EXPECT_TRUE(c.IsReadOnly());
    EXPECT_EQ(c.GetImageState(), 1);
}

TEST(PvxGoldenTest, BrokenDocuments)
{
    CAPhotoContent c;
    try {
        c.LoadFromBytes(ReadFixture("broken/pvx-bad-signature.pvx"));
        ADD_FAILURE() << "a wrong signature must not load";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    // A picture cut short (or one whose count runs past the data) is no picture; the document
    // still opens, nothing behind the picture is read from its bytes, and it is read-only: a
    // save would replace the outline and profile the file may hold behind it with nothing.
    for (const char* name : {"broken/pvx-image-count-past-end.pvx", "broken/pvx-cut-inside-main-jpeg.pvx",
                             "broken/pvx-image-count-hides-outline.pvx"}) {
        SCOPED_TRACE(name);
        c.LoadFromBytes(ReadFixture("pvx/v1.51.pvx"));
        ASSERT_TRUE(c.GetMainImage().IsValid());
        EXPECT_FALSE(c.IsMainImageDamaged());
        ASSERT_NO_THROW(c.LoadFromBytes(ReadFixture(name)));
        EXPECT_EQ(c.GetMainPictureName(), "x");
        EXPECT_FALSE(c.GetMainImage().IsValid());
        EXPECT_TRUE(c.IsMainImageDamaged());
        EXPECT_TRUE(c.GetEntries().empty());
        EXPECT_FALSE(c.GetProfileBytes().IsSet());
        EXPECT_EQ(c.GetProfileCode(), 0);
        EXPECT_TRUE(c.IsCutShort());
        EXPECT_TRUE(c.IsReadOnly());
        EXPECT_EQ(c.GetImageState(), 1);
    }

    // A whole picture block that does not decode, its stream's start and end markers in place,
    // is a damaged picture too, but the outline behind it is read, and the document is not cut
    // short.
    c.LoadFromBytes(ReadFixture("broken/pvx-main-jpeg-undecodable.pvx"));
    EXPECT_FALSE(c.GetMainImage().IsValid());
    EXPECT_TRUE(c.IsMainImageDamaged());
    ASSERT_EQ(c.GetEntries().size(), 1u);
    EXPECT_EQ(c.GetEntries()[0].GetItem().GetText(), "kept");
    EXPECT_FALSE(c.IsCutShort());
    EXPECT_FALSE(c.IsReadOnly());
    EXPECT_EQ(c.GetImageState(), 1);

    // A broken section keeps what came before it; nothing behind it is read from its bytes.
    // A document stored without a picture has none damaged. An outline that breaks off leaves
    // the document read-only: a save would replace it with less than it holds.
    for (const char* name : {"broken/pvx-attachment-count-past-end.pvx", "broken/pvx-truncated-item.pvx"}) {
        SCOPED_TRACE(name);
        c.LoadFromBytes(ReadFixture(name));
        EXPECT_TRUE(c.GetEntries().empty());
        EXPECT_FALSE(c.IsMainImageDamaged());
        EXPECT_TRUE(c.IsCutShort());
        EXPECT_FALSE(c.IsOutlineCut());
        EXPECT_TRUE(c.IsReadOnly());
        EXPECT_EQ(c.GetImageState(), 1);
    }

    // A profile that breaks off loses no entry, but a save would drop the colour space: the
    // document is read-only as well.
    c.LoadFromBytes(ReadFixture("broken/pvx-profile-length-past-end.pvx"));
    EXPECT_FALSE(c.GetProfileBytes().IsSet());
    EXPECT_EQ(c.GetProfilePath(), "");
    EXPECT_TRUE(c.IsCutShort());
    EXPECT_TRUE(c.IsReadOnly());
    EXPECT_EQ(c.GetImageState(), 1);
}

// Pictures whose headers claim sizes outside 8..3840 pixels are not decoded: the main picture
// counts as damaged, an image annotation keeps neither picture nor thumbnail, and everything
// else loads.
TEST(PvxGoldenTest, PicturesOutsideTheLimits)
{
    const CAPhotoContent c = LoadFixture("broken/pvx-pictures-outside-limits.pvx");
    EXPECT_FALSE(c.GetMainImage().IsValid());
    EXPECT_TRUE(c.IsMainImageDamaged());
    ASSERT_EQ(c.GetEntries().size(), 2u);
    const CAnoItem& photo = c.GetEntries()[0].GetItem();
    EXPECT_EQ(photo.GetKind(), kAnoKindImage);
    EXPECT_EQ(photo.GetText(), "photo");
    EXPECT_FALSE(photo.GetThumbnail().IsValid());
    CImageBuffer picture;
    EXPECT_FALSE(photo.GetImage(picture));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_EQ(c.GetEntries()[1].GetItem().GetText(), "kept");
    EXPECT_FALSE(c.IsOutlineCut());
    EXPECT_EQ(c.GetImageState(), 1);
}

// An entry deeper than level 7 ends the reading: the entries before it stay, nothing behind it
// is read, and the document is read-only.
TEST(PvxGoldenTest, OutlineTooDeep)
{
    const CAPhotoContent c = LoadFixture("broken/pvx-outline-too-deep.pvx");
    ASSERT_EQ(c.GetEntries().size(), 1u);
    EXPECT_EQ(c.GetEntries()[0].GetItem().GetText(), "top");
    EXPECT_TRUE(c.IsOutlineCut());
    EXPECT_TRUE(c.IsReadOnly());
    EXPECT_FALSE(c.GetProfileBytes().IsSet());
    EXPECT_EQ(c.GetProfilePath(), "");
}

// An entry that claims a sound of 2 GB breaks the outline off: the entry before it and the
// picture stay, nothing behind it is read, and the document is read-only.
TEST(PvxGoldenTest, OutlineBrokenOffByAnAttachmentClaim)
{
    const CAPhotoContent c = LoadFixture("broken/pvx-attachment-claims-2gb.pvx");
    EXPECT_TRUE(c.GetMainImage().IsValid());
    EXPECT_EQ(c.GetMainPictureName(), "港");
    ASSERT_EQ(c.GetEntries().size(), 1u);
    EXPECT_EQ(c.GetEntries()[0].GetItem().GetText(), "kept");
    EXPECT_TRUE(c.IsCutShort());
    EXPECT_FALSE(c.IsOutlineCut());
    EXPECT_TRUE(c.IsReadOnly());
    EXPECT_EQ(c.GetImageState(), 1);
    EXPECT_FALSE(c.GetProfileBytes().IsSet());
}

// A main picture stored as a grey JPEG (other writers do that) loads as B, G, R like every
// other, and is saved again under a colour description.
TEST(PvxGoldenTest, GreyMainImageLoadsAsColourAndKeepsItsDescription)
{
    const CAPhotoContent c = LoadFixture("pvx/grey-main-image.pvx");
    const CImageBuffer& image = c.GetMainImage();
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetImageType(), kImageTypeBgr24);
    EXPECT_EQ(image.GetSize(), (SIZE{8, 8}));
    const uint8_t* top = image.GetRowPointer(0);
    const uint8_t* bottom = image.GetRowPointer(7);
    EXPECT_EQ(top[0], top[1]);
    EXPECT_EQ(top[1], top[2]);
    EXPECT_GT(top[0], bottom[0] + 100); // white at the top, black at the bottom

    CAPhotoContent again;
    again.LoadFromBytes(c.BuildFileBytes());
    EXPECT_EQ(again.GetLoadedDescription().imageType, kImageTypeBgr24);
    EXPECT_EQ(again.GetLoadedDescription().channels, 3);
}
