// TIFF.GIM on files made by tiffcp, ImageMagick and Pillow (grey 1/8/16, palette, RGB 8/16,
// RGBA, planar, LZW/Deflate/PackBits, several strip sizes, both byte orders), compared with
// Pillow's decoding through both host paths; tiled, truncated and broken files.
#include "plugins/tests/PluginTestSupport.h"

#include "media/ImageBuffer.h"
#include "media/ImporterHost.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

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
    std::istringstream lines(ShellOutput(kPython + " " + kTestsDir + "tiff_oracle.py make " + scratch.Path()));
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
    ASSERT_TRUE(Shell(kPython + " -c " + Quote("import sys, numpy; from PIL import Image;"
                                               "Image.fromarray(numpy.array([[0x1234, 0xABCD]], numpy.uint16)).save(sys.argv[1])") +
                      " " + file));
    ASSERT_TRUE(Shell("tiffcp -B " + file + " " + file + ".be.tif && tiffset -s 274 3 " + file + ".be.tif"));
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
    ASSERT_TRUE(Shell("convert -size 64x64 plasma:fractal -depth 8 " + scratch / "rgb.tif"));
    ASSERT_TRUE(Shell("tiffcp -t -w 16 -l 16 " + scratch / "rgb.tif" + " " + scratch / "tiled.tif"));
    // Pillow puts the directory first, so cutting the file leaves strips missing.
    ASSERT_TRUE(Shell(kPython + " -c " + Quote("import sys; from PIL import Image;"
                                               "Image.open(sys.argv[1]).save(sys.argv[2])") + " " +
                      scratch / "rgb.tif" + " " + scratch / "pil.tif"));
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

TEST_F(TiffGimTest, CancelStopsTheRows)
{
    Calls c;
    ASSERT_TRUE(Shell("convert -size 8x8 xc:red -depth 8 " + scratch / "red.tif"));
    std::vector<uint8_t> pixels(8 * 8 * 3);
    auto cancel = [](int32_t done, int32_t, intptr_t) -> int32_t { return done == 3; };
    EXPECT_EQ(c.dibData((scratch / "red.tif").c_str(), nullptr, pixels.data(), nullptr, nullptr,
                        nullptr, nullptr, cancel, 0, 0, 0), kImageCancelled);
}
