#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "media/image/AppPalette.h"
#include "media/image/Dib.h"
#include "media/image/DibConvert.h"
#include "media/image/ImageBuffer.h"
#include "media/testsupport/MediaTestSupport.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/archive/MemFile.h"

namespace {

int32_t Fx(int v) { return v << 16; }

TEST(AppPalette, MappingAndStockTables)
{
    struct { int r, g, b, index; } cases[] = {
        {128, 128, 128, 7}, {64, 64, 64, 228}, {0, 0, 0, 226}, {224, 224, 224, 233},
        {255, 0, 0, 190}, {26, 0, 0, 46}, {25, 0, 0, 10}, {51, 102, 153, 10 + 36 + 12 + 3},
        {255, 255, 255, 225},
    };
    for (auto c : cases)
        EXPECT_EQ(MapRgbToAppPalette(Fx(c.r), Fx(c.g), Fx(c.b)), c.index) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(MapRgbToAppPalette(-5, Fx(300), Fx(0)), 10 + 6 * 5); // clamped per channel
    EXPECT_EQ(FixedToByte(Fx(255) - 1), 254);

    const RGBQUAD* t = GetStockColorTable(256);
    ASSERT_NE(t, nullptr);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                const RGBQUAD& q = t[10 + 36 * r + 6 * g + b];
                ASSERT_EQ((std::vector<int>{q.rgbRed, q.rgbGreen, q.rgbBlue}),
                          (std::vector<int>{51 * r, 51 * g, 51 * b}));
            }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t[226 + i].rgbGreen, 32 * i);
    EXPECT_EQ(t[234].rgbBlue, 255);
    EXPECT_EQ(t[255].rgbRed, 255);
    EXPECT_EQ(t[0].rgbRed, 0);
    EXPECT_EQ(GetStockColorTable(2)[1].rgbGreen, 255);
    EXPECT_EQ(GetStockColorTable(16)[9].rgbRed, 255);
    EXPECT_EQ(GetStockColorTable(7), nullptr);
    EXPECT_EQ(BlendChannel(200, 100, 0), 200);
    EXPECT_EQ(BlendChannel(200, 100, 255), 100);
    EXPECT_EQ(BlendChannel(200, 100, 128), 99 + 50);
}

TEST(Dib, CreatePixelsAndBounds)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(SIZE{10, 4}, 8));
    EXPECT_EQ(dib.GetHeader().biXPelsPerMeter, 3779);
    EXPECT_EQ(dib.GetHeader().biClrUsed, 256u);
    EXPECT_EQ(dib.GetPixel(0, 0), RGB(255, 255, 255)); // white fill
    dib.SetPixel(3, 1, 190);
    EXPECT_EQ(dib.GetPixel(3, 1), RGB(255, 0, 0));
    EXPECT_EQ(dib.GetBits()[2 * dib.GetStride() + 3], 190); // bottom-up
    EXPECT_EQ(dib.GetPixel(10, 0), kDibNoPixel);
    EXPECT_EQ(dib.GetPixel(0, -1), kDibNoPixel);
    dib.SetPixel(-1, 0, 3); // ignored
    EXPECT_FALSE(dib.Create(SIZE{0, 4}, 8));
    EXPECT_FALSE(dib.Create(SIZE{4, 4}, 16));
    EXPECT_FALSE(CDib::IsValid(nullptr));

    CDib mono;
    ASSERT_TRUE(mono.Create(SIZE{9, 2}, 1, nullptr, nullptr, RGB(0, 0, 0)));
    EXPECT_EQ(mono.GetPixel(8, 1), RGB(0, 0, 0));
    mono.SetPixel(8, 1, 1);
    EXPECT_EQ(mono.GetPixel(8, 1), RGB(255, 255, 255));
    EXPECT_EQ(mono.GetImageType(), kImageType1Bit);
}

// A 16-bit DIB with bit fields (as the importer host makes them) keeps its masks through the
// packed form; Pillow reads the packed form as a BMP and sees the same colours.
TEST(Dib, PackedFormKeepsMasksAndPillowAgrees)
{
    BITMAPINFOHEADER h;
    h.biWidth = 5;
    h.biHeight = 3;
    h.biBitCount = 16;
    h.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::vector<uint8_t> bits(12 * 3);
    for (size_t i = 0; i + 1 < bits.size(); i += 2) {
        const uint16_t v = static_cast<uint16_t>(i * 2311 + 17);
        bits[i] = static_cast<uint8_t>(v);
        bits[i + 1] = static_cast<uint8_t>(v >> 8);
    }
    CDib dib;
    ASSERT_TRUE(dib.CreateFromParts(h, masks, sizeof masks, bits.data(), bits.size()));
    HGLOBAL packed = dib.CopyToGlobal();
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(GlobalSize(packed), 40u + 12 + bits.size());
    CDib back;
    ASSERT_TRUE(back.CreateFromGlobal(packed));
    EXPECT_EQ(back.GetHeader().biXPelsPerMeter, 3779);
    EXPECT_EQ(back.GetHeader().biCompression, BI_BITFIELDS);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back.GetPixel(x, y), dib.GetPixel(x, y));

    mediatest::ScratchDir dir;
    std::vector<uint8_t> file(14);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(packed));
    BITMAPFILEHEADER fh;
    fh.bfSize = static_cast<DWORD>(14 + GlobalSize(packed));
    fh.bfOffBits = 14 + 40 + 12;
    std::memcpy(file.data(), &fh, 14);
    file.insert(file.end(), p, p + GlobalSize(packed));
    GlobalUnlock(packed);
    GlobalFree(packed);
    mediatest::WriteFileBytes(dir.File("d.bmp"), file.data(), file.size());
    const CommandResult pillow = RunPythonOracle("import sys\nfrom PIL import Image\n"
                                                 "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                                 "print(' '.join('%d,%d,%d' % im.getpixel((x, y)) "
                                                 "for y in range(3) for x in range(5)))\n",
                                                 {dir.File("d.bmp")});
    ASSERT_EQ(pillow.status, 0) << pillow.output;
    std::istringstream in(pillow.output);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            int r, g, b;
            char c;
            ASSERT_TRUE(in >> r >> c >> g >> c >> b);
            const COLORREF ours = dib.GetPixel(x, y);
            // Pillow widens 5- and 6-bit channels by scaling; we shift. Compare the top bits.
            EXPECT_EQ(GetRValue(ours) >> 3, r >> 3) << x << "," << y;
            EXPECT_EQ(GetGValue(ours) >> 2, g >> 2) << x << "," << y;
            EXPECT_EQ(GetBValue(ours) >> 3, b >> 3) << x << "," << y;
        }

    // Damaged packed forms are refused.
    HGLOBAL shortOne = GlobalAlloc(GMEM_MOVEABLE, 40 + 12 + 10);
    std::memcpy(GlobalLock(shortOne), file.data() + 14, 40 + 12 + 10);
    GlobalUnlock(shortOne);
    EXPECT_FALSE(back.CreateFromGlobal(shortOne));
    GlobalFree(shortOne);
}

TEST(Dib, WriteAndReadWithColourTable)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(SIZE{7, 3}, 4));
    dib.GetBits()[0] = 0x9F;
    CMemFile mem;
    ASSERT_TRUE(dib.Write(mem, 72.0f));
    EXPECT_EQ(mem.GetLength(), 40u + 64 + 12);
    mem.SeekToBegin();
    CDib back;
    ASSERT_TRUE(back.Read(mem));
    EXPECT_EQ(back.GetHeader().biXPelsPerMeter, 2834);
    EXPECT_EQ(back.GetColorTableSize(), 16);
    EXPECT_EQ(back.GetBits()[0], 0x9F);
}

TEST(Dib, RotateAndConversions)
{
    CDib dib;
    ASSERT_TRUE(dib.Create(SIZE{5, 3}, 24));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            dib.GetRow(y)[3 * x] = static_cast<uint8_t>(10 * y + x);
    std::vector<uint8_t> before(dib.GetBits(), dib.GetBits() + dib.GetBitsSize());
    ASSERT_TRUE(dib.Rotate(360));
    ASSERT_TRUE(dib.Rotate(0));
    EXPECT_EQ(std::vector<uint8_t>(dib.GetBits(), dib.GetBits() + dib.GetBitsSize()), before);
    ASSERT_TRUE(dib.Rotate(90)); // clockwise: the left column read bottom-up becomes the top row
    EXPECT_EQ(dib.GetSize(), (SIZE{3, 5}));
    EXPECT_EQ(dib.GetRow(0)[0], 20);
    EXPECT_EQ(dib.GetRow(0)[6], 0);
    EXPECT_EQ(dib.GetRow(4)[0], 24);

    // Cube colours and greys of the palette need no diffusion.
    CDib flat, pal;
    ASSERT_TRUE(flat.Create(SIZE{6, 4}, 24, nullptr, nullptr, RGB(51, 102, 153)));
    ASSERT_TRUE(flat.ConvertToAppPalette(pal));
    EXPECT_EQ(pal.GetBitCount(), 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(pal.GetRow(y)[x], 61);
    // A grey between palette greys is diffused: its mean survives.
    ASSERT_TRUE(flat.Create(SIZE{32, 32}, 24, nullptr, nullptr, RGB(100, 100, 100)));
    ASSERT_TRUE(flat.ConvertToAppPalette(pal));
    double sum = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            sum += GetRValue(pal.GetPixel(x, y));
    EXPECT_NEAR(sum / 1024, 100, 3);

    CDib mono;
    ASSERT_TRUE(flat.ConvertToMonochrome(mono));
    EXPECT_EQ(mono.GetBitCount(), 1);
    int whites = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            whites += mono.GetPixel(x, y) == RGB(255, 255, 255);
    EXPECT_NEAR(whites / 1024.0, 100 / 255.0, 0.03);

    // A 1-bit source expands through its own colour table (white stays white).
    CDib white1, fromMono;
    ASSERT_TRUE(white1.Create(SIZE{8, 8}, 1, nullptr, nullptr, RGB(255, 255, 255)));
    ASSERT_TRUE(white1.ConvertToAppPalette(fromMono));
    EXPECT_EQ(fromMono.GetPixel(3, 3), RGB(255, 255, 255));

    CDib big;
    ASSERT_TRUE(flat.StretchBicubic(big, SIZE{64, 48}));
    EXPECT_EQ(big.GetPixel(10, 10), RGB(100, 100, 100));
    ASSERT_TRUE(flat.StretchAverage(big, SIZE{7, 9}));
    EXPECT_EQ(big.GetPixel(6, 8), RGB(100, 100, 100));

    CDib part;
    ASSERT_TRUE(part.CreateFromRect(dib, RECT{0, 0, 6, 10}, RECT{0, 0, 3, 5}));
    EXPECT_EQ(part.GetPixel(1, 1), dib.GetPixel(0, 0));
    EXPECT_EQ(part.GetPixel(5, 9), dib.GetPixel(2, 4));
}

TEST(DibConvert, RowsInDibOrder)
{
    CImageBuffer im;
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 0, 0};
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{2, 1}, kImageTypeRgb24, 1, rgb));
    uint8_t out[16] = {};
    ASSERT_TRUE(CopyImageRowToDib(im, 0, 0, 2, out));
    EXPECT_EQ((std::vector<int>(out, out + 6)), (std::vector<int>{3, 2, 1, 6, 5, 4}));

    const uint8_t inv[] = {10, 20, 30, 99};
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{1, 1}, kImageTypeInvBgr32, 1, inv));
    ASSERT_TRUE(CopyImageRowToDib(im, 0, 0, 1, out));
    EXPECT_EQ((std::vector<int>(out, out + 3)), (std::vector<int>{245, 235, 225}));
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{1, 1}, kImageTypeInvRgb32, 1, inv));
    ASSERT_TRUE(CopyImageRowToDib(im, 0, 0, 1, out));
    EXPECT_EQ((std::vector<int>(out, out + 3)), (std::vector<int>{225, 235, 245}));

    // 15-bit rows: every pixel's two bytes, up to the right edge.
    CImageBuffer w555;
    ASSERT_TRUE(w555.Create(kStorageHeap, SIZE{16, 1}, kImageType555));
    w555.Fill(0x77);
    uint8_t row555[40] = {};
    ASSERT_TRUE(CopyImageRowToDib(w555, 0, 0, 16, row555));
    EXPECT_EQ(row555[31], 0x77);

    // 2-bit indices are widened to the DIB's 4 bits.
    const uint8_t two[] = {0x1B, 0, 0, 0}; // indices 0, 1, 2, 3
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{4, 1}, kImageType2Bit, 1, two));
    ASSERT_TRUE(CopyImageRowToDib(im, 0, 0, 4, out));
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x23);
    EXPECT_FALSE(CopyImageRowToDib(im, 2, 0, 4, out));

    BITMAPINFOHEADER h;
    FillDibHeader(im, h);
    EXPECT_EQ(h.biXPelsPerMeter, 3779);
    EXPECT_EQ(h.biBitCount, 4);

    // A whole picture: the DIB shows the top row at the top.
    CImageBuffer grey;
    ASSERT_TRUE(grey.Create(kStorageMapping, SIZE{3, 2}, kImageTypeGrey16, 0));
    grey.GetRowPointer(0)[1] = 200;
    CDib dib;
    ASSERT_TRUE(CreateDibFromImage(grey, dib));
    EXPECT_EQ(dib.GetBitCount(), 8);
    EXPECT_EQ(dib.GetPixel(0, 0), RGB(200, 200, 200));
    EXPECT_EQ(dib.GetPixel(0, 1), RGB(0, 0, 0));
    CDib cut;
    ASSERT_TRUE(CreateDibFromImageRect(grey, RECT{1, 0, 10, 10}, cut));
    EXPECT_EQ(cut.GetSize(), (SIZE{2, 2}));
    CImageBuffer cmyk;
    ASSERT_TRUE(cmyk.Create(kStorageHeap, SIZE{3, 2}, kImageTypeCmyk32));
    EXPECT_FALSE(CreateDibFromImage(cmyk, dib));
}

// A bitmap made again in the block of an emptied one (which still holds the old pixels) is the
// same as one made in a new block: every pixel from the picture, the part byte and the padding
// after each row's last whole pixel zero.
TEST(DibConvert, ABitmapMadeInAnOldBlockHoldsNothingOfTheOldPixels)
{
    const struct {
        ImageType type;
        int width;
        int bits;
    } cases[] = {{kImageTypeBgr24, 5, 24}, {kImageType8Bit, 3, 8}, {kImageType4Bit, 3, 4}, {kImageType1Bit, 11, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        CImageBuffer picture;
        ASSERT_TRUE(picture.Create(kStorageMapping, SIZE{c.width, 4}, c.type, 1));
        const int whole = c.width * c.bits / 8;
        for (int y = 0; y < 4; ++y) {
            uint8_t* row = picture.GetRowPointer(y);
            for (int i = 0; i < whole; ++i)
                row[i] = static_cast<uint8_t>(0x21 + 7 * y + i);
            if (const int part = c.width * c.bits % 8) // the part pixel's bits, the rest clear
                row[whole] = static_cast<uint8_t>(0xA5 & (0xFF << (8 - part)));
        }
        CDib dib;
        ASSERT_TRUE(dib.Create(SIZE{40, 40}, 24, nullptr, nullptr, RGB(255, 255, 255)));
        dib.Destroy();
        ASSERT_TRUE(CreateDibFromImage(picture, dib));
        ASSERT_EQ(dib.GetStride(), (c.width * c.bits + 31) / 32 * 4);
        for (int y = 0; y < 4; ++y) {
            const uint8_t* row = dib.GetRow(y);
            const uint8_t* source = picture.GetRowPointer(y);
            for (int i = 0; i < dib.GetStride(); ++i) {
                const int expected = i < whole ? source[i] : i == whole && c.width * c.bits % 8 ? source[whole] : 0;
                ASSERT_EQ(row[i], expected) << "row " << y << " byte " << i;
            }
        }
    }
}

// A bitmap of a picture whose rows already are DIB rows reads the picture's own pages: the same
// pixels as a copy, its writes never reach the picture, and it stays whole after the picture is
// gone. Every other picture is copied.
TEST(DibConvert, ABitmapSharesAPictureWithDibRowsAndKeepsItsWritesToItself)
{
    CImageBuffer picture;
    ASSERT_TRUE(picture.Create(kStorageMapping, SIZE{5, 3}, kImageTypeBgr24, 1));
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 15; ++i)
            picture.GetRowPointer(y)[i] = static_cast<uint8_t>(10 * y + i);
    CDib copied;
    ASSERT_TRUE(CreateDibFromImage(picture, copied));
    CDib shared;
    ASSERT_TRUE(CreateDibSharingImage(picture, shared));
    EXPECT_TRUE(shared.IsMappingView());
    EXPECT_FALSE(copied.IsMappingView());
    EXPECT_EQ(shared.GetHeader().biSizeImage, copied.GetHeader().biSizeImage);
    EXPECT_EQ(shared.GetBitsSize(), copied.GetBitsSize());
    ASSERT_EQ(std::memcmp(shared.GetBits(), copied.GetBits(), copied.GetBitsSize()), 0);

    // A write into the bitmap (a display matching) stays in the bitmap.
    shared.GetRow(1)[0] = 0xEE;
    EXPECT_EQ(picture.GetRowPointer(1)[0], 10);
    EXPECT_EQ(shared.GetPixel(0, 1), RGB(12, 11, 0xEE));
    // A copy of the bitmap has pixels of its own.
    CDib copy = shared;
    EXPECT_FALSE(copy.IsMappingView());
    EXPECT_EQ(copy.GetPixel(0, 1), RGB(12, 11, 0xEE));

    // The picture goes (a new one opened, the document closed): the bitmap is still whole.
    picture.Free();
    EXPECT_EQ(shared.GetPixel(4, 2), RGB(34, 33, 32));
    EXPECT_EQ(shared.GetPixel(0, 1), RGB(12, 11, 0xEE));
    // Turned, it has pixels of its own.
    ASSERT_TRUE(shared.Rotate(90));
    EXPECT_FALSE(shared.IsMappingView());
    EXPECT_EQ(shared.GetSize(), (SIZE{3, 5}));

    // Rows of another order, kind or storage are copied.
    struct Case {
        int mode;
        ImageType type;
        int bottomUp;
    } cases[] = {{kStorageHeap, kImageTypeBgr24, 1}, {kStorageMapping, kImageTypeBgr24, 0},
                 {kStorageMapping, kImageTypeRgb24, 1}, {kStorageMapping, kImageType8Bit, 1}};
    for (const Case& c : cases) {
        CImageBuffer other;
        ASSERT_TRUE(other.Create(c.mode, SIZE{5, 3}, c.type, c.bottomUp));
        other.GetRowPointer(0)[0] = 7;
        CDib dib;
        ASSERT_TRUE(CreateDibSharingImage(other, dib));
        EXPECT_FALSE(dib.IsMappingView()) << c.mode << " " << c.type << " " << c.bottomUp;
        CDib expected;
        ASSERT_TRUE(CreateDibFromImage(other, expected));
        EXPECT_EQ(std::memcmp(dib.GetBits(), expected.GetBits(), expected.GetBitsSize()), 0);
    }
    CImageBuffer empty;
    CDib none;
    EXPECT_FALSE(CreateDibSharingImage(empty, none));
}

// The pages of a large picture that goes are given, cleared, to the next picture of its size,
// but never while a bitmap or another module still sees them.
TEST(DibConvert, ThePagesABitmapSharesAreNeverGivenToAnotherPicture)
{
    const SIZE size{1400, 1000}; // 4.2 MB: a block kept for the next picture of its size
    auto make = [size](CImageBuffer& picture) {
        ASSERT_TRUE(picture.Create(kStorageMapping, size, kImageTypeBgr24, 1));
        ASSERT_NE(picture.GetBits(), nullptr);
    };
    auto allZero = [](const CImageBuffer& picture) {
        const uint8_t* bits = picture.GetBits();
        return std::all_of(bits, bits + picture.GetImageSize(), [](uint8_t b) { return b == 0; });
    };
    CImageBuffer picture;
    make(picture);
    picture.Fill(0x5A);
    CDib shared;
    ASSERT_TRUE(CreateDibSharingImage(picture, shared));
    ASSERT_TRUE(shared.IsMappingView());
    picture.Free();
    CImageBuffer next;
    make(next);
    EXPECT_TRUE(allZero(next));
    next.Fill(0x11);
    EXPECT_EQ(shared.GetRow(0)[0], 0x5A);
    EXPECT_EQ(shared.GetRow(size.cy - 1)[3 * size.cx - 1], 0x5A);

    // Nobody else sees them: the next picture of the size takes them, cleared.
    uint8_t* const pages = next.GetBits();
    next.Free();
    CImageBuffer again;
    make(again);
    EXPECT_EQ(again.GetBits(), pages);
    EXPECT_TRUE(allZero(again));

    // A module that was given the handle may still view them.
    again.Fill(0x77);
    MappedView exporter = MappedView::Map(again.GetMappingHandle(), 0, 0, false);
    ASSERT_TRUE(exporter);
    again.Free();
    CImageBuffer after;
    make(after);
    after.Fill(0x22);
    EXPECT_EQ(exporter.Data()[0], 0x77);
    EXPECT_EQ(shared.GetRow(size.cy / 2)[7], 0x5A);
}

} // namespace
