// Clipboard and drag data: images, file lists, the registered formats.
#include "platform/gui/Clipboard.h"

#include <QMimeData>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(Clipboard, RegisteredFormatsAreStableMimeTypes)
{
    const UINT copy = RegisterClipboardFormat("VarosenKezFileCopyCF");
    const UINT paths = RegisterClipboardFormat("VarosenKezPathListCF");
    EXPECT_GE(copy, 0xC000u);
    EXPECT_NE(copy, paths);
    EXPECT_EQ(RegisterClipboardFormat("varosenkezpathlistcf"), paths);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(GetClipboardFormatMime(paths), "application/x-VarosenKezPathListCF");
    EXPECT_EQ(GetClipboardFormatMime(0xFFFF), "");
}

TEST(Clipboard, DibCopiedAndPastedAsImage)
{
    BITMAPINFOHEADER h;
    h.biWidth = 1;
    h.biHeight = 2; // bottom-up: the first stored row is the bottom one
    h.biBitCount = 24;
    const uint8_t bits[8] = {0, 0, 255, 0, 255, 0, 0, 0}; // bottom red, top blue
    const DibView dib{&h, nullptr, 0, bits, sizeof bits};
    ASSERT_TRUE(SetClipboardMimeData(MakeDibMimeData(dib)));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    const QImage pasted = GetMimeImage(GetClipboardMimeData());
    ASSERT_EQ(pasted.size(), QSize(1, 2));
    EXPECT_EQ(pasted.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pasted.pixel(0, 1) & 0xFFFFFF, 0xFF0000u);
    h.biBitCount = 8; // no colour table: nothing is offered
    EXPECT_EQ(MakeDibMimeData(dib), nullptr);
}

TEST(Clipboard, FileListsAsUrisAndAsPathListBlocks)
{
    const std::vector<std::string> names{"/tmp/写真 1.jpg", "/tmp/b.pvx"};
    std::unique_ptr<QMimeData> uris(MakeFileListMimeData(names));
    EXPECT_TRUE(IsFormatAvailable(uris.get(), CF_HDROP));
    EXPECT_EQ(GetMimeFileList(uris.get()), names);

    const UINT pathList = RegisterClipboardFormat("VarosenKezPathListCF");
    const std::vector<uint8_t> block = MakeDropFilesBlock(names);
    QMimeData registered;
    registered.setData(QString::fromStdString(GetClipboardFormatMime(pathList)),
                       QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
    EXPECT_TRUE(IsFormatAvailable(&registered, pathList));
    EXPECT_EQ(GetMimeFileList(&registered, pathList), names);
    EXPECT_TRUE(GetMimeFileList(&registered).empty());
}

TEST(Clipboard, DropFilesBlocksAreReadWithinTheirBounds)
{
    // Narrow names are code page 932: "画像.jpg".
    std::vector<uint8_t> narrow(20, 0);
    narrow[0] = 20;
    for (int b : {0x89, 0xE6, 0x91, 0x9C, int('.'), int('j'), int('p'), int('g'), 0, int('x'), 0, 0})
        narrow.push_back(static_cast<uint8_t>(b));
    EXPECT_EQ(ReadDropFilesBlock(narrow), (std::vector<std::string>{"画像.jpg", "x"}));

    std::vector<uint8_t> unterminated = MakeDropFilesBlock({"abc"});
    unterminated.resize(unterminated.size() - 5); // cut inside the name
    EXPECT_TRUE(ReadDropFilesBlock(unterminated).empty());

    std::vector<uint8_t> badOffset(20, 0);
    badOffset[0] = 200;
    EXPECT_TRUE(ReadDropFilesBlock(badOffset).empty());
    badOffset[0] = 4; // inside the header
    EXPECT_TRUE(ReadDropFilesBlock(badOffset).empty());
    EXPECT_TRUE(ReadDropFilesBlock({}).empty());
}

// Wide names are read as the code units they are: a name that begins with what would be a
// byte-order mark names that file, and it reads back the same from a block we write.
TEST(Clipboard, DropFilesNamesKeepALeadingByteOrderMark)
{
    const std::vector<std::u16string> units = {u"\uFEFFa.jpg", u"\uFFFE\u6100b.jpg", u"\uFEFF\uFEFF", u"c.jpg"};
    const std::vector<std::string> names = {"\uFEFFa.jpg", "\uFFFE\u6100b.jpg", "\uFEFF\uFEFF", "c.jpg"};
    std::vector<uint8_t> wide(20, 0);
    wide[0] = 20;
    wide[16] = 1;
    for (const std::u16string& name : units)
        for (const char16_t unit : name + u'\0') {
            wide.push_back(static_cast<uint8_t>(unit & 0xFF));
            wide.push_back(static_cast<uint8_t>(unit >> 8));
        }
    wide.insert(wide.end(), {0, 0});
    EXPECT_EQ(ReadDropFilesBlock(wide), names);
    EXPECT_EQ(MakeDropFilesBlock(names), wide);
}

} // namespace
