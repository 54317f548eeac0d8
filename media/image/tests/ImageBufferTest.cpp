/*
 * Tests CImageBuffer's row stride rule, its limits on creation, bottom-up row order, the three
 * storage modes, cropping and pasting by rectangle, depth conversion to 24 bits and quarter-turn
 * rotation. Two helpers write and read pixels only through GetRowPointer, so every check uses the
 * same row addressing that callers of the class use. Rotation is checked against Pillow's
 * transpose, run as a Python subprocess, which reports for each output position the index of the
 * source pixel that lands there. Tests that use mapped or temp-file storage keep a
 * mediatest::ScratchDir alive while those buffers exist.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

#include "media/image/ImageBuffer.h"
#include "media/testsupport/MediaTestSupport.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/archive/Archive.h"
#include "platform/archive/MemFile.h"

namespace {

// A buffer whose every stored byte is distinct-ish, so misplaced bytes show.
void FillPattern(CImageBuffer& im, int seed = 0)
{
    // Writes y*31 + i*7 + seed (mod 256) over the whole stride, padding included; for example,
    // seed 0 gives row 1 byte 2 the value 31 + 14 = 45.
    for (int y = 0; y < im.GetHeight(); ++y) {
        uint8_t* row = im.GetRowPointer(y);
        // ASSERT_NE in a helper returns only from the helper, which is why the helper returns
        // void.
        ASSERT_NE(row, nullptr);
        for (int i = 0; i < im.GetStride(); ++i)
            row[i] = static_cast<uint8_t>(y * 31 + i * 7 + seed);
    }
}

// The pixel at (x, y) as an integer of the type's stored bits.
uint64_t PixelAt(const CImageBuffer& im, int x, int y)
{
    const uint8_t* row = im.GetRowPointer(y);
    const int bits = im.GetBitsPerPixel();
    // Sub-byte pixels are packed from the high bit down. For 4 bits, pixel 3 covers bits 12..15,
    // which is byte 1 with shifts 3..0, so it reads the low nibble.
    if (bits < 8) {
        uint64_t v = 0;
        for (int b = 0; b < bits; ++b) {
            // The product is taken in 64 bits so that a wide row cannot overflow int.
            const int64_t at = static_cast<int64_t>(x) * bits + b;
            v = (v << 1) | ((row[at >> 3] >> (7 - (at & 7))) & 1);
        }
        return v;
    }
    // Multi-byte pixels are read little-endian: the bytes 01 02 03 of a 24-bit pixel give
    // 0x030201.
    uint64_t v = 0;
    for (int i = bits / 8 - 1; i >= 0; --i)
        v = (v << 8) | row[static_cast<int64_t>(x) * (bits / 8) + i];
    return v;
}

TEST(ImageBuffer, StrideRule)
{
    // The bit width rounds up to whole bytes, then to a multiple of 4 unless the third argument is
    // true: 5*24 = 120 bits = 15 bytes padded to 16, 5*15 = 75 bits = 10 bytes padded to 12, 9*1 =
    // 9 bits = 2 bytes padded to 4.
    EXPECT_EQ(CImageBuffer::CalcStride(5, 24, false), 16);
    EXPECT_EQ(CImageBuffer::CalcStride(5, 15, false), 12);
    EXPECT_EQ(CImageBuffer::CalcStride(5, 24, true), 15);
    EXPECT_EQ(CImageBuffer::CalcStride(9, 1, false), 4);
    CImageBuffer im;
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{5, 2}, kImageTypeInvRgb32));
    EXPECT_EQ(im.GetStride(), 20); // four bytes a pixel, as the importers deliver them
    // Bgr555 takes 2 bytes a pixel, so 5 pixels make 10 bytes, padded to 12.
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{5, 2}, kImageTypeBgr555));
    EXPECT_EQ(im.GetStride(), 12);
    EXPECT_EQ(im.GetBytesPerPixel(), 2);
}

TEST(ImageBuffer, CreateRejectsBadOrOverflowingSizes)
{
    CImageBuffer im;
    // At 3 bytes a pixel, 43691 gives 131073 bytes, padded to 131076; times 32768 that is
    // 4,295,098,368, which is just past 2^32. The last two sizes go further past it, and
    // INT32_MAX*3 overflows int on its own.
    const SIZE bad[] = {{0, 5}, {5, 0}, {-3, 5}, {43691, 32768}, {65500, 65500}, {INT32_MAX, 1}};
    for (SIZE s : bad) {
        EXPECT_FALSE(im.Create(kStorageHeap, s, kImageTypeBgr24)) << s.cx << "x" << s.cy;
        // A failed Create leaves the buffer invalid with stride 0, even after earlier successful
        // attempts in the same loop.
        EXPECT_FALSE(im.IsValid());
        EXPECT_EQ(im.GetStride(), 0);
    }
    EXPECT_FALSE(im.Create(kStorageHeap, SIZE{4, 4}, kImageTypeMasked16)); // no channels
    // 21 lies just past the types 1..20 that the rotation test walks through.
    EXPECT_FALSE(im.Create(kStorageHeap, SIZE{4, 4}, 21));
    EXPECT_FALSE(im.Create(7, SIZE{4, 4}, kImageTypeBgr24)); // unknown mode
}

TEST(ImageBuffer, RowsFollowTheBottomUpFlag)
{
    std::vector<uint8_t> pixels(16 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i);
    CImageBuffer up, down;
    // The fourth argument is the bottom-up flag. With it set, image row 0 is the last stored row:
    // 2 rows times a 12-byte stride into the block.
    ASSERT_TRUE(up.Create(kStorageHeap, SIZE{4, 3}, kImageTypeBgr24, 1, pixels.data()));
    ASSERT_TRUE(down.Create(kStorageHeap, SIZE{4, 3}, kImageTypeBgr24, 0, pixels.data()));
    EXPECT_EQ(up.GetRowPointer(0), up.GetBits() + 2 * 12);
    EXPECT_EQ(down.GetRowPointer(0), down.GetBits());
    // Rows outside 0..height-1 give null rather than a pointer outside the block.
    EXPECT_EQ(up.GetRowPointer(3), nullptr);
    EXPECT_EQ(up.GetRowPointer(-1), nullptr);
}

class StorageModes : public ::testing::TestWithParam<int> {
protected:
    mediatest::ScratchDir scratch;
};

TEST_P(StorageModes, PixelsPaletteAndAttach)
{
    const int mode = GetParam();
    // A width of 10 at one byte a pixel pads to a stride of 12.
    std::vector<uint8_t> pixels(12 * 300);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 13 + 5);
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    CImageBuffer im;
    ASSERT_TRUE(im.Create(mode, SIZE{10, 300}, kImageType8Bit, 1, pixels.data(), pal));
    EXPECT_TRUE(im.IsValid());
    // Temp-file storage exposes no whole-block pointer, yet its rows are still reached through
    // GetRowPointer.
    EXPECT_EQ(im.GetBits() != nullptr, mode != kStorageTempFile);
    for (int s = 0; s < 300; ++s) // stored row s is image row 299 - s
        ASSERT_EQ(std::memcmp(im.GetRowPointer(299 - s), &pixels[s * 12], 12), 0) << s;
    RGBQUAD got[300];
    // Asking for 300 entries copies and returns only the 256 an 8-bit palette has.
    EXPECT_EQ(im.GetPalette(got, 300), 256);
    // RGBQUAD is ordered blue, green, red, so entry 7 has green 255 - 7 = 248.
    EXPECT_EQ(got[7].rgbGreen, 248);

    const uint8_t* bits = im.GetBits();
    CImageBuffer other;
    // After Attach the source is empty but keeps its storage mode, so it could be created again in
    // the same mode.
    other.Attach(im);
    EXPECT_EQ(other.GetBits(), bits) << "the pixels are taken over where they are, not copied or mapped again";
    EXPECT_FALSE(im.IsValid());
    EXPECT_EQ(im.GetStorageMode(), mode);
    ASSERT_TRUE(other.IsValid());
    for (int s = 0; s < 300; s += 37)
        ASSERT_EQ(std::memcmp(other.GetRowPointer(299 - s), &pixels[s * 12], 12), 0) << s;

    other.Fill(0x5A);
    // Byte 11 is padding (the width is 10), so Fill covers padding bytes as well.
    EXPECT_EQ(other.GetRowPointer(123)[11], 0x5A);
    // Free drops the pixels but keeps the storage mode and image type.
    other.Free();
    EXPECT_FALSE(other.IsValid());
    EXPECT_EQ(other.GetStorageMode(), mode);
    EXPECT_EQ(other.GetImageType(), kImageType8Bit);
}

INSTANTIATE_TEST_SUITE_P(AllModes, StorageModes,
                         ::testing::Values(kStorageHeap, kStorageMapping, kStorageTempFile));

TEST(ImageBuffer, CreateFromRectClipsAndKeepsThePalette)
{
    RGBQUAD pal[16] = {};
    pal[3] = RGBQUAD{10, 20, 30, 0};
    CImageBuffer src;
    // A 4-bit image uses a 16-entry palette, passed here in RGBQUAD order, so entry 3 is blue 10,
    // green 20, red 30.
    ASSERT_TRUE(src.Create(kStorageHeap, SIZE{9, 6}, kImageType4Bit, 1, nullptr, pal));
    FillPattern(src);
    CImageBuffer crop;
    // Reaches past the right and bottom edges: cut to the picture.
    ASSERT_TRUE(crop.CreateFromRect(src, RECT{4, 2, 40, 40}));
    EXPECT_EQ(crop.GetSize(), (SIZE{5, 4}));
    RGBQUAD got[16];
    ASSERT_EQ(crop.GetPalette(got, 16), 16);
    EXPECT_EQ(got[3].rgbRed, 30);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PixelAt(crop, x, y), PixelAt(src, x + 4, y + 2));
    // 5 pixels at 4 bits fill 2.5 bytes; pixel 4 is the high nibble of byte 2.
    EXPECT_EQ(crop.GetRowPointer(0)[2] & 0x0F, 0); // the half byte past the last pixel stays clear
    // At 4 bits an odd left edge starts mid-byte and is refused rather than shifted; 4 starts on a
    // byte boundary.
    EXPECT_FALSE(crop.CreateFromRect(src, RECT{3, 0, 6, 2}));   // odd nibble start
    EXPECT_FALSE(crop.CreateFromRect(src, RECT{9, 0, 12, 2}));  // nothing left
    EXPECT_FALSE(crop.CreateFromRect(src, RECT{-5, -5, 0, 0}));

    CImageBuffer copy(src); // copy constructor: the whole picture and its palette
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetPaletteData()[3].rgbBlue, 10);
    EXPECT_EQ(PixelAt(copy, 8, 5), PixelAt(src, 8, 5));
}

TEST(ImageBuffer, CopyToRectFlushRightAndSubByte)
{
    CImageBuffer big, small;
    // A width of 7 at 3 bytes gives 21 bytes padded to 24; the small image's 9 bytes pad to 12.
    ASSERT_TRUE(big.Create(kStorageHeap, SIZE{7, 5}, kImageTypeBgr24));
    ASSERT_TRUE(small.Create(kStorageHeap, SIZE{3, 2}, kImageTypeBgr24));
    FillPattern(small, 3);
    // Flush with the right and bottom edges of a bottom-up block: the last stored row ends the
    // allocation, so copying padded rows would run past it.
    ASSERT_TRUE(small.CopyToRect(big, RECT{4, 3, 7, 5}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PixelAt(big, 4 + x, 3 + y), PixelAt(small, x, y));
    // A freshly created buffer is zero, so this checks that the paste stopped at x = 4.
    EXPECT_EQ(PixelAt(big, 3, 3), 0u);
    // Unlike CreateFromRect, CopyToRect fails rather than clipping a rectangle that runs past the
    // target.
    EXPECT_FALSE(small.CopyToRect(big, RECT{5, 3, 8, 5}));
    EXPECT_FALSE(small.CopyToRect(big, RECT{-1, 0, 2, 2}));

    CImageBuffer b1, s1;
    ASSERT_TRUE(b1.Create(kStorageHeap, SIZE{20, 2}, kImageType1Bit));
    ASSERT_TRUE(s1.Create(kStorageHeap, SIZE{5, 1}, kImageType1Bit));
    b1.Fill(0xFF);
    s1.Fill(0x00);
    // At 1 bit a pixel, x = 3 falls mid-byte and is refused, while 8 is byte aligned.
    EXPECT_FALSE(s1.CopyToRect(b1, RECT{3, 0, 8, 1}));
    ASSERT_TRUE(s1.CopyToRect(b1, RECT{8, 1, 13, 2}));
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(PixelAt(b1, x, 1), (x >= 8 && x < 13) ? 0u : 1u) << x;
}

TEST(ImageBuffer, ConvertToBitCount)
{
    CImageBuffer im;
    // The values 0x7C00 and 0x7FFF, read little-endian, are pure red and white. Each 5-bit channel
    // is shifted left by 3, so 31 becomes 248, and the output bytes are blue, green, red.
    const uint8_t red555[] = {0x00, 0x7C, 0xFF, 0x7F, 0, 0}; // pure red, white
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{2, 1}, kImageTypeBgr555, 1, red555));
    ASSERT_TRUE(im.ConvertToBitCount(24));
    EXPECT_EQ(im.GetImageType(), kImageTypeBgr24);
    const uint8_t* p = im.GetRowPointer(0);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3], p[4], p[5]}),
              (std::vector<int>{0, 0, 248, 248, 248, 248}));

    const uint8_t grey16[] = {0x34, 0x12, 0xFF, 0xAB, 0, 0, 0, 0};
    // The trailing arguments are 72 x 72 dpi and quality 80. The conversion must keep the quality
    // and the mapping storage mode.
    ASSERT_TRUE(im.Create(kStorageMapping, SIZE{2, 1}, kImageTypeGrey16, 1, grey16, nullptr, 72.f, 72.f, 80));
    ASSERT_TRUE(im.ConvertToBitCount(24));
    EXPECT_EQ(im.GetImageType(), kImageTypeRgb24);
    EXPECT_EQ(im.GetStorageMode(), kStorageMapping);
    EXPECT_EQ(im.GetQuality(), 80);
    p = im.GetRowPointer(0);
    // Each 16-bit grey sample keeps its high byte, so 0x1234 gives 0x12 and 0xABFF gives 0xAB.
    EXPECT_EQ(p[0], 0x12);
    EXPECT_EQ(p[5], 0xAB);

    const uint8_t grey8[] = {0x00, 0x80, 0xFF, 0};
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{3, 1}, kImageTypeGrey8, 1, grey8));
    ASSERT_TRUE(im.ConvertToBitCount(24));
    p = im.GetRowPointer(0);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]}),
              (std::vector<int>{0, 0, 0, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF}));

    const uint8_t rgb48[] = {1, 2, 3, 4, 5, 6, 0, 0};
    // Three little-endian 16-bit samples (0x0201, 0x0403, 0x0605) keep their high bytes: 2, 4 and
    // 6.
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{1, 1}, kImageTypeBgr48, 1, rgb48));
    ASSERT_TRUE(im.ConvertToBitCount(24));
    p = im.GetRowPointer(0);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{2, 4, 6}));

    RGBQUAD pal[256] = {};
    pal[2] = RGBQUAD{7, 8, 9, 0};
    const uint8_t idx[] = {2, 0, 0, 0};
    // Palette entry 2 is blue 7, green 8, red 9. The expanded pixel starts with red, so this path
    // writes the bytes in red, green, blue order.
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{1, 1}, kImageType8Bit, 1, idx, pal));
    ASSERT_TRUE(im.ConvertToBitCount(24));
    p = im.GetRowPointer(0);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{9, 8, 7}));

    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{3, 1}, kImageTypeBgr24));
    // A picture already at 24 bits converts trivially: true, with its type unchanged.
    EXPECT_TRUE(im.ConvertToBitCount(24));
    EXPECT_EQ(im.GetImageType(), kImageTypeBgr24);
    ASSERT_TRUE(im.Create(kStorageHeap, SIZE{3, 1}, kImageType4Bit));
    // Unsupported requests return false and leave the picture intact.
    EXPECT_FALSE(im.ConvertToBitCount(24));
    EXPECT_FALSE(im.ConvertToBitCount(16));
    EXPECT_TRUE(im.IsValid());
}

// Every pixel type rotated by quarter turns must move each pixel where Pillow's transpose
// moves it. Pillow gets an image of pixel numbers; its answer says which source pixel lands
// at every position.
TEST(ImageBuffer, RotationMatchesPillowTranspose)
{
    // Odd sizes in both directions make sure that no row or column lines up with a byte or 4-byte
    // boundary.
    const int W = 13, H = 5;
    const CommandResult pillow = RunPythonOracle(R"(
from PIL import Image
W, H = 13, 5
im = Image.new('I', (W, H)); im.putdata(list(range(W * H)))
for name, t in (('90', Image.Transpose.ROTATE_270), ('180', Image.Transpose.ROTATE_180),
                ('270', Image.Transpose.ROTATE_90), ('-90', Image.Transpose.ROTATE_90)):
    r = im.transpose(t)
    print(name, r.size[0], r.size[1], ' '.join(str(v) for v in r.getdata()))
)");
    ASSERT_EQ(pillow.status, 0) << pillow.output;
    std::map<int, std::vector<int>> expected;
    std::map<int, SIZE> expectedSize;
    std::istringstream lines(pillow.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        int angle, w, h;
        in >> angle >> w >> h;
        // Each output line reads: angle, width, height, then for each position in row-major order
        // the source index that lands there.
        expectedSize[angle] = SIZE{w, h};
        for (int v; in >> v;)
            expected[angle].push_back(v);
    }
    ASSERT_EQ(expected.size(), 4u);

    for (ImageType type = 1; type <= 20; ++type) {
        if (type == kImageTypeMasked16)
            continue; // never valid
        for (auto& [angle, map] : expected) {
            for (int bottomUp : {1, 0}) {
                CImageBuffer src;
                // The two resolutions differ so that a quarter turn that fails to swap them shows
                // up.
                ASSERT_TRUE(src.Create(kStorageHeap, SIZE{W, H}, type, bottomUp, nullptr, nullptr, 72.f, 150.f));
                FillPattern(src, type);
                CImageBuffer rot(src);
                rot.SetResolution(72.f, 150.f); // a copy starts at 96 dpi
                rot.Rotate(angle);
                ASSERT_EQ(rot.GetSize(), expectedSize[angle]) << type << " " << angle;
                for (int i = 0; i < rot.GetHeight(); ++i)
                    for (int j = 0; j < rot.GetWidth(); ++j) {
                        // A source index n is the pixel at (n % W, n / W).
                        const int from = map[i * rot.GetWidth() + j];
                        ASSERT_EQ(PixelAt(rot, j, i), PixelAt(src, from % W, from / W))
                            << "type " << type << " angle " << angle << " at " << j << "," << i;
                    }
                float dx, dy;
                rot.GetResolution(dx, dy);
                // Quarter turns swap the horizontal and vertical resolution, while 180 keeps them.
                EXPECT_EQ(dx, angle == 180 ? 72.f : 150.f);
            }
        }
    }
    CImageBuffer same;
    ASSERT_TRUE(same.Create(kStorageHeap, SIZE{W, H}, kImageTypeBgr24));
    uint8_t* before = same.GetBits();
    same.Rotate(360);
    same.Rotate(-720);
    // Whole turns leave the buffer untouched, down to the same pixel pointer.
    EXPECT_EQ(same.GetBits(), before);
}

TEST(ImageBuffer, RotationInTheOtherStorageModes)
{
    mediatest::ScratchDir scratch;
    CImageBuffer heap;
    ASSERT_TRUE(heap.Create(kStorageHeap, SIZE{37, 11}, kImageTypeBgr24));
    FillPattern(heap);
    heap.Rotate(90);
    for (int mode : {kStorageMapping, kStorageTempFile}) {
        CImageBuffer im;
        ASSERT_TRUE(im.Create(mode, SIZE{37, 11}, kImageTypeBgr24));
        FillPattern(im);
        im.Rotate(90);
        ASSERT_EQ(im.GetSize(), heap.GetSize());
        EXPECT_EQ(im.GetStorageMode(), mode);
        for (int y = 0; y < im.GetHeight(); ++y)
            ASSERT_EQ(std::memcmp(im.GetRowPointer(y), heap.GetRowPointer(y), im.GetStride()), 0);
    }
}

} // namespace
