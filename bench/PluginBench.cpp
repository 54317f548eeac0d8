// The plug-ins, loaded with dlopen as a host would, against the same work done directly with
// libjpeg, libtiff or plain file calls on a 24-megapixel photo-like picture (ImageMagick's
// plasma:fractal); every comparison interleaved over several rounds (bench/Compare.h). Goal: at
// most 1.10 of the direct work (1.05 for TIFF.GIM).
#include "plugins/ImagePlugin.h"

#include "bench/Compare.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using benchcmp::Clocked;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// 18000 bytes, so rows need no padding to 4 bytes, and the importers' rounded strides equal
// kStride.
constexpr int kStride = kWidth * 3; // a multiple of 4
constexpr int kQuality = 90;

struct Fixture {
    std::string folder;
    std::vector<uint8_t> bgr; // bottom-up B, G, R rows, as the image buffer holds them
    // Handles of the six plug-ins, opened once in the constructor and kept for every benchmark.
    void* jpegGex = nullptr;
    void* tiffGex = nullptr;
    void* bmpGex = nullptr;
    void* tiffGim = nullptr;
    void* bmpGim = nullptr;
    void* jpegGim = nullptr;

    Fixture()
    {
        // mkdtemp fills in the X's of the buffer itself, so name must be a writable array.
        char name[] = "/tmp/pvx-bench.XXXXXX";
        folder = ::mkdtemp(name) ? name : "/tmp";
        const std::string rgb = folder + "/src.rgb";
        // ImageMagick's convert with a fixed seed writes the same 24-megapixel picture every time,
        // as raw 8-bit R, G, B with the top row first.
        const std::string cmd = "convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                " -seed 1 plasma:fractal -depth 8 rgb:" + rgb;
        // No comparison can run without the picture, so a failed command aborts.
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        std::ifstream in(rgb, std::ios::binary);
        // Reads the whole file into a vector, whose size then sets the size of bgr.
        std::vector<uint8_t> top((std::istreambuf_iterator<char>(in)), {});
        bgr.resize(top.size());
        for (int y = 0; y < kHeight; ++y) {
            // Rows are reversed and red and blue are swapped: bgr row 0 comes from source row
            // 3999, and a source pixel R, G, B is stored as B, G, R.
            const uint8_t* s = top.data() + static_cast<size_t>(kHeight - 1 - y) * kStride;
            uint8_t* d = bgr.data() + static_cast<size_t>(y) * kStride;
            for (int x = 0; x < kWidth; ++x)
                d[3 * x] = s[3 * x + 2], d[3 * x + 1] = s[3 * x + 1], d[3 * x + 2] = s[3 * x];
        }
        const std::string bin = PVX_BINARY_DIR "/bin/";
        // RTLD_NOW resolves every symbol at load time, so a plug-in with an unresolvable symbol
        // fails here instead of during a timed round.
        jpegGex = ::dlopen((bin + "Exporter/JPEG.GEX").c_str(), RTLD_NOW);
        tiffGex = ::dlopen((bin + "Exporter/TIFF.GEX").c_str(), RTLD_NOW);
        bmpGex = ::dlopen((bin + "Exporter/BMP.GEX").c_str(), RTLD_NOW);
        tiffGim = ::dlopen((bin + "Importer/TIFF.GIM").c_str(), RTLD_NOW);
        bmpGim = ::dlopen((bin + "Importer/BMP.GIM").c_str(), RTLD_NOW);
        jpegGim = ::dlopen((bin + "Importer/JPEG.GIM").c_str(), RTLD_NOW);
        if (!jpegGex || !tiffGex || !bmpGex || !tiffGim || !bmpGim || !jpegGim)
            std::abort();
    }
    ~Fixture()
    {
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing from the
        // destructor.
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture& Get()
{
    // Built on first use, so the picture and the plug-ins are ready before the first benchmark's
    // rounds begin.
    static Fixture f;
    return f;
}

int32_t Export(void* module, const std::string& path, int32_t type)
{
    // The entry point is looked up on every call, so the dlsym lookup is part of the plug-in's
    // timed side. The plug-in gets the same bottom-up rows, 96 dpi and quality 90 as the direct
    // writers.
    auto fn = reinterpret_cast<ImageExportWithDataProcFn>(::dlsym(module, "ImageExportWithDataProc"));
    const Fixture& f = Get();
    return fn(path.c_str(), type, f.bgr.data(), 1, nullptr, kWidth, kHeight, 96, 96, kStride, 3, 8, kQuality,
              nullptr, 0, nullptr, 0, nullptr, 0, 1, nullptr, 0);
}

int32_t Import(void* module, const std::string& path, std::vector<uint8_t>& pixels)
{
    auto fn = reinterpret_cast<ImageRawDataExProcFn>(::dlsym(module, "ImageRawDataExProc"));
    // The caller sizes pixels beforehand, and the entry writes into that existing buffer.
    return fn(path.c_str(), nullptr, pixels.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
}

// ---- Exporters ----

// libjpeg straight from the bottom-up B, G, R rows (libjpeg-turbo takes B, G, R as it is, as
// the plug-in's encoder does) into the file.
void WriteJpegDirect(const std::string& out)
{
    const Fixture& f = Get();
    FILE* file = std::fopen(out.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    // JCS_EXT_BGR is a libjpeg-turbo extension that accepts B, G, R order, so no conversion pass
    // is needed here.
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    // In JFIF, density unit 1 means dots per inch, which gives the same 96 dpi the plug-in is
    // given.
    c.density_unit = 1;
    c.X_density = c.Y_density = 96;
    jpeg_set_quality(&c, kQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // Scanlines are written top row first, so scanline 0 is read from the buffer's last row,
        // at byte offset 3999 x 18000.
        JSAMPROW row = const_cast<uint8_t*>(f.bgr.data()) + static_cast<size_t>(kHeight - 1 - c.next_scanline) * kStride;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
}

void BM_JpegGexExport(benchmark::State& state)
{
    // Separate output files keep the two sides from writing over each other.
    const std::string ours = Get().folder + "/plugin.jpg", direct = Get().folder + "/direct.jpg";
    benchcmp::Compare(state, Clocked([&] { Export(Get().jpegGex, ours, 11); }),
                      Clocked([&] { WriteJpegDirect(direct); }),
                      benchcmp::Options().Goal(1.10).Differs("JPEG.GEX builds the stream in memory and writes it in one piece; "
                                  "the direct side streams into the file"));
}

// The file TIFF.GEX writes: uncompressed R, G, B, little-endian, 8192 bytes a strip at most
// (one row a strip here), top row first.
void WriteTiffDirect(const std::string& out, uint32_t rowsPerStrip = 8192 / kStride)
{
    const Fixture& f = Get();
    std::vector<uint8_t> row(kStride);
    // "wl" opens the file for writing in little-endian byte order.
    TIFF* tif = TIFFOpen(out.c_str(), "wl");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 96.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 96.0f);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // With the default argument, 8192 / 18000 is 0, and max raises it to 1 row a strip. A larger
    // count, as TiffFile passes for the one-strip file, is used as given.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::max<uint32_t>(1, rowsPerStrip));
    for (int y = 0; y < kHeight; ++y) {
        // Each row is flipped to top-down order and turned from B, G, R to R, G, B inside the
        // timed work.
        const uint8_t* s = f.bgr.data() + static_cast<size_t>(kHeight - 1 - y) * kStride;
        for (int x = 0; x < kWidth; ++x)
            row[3 * x] = s[3 * x + 2], row[3 * x + 1] = s[3 * x + 1], row[3 * x + 2] = s[3 * x];
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

void BM_TiffGexExport(benchmark::State& state)
{
    const std::string ours = Get().folder + "/plugin.tif", direct = Get().folder + "/direct.tif";
    benchcmp::Compare(state, Clocked([&] { Export(Get().tiffGex, ours, 11); }),
                      Clocked([&] { WriteTiffDirect(direct); }),
                      benchcmp::Options().Goal(1.10).Differs("none: both write one row a strip (at most 8192 bytes a strip)"));
}

void WriteBmpDirect(const std::string& out)
{
    const Fixture& f = Get();
    FILE* file = std::fopen(out.c_str(), "wb");
    // Only the two signature bytes are set, and the other 52 header bytes are zero; the rows
    // follow as stored, bottom-up B, G, R.
    uint8_t head[54] = {'B', 'M'};
    std::fwrite(head, 1, sizeof head, file);
    std::fwrite(f.bgr.data(), 1, f.bgr.size(), file);
    std::fclose(file);
}

void BM_BmpGexExport(benchmark::State& state)
{
    const std::string ours = Get().folder + "/plugin.bmp", direct = Get().folder + "/direct.bmp";
    benchcmp::Compare(state, Clocked([&] { Export(Get().bmpGex, ours, 11); }),
                      Clocked([&] { WriteBmpDirect(direct); }), benchcmp::Options().Goal(1.10));
}

// ---- Importers ----

// libtiff reading the description and every scanline straight into the output rows (file
// order, as the raw data entry delivers them). TIFF.GIM gives libtiff reading procedures over
// its file and no mapping, so the like-for-like side reads too ("rm"); mapping the file is
// measured beside it.
void ReadTiffDirect(const std::string& in, std::vector<uint8_t>& pixels, bool mapped = false)
{
    // libtiff maps a file by default when reading. The "m" flag turns mapping off, so the
    // like-for-like side reads through file calls.
    TIFF* tif = TIFFOpen(in.c_str(), mapped ? "r" : "rm");
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, photometric = 0, orientation = 0;
    float dpiX = 0, dpiY = 0;
    // Only width, samples and bits feed the stride below; the other fields are read and count
    // toward the time.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &dpiX);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &dpiY);
    // Rows are rounded up to whole 4-byte words: 6000 x 3 x 8 = 144000 bits gives 18000 bytes.
    const size_t stride = (size_t(width) * samples * bits + 31) / 32 * 4;
    for (uint32_t y = 0; y < height; ++y)
        TIFFReadScanline(tif, pixels.data() + y * stride, y, 0);
    TIFFClose(tif);
}

// The TIFF files the importer benchmark reads: TIFF.GEX's own form, one strip for the whole
// picture (as Pillow writes), and LZW strips of 64 rows (as tiffcp makes them).
std::string TiffFile(int kind)
{
    // kind indexes these names from 0 to 2, the range each TIFF import benchmark is registered
    // with.
    const std::string names[] = {"gex", "onestrip", "lzw"};
    const std::string path = Get().folder + "/import-" + names[kind] + ".tif";
    // Each file is made once and then reused by later benchmarks and arguments in the same folder.
    if (!std::filesystem::exists(path)) {
        // Kind 1 is written directly with 4000 rows in one strip. Kinds 0 and 2 first go to a .tmp
        // file with one row a strip.
        WriteTiffDirect(kind == 1 ? path : path + ".tmp", kind == 1 ? kHeight : 8192 / kStride);
        if (kind == 0)
            std::filesystem::rename(path + ".tmp", path);
        else if (kind == 2 && std::system(("tiffcp -c lzw -r 64 " + path + ".tmp " + path).c_str()) != 0)
            std::abort();
    }
    return path;
}

void BM_TiffGimImport(benchmark::State& state)
{
    // The argument from DenseRange picks which of the three files is read.
    const std::string in = TiffFile(static_cast<int>(state.range(0)));
    // Both buffers hold 72,000,000 bytes, the size of the picture, before the entries write into
    // them.
    std::vector<uint8_t> ours(Get().bgr.size()), direct(Get().bgr.size());
    benchcmp::Compare(state, Clocked([&] { Import(Get().tiffGim, in, ours); }),
                      Clocked([&] { ReadTiffDirect(in, direct); }), benchcmp::Options().Goal(1.05));
    // Checked after the timing: differing pixels mark the run as failed, and the summary then
    // shows this message instead of the ratio.
    if (ours != direct)
        state.SkipWithError("the two sides read different pixels");
}

// Not like for like, for the record: libtiff mapping the file against the plug-in reading it.
void BM_TiffGimImport_vs_MappedLibtiff(benchmark::State& state)
{
    const std::string in = TiffFile(static_cast<int>(state.range(0)));
    std::vector<uint8_t> ours(Get().bgr.size()), direct(Get().bgr.size());
    // No goal is set, so the summary lists this ratio without a verdict.
    benchcmp::Compare(state, Clocked([&] { Import(Get().tiffGim, in, ours); }),
                      Clocked([&] { ReadTiffDirect(in, direct, true); }),
                      benchcmp::Options().Differs("libtiff maps the file on the direct side; the plug-in reads it"));
}

void BM_BmpGimImport(benchmark::State& state)
{
    const std::string in = Get().folder + "/import.bmp";
    // The BMP to read is written by the exporter plug-in, outside the timed rounds.
    Export(Get().bmpGex, in, 11);
    std::vector<uint8_t> ours(Get().bgr.size()), direct(Get().bgr.size());
    benchcmp::Compare(state, Clocked([&] { Import(Get().bmpGim, in, ours); }),
                      Clocked([&] {
                          FILE* file = std::fopen(in.c_str(), "rb");
                          // The direct side skips a 54-byte header and reads all the pixel bytes
                          // in one call; the comparison after the timing checks that this matches
                          // what the plug-in delivers.
                          std::fseek(file, 54, SEEK_SET);
                          benchmark::DoNotOptimize(std::fread(direct.data(), 1, direct.size(), file));
                          std::fclose(file);
                      }),
                      benchcmp::Options().Goal(1.10));
    if (ours != direct)
        state.SkipWithError("the two sides read different pixels");
}

// libjpeg decoding the file into bottom-up B, G, R rows, as JPEG.GIM delivers them.
void ReadJpegDirect(const std::string& in, std::vector<uint8_t>& pixels)
{
    FILE* file = std::fopen(in.c_str(), "rb");
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_stdio_src(&c, file);
    jpeg_read_header(&c, TRUE);
    // Decodes straight into B, G, R order, the order in which the fixture's rows are stored.
    c.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&c);
    // Rows are rounded up to a multiple of 4 bytes: (18000 + 3) / 4 x 4 = 18000.
    const size_t stride = (size_t(c.output_width) * 3 + 3) / 4 * 4;
    while (c.output_scanline < c.output_height) {
        // Decoded rows fill the buffer from the bottom, so scanline 0 goes to row 3999.
        JSAMPROW row = pixels.data() + (c.output_height - 1 - c.output_scanline) * stride;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    std::fclose(file);
}

void BM_JpegGimImport(benchmark::State& state)
{
    const std::string in = Get().folder + "/import.jpg";
    // The file is written by the direct encoder, outside the timed rounds, so both decoders read
    // the same bytes.
    WriteJpegDirect(in);
    std::vector<uint8_t> ours(Get().bgr.size()), direct(Get().bgr.size());
    benchcmp::Compare(state, Clocked([&] { Import(Get().jpegGim, in, ours); }),
                      Clocked([&] { ReadJpegDirect(in, direct); }), benchcmp::Options().Goal(1.10));
    if (ours != direct)
        state.SkipWithError("the two sides decoded different pixels");
}

} // namespace

COMPARISON(BM_JpegGexExport);
COMPARISON(BM_TiffGexExport);
COMPARISON(BM_BmpGexExport);
// Files: 0 as TIFF.GEX writes them, 1 one strip, 2 LZW strips of 64 rows.
COMPARISON(BM_TiffGimImport)->DenseRange(0, 2);
// DenseRange(0, 2) registers three runs, one per file kind, each named with its argument.
COMPARISON(BM_TiffGimImport_vs_MappedLibtiff)->DenseRange(0, 2);
COMPARISON(BM_BmpGimImport);
COMPARISON(BM_JpegGimImport);

// Supplies main, which runs these comparisons and then prints the summary with each goal.
BENCHCMP_MAIN();
