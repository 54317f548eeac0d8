// PVX.GIM on documents written by the authoring program's own content code (scrambled and
// plain, colour and grey), on the golden documents of every stored version and on broken ones;
// through the importer host and loaded directly.
#include "plugins/tests/PluginTestSupport.h"

#include "core/format/APhotoContent.h"
#include "core/format/PvxFormat.h"
#include "media/image/ImageBuffer.h"
#include "media/plugins/ImporterHost.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace plugintest;

namespace {

// Golden documents of each stored version and deliberately broken documents, both taken from the
// fixtures tree.
const std::string kGolden = PVX_FIXTURES_DIR "/pvx/";
const std::string kBroken = PVX_FIXTURES_DIR "/broken/";

class PvxGimTest : public ::testing::Test {
protected:
    // Runs before every test: it resets the importer host's extension cache and sets a null
    // progress callback on a fresh host.
    void SetUp() override
    {
        CImporterHost::ResetExtensionCache();
        CImporterHost().SetProgress(nullptr, 0);
    }

    // A document of a plasma picture of the given type, as the authoring program saves it.
    std::vector<uint8_t> Authored(int type)
    {
        // With a fixed seed, convert gives the same 53 x 37 plasma on every run, as raw 8-bit R,
        // G, B bytes in the scratch folder.
        const std::string rgb = scratch / "src.rgb";
        EXPECT_EQ(RunCommand({"convert", "-size", "53x37", "-seed", "4", "plasma:fractal", "-depth", "8", "rgb:" + rgb}).status, 0);
        const std::string bytes = ScratchFolder::ReadFile(rgb);
        CAPhotoContent content(90);
        CImageBuffer& image = content.GetMainImage();
        EXPECT_TRUE(image.Create(kStorageHeap, SIZE{53, 37}, static_cast<ImageType>(type)));
        for (int y = 0; y < 37; ++y) {
            uint8_t* row = image.GetRowPointer(y);
            for (int x = 0; x < 53; ++x) {
                const auto* s = reinterpret_cast<const uint8_t*>(bytes.data()) + (y * 53 + x) * 3;
                // Grey types take the green byte as their level, and type 16 keeps R, G, B order.
                // The remaining types get B, G, R.
                if (type == 8 || type == 14)
                    row[x] = s[1];
                else if (type == 16)
                    row[3 * x] = s[0], row[3 * x + 1] = s[1], row[3 * x + 2] = s[2];
                else
                    row[3 * x] = s[2], row[3 * x + 1] = s[1], row[3 * x + 2] = s[0];
            }
        }
        // Types that carry a palette get a grey ramp, so each stored level maps back to the same
        // grey.
        if (RGBQUAD* palette = image.GetPaletteData()) {
            for (int i = 0; i < 256; ++i)
                palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        }
        content.SetMainPictureName("plasma");
        // The returned bytes are the scrambled form; the test derives the plain form itself.
        return content.BuildFileBytes();
    }

    // What the authoring program itself decodes from the document.
    static RgbPicture Reference(const std::vector<uint8_t>& document)
    {
        // The expected picture is decoded by the same content code that wrote it, not by the
        // plug-in.
        CAPhotoContent content;
        content.LoadFromBytes(document);
        return ImageToRgb(content.GetMainImage());
    }

    // Checks both import paths for the same file. The first is the raw image from
    // LoadRawImageNoThrow; the second is the DIB from LoadImporter followed by ImportDib.
    void ExpectImports(const std::string& path, const RgbPicture& want, int tolerance)
    {
        SCOPED_TRACE(path);
        CImporterHost host(kImporterPattern.c_str());
        CImageBuffer image;
        ASSERT_TRUE(host.LoadRawImageNoThrow(path, image, nullptr, nullptr, INFINITE));
        EXPECT_LE(MaxDifference(ImageToRgb(image), want), tolerance);
        // MaxDifference returns -1 for mismatched sizes, which would pass the tolerance check
        // above, so this check catches a picture of the wrong size.
        EXPECT_GE(MaxDifference(ImageToRgb(image), want), 0);
        ASSERT_TRUE(host.LoadImporter(path, nullptr));
        ImportedDib dib;
        ASSERT_NO_THROW(host.ImportDib(path, dib, INFINITE));
        EXPECT_LE(MaxDifference(DibToRgb(dib), want), tolerance);
        EXPECT_GE(MaxDifference(DibToRgb(dib), want), 0);
    }

    ScratchFolder scratch;
    // A separate dlopen of the same plug-in lets the tests call its exports with no host in
    // between.
    DirectPlugin plugin{kBin + "Importer/PVX.GIM"};
};

} // namespace

TEST_F(PvxGimTest, AuthoredDocumentsScrambledOrPlainGiveTheirMainImage)
{
    // Type 16 is what a picture from TIFF.GIM is stored as; its DIB rows are B, G, R too.
    for (int type : {11, 16, 8, 14}) {
        SCOPED_TRACE(type);
        const std::vector<uint8_t> scrambled = Authored(type);
        const RgbPicture want = Reference(scrambled);
        ASSERT_EQ(want.width, 53);
        std::vector<uint8_t> plain = scrambled;
        // Running the decode table over the scrambled bytes gives the plain document. IsPlainBlock
        // must recognise it as plain before both forms are written out.
        pvx::ApplyTable(pvx::kDecodeTable, plain);
        ASSERT_TRUE(pvx::IsPlainBlock(plain));
        const std::string a = scratch / ("scrambled" + std::to_string(type) + ".pvx");
        const std::string b = scratch / ("plain" + std::to_string(type) + ".pvx");
        ScratchFolder::WriteFile(a, std::string(scrambled.begin(), scrambled.end()));
        ScratchFolder::WriteFile(b, std::string(plain.begin(), plain.end()));
        // A grey document goes out as grey levels of the decoded colour picture.
        const bool grey = type == 8 || type == 14;
        // Grey documents may differ by 2 per sample; colour documents may not differ at all.
        ExpectImports(a, want, grey ? 2 : 0);
        ExpectImports(b, want, grey ? 2 : 0);

        auto info = plugin.Get<ImageRawInfoExProcFn>("ImageRawInfoExProc");
        auto dibInfo = plugin.Get<ImageDIBInfoExProcFn>("ImageDIBInfoExProc");
        ASSERT_TRUE(info && dibInfo);
        ImageRawInfo raw{};
        BITMAPINFOHEADER header{};
        // The direct entries are asked only about the scrambled file, and raw.imageType must equal
        // the type it was authored with.
        ASSERT_EQ(info(a.c_str(), nullptr, &raw, 0), kImageOk);
        ASSERT_EQ(dibInfo(a.c_str(), nullptr, &header, 0), kImageOk);
        EXPECT_EQ(raw.imageType, type);
        EXPECT_EQ(raw.width, 53);
        // The DIB depends on greyness alone: 8 bits for types 8 and 14, 24 bits for 11 and 16.
        EXPECT_EQ(header.biBitCount, grey ? 8 : 24);
        EXPECT_EQ(header.biXPelsPerMeter, 3779);
    }
}

TEST_F(PvxGimTest, GoldenDocumentsOfEveryVersion)
{
    // djpeg decodes the fixture JPEG into a PPM, which Pillow then reads. The result is the
    // picture that versions 1.1, 1.5 and 1.51 must reproduce exactly.
    ASSERT_EQ(RunCommand({"djpeg", "-pnm", "-outfile", scratch / "tiny.ppm", PVX_FIXTURES_DIR "/exif/tiny.jpg"}).status, 0);
    const RgbPicture tiny = PillowDecode(scratch / "tiny.ppm");
    auto info = plugin.Get<ImageRawInfoExProcFn>("ImageRawInfoExProc");
    auto rawData = plugin.Get<ImageRawDataExProcFn>("ImageRawDataExProc");
    auto ext = plugin.Get<ImportExtProcFn>("ImportExtProc");
    ASSERT_TRUE(info && rawData && ext);
    char slots[2][kExtSlotSize] = {};
    // Asked with 0, the entry reports 0. Asked with 2, it reports 1 and writes the extension into
    // the first slot.
    EXPECT_EQ(ext(slots, 0), 0);
    EXPECT_EQ(ext(slots, 2), 1);
    EXPECT_STREQ(slots[0], ".PVX");

    for (const char* name : {"v1.1.pvx", "v1.5.pvx", "v1.51.pvx"})
        ExpectImports(kGolden + name, tiny, 0);

    // A main picture stored as a grey JPEG gives its grey levels in the described colour form.
    ASSERT_EQ(RunCommand({"djpeg", "-pnm", "-outfile", scratch / "grey.pgm", PVX_FIXTURES_DIR "/pvx/tiny-grey.jpg"}).status, 0);
    ExpectImports(kGolden + "grey-main-image.pvx", PillowDecode(scratch / "grey.pgm"), 0);

    // Empty main images: the description as stored (none for 1.0), status 0, buffer untouched.
    struct Case {
        const char* name;
        int32_t type, width;
    } empty[] = {{"v1.0.pvx", 0, 0}, {"v1.2.pvx", 11, 8}};
    for (const Case& c : empty) {
        SCOPED_TRACE(c.name);
        const std::string path = kGolden + c.name;
        ImageRawInfo raw{};
        ASSERT_EQ(info(path.c_str(), nullptr, &raw, 0), kImageOk);
        EXPECT_EQ(raw.imageType, c.type);
        EXPECT_EQ(raw.width, c.width);
        EXPECT_EQ(raw.dpiX, 96.0f);
        // Fills 8 * 24 bytes with 0xEE, so any byte the data call writes would show as a
        // difference.
        std::vector<uint8_t> pixels(8 * 24, 0xEE);
        EXPECT_EQ(rawData(path.c_str(), nullptr, pixels.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                          0, 0, 0), kImageOk);
        EXPECT_EQ(pixels, std::vector<uint8_t>(8 * 24, 0xEE));
    }
}

TEST_F(PvxGimTest, DamagedPictureAndBrokenDocuments)
{
    auto info = plugin.Get<ImageRawInfoExProcFn>("ImageRawInfoExProc");
    auto rawData = plugin.Get<ImageRawDataExProcFn>("ImageRawDataExProc");
    auto dibData = plugin.Get<ImageDIBDataExProcFn>("ImageDIBDataExProc");
    ASSERT_TRUE(info && rawData && dibData);

    // The JPEG's header bytes overwritten: the description still answers, the data calls
    // give status 0 and leave the buffer as it was.
    std::vector<uint8_t> plain = Authored(11);
    pvx::ApplyTable(pvx::kDecodeTable, plain);
    // FF D8 is the JPEG start-of-image marker, and the search stops at the first one in the plain
    // bytes.
    const uint8_t soi[3] = {0xFF, 0xD8, 0xFF};
    auto at = std::search(plain.begin(), plain.end(), soi, soi + 3);
    ASSERT_NE(at, plain.end());
    // Keeps the start marker and the byte after it, but zeroes the next 38 bytes. The picture's
    // header is destroyed while the document around it stays intact.
    std::fill(at + 2, at + 40, 0x00);
    const std::string damaged = scratch / "damaged.pvx";
    ScratchFolder::WriteFile(damaged, std::string(plain.begin(), plain.end()));
    ImageRawInfo raw{};
    ASSERT_EQ(info(damaged.c_str(), nullptr, &raw, 0), kImageOk);
    EXPECT_EQ(raw.width, 53);
    // The 24-bit row size for 53 pixels is (159 + 3) / 4 * 4 = 160 bytes, and 37 rows make 5920
    // bytes.
    const size_t size = static_cast<size_t>((53 * 3 + 3) / 4 * 4 * 37);
    std::vector<uint8_t> pixels(size, 0xEE);
    EXPECT_EQ(rawData(damaged.c_str(), nullptr, pixels.data(), nullptr, nullptr, nullptr, nullptr,
                      nullptr, 0, 0, 0), kImageOk);
    EXPECT_EQ(pixels, std::vector<uint8_t>(size, 0xEE));

    // A document cut short inside its picture, or whose picture claims a size outside the
    // programs' limits, is a document without a picture: status 0 and the buffer untouched.
    for (const char* name : {"pvx-cut-inside-main-jpeg.pvx", "pvx-image-count-hides-outline.pvx",
                             "pvx-pictures-outside-limits.pvx"}) {
        SCOPED_TRACE(name);
        const std::string path = kBroken + name;
        ASSERT_EQ(info(path.c_str(), nullptr, &raw, 0), kImageOk);
        // The size comes from whatever the description reports. For a document without a picture
        // it may be zero bytes, and the call must still succeed.
        const size_t bytes = static_cast<size_t>((raw.width * 24 + 31) / 32 * 4) * static_cast<size_t>(raw.height);
        // Both data entries share one signature, so one loop runs each against its own fresh
        // buffer.
        for (auto call : {rawData, dibData}) {
            std::vector<uint8_t> buffer(bytes, 0xEE);
            EXPECT_EQ(call(path.c_str(), nullptr, buffer.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0),
                      kImageOk);
            EXPECT_EQ(buffer, std::vector<uint8_t>(bytes, 0xEE));
        }
    }

    // Descriptions whose type, channels and bits disagree are refused, and nothing is written
    // beyond the bytes the description sizes (ASan watches the buffer's end).
    for (const char* name : {"pvx-description-one-channel-colour.pvx", "pvx-description-zero-bits.pvx"}) {
        SCOPED_TRACE(name);
        const std::string path = kBroken + name;
        ImageRawInfo d{};
        ASSERT_EQ(info(path.c_str(), nullptr, &d, 0), kImageOk);
        const size_t stride = static_cast<size_t>((d.width * d.channels * d.bitsPerSample + 31) / 32 * 4);
        // The buffer has one byte more than the description needs. That byte must keep 0xEE like
        // all the others, and ASan reports any write past the end.
        std::vector<uint8_t> buffer(stride * static_cast<size_t>(d.height) + 1, 0xEE);
        EXPECT_EQ(rawData(path.c_str(), nullptr, buffer.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0),
                  kImageErrData);
        EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0xEE));
        // Only the status of the DIB call is checked, not its buffer.
        std::vector<uint8_t> dib(static_cast<size_t>((d.width * 24 + 31) / 32 * 4 * d.height), 0xEE);
        EXPECT_EQ(dibData(path.c_str(), nullptr, dib.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0),
                  kImageErrData);
    }

    for (const char* name : {"pvx-bad-signature.pvx", "pvx-image-count-past-end.pvx",
                             "pvx-attachment-count-past-end.pvx", "pvx-profile-length-past-end.pvx",
                             "pvx-truncated-item.pvx"}) {
        SCOPED_TRACE(name);
        const std::string path = kBroken + name;
        ImageRawInfo d{};
        // Only the bad signature must be refused at the description stage. The other documents may
        // or may not describe themselves.
        const int32_t status = info(path.c_str(), nullptr, &d, 0);
        if (std::string(name) == "pvx-bad-signature.pvx") {
            EXPECT_EQ(status, kImageErrData);
        }
        if (status != kImageOk)
            continue;
        // Once a description passes, each data call may return success or a data error, but it
        // must stay within the buffer, which has one spare byte.
        std::vector<uint8_t> buffer(static_cast<size_t>((d.width * 3 + 3) / 4 * 4 * d.height) + 1);
        for (auto call : {rawData, dibData}) {
            const int32_t s = call(path.c_str(), nullptr, buffer.data(), nullptr, nullptr, nullptr,
                                   nullptr, nullptr, 0, 0, 0);
            EXPECT_TRUE(s == kImageOk || s == kImageErrData) << s;
        }
    }
    // A file that does not exist gives a data error through the same description entry.
    EXPECT_EQ(info((scratch / "missing.pvx").c_str(), nullptr, &raw, 0), kImageErrData);
}
