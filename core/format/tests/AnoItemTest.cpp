// The annotation item: time stamps, captions, areas and polygons, attachments and copies; where
// the JPEG stream of a picture block ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>

#include "core/format/AnoImageCodec.h"
#include "core/format/AnoItem.h"
#include "core/format/tests/TestSupport.h"
#include "media/image/Dib.h"
#include "platform/archive/Archive.h"
#include "platform/archive/File.h"
#include "platform/archive/MemFile.h"

namespace {

// A fixed clock for the tests. Value-initialising it leaves every field that is not set at zero,
// such as milliseconds and weekday, so the fallbacks ParseTimeStamp takes from it are the same on
// every run.
SYSTEMTIME Now()
{
    SYSTEMTIME t{};
    t.wYear = 2026; t.wMonth = 12; t.wDay = 12; t.wHour = 14; t.wMinute = 30; t.wSecond = 45;
    return t;
}

} // namespace

// Each case is parsed against the fixed clock. "04/01/02" takes a two-digit year as 2004, hour and
// minute from the clock, and seconds as 0. An impossible day or month gives the whole clock,
// seconds included, while empty text gives the clock with seconds 0.
TEST(AnoItemTest, ParseTimeStamp)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2004/1/2 3:4:5", "2004/01/02 03:04:05"},
        {"04/01/02", "2004/01/02 14:30:00"},          // current hour and minute, 0 seconds
        {"2004/02/30 10:00:00", "2026/12/12 14:30:45"}, // impossible date: now
        {"1999/12/31 23:59:59", "1999/12/31 23:59:59"}, // four-digit years stay
        {"1980/05/06 07:08:09", "1980/05/06 07:08:09"},
        {"99/05/06 07:08", "2099/05/06 07:08:00"},
        {"(2004/01/02 03:04:05)", "2004/01/02 03:04:05"},
        {"", "2026/12/12 14:30:00"},
        {"2004/13/01 00:00:00", "2026/12/12 14:30:45"},
        {"2004/2/29 1:2:3", "2004/02/29 01:02:03"},
    };
    // A fresh item for each case, so no stamp from an earlier case can show through.
    for (const auto& c : cases) {
        CAnoItem item;
        item.ParseTimeStamp(c.text, Now());
        EXPECT_EQ(item.FormatTimeStamp(), c.expected) << c.text;
    }
}

TEST(AnoItemTest, CaptionText)
{
    SYSTEMTIME t{};
    t.wYear = 2004; t.wMonth = 1; t.wDay = 2; t.wHour = 3; t.wMinute = 4; t.wSecond = 5;
    CAnoItem item(kAnoKindText, "", t, CAnoArea());
    // With no author or text, the caption is only the bracket: two spaces stand where the author's
    // name would go.
    EXPECT_EQ(item.GetCaptionText(), "(  2004/01/02 03:04:05 )");
    item.SetAuthor("Sato");
    item.SetText("note");
    EXPECT_EQ(item.GetCaptionText(), "note\r\n( Sato  2004/01/02 03:04:05 )");
}

// SetPolygon sets both the shape and the bounding rect. MapToRect scales each point from those
// bounds onto the target and returns how many points it mapped. For example, (30,10) in bounds
// 10..30 maps to x = 20/20 x 200 = 200, y = 0, and (20,30) maps to (100,100).
TEST(AnoItemTest, PolygonsMapOntoTheBounds)
{
    CAnoArea area;
    area.SetPolygon(CAnoPointArray({{10, 10}, {30, 10}, {20, 30}}));
    EXPECT_EQ(area.GetShape(), kAnoShapePolygon);
    EXPECT_EQ(area.GetRect(), (RECT{10, 10, 30, 30}));
    std::vector<POINT> mapped;
    EXPECT_EQ(area.GetPoints().MapToRect(mapped, RECT{0, 0, 200, 100}), 3u);
    EXPECT_EQ(mapped[1], (POINT{200, 0}));
    EXPECT_EQ(mapped[2], (POINT{100, 100}));

    // These three points lie on one row, so the bounds have zero height and nothing can be scaled
    // from them.
    const CAnoPointArray line({{0, 5}, {10, 5}, {20, 5}});
    EXPECT_EQ(line.GetBoundingRect(), (RECT{0, 5, 20, 5}));
    // Degenerate bounds map no points: the call returns 0.
    EXPECT_EQ(line.MapToRect(mapped, RECT{0, 0, 100, 100}), 0u);
    EXPECT_EQ(CAnoPointArray().GetBoundingRect(), (RECT{}));

    // Stored points may span the whole coordinate range.
    const CAnoPointArray wide({{-2018731199, 0}, {1124129791, 10}, {0, 5}});
    // From -2018731199 to 1124129791 is more than a 32-bit int holds, yet the case expects all
    // three points mapped. The largest x and y land on the far corner, and y = 5 of 0..10 lands
    // halfway, at 240.
    ASSERT_EQ(wide.MapToRect(mapped, RECT{0, 0, 640, 480}), 3u);
    EXPECT_EQ(mapped[1], (POINT{640, 480}));
    EXPECT_EQ(mapped[2].y, 240);
}

TEST(AnoItemTest, Rescale)
{
    CAnoItem item;
    item.SetArea(CAnoArea(RECT{100, 50, 101, 90}, kAnoShapeRect));
    // For these arguments the expected rect has every coordinate halved.
    item.Rescale(1000, 500, 640, 480);
    EXPECT_EQ(item.GetArea().GetRect(), (RECT{50, 25, 52, 45})); // 1 pixel wide becomes 2
    item.Rescale(0, 500, 640, 480);                                // no old width: unchanged
    EXPECT_EQ(item.GetArea().GetRect(), (RECT{50, 25, 52, 45}));
}

TEST(AnoItemTest, ImageItemCopiesAreIndependent)
{
    CImageBuffer picture;
    MakeTestPicture(picture, 800, 300);
    CAnoItem item;
    // The text becomes the file name without its directory or its last extension. The thumbnail
    // keeps the 800:300 ratio at a width of 120: 300 x 120 / 800 = 45.
    ASSERT_TRUE(item.SetImage("C:\\pics\\harbour.view.jpg", picture));
    EXPECT_EQ(item.GetText(), "harbour.view");
    EXPECT_EQ(item.GetThumbnail().GetSize(), (SIZE{120, 45}));

    // The copy must own its own picture. Rescaling it to 100 x 100 gives 100 x 37 (300 x 100 / 800
    // = 37.5, truncated), while the original still decodes at 800 x 300, so the two no longer
    // compare equal.
    CAnoItem copy = item;
    EXPECT_TRUE(copy.Equals(item));
    copy.Rescale(800, 400, 100, 100);
    CImageBuffer a, b;
    ASSERT_TRUE(item.GetImage(a));
    ASSERT_TRUE(copy.GetImage(b));
    EXPECT_EQ(a.GetSize(), (SIZE{800, 300}));
    EXPECT_EQ(b.GetSize(), (SIZE{100, 37}));
    EXPECT_FALSE(copy.Equals(item));

    // An invalid picture is refused, yet the kind is already set to image. GetImage then has
    // nothing to return.
    CAnoItem invalid;
    EXPECT_FALSE(invalid.SetImage("x.jpg", CImageBuffer()));
    EXPECT_EQ(invalid.GetKind(), kAnoKindImage);
    EXPECT_FALSE(invalid.GetImage(a));
}

// The bitmap fits inside 640 x 480 and keeps its ratio. For 1600 x 600 the width gives the factor
// 0.4, so 640 x 240; for 600 x 1200 the height gives it, so 240 x 480.
TEST(AnoItemTest, ImageBitmapFitsIntoVga)
{
    const struct {
        int width, height;
        SIZE expected;
    } cases[] = {
        {1600, 600, {640, 240}}, // wide: the width limits
        {600, 1200, {240, 480}}, // tall: the height limits
        {320, 200, {320, 200}},  // small: never enlarged
    };
    for (const auto& c : cases) {
        CImageBuffer picture;
        MakeTestPicture(picture, c.width, c.height);
        CAnoItem item;
        ASSERT_TRUE(item.SetImage("p.jpg", picture));
        CDib bitmap;
        ASSERT_TRUE(item.GetImageBitmap(bitmap)) << c.width;
        EXPECT_EQ(bitmap.GetSize(), c.expected) << c.width;
        EXPECT_EQ(bitmap.GetBitCount(), 24);
        // The bitmap shows the picture, not a blank: its centre has the picture's colour.
        CImageBuffer decoded;
        ASSERT_TRUE(item.GetImage(decoded));
        // The decoded rows are read as blue, green, red for each pixel, so px[2] is compared with
        // red. The tolerance of 24 allows for resampling.
        const COLORREF centre = bitmap.GetPixel(c.expected.cx / 2, c.expected.cy / 2);
        const uint8_t* row = decoded.GetRowPointer(c.height / 2);
        const uint8_t* px = row + 3 * (c.width / 2);
        EXPECT_NEAR(GetRValue(centre), px[2], 24);
        EXPECT_NEAR(GetGValue(centre), px[1], 24);
        EXPECT_NEAR(GetBValue(centre), px[0], 24);
    }
    // A text item holds no picture, so there is no bitmap to make.
    CAnoItem text;
    text.SetTextAnnotation("no picture");
    CDib bitmap;
    EXPECT_FALSE(text.GetImageBitmap(bitmap));
}

TEST(AnoItemTest, SoundsMustBeRiffWavePcm)
{
    TestDir dir;
    const auto wav = dir / "bell.wav";
    WriteWhole(wav, MakeTestWave());
    const auto fake = dir / "secret.wav";
    WriteWhole(fake, std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});

    CAnoItem item;
    item.SetTextAnnotation("keep me");
    // The file's content decides: bytes that do not begin a RIFF wave are refused, just as a
    // missing file is.
    EXPECT_FALSE(item.SetSoundFile(fake.string()));
    EXPECT_FALSE(item.SetSoundFile((dir / "missing.wav").string()));
    EXPECT_EQ(item.GetKind(), kAnoKindText); // refused: unchanged
    EXPECT_EQ(item.GetText(), "keep me");

    // A valid wave turns the item into a sound named after the file's stem. Exporting it writes
    // back the file's own bytes.
    ASSERT_TRUE(item.SetSoundFile(wav.string()));
    EXPECT_EQ(item.GetKind(), kAnoKindSound);
    EXPECT_EQ(item.GetText(), "bell");
    CMemFile out;
    ASSERT_TRUE(item.ExportAttachment(out));
    EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().end()), ReadWhole(wav));

    CAnoItem empty;
    CMemFile none;
    // An item with no attachment has nothing to export and returns false.
    EXPECT_FALSE(empty.ExportAttachment(none));
}

TEST(AnoItemTest, LoadAttachmentFromAnOpenFile)
{
    CAnoItem item;
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5};
    CMemFile file{std::span<const BYTE>(data)};
    // The position is moved to 3 to show that LoadAttachment reads from the start, giving all five
    // bytes.
    file.Seek(3, CFile::begin);
    ASSERT_TRUE(item.LoadAttachment(file)); // from the start, whatever the position
    EXPECT_EQ(std::vector<uint8_t>(item.GetAttachment().begin(), item.GetAttachment().end()), data);
    CMemFile empty;
    // An empty source reports success but keeps the five bytes loaded before.
    EXPECT_TRUE(item.LoadAttachment(empty)); // an empty source leaves the bytes
    EXPECT_EQ(item.GetAttachment().size(), 5u);
}

TEST(AnoItemTest, JpegClaimingMorePixelsThanItsBytesIsRefused)
{
    std::vector<uint8_t> jpeg = ReadWhole(std::filesystem::path(PVX_FIXTURES_DIR) / "exif/tiny.jpg");
    CImageBuffer picture;
    // The unedited stream decodes. The loop that follows finds the FF C0 frame header, where
    // offsets 5..8 from the marker hold height and width, high byte first.
    ASSERT_TRUE(DecodeDocumentJpeg(jpeg, picture));
    // Height and width of the frame header (SOF0) set to 60000.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = jpeg[i + 7] = 0xEA;
            jpeg[i + 6] = jpeg[i + 8] = 0x60;
            break;
        }
    // The stream's bytes are far too few for the claimed size, so the decode fails and leaves the
    // picture invalid.
    EXPECT_FALSE(DecodeDocumentJpeg(jpeg, picture));
    EXPECT_FALSE(picture.IsValid());
}

// A stored thumbnail whose header claims 2^31 - 1 pixels each way: the size check must not
// itself overflow (stride x height passes 64 bits); the item loads without its thumbnail.
TEST(AnoItemTest, ThumbnailClaimingASizeBeyondSixtyFourBitsIsDropped)
{
    CImageBuffer picture;
    MakeTestPicture(picture, 40, 30);
    CAnoItem item;
    ASSERT_TRUE(item.SetImage("/pics/a.jpg", picture));
    CMemFile stored;
    {
        CArchive ar(&stored, CArchive::store);
        // The item is stored at version 1.51, and its raw thumbnail header is then found by the
        // magic string. The patched offsets count from the start of that string.
        item.StoreTo(1.51, ar);
        ar.Close();
    }
    std::vector<uint8_t> bytes(stored.Bytes().begin(), stored.Bytes().end());
    const std::string magic = "Quenbarlotte RawImage";
    const auto at = std::search(bytes.begin(), bytes.end(), magic.begin(), magic.end()) - bytes.begin();
    // std::search returns the end when the string is absent, which makes the offset equal the size
    // and fails this check.
    ASSERT_LT(size_t(at), bytes.size());
    const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0x7F};
    bytes[at + 36] = 13; // 48 bits a pixel
    std::copy(huge, huge + 4, bytes.begin() + at + 52);
    std::copy(huge, huge + 4, bytes.begin() + at + 56);

    CMemFile in{std::span<const BYTE>(bytes)};
    CArchive ar(&in, CArchive::load);
    CAnoItem back;
    // The load must not throw. The item keeps its kind and its attachment, and only the thumbnail
    // is dropped.
    ASSERT_NO_THROW(back.Serialize(1.51, ar));
    EXPECT_EQ(back.GetKind(), kAnoKindImage);
    EXPECT_FALSE(back.GetThumbnail().IsValid());
    CImageBuffer attached;
    EXPECT_TRUE(back.GetImage(attached));
}

// Where a JPEG stream ends is found from its markers alone, whatever pieces its bytes come in: a
// segment is skipped by its length (an end marker inside one, as an embedded preview holds, is no
// end), entropy-coded data runs to the next marker, and a stream cut before its end marker, or
// bytes that begin no stream, have no end.
TEST(AnoItemTest, JpegStreamEndIsFoundFromTheMarkers)
{
    const std::vector<uint8_t> tiny = ReadWhole(std::filesystem::path(PVX_FIXTURES_DIR) / "exif/tiny.jpg");
    CImageBuffer picture;
    MakeTestPicture(picture, 64, 48);
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(EncodeDocumentJpeg(picture, 95, encoded));
    // Appends each piece to a copy of the first vector.
    const auto join = [](std::vector<uint8_t> a, std::initializer_list<std::span<const uint8_t>> rest) {
        for (std::span<const uint8_t> piece : rest)
            a.insert(a.end(), piece.begin(), piece.end());
        return a;
    };
    // The body is tiny.jpg without its start marker. After a new start marker and the preview, an
    // APP1 segment whose length of 6 covers its own two bytes plus FF D8 FF D9, the stream ends 8
    // bytes later than tiny.jpg does.
    const std::span<const uint8_t> body(tiny.begin() + 2, tiny.end());
    const std::vector<uint8_t> preview = {0xFF, 0xE1, 0x00, 0x06, 0xFF, 0xD8, 0xFF, 0xD9};
    // noEnd already ends with FF. Appending FF D9 gives FF FF D9: one fill byte, then the end
    // marker, one byte later than in tiny.jpg.
    const std::vector<uint8_t> fill = {0xFF, 0xFF, 0xD9};
    const std::vector<uint8_t> behind = {0xFF, 0xD9, 1, 2};
    const std::vector<uint8_t> noEnd(tiny.begin(), tiny.end() - 1);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<uint64_t> end;
    } cases[] = {
        {"a whole stream", tiny, tiny.size()},
        {"the encoder's stream", encoded, encoded.size()},
        {"a preview's end marker inside a segment", join({0xFF, 0xD8}, {preview, body}), tiny.size() + preview.size()},
        {"a fill byte before the end marker", join(noEnd, {std::span(fill).last(2)}), tiny.size() + 1},
        {"bytes behind the end marker", join(tiny, {std::span(behind).last(2)}), tiny.size()},
        {"cut before its end marker", noEnd, std::nullopt},
        {"a segment's length below 2", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD9}, std::nullopt},
        {"no start marker", {'R', 'I', 'F', 'F', 0xFF, 0xD9}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Feeding the whole, then single bytes, then pieces of 7 splits markers and length fields
        // across pieces.
        for (size_t piece : {c.bytes.size(), size_t(1), size_t(7)}) {
            JpegStreamEnd end;
            for (size_t at = 0; at < c.bytes.size(); at += piece)
                end.Feed(std::span(c.bytes).subspan(at, std::min(piece, c.bytes.size() - at)));
            EXPECT_EQ(end.Get(), c.end) << "in pieces of " << piece;
        }
        // Only a stream that ends at its last byte counts as one stream, so trailing bytes make it
        // false.
        EXPECT_EQ(IsOneJpegStream(c.bytes), c.end == c.bytes.size());
    }
}
