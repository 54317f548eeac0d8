#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "media/image/ImageBuffer.h"
#include "media/image/Resample.h"
#include "media/testsupport/MediaTestSupport.h"
#include "platform/system/testsupport/RunCommand.h"

namespace {

struct Case {
    const char* kind; // "bicubic" or "bilinear"
    int W, H, w, h, samples, bits, srcBottomUp, dstBottomUp;
};

int Stride(int w, int samples, int bits)
{
    return (w * samples * bits / 8 + 3) / 4 * 4;
}

std::vector<uint8_t> Source(const Case& c, uint32_t seed)
{
    std::vector<uint8_t> v(static_cast<size_t>(Stride(c.W, c.samples, c.bits)) * c.H);
    for (auto& b : v) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return v;
}

std::vector<uint8_t> Ours(const Case& c, const std::vector<uint8_t>& src)
{
    std::vector<uint8_t> dst(static_cast<size_t>(Stride(c.w, c.samples, c.bits)) * c.h, 0);
    const RECT srcRect{0, 0, c.W, c.H}, dstRect{0, 0, c.w, c.h};
    BOOL ok;
    if (std::string(c.kind) == "bicubic")
        ok = ResampleBicubic(src.data(), dst.data(), SIZE{c.W, c.H}, SIZE{c.w, c.h}, srcRect, dstRect,
                             Stride(c.W, c.samples, c.bits), Stride(c.w, c.samples, c.bits), c.samples, c.bits);
    else
        ok = ResampleAverage(src.data(), dst.data(), c.srcBottomUp, c.dstBottomUp, SIZE{c.W, c.H},
                             SIZE{c.w, c.h}, srcRect, dstRect, Stride(c.W, c.samples, c.bits),
                             Stride(c.w, c.samples, c.bits), c.samples, c.bits);
    EXPECT_TRUE(ok);
    return dst;
}

// Both resamplers against a NumPy reference written from the same rules: edge counts, phases,
// truncated table products, the 16-bit path and the bilinear weights.
TEST(Resample, MatchesNumPyReference)
{
    const Case cases[] = {
        {"bicubic", 4, 1, 8, 1, 1, 8, 1, 1},     // doubling a short row
        {"bicubic", 13, 7, 5, 3, 3, 8, 1, 1},    // shrinking
        {"bicubic", 5, 9, 17, 20, 3, 8, 1, 1},   // growing
        {"bicubic", 3, 3, 5, 5, 1, 8, 1, 1},     // taps at i + 2 past the line
        {"bicubic", 1, 1, 4, 3, 3, 8, 1, 1},     // a single pixel
        {"bicubic", 100, 60, 37, 23, 4, 8, 1, 1},
        // Shrinking by more than four: rows no output's taps reach lie between the ones used.
        {"bicubic", 181, 157, 29, 17, 3, 8, 1, 1},
        {"bicubic", 97, 203, 11, 9, 1, 8, 1, 1},
        {"bicubic", 150, 120, 13, 10, 3, 16, 1, 1},
        {"bicubic", 1, 4, 5, 6, 1, 16, 1, 1},    // 16 bits, source width 1
        {"bicubic", 7, 5, 12, 3, 3, 16, 1, 1},
        {"bicubic", 3, 3, 5, 5, 3, 16, 1, 1},
        {"bilinear", 13, 7, 5, 3, 3, 8, 1, 1},
        {"bilinear", 5, 9, 17, 20, 1, 8, 1, 0},  // flags differ: image order kept
        {"bilinear", 6, 4, 6, 4, 3, 8, 0, 1},    // same size, flags differ
        {"bilinear", 1, 1, 3, 2, 3, 8, 1, 1},
        {"bilinear", 7, 5, 12, 3, 3, 16, 0, 0},
    };
    mediatest::ScratchDir dir;
    std::ofstream list(dir.File("cases.txt"));
    std::vector<std::vector<uint8_t>> ours;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::vector<uint8_t> src = Source(c, static_cast<uint32_t>(i + 1));
        const std::string in = dir.File("in" + std::to_string(i)), out = dir.File("out" + std::to_string(i));
        mediatest::WriteFileBytes(in, src.data(), src.size());
        ours.push_back(Ours(c, src));
        list << c.kind << ' ' << c.W << ' ' << c.H << ' ' << c.w << ' ' << c.h << ' ' << c.samples << ' '
             << c.bits << ' ' << c.srcBottomUp << ' ' << c.dstBottomUp << ' ' << in << ' ' << out << '\n';
    }
    list.close();
    const CommandResult oracle = RunCommand(
        {"/usr/bin/python3", PVX_SOURCE_DIR "/media/image/tests/oracles/resample_reference.py", dir.File("cases.txt")},
        ErrorOutput::Merged);
    ASSERT_EQ(oracle.status, 0) << oracle.output;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::vector<uint8_t> expected = mediatest::ReadFileBytes(dir.File("out" + std::to_string(i)));
        ASSERT_EQ(expected.size(), ours[i].size()) << i;
        for (size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(ours[i][k], expected[k]) << c.kind << " case " << i << " byte " << k;
    }
}

TEST(Resample, EdgeCopiesAndExactPhases)
{
    // Doubling 4 pixels: outputs 0-2 copy pixel 0, 3 and 4 interpolate, 5-7 copy pixel 3.
    const uint8_t row[4] = {10, 200, 30, 250};
    uint8_t out[8] = {};
    ASSERT_TRUE(ResampleBicubic(row, out, SIZE{4, 1}, SIZE{8, 1}, RECT{0, 0, 4, 1}, RECT{0, 0, 8, 1}, 4, 8, 1, 8));
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[2], 10);
    EXPECT_EQ(out[5], 250);
    EXPECT_EQ(out[7], 250);
    EXPECT_EQ(out[4], 30); // position 2.0 lands on pixel 2: weights 1, 0, 0, 0
    EXPECT_EQ(CubicKernel(0), 1.0);
    EXPECT_EQ(CubicKernel(1), 0.0);
    EXPECT_EQ(CubicKernel(2), 0.0);

    EXPECT_FALSE(ResampleBicubic(nullptr, out, SIZE{4, 1}, SIZE{8, 1}, RECT{0, 0, 4, 1}, RECT{0, 0, 8, 1}, 4, 8, 1, 8));
    EXPECT_FALSE(ResampleBicubic(row, out, SIZE{4, 1}, SIZE{8, 1}, RECT{0, 0, 0, 1}, RECT{0, 0, 8, 1}, 4, 8, 1, 8));
    EXPECT_FALSE(ResampleBicubic(row, out, SIZE{4, 1}, SIZE{8, 1}, RECT{0, 0, 4, 1}, RECT{0, 0, 8, 1}, 4, 8, 1, 5));
}

TEST(Resample, ImageBufferPaths)
{
    // Same size through the bilinear path copies the bytes.
    CImageBuffer a;
    ASSERT_TRUE(a.Create(kStorageHeap, SIZE{9, 7}, kImageTypeBgr24));
    for (int y = 0; y < 7; ++y)
        for (int i = 0; i < 27; ++i)
            a.GetRowPointer(y)[i] = static_cast<uint8_t>(y * 40 + i);
    CImageBuffer b(a);
    ASSERT_TRUE(b.ResizeTo(SIZE{9, 7}, kResampleAverage));
    EXPECT_EQ(std::memcmp(a.GetBits(), b.GetBits(), a.GetImageSize()), 0);

    // Palette images are taken to 24 bits before they are scaled, never interpolated as indices.
    RGBQUAD pal[256] = {};
    pal[1] = RGBQUAD{0, 0, 255, 0};
    CImageBuffer idx;
    ASSERT_TRUE(idx.Create(kStorageHeap, SIZE{8, 8}, kImageType8Bit, 1, nullptr, pal));
    idx.Fill(1);
    ASSERT_TRUE(idx.ScaleToFit(SIZE{4, 4}, kResampleBicubic));
    EXPECT_EQ(idx.GetImageType(), kImageTypeRgb24);
    EXPECT_EQ(idx.GetStorageMode(), kStorageMapping);
    EXPECT_EQ(idx.GetSize(), (SIZE{4, 4}));
    EXPECT_EQ(idx.GetRowPointer(2)[3], 255); // red
    EXPECT_EQ(idx.GetRowPointer(2)[4], 0);

    CImageBuffer bits1; // 1-bit pictures cannot be scaled: FALSE, picture unchanged
    ASSERT_TRUE(bits1.Create(kStorageHeap, SIZE{16, 16}, kImageType1Bit));
    EXPECT_FALSE(bits1.ResizeTo(SIZE{8, 8}, kResampleAverage));
    EXPECT_EQ(bits1.GetSize(), (SIZE{16, 16}));

    // Four-byte pixels keep all four bytes per pixel through the bilinear step.
    CImageBuffer inv;
    ASSERT_TRUE(inv.Create(kStorageHeap, SIZE{3, 3}, kImageTypeInvBgr32));
    inv.Fill(0x40);
    ASSERT_TRUE(inv.ResizeTo(SIZE{5, 4}, kResampleAverage));
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(inv.GetRowPointer(y)[i], 0x40);

    CImageBuffer wide; // ScaleToFit keeps the aspect ratio
    ASSERT_TRUE(wide.Create(kStorageHeap, SIZE{100, 50}, kImageTypeGrey8));
    ASSERT_TRUE(wide.ScaleToFit(SIZE{40, 40}, kResampleAverage));
    EXPECT_EQ(wide.GetSize(), (SIZE{40, 20}));
}

} // namespace
