/*
 * Checks the shared path, string, date and rectangle helpers against fixed inputs and expected
 * outputs. A scratch folder holds the real files that MakeUniqueFileName and ListFolder look at.
 * Each test stands alone and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media/util/DateTimeUtils.h"
#include "media/util/PathUtils.h"
#include "media/util/RectUtils.h"
#include "media/util/StringUtils.h"
#include "media/testsupport/MediaTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

TEST(PathUtils, NamesFoldersAndExtensions)
{
    std::string s;
    // The only dot lies in a folder name, so there is no extension and the output stays empty.
    EXPECT_FALSE(GetFileExt("/dir.x/file", s));
    EXPECT_EQ(s, "");
    // The extension keeps its case. With the third argument true it keeps its dot, and only the
    // last extension of a double one is taken.
    EXPECT_TRUE(GetFileExt("photo.JPG", s));
    EXPECT_EQ(s, "JPG");
    EXPECT_TRUE(GetFileExt("a/b.tar.gz", s, true));
    EXPECT_EQ(s, ".gz");
    // Type checks ignore case and accept .jpe. A longer extension that merely begins with jpg does
    // not match.
    EXPECT_TRUE(IsJpegFile("photo.JPG"));
    EXPECT_TRUE(IsJpegFile("x/photo.jpe"));
    EXPECT_FALSE(IsJpegFile("photo.jpgx"));
    EXPECT_TRUE(IsTiffFile("a.Tif"));
    EXPECT_TRUE(IsBmpFile("a.bmp"));
    EXPECT_TRUE(IsZrwFile("a.zrw"));

    // False as the third argument drops the extension. A path ending in a separator has no name
    // and gives false.
    EXPECT_TRUE(GetFileNamePart("/a/b.txt", s, false));
    EXPECT_EQ(s, "b");
    EXPECT_FALSE(GetFileNamePart("/a/", s));
    // With '\\' as separator, a drive with no separator gives no folder. The folder comes back
    // without its closing separator.
    GetFolderPart("C:", s, '\\');
    EXPECT_EQ(s, "");
    GetFolderPart("C:\\a\\b.txt", s, '\\');
    EXPECT_EQ(s, "C:\\a");
    GetFolderPart("/home/写真/b.jpg", s);
    EXPECT_EQ(s, "/home/写真");

    // A separator is added only when the folder does not already end with one. An empty folder
    // gives the name alone.
    EXPECT_EQ(JoinPath("", "a.txt"), "a.txt");
    EXPECT_EQ(JoinPath("/tmp/", "a.txt"), "/tmp/a.txt");
    EXPECT_EQ(JoinPath("/tmp", "a.txt"), "/tmp/a.txt");
    EXPECT_EQ(JoinPath("/写真", "a.txt"), "/写真/a.txt"); // a multi-byte last character

    EXPECT_TRUE(HasInvalidFileNameChar("a;b"));
    EXPECT_TRUE(HasInvalidFileNameChar("a,b"));
    EXPECT_FALSE(HasInvalidFileNameChar("a.b c"));
    // Exactly 11 characters count as invalid in a file name: ';' and ',' among them, '.' and space
    // not.
    EXPECT_EQ(InvalidFileNameChars().size(), 11u);
}

TEST(PathUtils, FilterExtensions)
{
    Strings ext;
    // The filter alternates description and pattern, and index 1 is the first pattern. Patterns
    // split on ';' and lose their "*.", and "*" gives one empty extension. An empty pattern, an
    // index past the end or a null filter gives false.
    const char* filter = "JPEG files|*.jpg;*.jpeg|All|*|Empty||";
    ASSERT_TRUE(GetFilterExtensions(filter, 1, ext));
    EXPECT_EQ(ext, (Strings{"jpg", "jpeg"}));
    ASSERT_TRUE(GetFilterExtensions(filter, 2, ext));
    EXPECT_EQ(ext, (Strings{""}));
    EXPECT_FALSE(GetFilterExtensions(filter, 3, ext));
    EXPECT_FALSE(GetFilterExtensions(filter, 4, ext));
    EXPECT_FALSE(GetFilterExtensions(nullptr, 1, ext));
}

TEST(PathUtils, UniqueNamesAndListing)
{
    mediatest::ScratchDir dir;
    // touch writes one byte so that each name exists as a regular file in the scratch folder.
    auto touch = [&](const std::string& name) { std::ofstream(dir.File(name)) << "x"; };
    touch("New.wav");
    touch("New~7.wav");
    std::string out;
    // New.wav exists, so the first free number, 1, goes after a '~'. Only the file name comes
    // back, not the folder.
    ASSERT_TRUE(MakeUniqueFileName(dir.File("New.wav"), out, true));
    EXPECT_EQ(out, "New~1.wav");
    touch("New~1.wav");
    // The trailing ~7 is cut to the title New. ~1 now exists, so ~2 is the first free number, and
    // false as the third argument leaves out the extension.
    ASSERT_TRUE(MakeUniqueFileName(dir.File("New~7.wav"), out, false));
    EXPECT_EQ(out, "New~2");
    // A missing path whose cut title exists must not give back the existing name.
    ASSERT_TRUE(MakeUniqueFileName(dir.File("New~9.wav"), out, true));
    EXPECT_EQ(out, "New~2.wav");
    // ~x is no number, so the title is not cut and the missing name comes back as it is.
    ASSERT_TRUE(MakeUniqueFileName(dir.File("Other~x.wav"), out, true));
    EXPECT_EQ(out, "Other~x.wav");

    touch("b.JPG");
    touch("a.tif");
    touch(".hidden.jpg");
    std::filesystem::create_directory(dir.File("sub"));
    Strings files, folders{"kept"};
    // Matching ignores case (b.JPG) and the hidden .hidden.jpg is left out. Here the files come in
    // name order, and folders are appended after what the array already held.
    ListFolder(dir.Path(), {"jpg", "tif"}, files, folders);
    EXPECT_EQ(files, (Strings{dir.File("a.tif"), dir.File("b.JPG")}));
    EXPECT_EQ(folders, (Strings{"kept", dir.File("sub")}));
    ListFolder(dir.Path(), {}, files, folders);
    EXPECT_EQ(files.size(), 5u);
}

TEST(StringUtils, Splitting)
{
    Strings out{"old"};
    // The output array is replaced. True drops the empty piece between the commas and false keeps
    // it, but a trailing delimiter gives no final empty piece.
    SplitString("a,,b", out, ',', true);
    EXPECT_EQ(out, (Strings{"a", "b"}));
    SplitString("a,,b", out, ',', false);
    EXPECT_EQ(out, (Strings{"a", "", "b"}));
    SplitString("a,", out, ',', false);
    EXPECT_EQ(out, (Strings{"a"}));
    Strings ex{"x"};
    // SplitStringEx appends to the array and splits on either delimiter. A quoted run stays one
    // piece, without its quotes.
    SplitStringEx("one \"two three\";four", ex, " ;", true, true);
    EXPECT_EQ(ex, (Strings{"x", "one", "two three", "four"}));
}

TEST(StringUtils, CharacterAwareEditing)
{
    // Byte layout: 亜 at 0-2, A at 3, 写 at 4-6, 真 at 7-9. Character index 4 is the end, byte 10.
    const std::string text = "亜A写真"; // 3 + 1 + 3 + 3 bytes
    EXPECT_EQ(GetCharCount(text), 4);
    EXPECT_EQ(CharIndexToByteOffset(text, 1), 3);
    EXPECT_EQ(CharIndexToByteOffset(text, 4), 10);
    EXPECT_EQ(CharIndexToByteOffset(text, 6), 6);
    // Byte 4 begins the third character, so it gives index 2. An offset past the end clamps to the
    // character count, 4.
    EXPECT_EQ(ByteOffsetToCharIndex(text, 4), 2);
    EXPECT_EQ(ByteOffsetToCharIndex(text, 100), 4);

    std::string t = "亜A";
    // Truncation counts characters, so keeping one character of 亜A keeps all three bytes of 亜.
    TruncateChars(t, 1);
    EXPECT_EQ(t, "亜"); // never half a character
    t = text;
    TruncateChars(t, 3);
    EXPECT_EQ(t, "亜A写");

    std::string r = "a写b写c";
    // Every occurrence of the multi-byte character goes, not only the first.
    RemoveChar(r, "写");
    EXPECT_EQ(r, "abc");

    // Typing inside the text removes what was just typed, not the end.
    LimitedEdit e = LimitEditText("abXcd", 3, 3, 4);
    // The text is one character over the limit. The X, typed just before the caret at byte 3,
    // goes, and the caret moves back to byte 2.
    EXPECT_EQ(e.text, "abcd");
    EXPECT_EQ(e.selStart, 2);
    // Far over the limit with the caret near the start: ends, does not hang.
    std::string longText = "x" + std::string(599, 'y');
    // 600 characters stand against a limit of 512, and only one character precedes the caret. The
    // result still holds exactly 512 characters, with the caret at the start.
    e = LimitEditText(longText, 1, 1, 512);
    EXPECT_EQ(GetCharCount(e.text), 512);
    EXPECT_EQ(e.selStart, 0);
    // The caret at byte 6 follows two characters, and both go, leaving the caret at 0. The two
    // characters still over the limit are then cut from the end.
    e = LimitEditText("写真写真写真", 6, 6, 2);
    EXPECT_EQ(e.text, "写真");
    EXPECT_EQ(e.selEnd, 0);
    e = LimitEditText("abcdef", 0, 6, 3); // a selection: cut the end
    EXPECT_EQ(e.text, "abc");
    EXPECT_EQ(e.selEnd, 3);

    // The caret at the end follows two non-digits, so it lands at byte 2 of "12". A selection
    // holding only the x collapses to 0.
    e = FilterDigits("a1b2", 4, 4);
    EXPECT_EQ(e.text, "12");
    EXPECT_EQ(e.selStart, 2);
    e = FilterDigits("x12", 0, 1);
    EXPECT_EQ(e.selStart, 0);
    EXPECT_EQ(e.selEnd, 0);

    const uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t sw[8];
    // Two four-byte pixels: the first and third byte of each swap, and the second and fourth stay.
    SwapRedBlue(sw, px, 2);
    EXPECT_EQ((std::vector<int>(sw, sw + 8)), (std::vector<int>{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST(DateTimeUtils, OleDates)
{
    SYSTEMTIME st;
    // Day 0 of an OLE date is the OLE epoch.
    ASSERT_TRUE(OleDateToSystemTime(0.0, st));
    EXPECT_EQ(st.wYear, 1899);
    EXPECT_EQ(st.wDay, 30);
    // The fraction is the time of day, and hours are not zero-padded. The two flags pick the date
    // part and the time part.
    EXPECT_EQ(FormatDateTime(46003.5, true, true), "2025/12/12 12:00:00");
    EXPECT_EQ(FormatDateTime(46003.75, false, true), "18:00:00");
    EXPECT_EQ(FormatDateTime(46003.0, true, false), "2025/12/12");
    // A negative date counts its fraction forward from its whole day, so -1.25 is one day back
    // plus 6 hours.
    EXPECT_EQ(FormatDateTime(-1.25, true, true), "1899/12/29 6:00:00");
    // A date too large to convert formats as an empty string.
    EXPECT_EQ(FormatDateTime(1e12, true, true), "");
    // The fields follow SYSTEMTIME order: year, month, weekday, day, hour, minute, second,
    // milliseconds.
    SYSTEMTIME back{2025, 12, 0, 12, 12, 0, 0, 0};
    EXPECT_DOUBLE_EQ(SystemTimeToOleDate(back), 46003.5);
    const SYSTEMTIME now = GetCurrentSystemTime();
    EXPECT_GE(now.wYear, 2024);
}

TEST(RectUtils, Fitting)
{
    const RECT target{0, 0, 200, 200}, source{0, 0, 100, 50};
    // A 100 x 50 source fits in 200 x 200 as it is and is centred: (200-100)/2 = 50 and (200-50)/2
    // = 75. Stretching doubles it to 200 x 100, centred at top 50.
    EXPECT_EQ(ShrinkRectToFit(target, source, 0), (RECT{50, 75, 150, 125}));
    EXPECT_EQ(StretchRectToFit(target, source, 0), (RECT{0, 50, 200, 150}));
    // A source or target with no width gives an empty rectangle.
    EXPECT_EQ(ShrinkRectToFit(target, RECT{0, 0, 0, 10}, 0), RECT{});
    EXPECT_EQ(ShrinkRectToFit(RECT{0, 0, 0, 10}, source, 0), RECT{});
    // 1000 x 1 scaled to 10 wide would be a hundredth of a pixel high. With 1 as the third
    // argument it comes out one pixel high, centred at 5.
    EXPECT_EQ(ShrinkRectToFit(RECT{0, 0, 10, 10}, RECT{0, 0, 1000, 1}, 1), (RECT{0, 5, 10, 6}));
    // A target whose left lies right of its right gives a result mirrored the same way.
    EXPECT_EQ(StretchRectToFit(RECT{200, 0, 0, 200}, source, 0), (RECT{200, 50, 0, 150})); // mirrored
    // 21 wide in 100 leaves 79, and half of it rounds down to 39.
    EXPECT_EQ(CenterRect(RECT{0, 0, 100, 100}, RECT{0, 0, 21, 10}), (RECT{39, 45, 60, 55}));
}

} // namespace
