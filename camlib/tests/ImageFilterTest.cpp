// Sharpening filters compared with a NumPy reference that filters the whole image at once.
#include "camlib/ImageFilter.h"
#include "ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

using namespace develib;

namespace {

// One filter call: kind, level and mode go to DSCFilterExec, while depth, layout and size in
// pixels describe the buffer.
struct Case {
    int kind, level, mode;
    uint32_t depth, layout;
    int width, height;
};

// Fills stride × height bytes from a Mersenne Twister seeded with seed, so the library and the
// Python reference get the same input on every run. For depths 1 to 3 each little-endian 16-bit
// sample keeps only its top bits: 10, 12 or 14 for shifts of 6, 4 or 2.
std::vector<uint8_t> RandomImage(const Case& c, int stride, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(size_t(stride) * c.height);
    for (auto& b : bytes)
        b = uint8_t(rng());
    if (c.depth >= 1 && c.depth <= 3) {
        // Left-aligned samples: keep the bits below the sample's depth clear.
        const int shift = c.depth == 1 ? 6 : c.depth == 2 ? 4 : 2;
        // The loop steps in pairs while i + 1 < size, so an odd last byte is left as random.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // Shifting right and then left clears the low bits. For 0x1234 with a shift of 4 the
            // result is 0x1230.
            const unsigned v = unsigned(bytes[i] | bytes[i + 1] << 8) >> shift << shift;
            bytes[i] = uint8_t(v), bytes[i + 1] = uint8_t(v >> 8);
        }
    }
    return bytes;
}

// Writes the input to in.bin, runs filter_reference.py with every parameter as text plus both
// paths, and reads out.bin back. A non-zero exit returns an empty vector, which the caller's size
// assertion reports as a failed reference.
std::vector<uint8_t> Reference(const Case& c, int stride, const std::vector<uint8_t>& in,
                               const camtest::ScratchFolder& dir)
{
    const std::string inPath = dir.File("in.bin"), outPath = dir.File("out.bin");
    // The temporary ofstream closes at the end of this statement, so the file is complete before
    // the script runs.
    std::ofstream(inPath, std::ios::binary).write(reinterpret_cast<const char*>(in.data()), long(in.size()));
    const CommandResult reference = RunPythonScriptFile(
        PVX_SOURCE_DIR "/camlib/tests/filter_reference.py",
        {std::to_string(c.kind), std::to_string(c.level), std::to_string(c.mode), std::to_string(c.depth),
         std::to_string(c.layout), std::to_string(c.width), std::to_string(c.height), std::to_string(stride), inPath, outPath});
    if (reference.status != 0)
        return {};
    std::ifstream out(outPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
}

} // namespace

// For each case the library filters a copy of the random input in place, and every byte, including
// the row padding, must equal the reference. The first mismatch also reports its row.
TEST(ImageFilter, MatchesNumpyReference)
{
    camtest::ScratchFolder dir;
    const Case cases[] = {
        {0, 7, 3, 0, 0, 23, 17},
        {1, 1, 0, 0, 1, 16, 21},
        {2, 20, 1, 4, 2, 19, 13},
        {3, 12, 2, 2, 0, 11, 9},
        {4, 20, 3, 1, 1, 14, 10},
        {5, 5, 3, 3, 2, 9, 12},
        {6, 15, 2, 0, 0, 8, 8},
        {7, 9, 3, 4, 0, 10, 7},
        {0, 3, 3, 0, 0, 3, 650},   // tall: three bands of 300 rows with the widest kernel
        {7, 18, 0, 2, 2, 4, 607},  // bands with a 10-bit-style shift and unselected channels
        {3, 2, 3, 0, 0, 1, 1},
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        // Stride is width × channels (4 for layout 2, else 3) × bytes per sample (1 at depth 0,
        // else 2) + 5. For example, 16 × 3 × 1 + 5 = 53 and 19 × 4 × 2 + 5 = 157. The five spare
        // bytes must come through unchanged.
        const int stride = c.width * (c.layout == 2 ? 4 : 3) * (c.depth == 0 ? 1 : 2) + 5;
        // The seed goes up by one per case, so the cases differ yet each one repeats exactly.
        const std::vector<uint8_t> input = RandomImage(c, stride, seed++);
        const std::vector<uint8_t> expected = Reference(c, stride, input, dir);
        ASSERT_EQ(expected.size(), input.size()) << "reference failed, kind " << c.kind;
        std::vector<uint8_t> actual = input;
        DSCImage image{actual.data(), c.depth, 0x4949, uint16_t(c.height), uint16_t(c.width),
                       c.layout, uint16_t(stride), {}};
        ASSERT_EQ(DSCFilterExec(c.kind, c.level, c.mode, &image), 0);
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "kind " << c.kind << " level " << c.level << " byte " << i
                                              << " row " << i / size_t(stride);
    }
}

// FilterKernelRow(kind, level) returns one row of integer weights. Kind 4 at level 20 gives -10,
// 0, 65, 0, -10, and level 17 scales the centre to 71, truncated from 71.5. Kind 8 and level 21
// are out of range and give an empty row, matching the refusals in the next test.
TEST(ImageFilter, KernelWeights)
{
    const std::vector<int> k4 = FilterKernelRow(4, 20);
    EXPECT_EQ(k4, (std::vector<int>{-10, 0, 65, 0, -10}));
    EXPECT_EQ(FilterKernelRow(0, 1)[9], 2620);   // 9.89 x 265
    EXPECT_EQ(FilterKernelRow(4, 17)[2], 71);    // 1.1 x 65 = 71.5
    EXPECT_EQ(FilterKernelRow(7, 20).size(), 5u);
    EXPECT_TRUE(FilterKernelRow(8, 1).empty());
    EXPECT_TRUE(FilterKernelRow(2, 21).empty());
}

// A 4 × 4 image at depth 0 with stride 12; bytes[5] = 7 breaks the flat field, so a filter that
// did run would show. Kind 8 or -1, level 21 or -1, mode 4, depth 5 and layout 3 each return 1,
// while level 0 returns 0. In every case the bytes must stay unchanged.
TEST(ImageFilter, RefusesWhatItCannotHandleAndSkipsNoOps)
{
    std::vector<uint8_t> bytes(4 * 4 * 4, 100);
    bytes[5] = 7;
    const std::vector<uint8_t> original = bytes;
    DSCImage image{bytes.data(), 0, 0x4949, 4, 4, 0, 12, {}};
    const struct {
        int kind, level, mode;
        uint32_t depth, layout;
        int expected;
    } cases[] = {
        {8, 5, 3, 0, 0, 1}, {-1, 5, 3, 0, 0, 1}, {0, 21, 3, 0, 0, 1}, {0, -1, 3, 0, 0, 1},
        {0, 5, 4, 0, 0, 1}, {0, 5, 3, 5, 0, 1},  {0, 5, 3, 0, 3, 1},  {0, 0, 3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        image.depth = c.depth;
        image.layout = c.layout;
        EXPECT_EQ(DSCFilterExec(c.kind, c.level, c.mode, &image), c.expected);
        EXPECT_EQ(bytes, original);
    }
    // Restoring a valid depth and layout means each refusal below comes from the one field changed
    // just before it.
    image.depth = 0, image.layout = 0;
    EXPECT_EQ(DSCFilterExec(0, 5, 3, nullptr), 1);
    image.stride = 11;  // shorter than a row
    EXPECT_EQ(DSCFilterExec(0, 5, 3, &image), 1);
    image.stride = 12, image.pixels = nullptr;
    EXPECT_EQ(DSCFilterExec(0, 5, 3, &image), 1);
    // With no columns the call returns 0, even though pixels is null.
    image.width = 0;
    EXPECT_EQ(DSCFilterExec(0, 5, 3, &image), 0);
}

// 36 pixels × 3 channels × 2 bytes = 216 bytes, and stride is 6 × 3 × 2 = 36. Every sample has low
// bits set, so with mode 1 the test expects channels 0 and 2 to stay identical byte for byte,
// while channel 1 comes out with its low 6 bits clear.
TEST(ImageFilter, UnselectedChannelsKeepTheirLowBits)
{
    // 10-bit samples whose low bits are set in the unselected channels.
    std::vector<uint8_t> bytes(6 * 6 * 6);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const unsigned v = 0x1234 + unsigned(i) * 97;
        bytes[i] = uint8_t(v), bytes[i + 1] = uint8_t(v >> 8);
    }
    const std::vector<uint8_t> original = bytes;
    DSCImage image{bytes.data(), 1, 0x4949, 6, 6, 0, 36, {}};
    ASSERT_EQ(DSCFilterExec(2, 10, 1, &image), 0);
    for (size_t px = 0; px < 36; ++px) {
        for (int c : {0, 2}) {
            // Byte offset of channel c of pixel px. For pixel 5, channel 2 it is (15 + 2) × 2 =
            // 34.
            const size_t i = (px * 3 + size_t(c)) * 2;
            ASSERT_EQ(bytes[i], original[i]);
            ASSERT_EQ(bytes[i + 1], original[i + 1]);
        }
        ASSERT_EQ(bytes[(px * 3 + 1) * 2] & 0x3F, 0);  // the filtered channel is 10-bit, left-aligned
    }
}
