// The plug-ins against the same work done directly with libjpeg, libtiff or plain file writes,
// on a 24-megapixel photo-like picture (ImageMagick's plasma:fractal). The plug-ins are loaded
// with dlopen as a host would; the goal is at most 10% over the direct work.
#include "plugins/ImagePlugin.h"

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

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kStride = kWidth * 3; // a multiple of 4

struct Fixture {
    std::string folder;
    std::vector<uint8_t> bgr; // bottom-up B, G, R rows, as the image buffer holds them
    void* jpegGex = nullptr;
    void* tiffGex = nullptr;
    void* bmpGex = nullptr;
    void* tiffGim = nullptr;
    void* bmpGim = nullptr;

    Fixture()
    {
        char name[] = "/tmp/pvx-bench.XXXXXX";
        folder = ::mkdtemp(name) ? name : "/tmp";
        const std::string rgb = folder + "/src.rgb";
        const std::string cmd = "convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                " -seed 1 plasma:fractal -depth 8 rgb:" + rgb;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        std::ifstream in(rgb, std::ios::binary);
        std::vector<uint8_t> top((std::istreambuf_iterator<char>(in)), {});
        bgr.resize(top.size());
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* s = top.data() + static_cast<size_t>(kHeight - 1 - y) * kStride;
            uint8_t* d = bgr.data() + static_cast<size_t>(y) * kStride;
            for (int x = 0; x < kWidth; ++x)
                d[3 * x] = s[3 * x + 2], d[3 * x + 1] = s[3 * x + 1], d[3 * x + 2] = s[3 * x];
        }
        const std::string bin = PVX_BINARY_DIR "/bin/";
        jpegGex = ::dlopen((bin + "Exporter/JPEG.GEX").c_str(), RTLD_NOW);
        tiffGex = ::dlopen((bin + "Exporter/TIFF.GEX").c_str(), RTLD_NOW);
        bmpGex = ::dlopen((bin + "Exporter/BMP.GEX").c_str(), RTLD_NOW);
        tiffGim = ::dlopen((bin + "Importer/TIFF.GIM").c_str(), RTLD_NOW);
        bmpGim = ::dlopen((bin + "Importer/BMP.GIM").c_str(), RTLD_NOW);
        if (!jpegGex || !tiffGex || !bmpGex || !tiffGim || !bmpGim)
            std::abort();
    }
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture& Get()
{
    static Fixture f;
    return f;
}

int32_t Export(void* module, const std::string& path, int32_t type)
{
    auto fn = reinterpret_cast<ImageExportWithDataProcFn>(::dlsym(module, "ImageExportWithDataProc"));
    const Fixture& f = Get();
    return fn(path.c_str(), type, f.bgr.data(), 1, nullptr, kWidth, kHeight, 96, 96, kStride, 3, 8, 90,
              nullptr, 0, nullptr, 0, nullptr, 0, 1, nullptr, 0);
}

void BM_JpegGexExport(benchmark::State& state)
{
    const std::string out = Get().folder + "/plugin.jpg";
    for (auto _ : state)
        benchmark::DoNotOptimize(Export(Get().jpegGex, out, 11));
}

void BM_LibjpegDirect(benchmark::State& state)
{
    const Fixture& f = Get();
    const std::string out = f.folder + "/direct.jpg";
    std::vector<uint8_t> row(kStride);
    for (auto _ : state) {
        FILE* file = std::fopen(out.c_str(), "wb");
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, file);
        c.image_width = kWidth;
        c.image_height = kHeight;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            const uint8_t* s = f.bgr.data() + static_cast<size_t>(kHeight - 1 - c.next_scanline) * kStride;
            for (int x = 0; x < kWidth; ++x)
                row[3 * x] = s[3 * x + 2], row[3 * x + 1] = s[3 * x + 1], row[3 * x + 2] = s[3 * x];
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&c, rows, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(file);
    }
}

void BM_TiffGexExport(benchmark::State& state)
{
    const std::string out = Get().folder + "/plugin.tif";
    for (auto _ : state)
        benchmark::DoNotOptimize(Export(Get().tiffGex, out, 11));
}

void WriteTiffDirect(const std::string& out)
{
    const Fixture& f = Get();
    std::vector<uint8_t> row(kStride);
    TIFF* tif = TIFFOpen(out.c_str(), "wl");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* s = f.bgr.data() + static_cast<size_t>(kHeight - 1 - y) * kStride;
        for (int x = 0; x < kWidth; ++x)
            row[3 * x] = s[3 * x + 2], row[3 * x + 1] = s[3 * x + 1], row[3 * x + 2] = s[3 * x];
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

void BM_LibtiffDirect(benchmark::State& state)
{
    const std::string out = Get().folder + "/direct.tif";
    for (auto _ : state)
        WriteTiffDirect(out);
}

void BM_BmpGexExport(benchmark::State& state)
{
    const std::string out = Get().folder + "/plugin.bmp";
    for (auto _ : state)
        benchmark::DoNotOptimize(Export(Get().bmpGex, out, 11));
}

void BM_BmpWriteDirect(benchmark::State& state)
{
    const Fixture& f = Get();
    const std::string out = f.folder + "/direct.bmp";
    for (auto _ : state) {
        FILE* file = std::fopen(out.c_str(), "wb");
        uint8_t head[54] = {'B', 'M'};
        std::fwrite(head, 1, sizeof head, file);
        std::fwrite(f.bgr.data(), 1, f.bgr.size(), file);
        std::fclose(file);
    }
}

int32_t Import(void* module, const std::string& path, std::vector<uint8_t>& pixels)
{
    auto fn = reinterpret_cast<ImageRawDataExProcFn>(::dlsym(module, "ImageRawDataExProc"));
    return fn(path.c_str(), nullptr, pixels.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
}

void BM_TiffGimImport(benchmark::State& state)
{
    const std::string in = Get().folder + "/direct.tif";
    WriteTiffDirect(in);
    std::vector<uint8_t> pixels(Get().bgr.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(Import(Get().tiffGim, in, pixels));
}

void BM_LibtiffReadDirect(benchmark::State& state)
{
    const std::string in = Get().folder + "/direct.tif";
    WriteTiffDirect(in);
    std::vector<uint8_t> pixels(Get().bgr.size());
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(in.c_str(), "r");
        for (int y = 0; y < kHeight; ++y)
            TIFFReadScanline(tif, pixels.data() + static_cast<size_t>(y) * kStride, y, 0);
        TIFFClose(tif);
    }
}

void BM_BmpGimImport(benchmark::State& state)
{
    const std::string in = Get().folder + "/plugin.bmp";
    Export(Get().bmpGex, in, 11);
    std::vector<uint8_t> pixels(Get().bgr.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(Import(Get().bmpGim, in, pixels));
}

void BM_BmpReadDirect(benchmark::State& state)
{
    const std::string in = Get().folder + "/plugin.bmp";
    Export(Get().bmpGex, in, 11);
    std::vector<uint8_t> pixels(Get().bgr.size());
    for (auto _ : state) {
        FILE* file = std::fopen(in.c_str(), "rb");
        std::fseek(file, 54, SEEK_SET);
        benchmark::DoNotOptimize(std::fread(pixels.data(), 1, pixels.size(), file));
        std::fclose(file);
    }
}

} // namespace

BENCHMARK(BM_JpegGexExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffGexExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpGexExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpWriteDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffGimImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffReadDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpGimImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpReadDirect)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
