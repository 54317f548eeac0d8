// TIFF.GIM on files made by tiffcp, ImageMagick and Pillow (grey 1/8/16, palette, RGB 8/16,
// RGBA, planar, LZW/Deflate/PackBits, several strip sizes, both byte orders), compared with
// Pillow's decoding through both host paths; tiled, truncated and broken files.
#include "plugins/tests/PluginTestSupport.h"

#include "media/image/ImageBuffer.h"
#include "media/plugins/ImporterHost.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <sstream>

using namespace plugintest;

namespace {

class TiffGimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CImporterHost::ResetExtensionCache();
        CImporterHost().SetProgress(nullptr, 0);
    }
    ScratchFolder scratch;
};

struct Calls {
    DirectPlugin plugin{kBin + "Importer/TIFF.GIM"};
    ImageRawInfoExProcFn rawInfo = plugin.Get<ImageRawInfoExProcFn>("ImageRawInfoExProc");
    ImageDIBInfoExProcFn dibInfo = plugin.Get<ImageDIBInfoExProcFn>("ImageDIBInfoExProc");
    ImageRawDataExProcFn rawData = plugin.Get<ImageRawDataExProcFn>("ImageRawDataExProc");
    ImageDIBDataExProcFn dibData = plugin.Get<ImageDIBDataExProcFn>("ImageDIBDataExProc");
};

} // namespace

TEST_F(TiffGimTest, EveryVariantMatchesPillowThroughBothHostPaths)
{
    const CommandResult made = RunPythonScriptFile(kTestsDir + "tiff_oracle.py", {"make", scratch.Path()});
    ASSERT_EQ(made.status, 0);
    std::istringstream lines(made.output);
    std::string path;
    int files = 0;
    while (std::getline(lines, path)) {
        SCOPED_TRACE(path);
        ++files;
        const RgbPicture want = PillowDecode(path);
        ASSERT_GT(want.width, 0);
        // A reference that scales 16-bit samples rounds where the high byte truncates.
        const int tolerance = path.find("planar16") != std::string::npos ? 1 : 0;
        CImporterHost host(kImporterPattern.c_str());
        CImageBuffer image;
        ASSERT_TRUE(host.LoadRawImageNoThrow(path, image, nullptr, nullptr, INFINITE));
        EXPECT_LE(MaxDifference(ImageToRgb(image), want), tolerance);

        ASSERT_TRUE(host.LoadImporter(path, nullptr));
        ImportedDib dib;
        ASSERT_NO_THROW(host.ImportDib(path, dib, INFINITE));
        EXPECT_LE(MaxDifference(DibToRgb(dib), want), tolerance);
    }
    EXPECT_EQ(files, 17);
}

TEST_F(TiffGimTest, ExtensionsOrientationAndSixteenBitSamples)
{
    Calls c;
    auto ext = c.plugin.Get<ImportExtProcFn>("ImportExtProc");
    ASSERT_TRUE(ext && c.rawInfo && c.rawData);
    char slots[4][kExtSlotSize] = {};
    EXPECT_EQ(ext(slots, 0), 0);
    EXPECT_EQ(ext(slots, 1), 1);
    EXPECT_EQ(ext(slots, 4), 2);
    EXPECT_STREQ(slots[1], ".TIFF");

    // Two 16-bit grey samples in a big-endian file: the raw rows are little-endian.
    const std::string file = scratch / "grey16.tif";
    ASSERT_EQ(RunPythonOracle("import sys, numpy; from PIL import Image;"
                              "Image.fromarray(numpy.array([[0x1234, 0xABCD]], numpy.uint16)).save(sys.argv[1])",
                              {file})
                  .status,
              0);
    ASSERT_EQ(RunCommand({"tiffcp", "-B", file, file + ".be.tif"}).status, 0);
    ASSERT_EQ(RunCommand({"tiffset", "-s", "274", "3", file + ".be.tif"}).status, 0);
    ImageRawInfo info{};
    ASSERT_EQ(c.rawInfo((file + ".be.tif").c_str(), nullptr, &info, 0), kImageOk);
    EXPECT_EQ(info.imageType, 10);
    EXPECT_EQ(info.bottomUp, 1);
    std::vector<uint8_t> raw(4), palette(1024);
    ASSERT_EQ(c.rawData((file + ".be.tif").c_str(), nullptr, raw.data(), palette.data(), nullptr,
                        nullptr, nullptr, nullptr, 0, 0, 0), kImageOk);
    EXPECT_EQ(raw, (std::vector<uint8_t>{0x34, 0x12, 0xCD, 0xAB}));
    EXPECT_EQ(palette[4 * 255], 255);
}

TEST_F(TiffGimTest, TiledTruncatedAndBrokenFiles)
{
    Calls c;
    ASSERT_EQ(RunCommand({"convert", "-size", "64x64", "plasma:fractal", "-depth", "8", scratch / "rgb.tif"}).status, 0);
    ASSERT_EQ(RunCommand({"tiffcp", "-t", "-w", "16", "-l", "16", scratch / "rgb.tif", scratch / "tiled.tif"}).status, 0);
    // Pillow puts the directory first, so cutting the file leaves strips missing.
    ASSERT_EQ(RunPythonOracle("import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])",
                              {scratch / "rgb.tif", scratch / "pil.tif"})
                  .status,
              0);
    const std::string whole = ScratchFolder::ReadFile(scratch / "pil.tif");
    ScratchFolder::WriteFile(scratch / "truncated.tif", whole.substr(0, whole.size() / 2));
    ScratchFolder::WriteFile(scratch / "garbage.tif", "II*\0 this is not a directory at all");
    struct Case {
        const char* name;
        ImageStatus info;
        ImageStatus data;
    } cases[] = {
        {"tiled.tif", kImageErrData, kImageErrData},
        {"truncated.tif", kImageOk, kImageErrRead},
        {"garbage.tif", kImageErrNoMemory, kImageErrNoMemory},
        {"missing.tif", kImageErrOpen, kImageErrOpen},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = scratch / k.name;
        BITMAPINFOHEADER header{};
        ImageRawInfo info{};
        EXPECT_EQ(c.dibInfo(path.c_str(), nullptr, &header, 0), k.info);
        EXPECT_EQ(c.rawInfo(path.c_str(), nullptr, &info, 0), k.info);
        std::vector<uint8_t> pixels(64 * 64 * 3);
        EXPECT_EQ(c.rawData(path.c_str(), nullptr, pixels.data(), nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, 0, 0), k.data);
        EXPECT_EQ(c.dibData(path.c_str(), nullptr, pixels.data(), nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, 0, 0), k.data);
    }
}

namespace {

// Red, green and blue 5-bit samples of a pixel, all different and all five bits used.
unsigned Sample5(uint32_t x, uint32_t y, int c)
{
    return (x * 7 + y * 11 + static_cast<uint32_t>(c) * 13 + 3) % 32;
}

// A picture of three 5-bit samples written by libtiff: contiguous rows of packed samples
// (most significant bit first, as TIFF packs them) or three planes; the width is odd so
// samples straddle bytes and rows end inside a byte.
void WriteFiveBitTiff(const std::string& path, bool planar, uint16_t compression)
{
    constexpr uint32_t kW = 7, kH = 3;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 5);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    auto pack = [](std::vector<uint8_t>& line, uint32_t index, unsigned v) {
        for (int b = 0; b < 5; ++b)
            if (v & (0x10u >> b))
                line[(index * 5 + b) / 8] |= static_cast<uint8_t>(0x80u >> ((index * 5 + b) % 8));
    };
    for (uint16_t plane = 0; plane < (planar ? 3 : 1); ++plane) {
        for (uint32_t y = 0; y < kH; ++y) {
            std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)), 0);
            for (uint32_t x = 0; x < kW; ++x) {
                if (planar)
                    pack(line, x, Sample5(x, y, plane));
                else
                    for (int c = 0; c < 3; ++c)
                        pack(line, 3 * x + static_cast<uint32_t>(c), Sample5(x, y, c));
            }
            ASSERT_EQ(TIFFWriteScanline(tif, line.data(), y, plane), 1);
        }
    }
    TIFFClose(tif);
}

uint16_t Word555At(const uint8_t* row, uint32_t x)
{
    return static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
}

} // namespace

TEST_F(TiffGimTest, ThreeFiveBitSamplesBecomeFiveFiveFiveWords)
{
    Calls c;
    struct Case {
        const char* name;
        bool planar;
        uint16_t compression;
    } cases[] = {
        {"contig.tif", false, COMPRESSION_NONE},
        {"contig_lzw.tif", false, COMPRESSION_LZW},
        {"planar.tif", true, COMPRESSION_NONE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = scratch / k.name;
        WriteFiveBitTiff(path, k.planar, k.compression);

        // ImageMagick reads the same file (widening each sample to 8 bits, whose top five
        // bits are the sample): the samples are where the words say.
        const std::string oracle = RunShellCommand("convert " + ShellQuoted(path) + " -depth 8 rgb:- | od -An -v -tu1").output;
        std::istringstream values(oracle);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 7; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    int v = -1;
                    values >> v;
                    ASSERT_EQ(v >> 3, static_cast<int>(Sample5(x, y, ch))) << x << "," << y;
                }

        ImageRawInfo info{};
        ASSERT_EQ(c.rawInfo(path.c_str(), nullptr, &info, 0), kImageOk);
        EXPECT_EQ(info.imageType, 15);
        EXPECT_EQ(info.channels, 3);
        EXPECT_EQ(info.bitsPerSample, 5);

        // Through the host: 16-bit words, red in the high bits, blue in the low.
        CImporterHost host(kImporterPattern.c_str());
        CImageBuffer image;
        ASSERT_TRUE(host.LoadRawImageNoThrow(path, image, nullptr, nullptr, INFINITE));
        ASSERT_EQ(image.GetImageType(), 15);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 7; ++x)
                EXPECT_EQ(Word555At(image.GetRowPointer(static_cast<int>(y)), x),
                          Sample5(x, y, 0) << 10 | Sample5(x, y, 1) << 5 | Sample5(x, y, 2))
                    << x << "," << y;

        // Directly: the palette slot carries the three channel masks.
        std::vector<uint8_t> raw(16 * 3, 0xEE);
        uint32_t masks[3] = {};
        ASSERT_EQ(c.rawData(path.c_str(), nullptr, raw.data(), masks, nullptr, nullptr, nullptr, nullptr, 0, 0, 0),
                  kImageOk);
        EXPECT_EQ(masks[0], 0x7C00u);
        EXPECT_EQ(masks[1], 0x03E0u);
        EXPECT_EQ(masks[2], 0x001Fu);
        EXPECT_EQ(Word555At(raw.data() + 16, 6), Sample5(6, 1, 0) << 10 | Sample5(6, 1, 1) << 5 | Sample5(6, 1, 2));

        // The DIB path: the same words, bottom-up, shown as 5-5-5 bit fields.
        ASSERT_TRUE(host.LoadImporter(path, nullptr));
        ImportedDib dib;
        ASSERT_NO_THROW(host.ImportDib(path, dib, INFINITE));
        EXPECT_EQ(dib.header.biBitCount, 16);
        const RgbPicture shown = DibToRgb(dib);
        ASSERT_EQ(shown.width, 7);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 7; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(shown.rgb[(y * 7 + x) * 3 + static_cast<uint32_t>(ch)] >> 3, Sample5(x, y, ch))
                        << x << "," << y << "," << ch;
    }
}

// CMYK files as ImageMagick writes them from a photograph (black generated from the darkest
// ink), plain and recompressed by tiffcp: the picture shows each ink darkened by the black as
// Pillow does, the raw rows keep the four inks as stored.
TEST_F(TiffGimTest, CmykFilesShowTheirBlack)
{
    Calls c;
    const std::string photo = scratch / "photo.jpg";
    ASSERT_EQ(RunCommand({"convert", "-size", "64x48", "-seed", "4", "plasma:fractal", "-quality", "92", photo}).status, 0);
    ASSERT_EQ(RunCommand({"convert", photo, "-colorspace", "CMYK", "-depth", "8", scratch / "im_cmyk.tif"}).status, 0);
    ASSERT_EQ(RunCommand({"tiffcp", "-c", "lzw", "-r", "5", scratch / "im_cmyk.tif", scratch / "cp_cmyk_lzw.tif"}).status, 0);
    for (const char* name : {"im_cmyk.tif", "cp_cmyk_lzw.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch / name;
        const RgbPicture want = PillowDecode(path);
        ASSERT_EQ(want.width, 64);
        CImporterHost host(kImporterPattern.c_str());
        ASSERT_TRUE(host.LoadImporter(path, nullptr));
        ImportedDib dib;
        ASSERT_NO_THROW(host.ImportDib(path, dib, INFINITE));
        EXPECT_EQ(dib.header.biBitCount, 24);
        EXPECT_EQ(MaxDifference(DibToRgb(dib), want), 0);

        // The programs open pictures through the raw form: its complements must be those of
        // the colour Pillow shows, and the black ink stays in the fourth byte.
        const std::string inks = RunPythonOracle("import sys; from PIL import Image;"
                                                 "sys.stdout.buffer.write(Image.open(sys.argv[1]).tobytes())",
                                                 {path})
                                     .output;
        ASSERT_EQ(inks.size(), 64u * 48 * 4);
        ImageRawInfo info{};
        ASSERT_EQ(c.rawInfo(path.c_str(), nullptr, &info, 0), kImageOk);
        EXPECT_EQ(info.imageType, 17);
        std::vector<uint8_t> raw(inks.size());
        ASSERT_EQ(c.rawData(path.c_str(), nullptr, raw.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0),
                  kImageOk);
        RgbPicture shown{64, 48, {}};
        int blackKept = 0;
        for (size_t p = 0; p < raw.size(); p += 4) {
            for (int ch = 0; ch < 3; ++ch)
                shown.rgb.push_back(static_cast<uint8_t>(255 - raw[p + ch]));
            blackKept += raw[p + 3] == static_cast<uint8_t>(inks[p + 3]);
        }
        EXPECT_EQ(MaxDifference(shown, want), 0);
        EXPECT_EQ(blackKept, 64 * 48);
    }
}

TEST_F(TiffGimTest, CancelStopsTheRows)
{
    Calls c;
    ASSERT_EQ(RunCommand({"convert", "-size", "8x8", "xc:red", "-depth", "8", scratch / "red.tif"}).status, 0);
    std::vector<uint8_t> pixels(8 * 8 * 3);
    auto cancel = [](int32_t done, int32_t, intptr_t) -> int32_t { return done == 3; };
    EXPECT_EQ(c.dibData((scratch / "red.tif").c_str(), nullptr, pixels.data(), nullptr, nullptr,
                        nullptr, nullptr, cancel, 0, 0, 0), kImageCancelled);
}
