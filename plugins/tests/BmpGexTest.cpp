// BMP.GEX: pictures of every accepted type, from all three storage modes, written through the
// exporter host and read back by Pillow and ImageMagick; failures leave no file behind.
#include "plugins/tests/PluginTestSupport.h"

#include "media/plugins/ExporterHost.h"
#include "media/image/ImageBuffer.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace plugintest;

namespace {

// A picture with distinct values in every row, column and sample.
void FillPattern(CImageBuffer& image)
{
    // Every byte of each row up to the stride, padding included, gets y * 31 + i * 7 + (i % 3) *
    // 50 cut to 8 bits; the (i % 3) term separates the three samples of a 24-bit pixel. For
    // example, row 1, byte 2 gives 31 + 14 + 100 = 145.
    for (int y = 0; y < image.GetHeight(); ++y) {
        uint8_t* row = image.GetRowPointer(y);
        for (int i = 0; i < image.GetStride(); ++i)
            row[i] = static_cast<uint8_t>(y * 31 + i * 7 + (i % 3) * 50);
    }
    // Only buffers that have a palette get one; entry i is blue i * 5, green 255 - i, red i * 3 in
    // RGBQUAD order, so entry 1 is 5, 254, 3.
    if (RGBQUAD* palette = image.GetPaletteData()) {
        for (int i = 0; i < image.GetPaletteSize(); ++i)
            palette[i] = RGBQUAD{static_cast<BYTE>(i * 5), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
    }
}

class BmpGexTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
};

} // namespace

TEST_F(BmpGexTest, EveryTypeAndStorageModeReadsBackInPillowAndImageMagick)
{
    int n = 0;
    for (int type : {1, 4, 8, 14, 11, 16}) {
        for (int mode : {kStorageHeap, kStorageMapping, kStorageTempFile}) {
            // A one-value loop: heap buffers are top-down, mapping and temp-file buffers
            // bottom-up, so both row orders reach the exporter across the 18 combinations.
            for (int bottomUp : {mode == kStorageHeap ? 0 : 1}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " mode " << mode << " bottom-up " << bottomUp);
                CImageBuffer image;
                // A width of 13 forces row padding at every depth: 13 bits round up to 4 bytes,
                // and 39 bytes at 24 bits round up to 40.
                ASSERT_TRUE(image.Create(mode, SIZE{13, 7}, static_cast<ImageType>(type), bottomUp));
                FillPattern(image);
                const std::string out = scratch / ("out" + std::to_string(n++) + ".bmp");
                CExporterHost host(kExporterPattern.c_str());
                ASSERT_NO_THROW(host.Export(out, image, nullptr, 0, nullptr, 0, nullptr, 0, 0));
                const RgbPicture want = ImageToRgb(image);
                EXPECT_EQ(MaxDifference(PillowDecode(out), want), 0);
                // ImageMagick's conversion to PNG must also match exactly, so a second BMP reader
                // has to agree.
                ASSERT_EQ(RunCommand({"convert", out, out + ".png"}).status, 0);
                EXPECT_EQ(MaxDifference(PillowDecode(out + ".png"), want), 0);
            }
        }
    }
}

TEST_F(BmpGexTest, GreyRampRunsFromBlackToWhite)
{
    DirectPlugin plugin(kBin + "Exporter/BMP.GEX");
    auto write = plugin.Get<ImageExportWithDataProcFn>("ImageExportWithDataProc");
    ASSERT_TRUE(write);
    for (int type : {1, 14}) {
        const std::string out = scratch / ("ramp" + std::to_string(type) + ".bmp");
        const uint8_t pixels[4] = {0, 0, 0, 0};
        ASSERT_EQ(write(out.c_str(), type, pixels, 1, nullptr, 1, 1, 96, 96, 4, 1, type == 1 ? 1 : 8,
                        90, nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0), kImageOk);
        const std::string bytes = ScratchFolder::ReadFile(out);
        const size_t entries = type == 1 ? 2 : 256;
        // A 14-byte file header and a 40-byte info header make 54. Then come 4 bytes per palette
        // entry and one 4-byte row: 66 bytes for the 2-entry table, 1082 for the 256-entry one.
        ASSERT_EQ(bytes.size(), 54 + 4 * entries + 4);
        // Offset 54 is the first entry's blue byte; black first and white last, with a zero
        // reserved byte, make the ramp.
        EXPECT_EQ(static_cast<uint8_t>(bytes[54]), 0);
        EXPECT_EQ(static_cast<uint8_t>(bytes[54 + 4 * (entries - 1)]), 255);
        EXPECT_EQ(static_cast<uint8_t>(bytes[54 + 4 * (entries - 1) + 3]), 0);
        if (type == 14) {
            EXPECT_EQ(static_cast<uint8_t>(bytes[54 + 4 * 128]), 128);
        }
    }
}

TEST_F(BmpGexTest, FailuresReportAStatusAndLeaveNoFile)
{
    DirectPlugin plugin(kBin + "Exporter/BMP.GEX");
    auto info = plugin.Get<ExportInfoProcFn>("ExportInfoProc");
    auto write = plugin.Get<ImageExportMapProcFn>("ImageExportMapProc");
    ASSERT_TRUE(info && write);
    for (int type = 0; type <= 21; ++type)
        EXPECT_EQ(info(type), type == 1 || type == 4 || type == 8 || type == 11 || type == 14 || type == 16) << type;

    // A regular file named plain makes plain/x.bmp impossible to create, a write error distinct
    // from the missing folder.
    ScratchFolder::WriteFile(scratch / "plain", "a file, not a folder");
    ExpectFailedExports(write, {
        {"under-a-file", scratch / "plain/x.bmp", 11, false, kImageErrWrite},
        {"missing-folder", scratch / "none/x.bmp", 11, false, kImageErrWrite},
        {"masked-type", scratch / "masked.bmp", 9, false, kImageErrData},
        {"cmyk", scratch / "cmyk.bmp", 20, false, kImageErrData},
        {"cancelled", scratch / "cancel.bmp", 11, true, kImageCancelled},
    });
}
