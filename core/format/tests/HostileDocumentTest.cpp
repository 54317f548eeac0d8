// Documents that ask for more than the programs hold: pictures whose headers claim sizes
// outside 8..3840 pixels (however plausible the stream's length makes them), outlines of more
// than 256 entries or deeper than level 7, and many image annotations, which must not cost a
// descriptor each; documents cut short or with one count, length or flag damaged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/format/APhotoContent.h"
#include "core/format/AnoImageCodec.h"
#include "core/format/PvxFormat.h"
#include "core/format/tests/DamageSweep.h"
#include "core/format/tests/TestSupport.h"
#include "platform/archive/Archive.h"
#include "platform/archive/Exceptions.h"
#include "platform/archive/MemFile.h"

namespace {

std::vector<uint8_t> SmallJpeg()
{
    CImageBuffer picture;
    MakeTestPicture(picture, 16, 16);
    std::vector<uint8_t> jpeg;
    EXPECT_TRUE(EncodeDocumentJpeg(picture, 90, jpeg));
    return jpeg;
}

// The stream with its frame header claiming another size, lengthened by comment segments
// after its start to at least `padding` bytes more, so that its length makes the claim
// plausible to the decoder.
std::vector<uint8_t> ClaimSize(std::vector<uint8_t> jpeg, int width, int height, size_t padding = 0)
{
    const uint8_t sof[] = {0xFF, 0xC0};
    const auto at = std::search(jpeg.begin(), jpeg.end(), std::begin(sof), std::end(sof));
    EXPECT_NE(at, jpeg.end());
    at[5] = uint8_t(height >> 8), at[6] = uint8_t(height);
    at[7] = uint8_t(width >> 8), at[8] = uint8_t(width);
    std::vector<uint8_t> comments;
    while (comments.size() < padding) {
        const uint8_t marker[] = {0xFF, 0xFE, 0xFF, 0xFF}; // 65533 bytes of comment
        comments.insert(comments.end(), std::begin(marker), std::end(marker));
        comments.resize(comments.size() + 65533, ' ');
    }
    jpeg.insert(jpeg.begin() + 2, comments.begin(), comments.end());
    return jpeg;
}

// A plain document of one main picture, no annotations, image state 2 in its tail.
std::vector<uint8_t> DocumentWithMainJpeg(const std::vector<uint8_t>& jpeg, int width, int height)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar << pvx::kSignature << pvx::kCurrentVersion << "id" << "2004/01/02/03/04/05";
    ar << int32_t(kImageTypeBgr24) << int32_t(1) << int32_t(width) << int32_t(height) << 96.0f << 96.0f
       << int32_t(3) << int32_t(8);
    ar << "hostile" << int32_t(jpeg.size());
    ar.WriteBytes(jpeg);
    ar << int32_t(0) << int32_t(0) << "" << int32_t(0) << int32_t(0) << int32_t(2);
    ar.Close();
    return {file.Bytes().begin(), file.Bytes().end()};
}

CAnoItem TextItem(const std::string& text)
{
    CAnoItem item(kAnoKindText, "author", CAnoItem::GetLocalTime(), CAnoArea(RECT{1, 1, 20, 20}, kAnoShapeRect));
    item.SetText(text);
    return item;
}

size_t OpenDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace

// A few hundred kilobytes of stream make a picture of 32760 x 21840 plausible to the decoder:
// such a document opened both programs with a picture of 2 GB. A size outside the programs'
// limits is refused from the header, and the rest of the document is read as for any picture
// that does not decode.
TEST(HostileDocumentTest, MainPictureOutsideTheLimitsIsNotDecoded)
{
    const std::vector<uint8_t> small = SmallJpeg();
    struct Case {
        const char* what;
        int width;
        int height;
        size_t padding;
        bool decoded;
    };
    const Case cases[] = {
        {"32760 x 21840 in 700 KB", 32760, 21840, 700000, false},
        {"one pixel too wide", 3841, 8, 0, false},
        {"one pixel too high", 8, 3841, 0, false},
        {"one pixel too narrow", 7, 3840, 0, false},
        {"the widest", 3840, 8, 0, true},
        {"the highest", 8, 3840, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> doc = DocumentWithMainJpeg(ClaimSize(small, c.width, c.height, c.padding), c.width, c.height);
        CAPhotoContent content;
        ASSERT_NO_THROW(content.LoadFromBytes(doc));
        EXPECT_EQ(content.GetMainImage().IsValid() != FALSE, c.decoded);
        EXPECT_EQ(content.IsMainImageDamaged(), !c.decoded);
        if (c.decoded) {
            EXPECT_EQ(content.GetMainImage().GetSize(), (SIZE{c.width, c.height}));
        }
        EXPECT_EQ(content.GetMainPictureName(), "hostile");
        EXPECT_EQ(content.GetImageState(), 2); // read to its end
        EXPECT_FALSE(content.IsOutlineCut());
    }
}

// A reduced copy (for mail) of a long narrow picture must not come out thinner than the programs
// open: the reader would refuse what the authoring program sent.
TEST(HostileDocumentTest, ReducedCopyOfALongNarrowPictureStillOpens)
{
    CAPhotoContent content;
    MakeTestPicture(content.GetMainImage(), 3840, 8, kStorageMapping);
    CImageBuffer annotation;
    MakeTestPicture(annotation, 8, 3840);
    CAnoItem image = TextItem("");
    ASSERT_TRUE(image.SetImage("/photos/tower.jpg", annotation));
    content.GetEntries().emplace_back(0, image);
    content.MakeReducedCopy();

    CAPhotoContent reloaded;
    reloaded.LoadFromBytes(content.BuildFileBytes());
    ASSERT_TRUE(reloaded.GetMainImage().IsValid());
    EXPECT_EQ(reloaded.GetMainImage().GetSize(), (SIZE{1024, 8}));
    ASSERT_EQ(reloaded.GetEntries().size(), 1u);
    CImageBuffer picture;
    ASSERT_TRUE(reloaded.GetEntries()[0].GetItem().GetImage(picture));
    EXPECT_EQ(picture.GetSize(), (SIZE{8, 480}));
}

// The programs hold 256 entries down to level 7. A document with more, or deeper ones, loads
// up to the first entry beyond and stops reading there: nothing behind it (not even the
// profile and tail) is read, and the content is read-only, so that a save cannot drop the rest.
TEST(HostileDocumentTest, OutlineBeyondWhatTheProgramsHoldStopsTheReading)
{
    struct Case {
        const char* what;
        std::vector<int> levels;
        size_t kept;
    };
    std::vector<int> deepest;
    for (int level = 0; level <= pvx::kMaxOutlineLevel; ++level)
        deepest.push_back(level);
    std::vector<int> tooDeep = deepest;
    tooDeep.push_back(pvx::kMaxOutlineLevel + 1);
    tooDeep.push_back(0);
    const Case cases[] = {
        {"256 entries", std::vector<int>(256, 0), 256},
        {"300 entries", std::vector<int>(300, 0), 256},
        {"down to level 7", deepest, deepest.size()},
        {"an entry at level 8", tooDeep, deepest.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAPhotoContent content;
        for (int level : c.levels)
            content.GetEntries().emplace_back(level, TextItem(std::to_string(content.GetEntries().size())));
        content.SetProfileBytes(CByteBlob(std::vector<uint8_t>{1, 2, 3}));
        content.SetImageState(2);
        CAPhotoContent loaded;
        loaded.LoadFromBytes(content.BuildFileBytes());
        ASSERT_EQ(loaded.GetEntries().size(), c.kept);
        EXPECT_EQ(loaded.GetEntries().back().GetItem().GetText(), std::to_string(c.kept - 1));
        const bool cut = c.kept < c.levels.size();
        EXPECT_EQ(loaded.IsOutlineCut(), cut);
        EXPECT_EQ(loaded.IsReadOnly(), cut);
        EXPECT_EQ(loaded.GetProfileBytes().IsSet(), !cut);
        EXPECT_EQ(loaded.GetImageState(), cut ? 1 : 2);
    }
    // The next load starts afresh.
    CAPhotoContent big;
    for (int i = 0; i <= pvx::kMaxEntries; ++i)
        big.GetEntries().emplace_back(0, TextItem("x"));
    CAPhotoContent one;
    one.GetEntries().emplace_back(0, TextItem("one"));
    CAPhotoContent loaded;
    loaded.LoadFromBytes(big.BuildFileBytes());
    ASSERT_TRUE(loaded.IsOutlineCut());
    loaded.LoadFromBytes(one.BuildFileBytes());
    EXPECT_FALSE(loaded.IsOutlineCut());
    EXPECT_FALSE(loaded.IsReadOnly());
}

// A document cut short inside its outline or its profile opened without its last entries or
// its colour space and editable, so that a save replaced the file with less. What was read
// stays and the content is read-only. A cut inside the tail keeps all but the flags, which take
// their defaults, and is read-only too: the stored flags are unknown.
TEST(HostileDocumentTest, DocumentCutShortKeepsWhatWasReadAndIsReadOnly)
{
    const auto build = [](int entries) {
        CAPhotoContent content;
        for (int i = 0; i < entries; ++i)
            content.GetEntries().emplace_back(i == 0 ? 0 : 1, TextItem(std::to_string(i)));
        content.SetProfileBytes(CByteBlob(std::vector<uint8_t>{1, 2, 3}));
        content.SetImageState(2);
        return content.BuildFileBytes();
    };
    const std::vector<uint8_t> whole = build(3);
    // Behind the outline: the profile's 4 + 3 bytes, its path and code (1 + 4), the tail (4 + 4).
    const size_t behindOutline = 20;
    const size_t outlineStart = build(0).size() - behindOutline - 4;
    struct Case {
        const char* what;
        size_t kept;
        size_t entries;
        bool broken;
        bool profile;
    };
    const Case cases[] = {
        {"whole", whole.size(), 3, false, true},
        {"cut inside the image state", whole.size() - 2, 3, true, true},
        {"cut before the read-only flag", whole.size() - 8, 3, true, true},
        {"cut inside the profile", whole.size() - behindOutline + 2, 3, true, false},
        {"cut inside the last entry", whole.size() - behindOutline - 1, 2, true, false},
        {"cut inside the entry count", outlineStart + 2, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAPhotoContent loaded;
        ASSERT_NO_THROW(loaded.LoadFromBytes(std::span<const uint8_t>(whole).first(c.kept)));
        ASSERT_EQ(loaded.GetEntries().size(), c.entries);
        for (size_t i = 0; i < c.entries; ++i)
            EXPECT_EQ(loaded.GetEntries()[i].GetItem().GetText(), std::to_string(i));
        EXPECT_EQ(loaded.IsCutShort(), c.broken);
        EXPECT_FALSE(loaded.IsOutlineCut());
        EXPECT_EQ(loaded.IsReadOnly(), c.broken);
        EXPECT_EQ(loaded.GetImageState(), c.kept == whole.size() ? 2 : 1);
        EXPECT_EQ(loaded.GetProfileBytes().IsSet(), c.profile);
    }
    // The next load starts afresh.
    CAPhotoContent loaded;
    loaded.LoadFromBytes(std::span<const uint8_t>(whole).first(whole.size() - behindOutline - 1));
    ASSERT_TRUE(loaded.IsCutShort());
    loaded.LoadFromBytes(whole);
    EXPECT_FALSE(loaded.IsCutShort());
    EXPECT_FALSE(loaded.IsReadOnly());
}

// Everything a save would write again: the tail's flags aside, which a cut inside the tail
// leaves at their defaults.
bool SameDocument(const CAPhotoContent& a, const CAPhotoContent& b)
{
    const CImageBuffer& pa = a.GetMainImage();
    const CImageBuffer& pb = b.GetMainImage();
    if (a.GetMainPictureName() != b.GetMainPictureName() || (pa.IsValid() != FALSE) != (pb.IsValid() != FALSE) ||
        (pa.IsValid() && pa.GetSize() != pb.GetSize()))
        return false;
    if (a.GetProfileBytes() != b.GetProfileBytes() || a.GetProfilePath() != b.GetProfilePath() ||
        a.GetProfileCode() != b.GetProfileCode() || a.GetEntries().size() != b.GetEntries().size())
        return false;
    for (size_t i = 0; i < a.GetEntries().size(); ++i) {
        const CAnoEntry& ea = a.GetEntries()[i];
        const CAnoEntry& eb = b.GetEntries()[i];
        if (ea.GetLevel() != eb.GetLevel() || !ea.GetItem().Equals(eb.GetItem()))
            return false;
    }
    return true;
}

// A document cut inside its picture, or whose picture claims more bytes than the file holds,
// loaded editable without its picture, entries and profile: nothing but the lack of a picture
// kept a save from replacing the file with an empty document. Real documents of several
// shapes, as the program writes them, are cut at every byte: a cut either fails to load or
// leaves the content cut short and read-only. A cut inside the tail keeps everything but the
// tail's flags.
TEST(HostileDocumentTest, EveryCutOfARealDocumentFailsOrOpensReadOnly)
{
    TestDir dir;
    WriteWhole(dir / "voice.wav", MakeTestWave());
    CImageBuffer detail;
    MakeTestPicture(detail, 40, 30);
    const std::vector<uint8_t> profile(300, 0x5A);

    struct Shape {
        const char* what;
        SIZE picture; // {0, 0}: none, stored with a count of 0
        bool profile;
        std::vector<std::pair<int, CAnoItem>> entries;
    };
    CAnoItem sound = TextItem("");
    ASSERT_TRUE(sound.SetSoundFile((dir / "voice.wav").string()));
    CAnoItem image = TextItem("");
    ASSERT_TRUE(image.SetImage("/photos/detail.jpg", detail));
    const Shape shapes[] = {
        {"a picture alone", {64, 48}, false, {}},
        {"a picture, nested notes and a profile", {96, 64}, true,
         {{0, TextItem("一")}, {1, TextItem("二")}, {0, TextItem("三")}}},
        {"a picture, a sound, an image and a note", {48, 48}, true, {{0, sound}, {0, image}, {1, TextItem("note")}}},
        {"notes without a picture", {0, 0}, true, {{0, TextItem("only")}, {0, TextItem("two")}}},
    };
    // The tail: the read-only flag and the image state.
    constexpr size_t kTail = 8;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        CAPhotoContent written;
        if (shape.picture.cx > 0)
            MakeTestPicture(written.GetMainImage(), shape.picture.cx, shape.picture.cy);
        written.SetMainPictureName("港の朝");
        if (shape.profile) {
            written.SetProfileBytes(CByteBlob(profile));
            written.SetProfilePath("/profiles/camera.icc");
            written.SetProfileCode(17);
        }
        for (const auto& [level, item] : shape.entries)
            written.GetEntries().emplace_back(level, item);
        written.SetImageState(2);
        const std::vector<uint8_t> file = written.BuildFileBytes();

        CAPhotoContent whole;
        whole.LoadFromBytes(file);
        ASSERT_FALSE(whole.IsCutShort());
        ASSERT_FALSE(whole.IsMainImageDamaged());
        ASSERT_FALSE(whole.IsReadOnly());
        ASSERT_EQ(whole.GetImageState(), 2);
        ASSERT_EQ(whole.GetEntries().size(), shape.entries.size());

        // Offsets where a load went wrong, by what went wrong.
        std::vector<size_t> notCutShort, cutShortButEditable, tailCutLostMore;
        for (size_t at = 0; at < file.size(); ++at) {
            CAPhotoContent loaded;
            try {
                loaded.LoadFromBytes(std::span<const uint8_t>(file).first(at));
            } catch (const CException&) {
                continue; // refused: nothing opens
            }
            EXPECT_FALSE(loaded.IsOutlineCut()) << at;
            // A count or an empty section cut off may lose nothing, but the loader cannot know.
            if (!loaded.IsCutShort())
                notCutShort.push_back(at);
            if (loaded.IsCutShort() && !loaded.IsReadOnly())
                cutShortButEditable.push_back(at);
            if (at >= file.size() - kTail && !SameDocument(loaded, whole))
                tailCutLostMore.push_back(at);
        }
        EXPECT_THAT(notCutShort, ::testing::IsEmpty()) << "of " << file.size() << " bytes";
        EXPECT_THAT(cutShortButEditable, ::testing::IsEmpty());
        EXPECT_THAT(tailCutLostMore, ::testing::IsEmpty());
    }
}

// Every image annotation has a thumbnail: kept in mappings, a document of 256 of them held
// 256 descriptors more (and its copies as many again), so that a few such documents used up
// the usual limit of 1024 open files.
TEST(HostileDocumentTest, ThumbnailsCostNoDescriptors)
{
    CImageBuffer picture;
    MakeTestPicture(picture, 64, 48);
    CAnoItem image = TextItem("");
    ASSERT_TRUE(image.SetImage("/photos/p.jpg", picture));
    CAPhotoContent content;
    for (int i = 0; i < pvx::kMaxEntries; ++i)
        content.GetEntries().emplace_back(0, image);
    const std::vector<uint8_t> bytes = content.BuildFileBytes();

    const size_t before = OpenDescriptors();
    CAPhotoContent loaded;
    loaded.LoadFromBytes(bytes);
    ASSERT_EQ(loaded.GetEntries().size(), size_t(pvx::kMaxEntries));
    ASSERT_TRUE(loaded.GetEntries().back().GetItem().GetThumbnail().IsValid());
    const CAPhotoContent copy(loaded);
    EXPECT_LT(OpenDescriptors(), before + 8);
}

namespace {

// Each fixture of a stored version, with the damage that can be made in it, and a document the
// program saved itself (a picture, a profile, and a note, a sound, an image and a note at levels
// 0, 1, 0, 1).
const char* const kVersionFixtures[] = {"v1.0.pvx",  "v1.1.pvx",           "v1.2.pvx", "v1.5.pvx",
                                        "v1.51.pvx", "grey-main-image.pvx", "saved-text-sound-image.pvx"};

std::vector<uint8_t> VersionFixture(const std::string& name)
{
    return ReadWhole(std::filesystem::path(PVX_FIXTURES_DIR) / "pvx" / name);
}

// A fixture loaded, and where its fields lie.
struct LoadedFixture {
    explicit LoadedFixture(const std::string& name) : file(VersionFixture(name))
    {
        whole.LoadFromBytes(file);
        EXPECT_FALSE(whole.IsCutShort()) << name;
        layout = damage::Parse(file, whole);
    }
    std::vector<uint8_t> file;
    CAPhotoContent whole;
    damage::Layout layout;
};

// A JPEG block of a document: the main picture's, or an image annotation's (whose attachment
// count stands before the block's own count).
struct PictureBlock {
    size_t count;  // the block's 32-bit count
    size_t stream; // the first byte of its JPEG stream
    size_t end;    // one past the stream's end marker
    bool annotation;
};

std::vector<PictureBlock> PictureBlocks(const damage::Layout& l)
{
    std::vector<PictureBlock> blocks;
    for (const auto& [from, to] : l.media) {
        if (l.stream[from] != 0xFF)
            continue; // a sound's RIFF stream
        const bool annotation = from >= 8 && l.IntAt(from - 8) == static_cast<int32_t>(to - from + 4);
        blocks.push_back({from - 4, from, to, annotation});
    }
    return blocks;
}

std::vector<uint8_t> Added(const damage::Layout& l, size_t at, int32_t delta)
{
    return l.WithInt(at, l.IntAt(at) + delta);
}

} // namespace

// One count or length off made the loader read the profile, its path and the tail from
// misaligned bytes without a word: the document opened editable, short of entries or profile,
// with whatever read-only flag four bytes gave, and a save wrote it so. The writer ends every
// document with its tail and stores the flag as 0 or 1: bytes behind the tail, a flag of
// another value, or a count below 0 whose bytes still stand behind it mark the load cut short
// and read-only, keeping what was read, in documents of every stored version.
TEST(HostileDocumentTest, ACountOrFlagThatCannotBeMarksTheLoadCutShort)
{
    struct Damage {
        const char* what;
        // What must stand behind the field: a count below 0 with nothing behind it stores nothing.
        enum { anything, picture, entries } needs;
        std::function<std::vector<uint8_t>(const damage::Layout&)> make;
        // Whether the entries, profile and image state stay as stored, or are read from the
        // wrong bytes.
        enum { kept, misread } rest;
    };
    const Damage damages[] = {
        {"a byte behind the tail", Damage::anything,
         [](const damage::Layout& l) {
             std::vector<uint8_t> s = l.stream;
             s.push_back(0);
             return l.Stored(s);
         },
         Damage::kept},
        {"the entry count negative", Damage::entries, [](const damage::Layout& l) { return l.WithInt(l.entryCount, -1); }, Damage::misread},
        {"the picture's count 11 too many", Damage::picture,
         [](const damage::Layout& l) { return Added(l, l.media.front().first - 4, 11); }, Damage::misread},
        {"the picture's count negative", Damage::picture, [](const damage::Layout& l) { return l.WithInt(l.media.front().first - 4, -3); },
         Damage::misread},
        {"the read-only flag 256", Damage::anything, [](const damage::Layout& l) { return l.WithInt(l.readOnly, 256); }, Damage::kept},
        {"the read-only flag 512", Damage::anything, [](const damage::Layout& l) { return l.WithInt(l.readOnly, 512); }, Damage::kept},
        {"the read-only flag -16,384,000", Damage::anything, [](const damage::Layout& l) { return l.WithInt(l.readOnly, -16384000); },
         Damage::kept},
    };
    for (const char* name : kVersionFixtures) {
        SCOPED_TRACE(name);
        const LoadedFixture fixture(name);
        const CAPhotoContent& whole = fixture.whole;
        const damage::Layout& layout = fixture.layout;
        for (const Damage& d : damages) {
            if ((d.needs == Damage::picture && !whole.GetMainImage().IsValid()) ||
                (d.needs == Damage::entries && whole.GetEntries().empty()))
                continue;
            SCOPED_TRACE(d.what);
            CAPhotoContent c;
            ASSERT_NO_THROW(c.LoadFromBytes(d.make(layout)));
            EXPECT_TRUE(c.IsCutShort());
            EXPECT_FALSE(c.IsOutlineCut());
            EXPECT_TRUE(c.IsReadOnly());
            EXPECT_EQ(c.GetMainPictureName(), whole.GetMainPictureName());
            if (d.rest == Damage::kept) {
                EXPECT_EQ(c.GetEntries().size(), whole.GetEntries().size());
                EXPECT_EQ(c.GetProfileBytes(), whole.GetProfileBytes());
                EXPECT_EQ(c.GetProfilePath(), whole.GetProfilePath());
                EXPECT_EQ(c.GetImageState(), whole.GetImageState());
            }
        }
        // The intact file again: the next load starts afresh.
        CAPhotoContent again;
        again.LoadFromBytes(layout.WithInt(layout.readOnly, 256));
        ASSERT_TRUE(again.IsCutShort());
        again.LoadFromBytes(fixture.file);
        EXPECT_FALSE(again.IsCutShort());
        EXPECT_EQ(again.IsReadOnly(), whole.IsReadOnly());
    }
}

// A count that grew by a few bytes made a picture's block swallow what follows it: the decoder
// stops at the picture's end marker, and the outline reader skips tokens it does not know, so
// the reading fell back into step with entries lost or moved a level, editable and without a
// word. Every JPEG block the writer makes holds exactly one stream, and every thumbnail's block
// exactly one raw stream: a block that holds more or less than its stream marks the load cut
// short and read-only, keeping what was read before it, in documents of every stored version.
TEST(HostileDocumentTest, ABlockThatHoldsMoreOrLessThanItsStreamMarksTheLoadCutShort)
{
    struct Damage {
        const char* what;
        bool annotation; // made in each image annotation, else in the main picture
        std::function<std::vector<uint8_t>(const damage::Layout&, const PictureBlock&)> make;
    };
    // Behind an image annotation's picture: its font (60 bytes), colour (4) and an empty point
    // list's count (2), then the thumbnail's count.
    const auto thumbnail = [](const PictureBlock& b) { return b.end + 66; };
    const Damage damages[] = {
        {"the picture's count 4 too many", false, [](const auto& l, const auto& b) { return Added(l, b.count, 4); }},
        {"the picture's count 1 too many", false, [](const auto& l, const auto& b) { return Added(l, b.count, 1); }},
        {"the picture's count 1 too few", false, [](const auto& l, const auto& b) { return Added(l, b.count, -1); }},
        {"the picture's count 2 too few", false, [](const auto& l, const auto& b) { return Added(l, b.count, -2); }},
        {"the attachment's count 4 too many", true, [](const auto& l, const auto& b) { return Added(l, b.count - 4, 4); }},
        {"the annotation picture's count 2 too few", true, [](const auto& l, const auto& b) { return Added(l, b.count, -2); }},
        {"the thumbnail's count 4 too many", true,
         [&](const auto& l, const auto& b) { return Added(l, thumbnail(b), 4); }},
        {"the thumbnail's count 4 too few", true,
         [&](const auto& l, const auto& b) { return Added(l, thumbnail(b), -4); }},
    };
    size_t made = 0;
    for (const char* name : kVersionFixtures) {
        SCOPED_TRACE(name);
        const LoadedFixture fixture(name);
        const CAPhotoContent& whole = fixture.whole;
        // The image annotations in order, with the entries before each.
        std::vector<size_t> before;
        for (size_t i = 0; i < whole.GetEntries().size(); ++i)
            if (whole.GetEntries()[i].GetItem().GetKind() == kAnoKindImage)
                before.push_back(i);
        size_t annotation = 0;
        for (const PictureBlock& block : PictureBlocks(fixture.layout)) {
            const size_t kept = block.annotation ? before.at(annotation++) : 0;
            if (block.annotation) {
                ASSERT_GT(fixture.layout.IntAt(thumbnail(block)), 72) << "a thumbnail's count";
            }
            for (const Damage& d : damages) {
                if (d.annotation != block.annotation)
                    continue;
                SCOPED_TRACE(std::string(d.what) + " at " + std::to_string(block.count));
                ++made;
                CAPhotoContent c;
                ASSERT_NO_THROW(c.LoadFromBytes(d.make(fixture.layout, block)));
                EXPECT_TRUE(c.IsCutShort());
                EXPECT_TRUE(c.IsReadOnly());
                EXPECT_FALSE(c.IsOutlineCut());
                EXPECT_EQ(c.GetMainPictureName(), whole.GetMainPictureName());
                // The picture decoded from its stream stays.
                EXPECT_EQ(c.GetMainImage().IsValid() != FALSE, whole.GetMainImage().IsValid() != FALSE);
                ASSERT_EQ(c.GetEntries().size(), kept);
                for (size_t i = 0; i < kept; ++i)
                    EXPECT_TRUE(c.GetEntries()[i].GetItem().Equals(whole.GetEntries()[i].GetItem()));
                EXPECT_FALSE(c.GetProfileBytes().IsSet());
                EXPECT_EQ(c.GetImageState(), 1);
            }
        }
        EXPECT_EQ(annotation, before.size());
    }
    EXPECT_GT(made, 20u);
}

// The documents of the report: four notes at levels 0, 1, 1, 0 behind a picture whose count had
// one bit flipped, which swallowed the entry count (the first note was lost and the others moved
// a level); v1.5.pvx saved again by the program with its picture count of 705 read as 910; and a
// 640 x 480 photo with two notes whose picture count swallowed the whole outline, which opened
// empty and editable, so that a save removed both notes from the disk.
TEST(HostileDocumentTest, APictureCountThatSwallowsWhatFollowsIsNoLongerReadAsWhole)
{
    // Notes of these texts and levels on a photo of the size.
    const auto picture = [](int width, int height, const std::vector<std::pair<const char*, int>>& notes) {
        CAPhotoContent content;
        MakeTestPicture(content.GetMainImage(), width, height);
        for (const auto& [text, level] : notes) {
            CAnoItem note = TextItem(text);
            note.SetArea(CAnoArea(RECT{10, 10, 60, 40}, kAnoShapeRect));
            content.GetEntries().emplace_back(level, note);
        }
        return content.BuildFileBytes();
    };
    CAPhotoContent fixture;
    fixture.LoadFromBytes(VersionFixture("v1.5.pvx"));
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::function<int32_t(const damage::Layout&, int32_t count)> count;
    };
    const Case cases[] = {
        // Bit 2 of the count is clear: the picture takes the entry count, the first token is read
        // as the count, and the tokens the first note's fields make are skipped until the reading
        // falls back into step.
        {"one bit flipped", picture(200, 150, {{"一", 0}, {"二", 1}, {"三", 1}, {"四", 0}}),
         [](const auto&, int32_t count) { return (count & 4) == 0 ? count ^ 4 : -1; }},
        {"705 read as 910", fixture.BuildFileBytes(), [](const auto&, int32_t count) { return count + 910 - 705; }},
        // All but the last note's thumbnail count, 0, which is then read as the entry count.
        {"swallowing the outline", picture(640, 480, {{"朝", 0}, {"夕", 0}}),
         [](const auto& l, int32_t count) { return count + static_cast<int32_t>(l.profile - 4 - l.entryCount); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAPhotoContent whole;
        whole.LoadFromBytes(c.file);
        ASSERT_FALSE(whole.IsCutShort());
        const damage::Layout layout = damage::Parse(c.file, whole);
        const size_t at = layout.media.front().first - 4;
        const int32_t count = c.count(layout, layout.IntAt(at));
        ASSERT_GT(count, layout.IntAt(at));
        CAPhotoContent loaded;
        ASSERT_NO_THROW(loaded.LoadFromBytes(layout.WithInt(at, count)));
        EXPECT_TRUE(loaded.IsCutShort());
        EXPECT_TRUE(loaded.IsReadOnly());
        EXPECT_TRUE(loaded.GetMainImage().IsValid());
        EXPECT_TRUE(loaded.GetEntries().empty());
    }
}

// A count or length of 0 or less stores nothing: the main picture is empty, an attachment or a
// thumbnail has no bytes, the outline no entries, the profile none, and the load goes on. Such
// documents, otherwise whole, opened read-only without entries the file holds.
TEST(HostileDocumentTest, ACountOfZeroOrLessStoresNothingAndTheLoadGoesOn)
{
    const auto notes = [](int count) {
        CAPhotoContent content;
        for (int i = 0; i < count; ++i)
            content.GetEntries().emplace_back(i % 2, TextItem(std::to_string(i)));
        content.SetImageState(2);
        return content.BuildFileBytes();
    };
    const std::vector<uint8_t> three = notes(3);
    const std::vector<uint8_t> none = notes(0);
    CAPhotoContent whole;
    whole.LoadFromBytes(three);
    const damage::Layout l = damage::Parse(three, whole);
    const damage::Layout empty = damage::Parse(none, CAPhotoContent());
    // The first note's attachment count: behind the entry count, its token, kind, shape and
    // bounds, and its three strings.
    const CAnoItem& first = whole.GetEntries()[0].GetItem();
    const size_t attachment = l.entryCount + 4 + 4 + 24 + damage::StoredStringSize(first.GetText()) +
                              damage::StoredStringSize(first.GetAuthor()) +
                              damage::StoredStringSize(first.FormatTimeStamp());
    ASSERT_EQ(l.IntAt(attachment), 0);
    const struct {
        const char* what;
        const damage::Layout& layout;
        size_t at;
        int32_t value;
    } cases[] = {
        {"the picture's count -1", l, l.entryCount - 4, -1},
        {"the picture's count -2^31", l, l.entryCount - 4, INT32_MIN},
        {"an attachment's count -1", l, attachment, -1},
        {"a thumbnail's count -5", l, l.profile - 4, -5},
        {"the profile's length -1", l, l.profile, -1},
        {"the entry count -1", empty, empty.entryCount, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.layout.IntAt(c.at), 0);
        CAPhotoContent intact;
        intact.LoadFromBytes(c.layout.Stored(c.layout.stream));
        CAPhotoContent loaded;
        ASSERT_NO_THROW(loaded.LoadFromBytes(c.layout.WithInt(c.at, c.value)));
        EXPECT_FALSE(loaded.IsCutShort());
        EXPECT_FALSE(loaded.IsReadOnly());
        EXPECT_FALSE(loaded.IsMainImageDamaged());
        EXPECT_TRUE(SameDocument(loaded, intact));
        EXPECT_EQ(loaded.GetImageState(), 2);
    }
}

// An annotation's attachment or thumbnail count below 0 reads no bytes; with its bytes still
// behind it, the rest of the outline is read from the wrong bytes, and the load is cut short.
TEST(HostileDocumentTest, AnAnnotationCountBelowZeroWithItsBytesBehindItIsDamage)
{
    const LoadedFixture fixture("v1.5.pvx");
    const CAPhotoContent& whole = fixture.whole;
    const damage::Layout& layout = fixture.layout;
    ASSERT_EQ(whole.GetEntries().size(), 3u);
    ASSERT_EQ(whole.GetEntries()[0].GetItem().GetKind(), kAnoKindSound);
    // The sound's RIFF stream and the image annotation's JPEG: the count stands before each.
    const auto riff = std::find_if(layout.media.begin(), layout.media.end(),
                                   [&](const auto& r) { return layout.stream[r.first] == 'R'; });
    ASSERT_NE(riff, layout.media.end());
    // Behind the image annotation's picture: its font (60 bytes), colour (4) and point count (2).
    const size_t thumbnailCount = layout.media.back().second + 66;
    const struct {
        const char* what;
        size_t at;
    } cases[] = {{"the sound's count", riff->first - 4}, {"the thumbnail's count", thumbnailCount}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAPhotoContent loaded;
        loaded.LoadFromBytes(layout.WithInt(c.at, -1));
        EXPECT_TRUE(loaded.IsCutShort());
        EXPECT_TRUE(loaded.IsReadOnly());
    }
}

// The fixtures whose stored flag is 0, and a document the program saved, damaged one field at a
// time: of 1,424 such copies of v1.5.pvx, 20 loaded editable with entries or profile lost or with
// a read-only flag neither 0 nor 1; a picture count a few bytes too large swallowed entries.
TEST(HostileDocumentTest, NoOneFieldDamageOfAFixtureLoadsEditableWithLess)
{
    for (const char* name : {"v1.1.pvx", "v1.2.pvx", "v1.5.pvx", "grey-main-image.pvx", "saved-text-sound-image.pvx"}) {
        SCOPED_TRACE(name);
        size_t loads = 0;
        EXPECT_THAT(damage::SweepOneFieldDamage(VersionFixture(name), &loads), ::testing::IsEmpty());
        EXPECT_GT(loads, 500u);
    }
}
