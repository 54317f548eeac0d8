// JPEG.GIM through the importer host, on files made by cjpeg and ImageMagick, compared pixel
// for pixel with what djpeg decodes from the same files.
#include "media/image/ImageBuffer.h"
#include "media/plugins/ImporterHost.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

const std::string kPattern = PVX_BINARY_DIR "/bin/Importer/*.gim";

// A picture as djpeg writes it, read back for the comparison.
struct Pnm {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels; // top-down, R, G, B or grey
};

// Reads the magic, width, height and maxval, skips the single byte after maxval and takes the rest
// as 8-bit samples; any magic but P6 is read as one channel.
Pnm ReadPnm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Pnm p;
    in >> magic >> p.width >> p.height >> maxval;
    in.get();
    p.channels = magic == "P6" ? 3 : 1;
    p.pixels.resize(static_cast<size_t>(p.width) * p.height * p.channels);
    in.read(reinterpret_cast<char*>(p.pixels.data()), static_cast<std::streamsize>(p.pixels.size()));
    return p;
}

class JpegGimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from a fresh extension cache and no progress callback, so nothing left by an
        // earlier test changes which importer is found or cancels a load.
        CImporterHost::ResetExtensionCache();
        CImporterHost().SetProgress(nullptr, 0);
        // A picture with edges, gradients and noise, so every decoding stage matters.
        source = scratch / "source.ppm";
        // 97 x 61 pixels with a white rectangle from (10,10) to (30,20).
        ASSERT_EQ(RunCommand({"convert", "-size", "97x61", "-seed", "7", "plasma:fractal", "-fill", "white", "-draw",
                              "rectangle 10,10 30,20", source})
                      .status,
                  0);
    }

    // Loads through the host and compares with djpeg's decoding of the same file (which
    // ends with status 2 after a warning, such as a file cut short).
    void ExpectMatchesDjpeg(const std::string& jpeg, int maxDifference = 0)
    {
        CImporterHost host(kPattern.c_str());
        CImageBuffer image;
        ASSERT_TRUE(host.LoadRawImageNoThrow(jpeg, image, nullptr, nullptr, INFINITE)) << jpeg;
        // djpeg's error output is discarded; only its status is checked below.
        const int djpeg = RunCommand({"djpeg", "-pnm", "-outfile", jpeg + ".pnm", jpeg}, ErrorOutput::Discarded).status;
        ASSERT_TRUE(djpeg == 0 || djpeg == 2) << djpeg;
        const Pnm want = ReadPnm(jpeg + ".pnm");
        ASSERT_EQ(image.GetWidth(), want.width);
        ASSERT_EQ(image.GetHeight(), want.height);
        // Three channels must come as type 11, one channel as type 14.
        ASSERT_EQ(image.GetImageType(), want.channels == 3 ? 11 : 14);
        ASSERT_EQ(image.GetBottomUp(), 1);
        int worst = 0;
        for (int y = 0; y < want.height; ++y) {
            const uint8_t* row = image.GetRowPointer(y);
            // djpeg's rows are top-down and tightly packed, so row y starts at y x width x
            // channels.
            const uint8_t* ref = want.pixels.data() + static_cast<size_t>(y) * want.width * want.channels;
            for (int x = 0; x < want.width; ++x) {
                for (int c = 0; c < want.channels; ++c) {
                    // Ours is B, G, R; djpeg writes R, G, B.
                    const int ours = row[x * want.channels + (want.channels == 3 ? 2 - c : 0)];
                    // worst ends as the largest difference of any sample; with the default
                    // maxDifference of 0 the decoding must be exact.
                    worst = std::max(worst, std::abs(ours - ref[x * want.channels + c]));
                }
            }
        }
        EXPECT_LE(worst, maxDifference) << jpeg;
    }

    ScratchFolder scratch;
    std::string source;
};

} // namespace

TEST_F(JpegGimTest, ListsItsExtensions)
{
    CImporterHost host(kPattern.c_str());
    // Mixed-case names check that extension matching ignores case; only the importer's file name
    // is compared, not its folder.
    for (const char* name : {"a.jpg", "b.JPEG", "c.Jpe", "d.jfif"}) {
        std::string importer;
        EXPECT_TRUE(host.FindImporter(name, importer)) << name;
        EXPECT_EQ(importer.substr(importer.rfind('/') + 1), "JPEG.GIM");
    }
}

TEST_F(JpegGimTest, DecodesLikeDjpeg)
{
    // Covers baseline, grey, progressive, a restart marker every row of blocks, no chroma
    // subsampling with optimised tables, and arithmetic coding.
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"baseline.jpg", {"-quality", "90"}},
        {"grey.jpg", {"-grayscale", "-quality", "80"}},
        {"progressive.jpg", {"-progressive", "-quality", "75"}},
        {"restart.jpg", {"-restart", "1", "-quality", "85"}},
        {"sampled.jpg", {"-sample", "1x1", "-optimize"}},
        {"arithmetic.jpg", {"-arithmetic"}},
    };
    for (const auto& c : cases) {
        const std::string jpeg = scratch / c.name;
        std::vector<std::string> cjpeg{"cjpeg"};
        cjpeg.insert(cjpeg.end(), c.options.begin(), c.options.end());
        cjpeg.insert(cjpeg.end(), {"-outfile", jpeg, source});
        ASSERT_EQ(RunCommand(cjpeg).status, 0);
        ExpectMatchesDjpeg(jpeg);
    }
    const std::string magick = scratch / "magick.jpeg";
    // Plane interlacing makes ImageMagick write a progressive file, so a second encoder's output
    // is covered too.
    ASSERT_EQ(RunCommand({"convert", source, "-quality", "92", "-interlace", "Plane", magick}).status, 0);
    ExpectMatchesDjpeg(magick);
}

TEST_F(JpegGimTest, CmykBecomesBgr)
{
    const std::string jpeg = scratch / "cmyk.jpg";
    ASSERT_EQ(RunCommand({"convert", source, "-colorspace", "CMYK", "-quality", "90", jpeg}).status, 0);
    // A CMYK file must come out as B, G, R that matches djpeg exactly.
    ExpectMatchesDjpeg(jpeg);
}

namespace {

// A YCCK file (what Adobe programs write for CMYK): libjpeg converts CMYK rows to YCCK when
// asked, and marks the file with its Adobe segment.
void WriteYcck(const std::string& path, int width, int height)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    // Four input components in CMYK, stored as YCCK once jpeg_set_colorspace overrides the
    // defaults that jpeg_set_defaults chose from the input space.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_YCCK);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x) {
            const int y = static_cast<int>(cinfo.next_scanline);
            // C = 5x, M = 7y, Y = 3(x + y) and K = 255 - x, cut to 8 bits: at row 39, M is 273 and
            // is stored as 17.
            const uint8_t v[4] = {uint8_t(x * 5), uint8_t(y * 7), uint8_t((x + y) * 3), uint8_t(255 - x)};
            std::memcpy(&row[static_cast<size_t>(x) * 4], v, 4);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
}

} // namespace

TEST_F(JpegGimTest, YcckBecomesBgr)
{
    const std::string jpeg = scratch / "ycck.jpg";
    WriteYcck(jpeg, 50, 40);
    // Checks with libjpeg itself that the file is YCCK with the Adobe segment, so the import below
    // takes that path and not plain CMYK.
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    FILE* in = std::fopen(jpeg.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    EXPECT_EQ(cinfo.jpeg_color_space, JCS_YCCK);
    EXPECT_TRUE(cinfo.saw_Adobe_marker);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
    ExpectMatchesDjpeg(jpeg);
}

TEST_F(JpegGimTest, LargePhotoLikePicture)
{
    const std::string jpeg = scratch / "big.jpg";
    // 6000 x 4000 is 24 million pixels, 72 million bytes of B, G, R, far larger than the small
    // files above.
    ASSERT_EQ(RunCommand({"convert", "-size", "6000x4000", "-seed", "3", "plasma:fractal", "-quality", "90", jpeg}).status, 0);
    ExpectMatchesDjpeg(jpeg);
}

TEST_F(JpegGimTest, ReportsResolutionAndGivesDibs)
{
    const std::string jpeg = scratch / "dpi.jpg";
    const std::string grey = scratch / "grey.jpg";
    // 300 x 150 pixels per inch in the JFIF segment.
    ASSERT_EQ(RunCommand({"convert", source, "-units", "PixelsPerInch", "-density", "300x150", jpeg}).status, 0);
    ASSERT_EQ(RunCommand({"cjpeg", "-grayscale", "-outfile", grey, source}).status, 0);
    CImporterHost host(kPattern.c_str());
    ImageRawInfo info{};
    ASSERT_TRUE(host.QueryRawInfo(jpeg, &info));
    EXPECT_EQ(info.imageType, 11);
    EXPECT_EQ(info.width, 97);
    EXPECT_EQ(info.height, 61);
    EXPECT_EQ(info.dpiX, 300.0f);
    EXPECT_EQ(info.dpiY, 150.0f);
    EXPECT_EQ(info.channels, 3);
    EXPECT_EQ(info.bitsPerSample, 8);

    ImportedDib dib;
    ASSERT_TRUE(host.LoadImporter(jpeg, nullptr));
    host.ImportDib(jpeg, dib, INFINITE);
    EXPECT_EQ(dib.header.biBitCount, 24);
    // 300 dpi / 0.0254 = 11811.02, rounded to 11811.
    EXPECT_EQ(dib.header.biXPelsPerMeter, 11811);
    CImageBuffer image;
    ASSERT_TRUE(host.LoadRawImageNoThrow(jpeg, image, nullptr, nullptr, INFINITE));
    // The DIB and the raw import must give the same bytes: both are bottom-up B, G, R rows padded
    // to 292 bytes.
    EXPECT_EQ(0, std::memcmp(dib.bits.data(), image.GetBits(), dib.bits.size()));

    ASSERT_TRUE(host.LoadImporter(grey, nullptr));
    host.ImportDib(grey, dib, INFINITE);
    EXPECT_EQ(dib.header.biBitCount, 8);
    ASSERT_EQ(dib.colors.size(), 256u);
    // The grey DIB's table is the identity ramp.
    EXPECT_EQ(dib.colors[77].rgbGreen, 77);
}

TEST_F(JpegGimTest, CancelStopsAtTheRowAsked)
{
    // Static, so the lambda needs no capture and can serve as a plain progress function.
    static int rows = 0;
    const std::string jpeg = scratch / "c.jpg";
    ASSERT_EQ(RunCommand({"cjpeg", "-outfile", jpeg, source}).status, 0);
    CImporterHost host(kPattern.c_str());
    host.SetProgress([](int32_t done, int32_t total, intptr_t) {
        rows = done;
        // Asks to stop after row 5 of 61; every other call lets the decoding go on.
        return done == 5 && total == 61 ? 1 : 0;
    }, 0);
    CImageBuffer image;
    int number = 0;
    try {
        host.LoadRawImage(jpeg, image, nullptr, nullptr, INFINITE);
    } catch (int n) {
        number = n;
    }
    EXPECT_EQ(number, kImportErrCancelled);
    // No call comes after the cancelling one, so rows is still 5.
    EXPECT_EQ(rows, 5);
    // A cancelled load leaves no picture.
    EXPECT_FALSE(image.IsValid());
    host.SetProgress(nullptr, 0);
}

// A file cut short decodes with the rows it lacks made up, as djpeg makes them; a header
// claiming a picture far larger than the file can hold is a damaged file, refused before the
// host allocates the picture.
TEST_F(JpegGimTest, CutFilesDecodeAndImplausibleSizesAreRefused)
{
    const std::string jpeg = scratch / "whole.jpg";
    ASSERT_EQ(RunCommand({"cjpeg", "-outfile", jpeg, source}).status, 0);
    std::string bytes = ScratchFolder::ReadFile(jpeg);
    // Keeps only the first 60% of the file's bytes.
    scratch.WriteFile(scratch / "cut.jpg", bytes.substr(0, bytes.size() * 6 / 10));
    ExpectMatchesDjpeg(scratch / "cut.jpg");

    // Finds the baseline frame header. After its marker come two length bytes and the precision
    // byte, then height and width as big-endian pairs at offsets 5-6 and 7-8.
    const size_t frame = bytes.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    bytes[frame + 5] = bytes[frame + 7] = char(0x1F); // 8000 x 8000
    bytes[frame + 6] = bytes[frame + 8] = char(0x40);
    scratch.WriteFile(scratch / "claims.jpg", bytes);
    CImporterHost host(kPattern.c_str());
    CImageBuffer image;
    int number = 0;
    try {
        host.LoadRawImage(scratch / "claims.jpg", image, nullptr, nullptr, INFINITE);
    } catch (int n) {
        number = n;
    }
    // Refused as a failed import, not as a cancel.
    EXPECT_EQ(number, kImportErrFailed);
    EXPECT_FALSE(image.IsValid());
}

TEST_F(JpegGimTest, FilesThatAreNotJpegFail)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text.jpg", "not a picture"},
        {"empty.jpg", ""},
        {"header-only.jpg", std::string("\xFF\xD8\xFF\xDB\x00\x43", 6)},
    };
    for (const auto& c : cases) {
        scratch.WriteFile(scratch / c.name, c.bytes);
        CImporterHost host(kPattern.c_str());
        CImageBuffer image;
        int number = 0;
        try {
            host.LoadRawImage(scratch / c.name, image, nullptr, nullptr, INFINITE);
        } catch (int n) {
            number = n;
        }
        // Text, an empty file and the six header bytes must each fail as an import, not with
        // another number.
        EXPECT_EQ(number, kImportErrFailed) << c.name;
    }
}
