// BMP.GIM on every variant ImageMagick and Pillow write (plus the ones neither writes, built
// by the oracle script), compared with Pillow's decoding through both host paths; broken
// files through a direct dlopen with buffers of exactly the announced size.
#include "plugins/tests/PluginTestSupport.h"

#include "media/image/ImageBuffer.h"
#include "media/plugins/ImporterHost.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace plugintest;

namespace {

class BmpGimTest : public ::testing::Test {
protected:
    // Before each test, the importer host's extension cache is reset and a null progress callback
    // is set, so results do not hang on what earlier tests left in the host.
    void SetUp() override
    {
        CImporterHost::ResetExtensionCache();
        CImporterHost().SetProgress(nullptr, 0);
    }
    ScratchFolder scratch;
};

// Little-endian encoders: Le16(0x0118) gives 18 01. Le32 keeps the low four bytes of a 64-bit
// value, so Le32(-2) gives FE FF FF FF, which is how the negative-width case stores its width.
std::string Le16(int v)
{
    return std::string{static_cast<char>(v & 255), static_cast<char>((v >> 8) & 255)};
}

std::string Le32(int64_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 255);
    return s;
}

// A file header and a header of `headerSize` bytes (at least 40) for a small picture.
std::string Headers(int64_t width, int64_t height, int bits, int compression, int64_t offBits,
                    int headerSize = 40)
{
    // The 14-byte file header: signature, file size and reserved fields left 0, then the pixel
    // data offset.
    std::string s = "BM" + Le32(0) + Le32(0) + Le32(offBits);
    s += Le32(headerSize) + Le32(width) + Le32(height) + Le16(1) + Le16(bits) + Le32(compression);
    // 2835 pixels per metre on both axes is 72 dpi (2835 × 0.0254 ≈ 72.01), the value the
    // direct-load test reads back; both colour counts are 0.
    s += Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
    // The fields above make exactly 54 bytes. A larger headerSize is padded with zeros to 14 +
    // headerSize, while 12 still yields 54 bytes, which the core-header case cuts to 26.
    s.resize(14 + std::max(headerSize, 40), '\0');
    return s;
}

} // namespace

TEST_F(BmpGimTest, EveryVariantMatchesPillowThroughBothHostPaths)
{
    // The oracle script writes the variants into the scratch folder and prints one path per line;
    // the count check after the loop catches a script that writes other than 19 files.
    const CommandResult made = RunPythonScriptFile(kTestsDir + "bmp_oracle.py", {"make", scratch.Path()});
    ASSERT_EQ(made.status, 0);
    std::istringstream lines(made.output);
    std::string path;
    int files = 0;
    while (std::getline(lines, path)) {
        SCOPED_TRACE(path);
        ++files;
        const RgbPicture want = PillowDecode(path);
        ASSERT_GT(want.width, 0);
        // 5-bit channels widen differently in each reader.
        const int tolerance = path.find("55") != std::string::npos || path.find("565") != std::string::npos ? 8 : 0;

        CImporterHost host(kImporterPattern.c_str());
        CImageBuffer image;
        // First path: the raw load, whose buffer must come back bottom-up for every variant.
        ASSERT_TRUE(host.LoadRawImageNoThrow(path, image, nullptr, nullptr, INFINITE));
        EXPECT_EQ(image.GetBottomUp(), 1);
        // With 5-bit channels a sample of 31 widens to 248 by a shift but 255 by scaling, a gap of
        // 7, inside the tolerance of 8.
        EXPECT_LE(MaxDifference(ImageToRgb(image), want), tolerance);

        // Second path: the importer is loaded for the file and its DIB is held to the same Pillow
        // reference.
        ASSERT_TRUE(host.LoadImporter(path, nullptr));
        ImportedDib dib;
        ASSERT_NO_THROW(host.ImportDib(path, dib, INFINITE));
        EXPECT_LE(MaxDifference(DibToRgb(dib), want), tolerance);
    }
    EXPECT_EQ(files, 19);
}

TEST_F(BmpGimTest, DirectLoadReportsTypesAndTheRawFormOf32Bits)
{
    DirectPlugin plugin(kBin + "Importer/BMP.GIM");
    ASSERT_TRUE(plugin.Loaded());
    auto ext = plugin.Get<ImportExtProcFn>("ImportExtProc");
    auto rawInfo = plugin.Get<ImageRawInfoExProcFn>("ImageRawInfoExProc");
    auto rawData = plugin.Get<ImageRawDataExProcFn>("ImageRawDataExProc");
    auto dibData = plugin.Get<ImageDIBDataExProcFn>("ImageDIBDataExProc");
    ASSERT_TRUE(ext && rawInfo && rawData && dibData);
    char slots[4][kExtSlotSize] = {};
    // With no slots the call reports 0; with four it fills one, ".BMP".
    EXPECT_EQ(ext(slots, 0), 0);
    EXPECT_EQ(ext(slots, 4), 1);
    EXPECT_STREQ(slots[0], ".BMP");

    // One 32-bit pixel B=10, G=20, R=30: raw type 12 holds the complements.
    const std::string file = scratch / "px.bmp";
    // 54 bytes of headers, then the single 4-byte pixel right at offset 54.
    ScratchFolder::WriteFile(file, Headers(1, 1, 32, 0, 54) + std::string("\x0a\x14\x1e\x00", 4));
    ImageRawInfo info{};
    ASSERT_EQ(rawInfo(file.c_str(), nullptr, &info, 0), kImageOk);
    EXPECT_EQ(info.imageType, 12);
    EXPECT_EQ(info.channels, 4);
    EXPECT_NEAR(info.dpiX, 72.0f, 0.01f);
    uint8_t raw[4] = {}, dib[4] = {};
    ASSERT_EQ(rawData(file.c_str(), nullptr, raw, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0), kImageOk);
    ASSERT_EQ(dibData(file.c_str(), nullptr, dib, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0), kImageOk);
    // The raw form complements each sample, 255 - 10 = 245, 255 - 20 = 235, 255 - 30 = 225, while
    // the DIB form keeps the stored 10, 20, 30.
    EXPECT_EQ(std::vector<int>(raw, raw + 3), (std::vector<int>{245, 235, 225}));
    EXPECT_EQ(std::vector<int>(dib, dib + 3), (std::vector<int>{10, 20, 30}));
}

TEST_F(BmpGimTest, CancelAtTheFirstReportLeavesTheBufferUntouched)
{
    const std::string file = scratch / "grey.bmp";
    std::string table;
    // A 256-entry grey table, each entry three equal bytes and a zero: 1024 bytes, which put the
    // pixels at offset 54 + 1024.
    for (int i = 0; i < 256; ++i)
        table += std::string(3, static_cast<char>(i)) + '\0';
    // One row of four 8-bit indices fills exactly 4 bytes, so no padding follows.
    ScratchFolder::WriteFile(file, Headers(4, 1, 8, 0, 54 + 1024) + table + "\x01\x02\x03\x04");
    DirectPlugin plugin(kBin + "Importer/BMP.GIM");
    auto dibData = plugin.Get<ImageDIBDataExProcFn>("ImageDIBDataExProc");
    ASSERT_TRUE(dibData);
    std::vector<uint8_t> pixels(4, 0xEE), palette(1024, 0xEE);
    // The callback asks to stop when the progress value is 10; the unchanged 0xEE fill proves no
    // pixel landed before the read ended.
    auto cancel = [](int32_t done, int32_t, intptr_t) -> int32_t { return done == 10; };
    EXPECT_EQ(dibData(file.c_str(), nullptr, pixels.data(), palette.data(), nullptr, nullptr, nullptr,
                      cancel, 0, 0, 0), kImageCancelled);
    EXPECT_EQ(pixels, std::vector<uint8_t>(4, 0xEE));
    // Without a callback the same buffers fill: indices 1 to 4 as stored, and palette entry 200
    // starting with blue byte 200.
    EXPECT_EQ(dibData(file.c_str(), nullptr, pixels.data(), palette.data(), nullptr, nullptr, nullptr,
                      nullptr, 0, 0, 0), kImageOk);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(palette[4 * 200], 200);
}

// Each file below must give status 6 without touching memory outside buffers of exactly the
// size the info call announced (the sanitizers catch any stray write).
TEST_F(BmpGimTest, BrokenFilesAreRefusedWithoutACrash)
{
    const std::string pixels8(8, '\x07');
    struct Case {
        const char* name;
        std::string bytes;
        bool infoFails; // false: the header is sound and only the pixel data is broken
    } cases[] = {
        {"short", "BM\x10\0\0\0", true},
        {"not-bm", "XX" + Headers(2, 2, 8, 0, 54).substr(2) + pixels8, true},
        {"core-header", Headers(2, 2, 24, 0, 26, 12).substr(0, 26) + std::string(16, '\0'), true},
        {"zero-width", Headers(0, 2, 24, 0, 54) + pixels8, true},
        {"negative-width", Headers(-2, 2, 24, 0, 54) + pixels8, true},
        {"huge", Headers(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 54) + pixels8, true},
        {"offset-past-end", Headers(2, 2, 8, 0, 1 << 30) + pixels8, true},
        {"offset-inside-header", Headers(2, 1, 8, 0, 20) + pixels8, true},
        {"pixels-past-end", Headers(64, 64, 24, 0, 54) + pixels8, true},
        {"bad-compression", Headers(2, 2, 24, 7, 54) + pixels8, true},
        {"rle-on-24-bits", Headers(2, 2, 24, 1, 54) + pixels8, true},
        {"rle8-runs-out", Headers(4, 4, 8, 1, 54 + 1024) + std::string(1024, '\0') + "\x02\x05\x00", false},
        {"rle8-absolute-runs-out", Headers(4, 4, 8, 1, 54 + 1024) + std::string(1024, '\0') + "\x00\x05\x01\x02", false},
    };
    DirectPlugin plugin(kBin + "Importer/BMP.GIM");
    auto dibInfo = plugin.Get<ImageDIBInfoExProcFn>("ImageDIBInfoExProc");
    auto rawInfo = plugin.Get<ImageRawInfoExProcFn>("ImageRawInfoExProc");
    auto rawData = plugin.Get<ImageRawDataExProcFn>("ImageRawDataExProc");
    ASSERT_TRUE(dibInfo && rawInfo && rawData);
    // The cases work as follows. huge declares 0x7FFFFFFF squared pixels. pixels-past-end needs 64
    // × 64 × 3 = 12288 bytes but holds 8. offset-inside-header points at byte 20 of the 54-byte
    // headers. rle8-runs-out ends on an escape byte with nothing behind it. rle8-absolute-runs-out
    // asks for 5 literal bytes but holds 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = scratch / (std::string(c.name) + ".bmp");
        ScratchFolder::WriteFile(file, c.bytes);
        BITMAPINFOHEADER header{};
        ImageRawInfo info{};
        if (c.infoFails) {
            EXPECT_EQ(dibInfo(file.c_str(), nullptr, &header, 0), kImageErrData);
            EXPECT_EQ(rawInfo(file.c_str(), nullptr, &info, 0), kImageErrData);
        } else {
            ASSERT_EQ(rawInfo(file.c_str(), nullptr, &info, 0), kImageOk);
        }
        // A failed info call gives a 1-byte buffer. Otherwise the buffer is 4 × height bytes,
        // which for the two 4 by 4 RLE cases is 16: four rows of exactly 4 bytes.
        std::vector<uint8_t> pixels(c.infoFails ? 1 : static_cast<size_t>(4 * info.height));
        std::vector<uint8_t> palette(1024);
        EXPECT_EQ(rawData(file.c_str(), nullptr, pixels.data(), palette.data(), nullptr, nullptr,
                          nullptr, nullptr, 0, 0, 0), kImageErrData);
    }
}

TEST_F(BmpGimTest, RunLengthDataBeyondTheRowsIsDropped)
{
    // A run longer than the row, a delta past the top: nothing lands outside the 4 x 2 picture.
    std::string rle = std::string("\x09\x05", 2) + std::string("\x00\x02\x00\x05", 4) +
                      std::string("\x04\x06\x00\x01", 4);
    const std::string file = scratch / "wide.bmp";
    // In the stream, 09 05 is a run of nine 5s into a 4-pixel row, and 00 02 00 05 is a delta five
    // rows up, past a 2-row picture. 04 06 is a run that would fall outside, and 00 01 ends the
    // bitmap.
    ScratchFolder::WriteFile(file, Headers(4, 2, 8, 1, 54 + 1024) + std::string(1024, '\0') + rle);
    DirectPlugin plugin(kBin + "Importer/BMP.GIM");
    auto rawData = plugin.Get<ImageRawDataExProcFn>("ImageRawDataExProc");
    std::vector<uint8_t> pixels(8, 0xEE), palette(1024);
    ASSERT_EQ(rawData(file.c_str(), nullptr, pixels.data(), palette.data(), nullptr, nullptr,
                      nullptr, nullptr, 0, 0, 0), kImageOk);
    // Only four of the nine 5s land; the other row reads 0, not the 0xEE fill, so rows no run
    // reaches come back cleared.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{5, 5, 5, 5, 0, 0, 0, 0}));
}
