/*
 * Tests the reader of annotation descriptions. Text in code page 932 is parsed into one main
 * picture and a list of image and sound links, each carrying the rectangle of the posLink before
 * it, and every path is resolved against the folder above the description's own folder. The tests
 * cover parsing from a string, loading through an archive or a file with a size limit, the number
 * errors that empty the whole result, link path resolution and the naming rule that marks a file
 * as a description.
 */
#include "core/AnoDescription.h"

#include "platform/archive/Archive.h"
#include "platform/archive/File.h"
#include "platform/system/CodePage.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Converts test text to code page 932, as a camera writes it; text that can't be converted fails
// the test and yields an empty string.
std::string Cp932(std::string_view utf8)
{
    auto bytes = Utf8ToCp932(utf8);
    EXPECT_TRUE(bytes.has_value()) << utf8;
    return bytes.value_or("");
}

bool RectIs(const RECT& r, LONG l, LONG t, LONG rr, LONG b)
{
    return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

// A camera's layout: the description in a folder of its own name, links relative to the
// folder above it. "ソ" is 0x83 0x5C in code page 932: its trail byte is a backslash.
constexpr std::string_view kFullDescription =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
    "<posLink position=\"1 1\" areaSize=\"1 1\"><linkedImg source=\"BEFORE.JPG\"/>\r\n"
    "<Annotation mainImage=\"ANN0001\\メイン画像.JPG\">\r\n"
    "  <comment text=\"a > b\"/>\r\n"
    "  <linkedImg source=\"ANN0001\\NORECT.JPG\"/>\r\n"
    "  <posLink position=\"10 20\" areaSize=\"100 50\">\r\n"
    "    <linkedImg source=\"ANN0001\\ソース.JPG\"/>\r\n"
    "    <linkedSnd\tsource=\"ANN0001/声.WAV\" />\r\n"
    "  </posLink>\r\n"
    "  <linkedSnd source=\"ANN0001/AFTER.WAV\"/>\r\n"
    "  <posLink position=\" -5 +7 \" areaSize=\"3 4 9\"><linkedImg source=\"/media/other/x.jpg\"/></posLink>\r\n"
    "  <linkedImg source=\"\"/><linkedSnd/>\r\n"
    "</Annotation>\r\n"
    "<linkedImg source=\"AFTER_END.JPG\"/>\r\n";

TEST(AnoDescription, ReadsTheMainPictureAndLinksInFileOrder)
{
    CAnoDescReader reader;
    // The description sits in ANN0001, so the root is the folder above it, and a link such as
    // ANN0001\\x resolves under that root with its backslash turned into a slash.
    ASSERT_TRUE(reader.Parse(Cp932(kFullDescription), "/card/写真/ANN0001/ANN0001.TXT"));
    EXPECT_EQ(reader.GetRootFolder(), "/card/写真");
    EXPECT_EQ(reader.GetMainImagePath(), "/card/写真/ANN0001/メイン画像.JPG");
    // Only the five links inside the Annotation element count: the link before it, the one after
    // its end tag, and the two with an empty or missing source are left out.
    ASSERT_EQ(reader.GetLinkCount(), 5u);

    // A rectangle runs from its position to position plus areaSize: 10 20 with 100 50 gives 10,
    // 20, 110, 70, and " -5 +7 " with "3 4 9" gives -5, 7, -2, 11, so signs and surrounding spaces
    // are accepted and a third size number is ignored. The backslash trail byte of ソ stays part of
    // the name rather than acting as a separator.
    const struct {
        int32_t kind;
        RECT rect;
        const char* path;
    } expected[] = {
        {kAnoDescLinkImage, {0, 0, 0, 0}, "/card/写真/ANN0001/NORECT.JPG"},
        {kAnoDescLinkImage, {10, 20, 110, 70}, "/card/写真/ANN0001/ソース.JPG"},
        {kAnoDescLinkSound, {10, 20, 110, 70}, "/card/写真/ANN0001/声.WAV"},
        // after "/posLink" the previous rectangle holds until the next "posLink"
        {kAnoDescLinkSound, {10, 20, 110, 70}, "/card/写真/ANN0001/AFTER.WAV"},
        {kAnoDescLinkImage, {-5, 7, -2, 11}, "/media/other/x.jpg"},
    };
    for (size_t i = 0; i < reader.GetLinkCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reader.GetLinkKind(i), expected[i].kind);
        const RECT& e = expected[i].rect;
        EXPECT_TRUE(RectIs(reader.GetLinkRect(i), e.left, e.top, e.right, e.bottom));
        EXPECT_EQ(reader.GetLinkPath(i), expected[i].path);
    }
}

TEST(AnoDescription, MainPictureWithoutLinks)
{
    CAnoDescReader reader;
    // A self-closing Annotation tag followed by a stray end tag still yields the main picture.
    ASSERT_TRUE(reader.Parse("<Annotation mainImage=\"ANN0002/IMG.JPG\"/></Annotation>", "/c/ANN0002/ANN0002.TXT"));
    EXPECT_EQ(reader.GetMainImagePath(), "/c/ANN0002/IMG.JPG");
    EXPECT_EQ(reader.GetLinkCount(), 0u);
    // No "Annotation" tag at all: nothing is described.
    ASSERT_TRUE(reader.Parse("<posLink position=\"1 2\" areaSize=\"3 4\"><linkedImg source=\"a\"/>", "/c/A/A.TXT"));
    EXPECT_EQ(reader.GetMainImagePath(), "");
    EXPECT_EQ(reader.GetLinkCount(), 0u);
}

TEST(AnoDescription, RectanglesWithoutTwoNumbersEndTheLoad)
{
    // Each case gives the second posLink a bad position or areaSize. The failure discards the link
    // and the main picture already read, not only the broken rectangle.
    const char* cases[] = {
        "position=\"10\" areaSize=\"1 2\"",
        "position=\"10 20\" areaSize=\"x 2\"",
        "position=\"\" areaSize=\"1 2\"",
        "areaSize=\"1 2\"",
        "position=\"1 2\"",
        "position=\"99999999999 1\" areaSize=\"1 2\"", // not a 32-bit number
        "position=\"2147483647 0\" areaSize=\"1 0\"", // the right edge would overflow
    };
    for (const char* attributes : cases) {
        CAnoDescReader reader;
        const std::string text = std::string("<Annotation mainImage=\"m.jpg\"><linkedImg source=\"a.jpg\"/><posLink ") +
                                 attributes + "><linkedImg source=\"b.jpg\"/></posLink></Annotation>";
        EXPECT_FALSE(reader.Parse(text, "/c/ANN1/ANN1.TXT")) << attributes;
        EXPECT_EQ(reader.GetError(), CAnoDescReader::Error::BadNumbers);
        EXPECT_EQ(reader.GetLinkCount(), 0u);
        EXPECT_EQ(reader.GetMainImagePath(), "");
    }
}

TEST(AnoDescription, LoadsThroughAnArchiveAndRefusesWhatIsNoDescription)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "ANN0001";
    fs::create_directories(folder);
    const std::string path = folder + "/ANN0001.TXT";
    ScratchFolder::WriteFile(path, Cp932(kFullDescription));
    {
        // Load takes the description's path from the file behind the archive, so the links resolve
        // against the scratch folder.
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
        CArchive ar(&file, CArchive::load, 102400);
        CAnoDescReader reader;
        ASSERT_TRUE(reader.Load(ar));
        EXPECT_EQ(reader.GetDescriptionPath(), path);
        EXPECT_EQ(reader.GetMainImagePath(), scratch.Path() + "/ANN0001/メイン画像.JPG");
        EXPECT_EQ(reader.GetLinkCount(), 5u);
    }

    CAnoDescReader reader;
    // A missing file and an empty file both report Unreadable, while a file one byte over
    // kMaxFileSize reports TooLarge instead.
    EXPECT_FALSE(reader.LoadFile(scratch / "missing/ANN1.TXT"));
    EXPECT_EQ(reader.GetError(), CAnoDescReader::Error::Unreadable);
    ScratchFolder::WriteFile(path, "");
    EXPECT_FALSE(reader.LoadFile(path));
    EXPECT_EQ(reader.GetError(), CAnoDescReader::Error::Unreadable);
    ScratchFolder::WriteFile(path, std::string(CAnoDescReader::kMaxFileSize + 1, ' '));
    EXPECT_FALSE(reader.LoadFile(path));
    EXPECT_EQ(reader.GetError(), CAnoDescReader::Error::TooLarge);
}

TEST(AnoDescription, ResolvesLinksAgainstTheFolderAboveTheDescription)
{
    CAnoDescReader reader;
    // An empty text still parses and sets the folder that links resolve against.
    ASSERT_TRUE(reader.Parse("", "/a/b/ANN1/ANN1.TXT"));
    // A relative link is joined to /a/b, the folder above ANN1; a link that starts with a
    // backslash is taken as absolute.
    EXPECT_EQ(reader.ResolveLinkPath("ANN1\\x.jpg"), "/a/b/ANN1/x.jpg");
    EXPECT_EQ(reader.ResolveLinkPath("sub/y.wav"), "/a/b/sub/y.wav");
    EXPECT_EQ(reader.ResolveLinkPath("\\abs\\z.jpg"), "/abs/z.jpg");
    ASSERT_TRUE(reader.Parse("", "ANN1.TXT")); // no folder: links stay as written
    EXPECT_EQ(reader.ResolveLinkPath("x\\y.jpg"), "x/y.jpg");
}

TEST(AnoDescription, RecognisesDescriptionFilesByNameAndFolder)
{
    // A description file carries the name of its own folder plus .TXT, compared without regard to
    // case, and only names beginning with ANN count.
    const struct {
        const char* path;
        bool description;
    } cases[] = {
        {"/card/ANN0001/ANN0001.TXT", true},
        {"/card/ann0001/Ann0001.txt", true},
        {"ANN7/ANN7.TxT", true},
        {"/card/ANN0001/ANN0002.TXT", false}, // folder of another name
        {"/card/ANN0001.TXT", false},
        {"/card/ANN0001/ANN0001.JPG", false},
        {"/card/NOTE/NOTE.TXT", false}, // not "ANN..."
        {"/card/ANN0001/ANN0001", false},
        {"/card/ANN0001.TXT/ANN0001.TXT", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAnoDescriptionFile(c.path), c.description) << c.path;
}

} // namespace
