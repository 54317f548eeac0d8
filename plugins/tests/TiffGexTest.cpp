// TIFF.GEX: pictures of every accepted type written through the exporter host and read back
// by Pillow, tiffinfo/tiffdump and exiftool: photometric rules, extra tags, the ICC profile in
// tag 34675, the Exif directory, 16-bit samples; failures leave no file behind.
#include "plugins/tests/PluginTestSupport.h"

#include "media/plugins/ExporterHost.h"
#include "media/image/ImageBuffer.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace plugintest;

namespace {

// The sRGB profile installed by colord. It is embedded in the export and later compared byte for
// byte by Pillow.
const std::string kProfile = "/usr/share/color/icc/colord/sRGB.icc";

// Fills every stored byte with a value built from its row and byte position, so that neighbouring
// samples differ; for type 20, every fourth byte is 0. Palette entries wrap as BYTE, so for i = 40
// the red value is 280 - 256 = 24.
void FillPattern(CImageBuffer& image)
{
    const bool cmyk = image.GetImageType() == 20;
    for (int y = 0; y < image.GetHeight(); ++y) {
        uint8_t* row = image.GetRowPointer(y);
        for (int i = 0; i < image.GetStride(); ++i)
            row[i] = cmyk && i % 4 == 3 ? 0 : static_cast<uint8_t>(y * 29 + i * 11 + (i % 3) * 60);
    }
    if (RGBQUAD* palette = image.GetPaletteData()) {
        for (int i = 0; i < image.GetPaletteSize(); ++i)
            palette[i] = RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(200 - i / 2), static_cast<BYTE>(i), 0};
    }
}

// Little-endian order, low byte first: Le16(0x829a) yields the bytes 0x9a, 0x82.
std::string Le16(int v)
{
    return std::string{static_cast<char>(v & 255), static_cast<char>(v >> 8)};
}

std::string Le32(uint32_t v)
{
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// One 12-byte TIFF directory entry: tag, field type, count, and the value or its offset.
std::string Entry(int tag, int type, uint32_t count, uint32_t value)
{
    return Le16(tag) + Le16(type) + Le32(count) + Le32(value);
}

// A bare Exif IFD, offsets from its own start: ExposureTime 1/250 and a UserComment.
std::string ExifIfd()
{
    // The 2-byte count, three 12-byte entries and the 4-byte next-directory offset end at 2 + 36 +
    // 4 = 42. The 8-byte ExposureTime rational goes there, so the 16-byte UserComment starts at
    // 50. Types 5 and 7 are TIFF's RATIONAL and UNDEFINED.
    std::string b = Le16(3) + Entry(0x829a, 5, 1, 42) + Entry(0x9000, 7, 4, 0x30333230) +
                    Entry(0x9286, 7, 16, 50) + Le32(0);
    b += Le32(1) + Le32(250);
    // The UserComment begins with Exif's 8-byte character-code prefix, followed by 8 bytes of
    // text.
    b += std::string("ASCII\0\0\0Pelora!!", 16);
    return b;
}

// e is zeroed first and at most sizeof value - 1 bytes are copied, so the text stays terminated
// even when it is cut.
TiffTagEntry TextTag(uint32_t tag, const char* text)
{
    TiffTagEntry e{};
    e.tag = tag;
    std::strncpy(reinterpret_cast<char*>(e.value), text, sizeof e.value - 1);
    return e;
}

// The numerator and denominator are copied in host byte order into the first 8 bytes, and byte 8
// is set to 1.
TiffTagEntry RationalTag(uint32_t tag, uint32_t num, uint32_t den)
{
    TiffTagEntry e{};
    e.tag = tag;
    std::memcpy(e.value, &num, 4);
    std::memcpy(e.value + 4, &den, 4);
    e.value[8] = 1;
    return e;
}


class TiffGexTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
};

} // namespace

TEST_F(TiffGexTest, EveryTypeReadsBackInPillowWithItsPhotometric)
{
    // palette says whether the palette made by Create is kept, and photometric is the value
    // tiffdump must show for tag 262.
    struct Case {
        int type;
        int mode;
        bool palette;
        int photometric;
    } cases[] = {
        {1, kStorageHeap, false, 1},   {4, kStorageMapping, true, 3}, {8, kStorageTempFile, true, 3},
        {8, kStorageHeap, false, 1},   {10, kStorageMapping, false, 1}, {11, kStorageTempFile, false, 2},
        {13, kStorageHeap, false, 2},  {14, kStorageMapping, false, 1}, {16, kStorageHeap, false, 2},
        {18, kStorageTempFile, false, 2}, {20, kStorageHeap, false, 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.mode);
        CImageBuffer image;
        ASSERT_TRUE(image.Create(c.mode, SIZE{11, 6}, static_cast<ImageType>(c.type)));
        FillPattern(image);
        // Zeroing the palette asks the exporter for the palette-less form of an indexed picture.
        if (!c.palette && image.GetPaletteData())
            std::fill_n(image.GetPaletteData(), image.GetPaletteSize(), RGBQUAD{0, 0, 0, 0});
        const std::string out = scratch / ("out" + std::to_string(n++) + ".tif");
        CExporterHost host(kExporterPattern.c_str());
        ASSERT_NO_THROW(host.Export(out, image, nullptr, 0, nullptr, 0, nullptr, 0, 0));
        RgbPicture want = ImageToRgb(image);
        // Pillow sees grey levels here, not palette colours. For 1 bit, the bits run MSB first: x
        // = 9 reads row[1] shifted by 7 - 1 = 6, and each bit becomes 0 or 255.
        if ((c.type == 1 || c.type == 8) && !c.palette) { // no palette: grey levels
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 11; ++x) {
                    const uint8_t* row = image.GetRowPointer(y);
                    const int v = c.type == 8 ? row[x] : (row[x / 8] >> (7 - x % 8) & 1) * 255;
                    std::fill_n(&want.rgb[(y * 11 + x) * 3], 3, static_cast<uint8_t>(v));
                }
            }
        }
        EXPECT_EQ(MaxDifference(PillowDecode(out), want), 0);
        const std::string info = RunCommand({"tiffinfo", out}).output;
        EXPECT_NE(info.find("Photometric Interpretation: "), std::string::npos);
        const std::string dump = RunCommand({"tiffdump", out}).output;
        // tiffdump must list tag 262 as a single SHORT holding the expected value.
        EXPECT_EQ(dump.find("Photometric (262) SHORT (3) 1<" + std::to_string(c.photometric) + ">") != std::string::npos, true)
            << dump;
    }
}

TEST_F(TiffGexTest, OneBitPaletteStartingWithWhiteIsWhiteIsZero)
{
    CImageBuffer image;
    ASSERT_TRUE(image.Create(kStorageHeap, SIZE{8, 1}, static_cast<ImageType>(1)));
    // 0x0F makes the right four of the eight pixels index 1. With entry 0 white, the exporter must
    // write photometric 0.
    image.GetRowPointer(0)[0] = 0x0F;
    image.GetPaletteData()[0] = RGBQUAD{255, 255, 255, 0};
    const std::string out = scratch / "white.tif";
    CExporterHost host(kExporterPattern.c_str());
    ASSERT_NO_THROW(host.Export(out, image, nullptr, 0, nullptr, 0, nullptr, 0, 0));
    EXPECT_NE(RunCommand({"tiffdump", out}).output.find("Photometric (262) SHORT (3) 1<0>"), std::string::npos);
}

TEST_F(TiffGexTest, TagsProfileExifAndSixteenBitSamples)
{
    CImageBuffer image;
    // 3 x 1 bytes of pixels end at an odd offset: the Exif directory must start on a word.
    ASSERT_TRUE(image.Create(kStorageHeap, SIZE{3, 1}, static_cast<ImageType>(10)));
    // Three little-endian samples, which Pillow must list as 0x1234 = 4660, 0xABCD = 43981 and
    // 0x00FF = 255.
    const uint8_t samples[6] = {0x34, 0x12, 0xCD, 0xAB, 0xFF, 0x00};
    std::memcpy(image.GetRowPointer(0), samples, 6);
    const std::vector<TiffTagEntry> tags = {TextTag(270, "a description"), TextTag(271, "Pelora"),
                                            TextTag(305, "VelostraPI"), RationalTag(282, 300, 1),
                                            RationalTag(283, 600, 2), TextTag(999, "ignored")};
    const std::string profile = ScratchFolder::ReadFile(kProfile);
    // The JPEG chunk form of the profile: the chunk header must not reach the file.
    const std::string chunked = std::string("ICC_PROFILE\0\x01\x01", 14) + profile;
    const std::string exif = ExifIfd();
    for (int odd : {0, 1}) {
        SCOPED_TRACE(odd);
        CImageBuffer picture(image);
        // The second pass is a 3 x 1 picture of type 14, whose three bytes of pixels end at an odd
        // offset.
        if (odd) {
            ASSERT_TRUE(picture.Create(kStorageHeap, SIZE{3, 1}, static_cast<ImageType>(14)));
        }
        const std::string out = scratch / ("tags" + std::to_string(odd) + ".tif");
        CExporterHost host(kExporterPattern.c_str());
        ASSERT_NO_THROW(host.Export(out, picture, exif.data(), static_cast<uint32_t>(exif.size()),
                                    chunked.data(), static_cast<uint32_t>(chunked.size()), tags.data(),
                                    static_cast<uint32_t>(tags.size() * sizeof(TiffTagEntry)), 0));
        // The script prints a single line. The pixel list appears only for Pillow's 'I' modes, so
        // the grey pass ends with an empty string.
        const std::string pillow = PythonOracleOutput(
            "import sys; from PIL import Image; im = Image.open(sys.argv[1]);"
            "e = im.getexif(); x = e.get_ifd(0x8769);"
            "print(im.info.get('icc_profile') == open('" + kProfile + "', 'rb').read(),"
            "e.get(270), e.get(271), e.get(305), e.get(282), e.get(283), x.get(0x829a),"
            "list(im.getdata()) if im.mode.startswith('I') else '')",
            {out});
        // Tag 283, stored as 600/2, prints as 300.0, and ExposureTime 1/250 prints as 0.004.
        EXPECT_EQ(pillow, std::string("True a description Pelora VelostraPI 300.0 300.0 0.004 ") +
                              (odd ? "\n" : "[4660, 43981, 255]\n"));
        const std::string exiftool = RunCommand({"exiftool", "-s", "-ExposureTime", "-UserComment", "-ExifVersion", out}).output;
        EXPECT_NE(exiftool.find("ExposureTime                    : 1/250"), std::string::npos) << exiftool;
        EXPECT_NE(exiftool.find("UserComment                     : Pelora!!"), std::string::npos) << exiftool;
        const std::string dump = RunCommand({"tiffdump", out}).output;
        // The offset after '<' is parsed with base 0, so both decimal and 0x forms read; it must
        // be even.
        const size_t at = dump.find("34665 (0x8769) ");
        ASSERT_NE(at, std::string::npos) << dump;
        const size_t lt = dump.find('<', at);
        EXPECT_EQ(std::stoul(dump.substr(lt + 1), nullptr, 0) % 2, 0u) << dump.substr(at, 60);
        // Error output is merged in so that libtiff warnings are caught too.
        EXPECT_EQ(RunCommand({"tiffinfo", out}, ErrorOutput::Merged).output.find("Warning"), std::string::npos);
    }
}

TEST_F(TiffGexTest, AnExifBlockPointingOutsideItselfIsLeftOut)
{
    std::string exif = ExifIfd();
    // Offset 2 skips the entry count and 8 skips the first entry's tag, type and count, landing on
    // ExposureTime's value offset. 5000 lies beyond the 66-byte block.
    exif.replace(2 + 8, 4, Le32(5000)); // ExposureTime's value far past the block
    std::vector<uint8_t> pixels(4 * 2, 7);
    DirectPlugin plugin(kBin + "Exporter/TIFF.GEX");
    auto write = plugin.Get<ImageExportWithDataProcFn>("ImageExportWithDataProc");
    ASSERT_TRUE(write);
    const std::string out = scratch / "bad-exif.tif";
    // The export still succeeds without the Exif directory, and the pixels of 7 read back as a 4 x
    // 2 grey picture of 7.
    ASSERT_EQ(write(out.c_str(), 14, pixels.data(), 1, nullptr, 4, 2, 96, 96, 4, 1, 8, 0, exif.data(),
                    static_cast<uint32_t>(exif.size()), nullptr, 0, nullptr, 0, 0, nullptr, 0), kImageOk);
    EXPECT_EQ(RunCommand({"tiffdump", out}).output.find("34665"), std::string::npos);
    EXPECT_EQ(MaxDifference(PillowDecode(out), RgbPicture{4, 2, std::vector<uint8_t>(24, 7)}), 0);
}

TEST_F(TiffGexTest, FailuresReportAStatusAndLeaveNoFile)
{
    DirectPlugin plugin(kBin + "Exporter/TIFF.GEX");
    auto info = plugin.Get<ExportInfoProcFn>("ExportInfoProc");
    auto write = plugin.Get<ImageExportMapProcFn>("ImageExportMapProc");
    ASSERT_TRUE(info && write);
    // Of types 0 to 21, only the ten listed may be reported as accepted.
    for (int type = 0; type <= 21; ++type) {
        const bool accepted = type == 1 || type == 4 || type == 8 || type == 10 || type == 11 || type == 13 ||
                              type == 14 || type == 16 || type == 18 || type == 20;
        EXPECT_EQ(info(type), accepted ? 1 : 0) << type;
    }
    // A regular file named plain makes plain/x.tif a path under a file, so the write fails.
    ScratchFolder::WriteFile(scratch / "plain", "not a folder");
    ExpectFailedExports(write, {
        {"under-a-file", scratch / "plain/x.tif", 11, false, kImageErrWrite},
        {"missing-folder", scratch / "none/x.tif", 11, false, kImageErrWrite},
        {"complemented", scratch / "c.tif", 17, false, kImageErrData},
        {"masked", scratch / "m.tif", 9, false, kImageErrData},
        {"cancelled", scratch / "cancel.tif", 11, true, kImageCancelled},
    });
}
