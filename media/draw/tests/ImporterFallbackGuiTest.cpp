// Pictures of any file: the importer first, then BMP, text, rendered formats and icons, and
// the error numbers of those paths.
#include "media/plugins/ImporterHost.h"
#include "media/draw/ImporterFallback.h"
#include "platform/system/CodePage.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// Only the JPEG importer: BMP files must reach the platform loader, which BMP.GIM would take.
const std::string kPattern = PVX_BINARY_DIR "/bin/Importer/JPEG.gim";

int BlackPixels(const CDib& dib)
{
    int n = 0;
    for (int y = 0; y < dib.GetSize().cy; ++y)
        for (int x = 0; x < dib.GetSize().cx; ++x)
            n += dib.GetPixel(x, y) == RGB(0, 0, 0);
    return n;
}

class ImporterFallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CImporterHost::ResetExtensionCache();
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        ASSERT_TRUE(image.save(QString::fromStdString(scratch / "pic.png")));
        ASSERT_TRUE(image.save(QString::fromStdString(scratch / "pic.bmp")));
        ASSERT_TRUE(image.save(QString::fromStdString(scratch / "pic.jpg"), "JPEG", 95));
        scratch.WriteFile(scratch / "notes.txt", "Hello\tworld\nsecond line");
        scratch.WriteFile(scratch / "README", "no extension: not text");
        scratch.WriteFile(scratch / "cut.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
    }

    int32_t Load(const std::string& name, CDib& dib, const RECT* rect = nullptr)
    {
        try {
            host.LoadPicture(scratch / name, dib, rect, nullptr, INFINITE);
        } catch (int n) {
            return n;
        }
        return 0;
    }

    ScratchFolder scratch;
    CImporterHost host{kPattern.c_str()};
};

} // namespace

TEST_F(ImporterFallbackTest, EachKindOfFileTakesItsPath)
{
    const struct {
        const char* name;
        int32_t kind;
        SIZE size;
        int bits;
    } cases[] = {
        {"pic.jpg", kLoadImporter, {20, 10}, 24},
        {"pic.bmp", kLoadPlatformBmp, {20, 10}, 24},
        {"notes.txt", kLoadText, {300, 300}, 1},
        {"pic.png", kLoadRendered, {20, 10}, 24},
        {"README", kLoadIcon, {32, 32}, 8},
    };
    for (const auto& c : cases) {
        CDib dib;
        ASSERT_EQ(Load(c.name, dib), 0) << c.name;
        EXPECT_EQ(host.GetLoadKind(), c.kind) << c.name;
        EXPECT_EQ(dib.GetSize(), c.size) << c.name;
        EXPECT_EQ(dib.GetBitCount(), c.bits) << c.name;
    }
    CDib png;
    ASSERT_EQ(Load("pic.png", png), 0);
    EXPECT_EQ(png.GetPixel(5, 5), RGB(10, 200, 30));
}

TEST_F(ImporterFallbackTest, TextIsDrawnIntoTheCallersRectangle)
{
    CDib dib;
    const RECT rect{0, 0, 120, 40};
    ASSERT_EQ(Load("notes.txt", dib, &rect), 0);
    EXPECT_EQ(dib.GetSize(), (SIZE{120, 40}));
    EXPECT_GT(BlackPixels(dib), 20);
}

// Text files are code page 932; UTF-8 is read only when the bytes cannot be code page 932.
// The same text in either encoding draws the same picture.
TEST_F(ImporterFallbackTest, TextFilesAreCodePage932OrElseUtf8)
{
    const std::string text = "日本語のテキスト\n二行目";
    const std::optional<std::string> cp932 = Utf8ToCp932(text);
    ASSERT_TRUE(cp932);
    ASSERT_FALSE(IsValidUtf8(*cp932));
    ASSERT_FALSE(IsValidCp932(text));
    scratch.WriteFile(scratch / "cp932.txt", *cp932);
    scratch.WriteFile(scratch / "utf8.txt", text);
    scratch.WriteFile(scratch / "replaced.txt", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\n\xEF\xBF\xBD");
    const RECT rect{0, 0, 160, 40};
    CDib fromCp932, fromUtf8, garbled;
    ASSERT_EQ(Load("cp932.txt", fromCp932, &rect), 0);
    ASSERT_EQ(Load("utf8.txt", fromUtf8, &rect), 0);
    ASSERT_EQ(Load("replaced.txt", garbled, &rect), 0);
    EXPECT_GT(BlackPixels(fromCp932), 50);
    EXPECT_EQ(BlackPixels(fromCp932), BlackPixels(fromUtf8));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(fromCp932.GetPixel(x, y), fromUtf8.GetPixel(x, y)) << x << "," << y;
    EXPECT_NE(BlackPixels(fromCp932), BlackPixels(garbled)) << "drawn as replacement characters";
}

TEST_F(ImporterFallbackTest, FitToRectangleTypesAreScaledIntoIt)
{
    CImporterHost::SetFitToRectExtensions({"PNG"});
    CDib dib;
    const RECT rect{0, 0, 40, 40};
    ASSERT_EQ(Load("pic.png", dib, &rect), 0);
    EXPECT_EQ(dib.GetSize(), (SIZE{40, 40}));
    CImporterHost::SetFitToRectExtensions({});
}

// Every error number the picture paths raise on this platform.
TEST_F(ImporterFallbackTest, ErrorNumbersOfThePicturePaths)
{
    scratch.WriteFile(scratch / "bad.jpg", "not a jpeg");
    scratch.WriteFile(scratch / "bad.bmp", "not a bitmap");
    const struct {
        const char* name;
        int32_t error;
    } cases[] = {
        {"bad.jpg", kImportErrFailed},   // the importer refuses it
        {"gone.jpg", kImportErrFailed},  // an importer takes the name, but there is no file
        {"bad.bmp", kImportErrFile},     // BMP that can't be read
        {"gone.txt", kImportErrFile},    // text file that can't be opened
        {"cut.png", kImportErrRender},   // a known format whose data is broken
    };
    for (const auto& c : cases) {
        CDib dib;
        EXPECT_EQ(Load(c.name, dib), c.error) << c.name;
        EXPECT_EQ(host.GetErrorNumber(), c.error) << c.name;
        EXPECT_FALSE(host.LoadPictureNoThrow(scratch / c.name, dib, nullptr, nullptr, INFINITE));
    }
}

TEST_F(ImporterFallbackTest, AnIconThatDrawsNothingGivesTheGenericFileIcon)
{
    // What a theme without a picture for the type hands out: an icon that paints nothing.
    auto inked = [](const CDib& dib) {
        int n = 0;
        for (int y = 0; y < dib.GetSize().cy; ++y)
            for (int x = 0; x < dib.GetSize().cx; ++x)
                n += dib.GetPixel(x, y) != RGB(255, 255, 255);
        return n;
    };
    CDib blank;
    CImporterFallback::DrawIcon(QIcon(), blank);
    ASSERT_TRUE(blank.IsValid());
    EXPECT_EQ(blank.GetSize(), (SIZE{32, 32}));
    EXPECT_EQ(blank.GetBitCount(), 8);
    EXPECT_GT(inked(blank), 40);
    // A file's own icon (the style's, here) is drawn as it is.
    CDib own;
    ASSERT_EQ(Load("README", own), 0);
    EXPECT_GT(inked(own), 40);
}

TEST_F(ImporterFallbackTest, AnIconsFlatColoursStayFlatInThePalettePicture)
{
    // A pale fill between palette colours, as file icons have, with a hard edge beside it.
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(240, 236, 228));
    {
        QPainter painter(&pixmap);
        painter.fillRect(0, 0, 32, 4, QColor(120, 120, 120));
    }
    CDib dib;
    CImporterFallback::DrawIcon(QIcon(pixmap), dib);
    ASSERT_TRUE(dib.IsValid());
    ASSERT_EQ(dib.GetBitCount(), 8);
    for (int y = 0; y < 32; ++y) {
        const COLORREF first = dib.GetPixel(0, y);
        for (int x = 1; x < 32; ++x)
            ASSERT_EQ(dib.GetPixel(x, y), first) << "row " << y << " is speckled at " << x;
    }
    EXPECT_NE(dib.GetPixel(0, 0), dib.GetPixel(0, 31));
}
