// Media core benchmarks. The test picture is photo-like (ImageMagick's plasma:fractal), made
// once per run; Pillow's timing is taken by /usr/bin/python3 in the same run on the same
// picture. Ratios are reported as counters:
//   ServiceDecode / BareDecode and ServiceEncode / BareEncode  (goal: at most 1.10)
//   Bicubic / Pillow bicubic                                   (goal: at most 1.0)
//   MappedLoad: peak memory growth / decoded size              (goal: at most 1.3)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

#include "media/ImageBuffer.h"
#include "media/JpegService.h"
#include "media/Resample.h"
#include "platform/system/GlobalMemory.h"

namespace {

constexpr int kW = 6000, kH = 4000;

std::string ScratchFolder()
{
    static std::string folder = [] {
        char tmpl[] = "/tmp/pvx-bench-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return folder;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The picture as a JPEG file (quality 90) and as bottom-up B, G, R rows.
struct Picture {
    std::string jpegPath;
    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> bgr; // bottom-up, stride kW * 3 (a multiple of 4)
};

const Picture& GetPicture()
{
    static Picture p = [] {
        Picture pic;
        const std::string ppm = ScratchFolder() + "/plasma.ppm";
        pic.jpegPath = ScratchFolder() + "/plasma.jpg";
        const std::string cmd = "convert -seed 7 -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                                " plasma:fractal -depth 8 " + ppm + " && convert " + ppm +
                                " -quality 90 " + pic.jpegPath;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        pic.jpeg = ReadAll(pic.jpegPath);
        std::vector<uint8_t> raw = ReadAll(ppm);
        const size_t offset = raw.size() - static_cast<size_t>(kW) * kH * 3;
        pic.bgr.resize(static_cast<size_t>(kW) * kH * 3);
        for (int y = 0; y < kH; ++y) {
            const uint8_t* src = raw.data() + offset + static_cast<size_t>(y) * kW * 3;
            uint8_t* dst = pic.bgr.data() + static_cast<size_t>(kH - 1 - y) * kW * 3;
            for (int x = 0; x < kW; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
        return pic;
    }();
    return p;
}

void BareDecode(const std::vector<uint8_t>& jpeg, uint8_t* bits)
{
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, jpeg.data(), jpeg.size());
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&c);
    const int stride = kW * 3;
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = bits + static_cast<size_t>(kH - 1 - c.output_scanline) * stride;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
}

size_t BareEncode(const std::vector<uint8_t>& bgr)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = kW;
    c.image_height = kH;
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(bgr.data()) + static_cast<size_t>(kH - 1 - c.next_scanline) * kW * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::free(out);
    return size;
}

void BM_JpegDecode_Bare(benchmark::State& state)
{
    const Picture& p = GetPicture();
    std::vector<uint8_t> bits(p.bgr.size());
    for (auto _ : state)
        BareDecode(p.jpeg, bits.data());
}

void BM_JpegDecode_Service(benchmark::State& state)
{
    const Picture& p = GetPicture();
    std::vector<uint8_t> bits(p.bgr.size());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, p.jpeg.size());
    std::memcpy(GlobalLock(h), p.jpeg.data(), p.jpeg.size());
    GlobalUnlock(h);
    for (auto _ : state)
        DecodeJpegToDib(h, bits.data(), kW, kH, kW * 3, 24);
    GlobalFree(h);
}

void BM_JpegEncode_Bare(benchmark::State& state)
{
    const Picture& p = GetPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(BareEncode(p.bgr));
}

void BM_JpegEncode_Service(benchmark::State& state)
{
    const Picture& p = GetPicture();
    for (auto _ : state) {
        HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
        DWORD n = 0;
        EncodeDibToJpegNoMarkers(p.bgr.data(), kImageTypeBgr24, 1, kW, kH, 90, 96, 96, TRUE, nullptr,
                                 0, nullptr, 0, out, &n, nullptr);
        benchmark::DoNotOptimize(n);
        GlobalFree(out);
    }
}

void BM_Bicubic_Downscale(benchmark::State& state)
{
    const Picture& p = GetPicture();
    const int w = 1024, h = 683;
    const int dstStride = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> dst(static_cast<size_t>(dstStride) * h);
    for (auto _ : state)
        ResampleBicubic(p.bgr.data(), dst.data(), SIZE{kW, kH}, SIZE{w, h}, RECT{0, 0, kW, kH},
                        RECT{0, 0, w, h}, kW * 3, dstStride, 3, 8);
}

// Pillow's bicubic resize of the same picture, timed inside Python (loading excluded).
void BM_Bicubic_Pillow(benchmark::State& state)
{
    const Picture& p = GetPicture();
    const std::string script = ScratchFolder() + "/pillow.py";
    std::ofstream(script) << "import time\nfrom PIL import Image\nim = Image.open('" << p.jpegPath
                          << "'); im.load()\nbest = 1e9\nfor _ in range(5):\n"
                             "    t = time.perf_counter(); im.resize((1024, 683), Image.Resampling.BICUBIC); "
                             "best = min(best, time.perf_counter() - t)\nprint(best)\n";
    for (auto _ : state) {
        FILE* f = popen(("/usr/bin/python3 " + script).c_str(), "r");
        double seconds = 0;
        if (!f || std::fscanf(f, "%lf", &seconds) != 1)
            state.SkipWithError("Pillow not available");
        if (f)
            pclose(f);
        state.SetIterationTime(seconds);
    }
}

long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// Loading the picture into a file-mapped buffer must hold about one copy of the pixels.
void BM_MappedLoad(benchmark::State& state)
{
    const Picture& p = GetPicture();
    double ratio = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5"; // reset the peak resident size
        const long before = StatusKb("VmRSS:");
        CImageBuffer image;
        if (!DecodeJpegToImage(p.jpeg, image, kStorageMapping))
            state.SkipWithError("decode failed");
        const long peak = StatusKb("VmHWM:");
        ratio = (peak - before) * 1024.0 / (static_cast<double>(kW) * kH * 3);
    }
    state.counters["PeakGrowthPerDecodedSize"] = ratio;
}

} // namespace

BENCHMARK(BM_JpegDecode_Bare)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_JpegDecode_Service)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_JpegEncode_Bare)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_JpegEncode_Service)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Bicubic_Downscale)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Bicubic_Pillow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_MappedLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
