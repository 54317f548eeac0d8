// Bitmap resources as DIBs: BMP files written by Pillow and ImageMagick (classic and longer
// headers, colour tables, bit fields) read through the program's bitmap lookup and compared
// with what Pillow reads; damaged files refused; and one DIB taking over another.
#include "media/image/Dib.h"
#include "media/testsupport/MediaTestSupport.h"
#include "platform/system/StringResource.h"
#include "platform/system/testsupport/RunCommand.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <sstream>

namespace {

// The map is shared by every test and holds the bytes each bitmap id resolves to; TearDown empties
// it so no test sees another's bitmaps.
std::map<uint32_t, std::vector<uint8_t>>& Bitmaps()
{
    static std::map<uint32_t, std::vector<uint8_t>> bitmaps;
    return bitmaps;
}

// Found ids hand out a span over the map's vector, which stays valid until that entry is replaced
// or the map is cleared; unknown ids give false.
bool ResolveBitmap(uint32_t id, std::span<const uint8_t>* data)
{
    const auto it = Bitmaps().find(id);
    if (it == Bitmaps().end())
        return false;
    *data = it->second;
    return true;
}

struct BitmapResources : ::testing::Test {
    mediatest::ScratchDir dir;
    void SetUp() override { SetBitmapResolver(&ResolveBitmap); }
    void TearDown() override
    {
        // The resolver is removed before the map is cleared, so it never outlives the data it
        // points into.
        SetBitmapResolver(nullptr);
        Bitmaps().clear();
    }
    // Pillow's reading of a BMP file: width, height and the pixels, top row first.
    static void PillowPixels(const std::string& path, int* w, int* h, std::vector<COLORREF>* pixels)
    {
        // The script prints the width and height on one line, then one r,g,b triple per pixel, row
        // by row from the top.
        const CommandResult pillow = RunPythonOracle("import sys\nfrom PIL import Image\n"
                                                     "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                                     "print(im.width, im.height)\n"
                                                     "print(' '.join('%d,%d,%d' % im.getpixel((x, y)) "
                                                     "for y in range(im.height) for x in range(im.width)))\n",
                                                     {path});
        ASSERT_EQ(pillow.status, 0) << pillow.output;
        std::istringstream in(pillow.output);
        ASSERT_TRUE(in >> *w >> *h);
        for (int i = 0; i < *w * *h; ++i) {
            int r, g, b;
            char c;
            // c swallows the commas; exactly w*h triples are read, and a short output fails the
            // assertion.
            ASSERT_TRUE(in >> r >> c >> g >> c >> b);
            pixels->push_back(RGB(r, g, b));
        }
    }
};

TEST_F(BitmapResources, BmpFilesOfEveryHeaderKindMatchPillow)
{
    // A colour picture, a palette picture and a black-and-white one, as Pillow writes them
    // (40-byte headers), and ImageMagick's longer headers of the same pictures.
    ASSERT_EQ(RunPythonOracle("import sys\nfrom PIL import Image\n"
                              "im = Image.new('RGB', (7, 5))\n"
                              "im.putdata([(x * 30, y * 50, (x + y) * 20) for y in range(5) for x in range(7)])\n"
                              "im.save(sys.argv[1])\n"
                              "im.quantize(6).save(sys.argv[2])\n"
                              "im.convert('1').save(sys.argv[3])\n",
                              {dir.File("rgb.bmp"), dir.File("pal.bmp"), dir.File("mono.bmp")})
                  .status,
              0);
    // ImageMagick rewrites the pictures with its longer headers: the colour one as bmp4, the
    // palette one uncompressed, and the colour one again with alpha turned on.
    ASSERT_EQ(RunCommand({"convert", dir.File("rgb.bmp"), "-define", "bmp:format=bmp4", "BMP:" + dir.File("v4.bmp")}).status, 0);
    ASSERT_EQ(RunCommand({"convert", dir.File("pal.bmp"), "-type", "Palette", "-compress", "None",
                          "BMP:" + dir.File("v5pal.bmp")}).status,
              0);
    ASSERT_EQ(RunCommand({"convert", dir.File("rgb.bmp"), "-alpha", "on", "BMP:" + dir.File("argb.bmp")}).status, 0);
    const char* files[] = {"rgb.bmp", "pal.bmp", "mono.bmp", "v4.bmp", "v5pal.bmp", "argb.bmp"};
    // Pre-increment gives the files ids 101 to 106, one each.
    uint32_t id = 100;
    for (const char* name : files) {
        SCOPED_TRACE(name);
        Bitmaps()[++id] = mediatest::ReadFileBytes(dir.File(name));
        CDib dib;
        ASSERT_TRUE(dib.LoadResource(id));
        int w = 0, h = 0;
        std::vector<COLORREF> expected;
        PillowPixels(dir.File(name), &w, &h, &expected);
        // Pillow's reading is the reference, and the comparison takes GetPixel's y as counting
        // from the top row.
        ASSERT_EQ(dib.GetSize(), (SIZE{w, h}));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(dib.GetPixel(x, y), expected[size_t(y * w + x)]) << x << "," << y;
        }
        // Only the palette depths must keep a colour table.
        if (dib.GetBitCount() <= 8) {
            EXPECT_TRUE(dib.HasColorTable());
        }
    }
    CDib dib;
    // Id 99 was never stored, so the resolver fails and so does the load.
    EXPECT_FALSE(dib.LoadResource(99)) << "no such bitmap";
}

TEST_F(BitmapResources, DamagedFilesAreRefused)
{
    ASSERT_EQ(RunPythonOracle("import sys\nfrom PIL import Image\nImage.new('RGB', (9, 9), (1, 2, 3)).save(sys.argv[1])\n",
                              {dir.File("ok.bmp")}).status,
              0);
    const std::vector<uint8_t> good = mediatest::ReadFileBytes(dir.File("ok.bmp"));
    // Each damaged copy starts from the good bytes and replaces whatever id 1 held before.
    auto damaged = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        Bitmaps()[1] = bytes;
        CDib dib;
        return dib.LoadResource(1);
    };
    // The unchanged copy loads, so each refusal below comes from its own change.
    EXPECT_TRUE(damaged([](std::vector<uint8_t>&) {}));
    EXPECT_FALSE(damaged([](std::vector<uint8_t>& b) { b.resize(b.size() - 5); })) << "rows cut short";
    EXPECT_FALSE(damaged([](std::vector<uint8_t>& b) { b[0] = 'X'; })) << "not a BMP file";
    EXPECT_FALSE(damaged([](std::vector<uint8_t>& b) { b.resize(30); })) << "header cut short";
    // Bytes 10 and 11 are the low half of the file header's pixel offset; 0xFFF0 points far past
    // this file of a few hundred bytes.
    EXPECT_FALSE(damaged([](std::vector<uint8_t>& b) { b[10] = 0xF0; b[11] = 0xFF; })) << "rows beyond the file";
    // An offset of 20 lies inside the 14-byte file header plus the 40-byte info header.
    EXPECT_FALSE(damaged([](std::vector<uint8_t>& b) { b[10] = 20; })) << "rows inside the header";
    // Byte 14 is the low byte of the info header's size; 12 is the size of the oldest header kind.
    EXPECT_FALSE(damaged([](std::vector<uint8_t>& b) { b[14] = 12; })) << "an old header";

    // Run-length coded rows are not read (the program's bitmaps are stored plain).
    ASSERT_EQ(RunCommand({"convert", dir.File("ok.bmp"), "-type", "Palette", "-compress", "RLE", "BMP3:" + dir.File("rle.bmp")})
                  .status,
              0);
    Bitmaps()[2] = mediatest::ReadFileBytes(dir.File("rle.bmp"));
    // Byte 30 is the compression field of the info header, at 14 + 16.
    ASSERT_EQ(Bitmaps()[2].at(30), 1) << "the file is RLE8 coded";
    CDib dib;
    EXPECT_FALSE(dib.LoadResource(2));
}

TEST(Dib, AttachTakesOverTheOtherDib)
{
    CDib source;
    const RGBQUAD grey[2] = {{0, 0, 0, 0}, {200, 150, 100, 0}};
    // RGBQUAD order is blue, green, red, so entry 1 is the fill colour RGB(100, 150, 200), which
    // gives rgbRed 100 below.
    ASSERT_TRUE(source.Create(SIZE{3, 2}, 1, nullptr, grey, RGB(100, 150, 200)));
    CDib target;
    ASSERT_TRUE(target.Create(SIZE{9, 9}, 24));
    // The target's own 9x9 24-bit pixels are replaced, and the source is left empty with no
    // palette.
    ASSERT_TRUE(target.Attach(source));
    EXPECT_FALSE(source.IsValid());
    EXPECT_TRUE(source.GetPalette().empty());
    EXPECT_EQ(target.GetSize(), (SIZE{3, 2}));
    EXPECT_EQ(target.GetBitCount(), 1);
    ASSERT_EQ(target.GetPalette().size(), 2u);
    EXPECT_EQ(target.GetPalette()[1].rgbRed, 100);
    EXPECT_EQ(target.GetPixel(2, 1), RGB(100, 150, 200));
    // Attaching a DIB to itself succeeds and keeps its contents.
    EXPECT_TRUE(target.Attach(target));
    CDib empty;
    // Attaching an empty DIB fails and leaves the target invalid as well.
    EXPECT_FALSE(target.Attach(empty));
    EXPECT_FALSE(target.IsValid());
}

} // namespace
