// JPEG.GEX: pictures written through the exporter host and read back by djpeg, Pillow and
// exiftool: pixels, EXIF, ICC chunks (one and several), quality and the JFIF flag; failures
// leave no file behind.
#include "plugins/tests/PluginTestSupport.h"

#include "media/plugins/ExporterHost.h"
#include "media/image/ImageBuffer.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace plugintest;

namespace {

// The small profile fits in one chunk, which the single-chunk test relies on; both paths are
// system files that must exist on the test machine.
const std::string kSmallProfile = "/usr/share/color/icc/colord/sRGB.icc";
const std::string kLargeProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc"; // 3 chunks

// An APP1 payload: "Exif", two NULs, a little-endian TIFF header and an IFD0 with what a
// JPEG's IFD0 must hold, plus Make and Orientation.
std::string ExifBlock()
{
    // One 12-byte IFD entry: tag and type as 16-bit little-endian, count and value as 32-bit
    // little-endian. For Make and the resolutions, the value is an offset from the TIFF header.
    auto entry = [](int tag, int type, int count, int value) {
        std::string e;
        for (int v : {tag, type})
            e += static_cast<char>(v & 255), e += static_cast<char>(v >> 8);
        for (int v : {count, value})
            for (int i = 0; i < 4; ++i)
                e += static_cast<char>((v >> (8 * i)) & 255);
        return e;
    };
    // "II*" and NUL mark little-endian TIFF, 08 00 00 00 puts IFD0 at offset 8, and 06 00 says six
    // entries follow.
    std::string tiff = std::string("II*\0\x08\0\0\0\x06\0", 10);
    tiff += entry(0x010f, 2, 7, 86);  // Make
    tiff += entry(0x0112, 3, 1, 6);   // Orientation
    tiff += entry(0x011a, 5, 1, 94);  // XResolution
    tiff += entry(0x011b, 5, 1, 102); // YResolution
    tiff += entry(0x0128, 3, 1, 2);   // ResolutionUnit: inch
    tiff += entry(0x0213, 3, 1, 1);   // YCbCrPositioning
    // The offsets check out. The 8-byte header, 2-byte count and 6 × 12 bytes of entries end at
    // 82, and the zero next-IFD link ends at 86. The seven-byte Make text, NUL-padded to 8, sits
    // at 86, so XResolution lands at 94 and YResolution at 102.
    tiff += std::string(4, '\0') + std::string("Pelora\0\0", 8);
    // Each rational is 72 over 1, as two little-endian 32-bit halves.
    tiff += std::string("\x48\0\0\0\x01\0\0\0\x48\0\0\0\x01\0\0\0", 16);
    return std::string("Exif\0\0", 6) + tiff;
}

// The caller's form of a profile for a JPEG target: the chunks, back to back.
std::string Chunked(const std::string& profile)
{
    const size_t data = kIccChunkDataMax;
    // The chunk count is the size divided by the chunk limit, rounded up: a profile one byte
    // longer than two chunks needs three, the last holding one byte.
    const size_t count = (profile.size() + data - 1) / data;
    std::string out;
    // Each chunk is the 12-byte "ICC_PROFILE" plus NUL, a 1-based sequence number and the total
    // count as single bytes, then its slice of the profile.
    for (size_t i = 0; i < count; ++i)
        out += std::string("ICC_PROFILE\0", 12) + static_cast<char>(i + 1) + static_cast<char>(count) +
               profile.substr(i * data, data);
    return out;
}


class JpegGexTest : public ::testing::Test {
protected:
    void Picture(CImageBuffer& image, int mode, int type)
    {
        ASSERT_TRUE(image.Create(mode, SIZE{64, 48}, static_cast<ImageType>(type)));
        // The fixed seed 5 makes the plasma the same on every run; ImageMagick writes 64 × 48 × 3
        // bytes in R, G, B order.
        ASSERT_EQ(RunCommand({"convert", "-size", "64x48", "-seed", "5", "plasma:fractal", "-depth", "8", "rgb:" + scratch / "src.rgb"})
                      .status,
                  0);
        const std::string rgb = ScratchFolder::ReadFile(scratch / "src.rgb");
        for (int y = 0; y < 48; ++y) {
            uint8_t* row = image.GetRowPointer(y);
            for (int x = 0; x < 64; ++x) {
                const uint8_t* s = reinterpret_cast<const uint8_t*>(rgb.data()) + (y * 64 + x) * 3;
                // Type 14 keeps green as its grey level, type 11 stores B, G, R and type 16 R, G,
                // B, so every type carries the same colours in its own order.
                if (type == 14)
                    row[x] = s[1];
                else if (type == 11)
                    row[3 * x] = s[2], row[3 * x + 1] = s[1], row[3 * x + 2] = s[0];
                else
                    row[3 * x] = s[0], row[3 * x + 1] = s[1], row[3 * x + 2] = s[2];
            }
        }
    }
    ScratchFolder scratch;
};

} // namespace

TEST_F(JpegGexTest, PixelsEXIFAndICCChunksReadBackInDjpegPillowAndExiftool)
{
    const std::string exif = ExifBlock();
    int n = 0;
    for (int type : {11, 14, 16}) {
        for (int mode : {kStorageHeap, kStorageMapping, kStorageTempFile}) {
            {
                // Only the mapping mode gets the three-chunk profile, so each type tries the
                // multi-chunk path once and the single-chunk path twice.
                const std::string& profilePath = mode == kStorageMapping ? kLargeProfile : kSmallProfile;
                SCOPED_TRACE(testing::Message() << "type " << type << " mode " << mode << " " << profilePath);
                CImageBuffer image;
                Picture(image, mode, type);
                image.SetQuality(95);
                const std::string profile = ScratchFolder::ReadFile(profilePath);
                const std::string icc = Chunked(profile);
                const std::string out = scratch / ("out" + std::to_string(n++) + ".jpg");
                CExporterHost host(kExporterPattern.c_str());
                ASSERT_NO_THROW(host.Export(out, image, exif.data(), static_cast<uint32_t>(exif.size()),
                                            icc.data(), static_cast<uint32_t>(icc.size()), nullptr, 0, 1));

                ASSERT_EQ(RunCommand({"djpeg", "-pnm", "-outfile", out + ".pnm", out}).status, 0);
                const RgbPicture decoded = PillowDecode(out + ".pnm");
                const RgbPicture want = ImageToRgb(image);
                EXPECT_GE(MaxDifference(decoded, want), 0);
                // JPEG is lossy, so each sample may differ by up to 40 from the buffer's exact
                // colours.
                EXPECT_LE(MaxDifference(decoded, want), 40);

                // Pillow prints the reassembled profile's length, Make, Orientation, mode and
                // whether a JFIF segment was read. The length matches the source only if every
                // chunk came back.
                const std::string info = PythonOracleOutput(
                    "import sys; from PIL import Image; im = Image.open(sys.argv[1]);"
                    "p = im.info.get('icc_profile', b''); e = im.getexif();"
                    "print(len(p), e.get(0x10f), e.get(0x112), im.mode, 'jfif' in im.info)",
                    {out});
                // Grey type 14 must read as mode L and the colour types as RGB, with Make and
                // Orientation 6 taken from ExifBlock.
                EXPECT_EQ(info, std::to_string(profile.size()) + " Pelora 6 " +
                                    (type == 14 ? "L" : "RGB") + " True\n");
                // exiftool must extract the profile byte for byte.
                const CommandResult extracted = RunCommand({"exiftool", "-q", "-b", "-icc_profile", out});
                ASSERT_EQ(extracted.status, 0);
                EXPECT_TRUE(extracted.output == profile);
                // exiftool's validation must end in OK for the written EXIF and segments.
                const std::string validate = RunCommand({"exiftool", "-validate", "-warning", "-a", out}).output;
                EXPECT_NE(validate.find("Validate                        : OK"), std::string::npos) << validate;
            }
        }
    }
}

TEST_F(JpegGexTest, SingleChunkIsWrittenAsTheCallerGaveIt)
{
    CImageBuffer image;
    Picture(image, kStorageHeap, 11);
    const std::string icc = Chunked(ScratchFolder::ReadFile(kSmallProfile));
    const std::string out = scratch / "one.jpg";
    CExporterHost host(kExporterPattern.c_str());
    ASSERT_NO_THROW(host.Export(out, image, nullptr, 0, icc.data(), static_cast<uint32_t>(icc.size()),
                                nullptr, 0, 1));
    const std::string bytes = ScratchFolder::ReadFile(out);
    // A JPEG segment length counts its own two bytes, so a 1000-byte payload gives 1002, written
    // high byte first as 03 EA after the FF E2 marker.
    const size_t length = icc.size() + 2;
    const std::string segment = std::string("\xff\xe2", 2) + static_cast<char>(length >> 8) +
                                static_cast<char>(length & 255) + icc;
    // The caller's chunk must appear unchanged inside that single APP2 segment.
    EXPECT_NE(bytes.find(segment), std::string::npos);
}

TEST_F(JpegGexTest, QualityAndTheJfifFlagOfEachEntryPoint)
{
    DirectPlugin plugin(kBin + "Exporter/JPEG.GEX");
    auto map = plugin.Get<ImageExportMapProcFn>("ImageExportMapProc");
    auto ex = plugin.Get<ImageExportExProcFn>("ImageExportExProc");
    auto ext = plugin.Get<ExportExtProcFn>("ExportExtProc");
    ASSERT_TRUE(map && ex && ext);
    char slots[kMaxExtSlots][kExtSlotSize] = {};
    // Three slots are filled, the second being "JPEG".
    ASSERT_EQ(ext(slots), 3);
    EXPECT_STREQ(slots[1], "JPEG");
    std::vector<uint8_t> pixels(32 * 3 * 16);
    // A 32 × 16 RGB picture whose bytes are i * 13 cut to 8 bits.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 13);
    for (int quality : {20, 90}) {
        for (int jfif : {0, 1}) {
            const std::string out = scratch / ("q" + std::to_string(quality) + "j" + std::to_string(jfif) + ".jpg");
            ASSERT_EQ(map(out.c_str(), 0, pixels.data(), kPluginNoHandle, kPluginNoHandle, 0, 1, nullptr, 32,
                          16, 300, 300, 96, 3, 8, quality, nullptr, 0, nullptr, 0, nullptr, 0, jfif,
                          nullptr, 0), kImageOk);
            // ImageMagick estimates the quality from the quantisation tables.
            EXPECT_EQ(RunCommand({"identify", "-format", "%Q", out}).output, std::to_string(quality));
            const std::string bytes = ScratchFolder::ReadFile(out);
            // Bytes 2 and 3 follow the FF D8 start marker; FF E0 there is the APP0 segment,
            // expected only when the flag is 1.
            EXPECT_EQ(bytes.substr(2, 2) == "\xff\xe0", jfif == 1);
        }
    }
    const std::string out = scratch / "ex.jpg";
    ASSERT_EQ(ex(out.c_str(), 11, pixels.data(), 1, nullptr, 32, 16, 96, 96, 96, 3, 8, 75, nullptr, 0),
              kImageOk);
    // ImageExportExProc is expected to record 96 by 96 as the JFIF density.
    EXPECT_EQ(PythonOracleOutput("import sys; from PIL import Image; print(Image.open(sys.argv[1]).info.get('jfif_density'))",
                                 {out}),
              "(96, 96)\n");
}

TEST_F(JpegGexTest, FailuresLeaveNoFile)
{
    DirectPlugin plugin(kBin + "Exporter/JPEG.GEX");
    auto info = plugin.Get<ExportInfoProcFn>("ExportInfoProc");
    auto map = plugin.Get<ImageExportMapProcFn>("ImageExportMapProc");
    ASSERT_TRUE(info && map);
    for (int type = 0; type <= 21; ++type)
        EXPECT_EQ(info(type), type == 11 || type == 14 || type == 16) << type;
    std::vector<uint8_t> pixels(12 * 8, 50);
    ScratchFolder::WriteFile(scratch / "plain", "x");
    struct Case {
        const char* name;
        std::string path;
        int type;
        bool withPixels;
        bool cancel;
        ImageStatus want;
    } cases[] = {
        {"cmyk", scratch / "cmyk.jpg", 20, true, false, kImageCancelled},
        {"48-bit", scratch / "deep.jpg", 18, true, false, kImageCancelled},
        {"no-pixels", scratch / "empty.jpg", 11, false, false, kImageErrData},
        {"cancel-first-row", scratch / "cancel.jpg", 11, true, true, kImageErrData},
        {"under-a-file", scratch / "plain/x.jpg", 11, true, false, kImageErrWrite},
        {"missing-folder", scratch / "none/x.jpg", 11, true, false, kImageErrWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder::WriteFile(c.path, "an older file"); // must go in every case
        // The callback always asks to stop. Unary + turns the captureless lambda into a plain
        // function pointer, so both branches of the conditional share a type.
        auto cancel = [](int32_t, int32_t, intptr_t) -> int32_t { return 1; };
        EXPECT_EQ(map(c.path.c_str(), c.type, c.withPixels ? pixels.data() : nullptr, kPluginNoHandle,
                      kPluginNoHandle, 0, 1, nullptr, 4, 8, 96, 96, 12, 3, 8, 80, nullptr, 0, nullptr, 0,
                      nullptr, 0, 1, c.cancel ? +cancel : nullptr, 0),
                  c.want);
        // Whatever the status, no file may remain at the path, neither the older one nor a partial
        // export.
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}
