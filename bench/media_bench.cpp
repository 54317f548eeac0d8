// Media core against the outside libraries doing the same work, on a 6000 x 4000 photo-like
// picture (ImageMagick's plasma:fractal), each comparison interleaved over several rounds
// (bench/Compare.h):
//   JPEG service decode / libjpeg decoding the same stream into the same bottom-up B, G, R rows
//   JPEG service encode / libjpeg encoding the same rows at the same quality
//   bicubic 6000 x 4000 -> 1024 x 683 / Pillow's point-sampled bicubic (Image.transform with an
//     affine map; Pillow's resize widens its kernel when shrinking, which is other work)
//   peak memory growth of a picture decoded into a file-mapped image buffer / decoded size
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

#include "bench/Compare.h"
#include "bench/PythonSide.h"
#include "media/image/ImageBuffer.h"
#include "media/jpeg/JpegService.h"
#include "media/image/Resample.h"
#include "platform/system/GlobalMemory.h"

namespace {

using benchcmp::Clocked;

constexpr int kW = 6000, kH = 4000;
constexpr int kSmallW = 1024, kSmallH = 683;
constexpr int kQuality = 90;

// Makes the scratch folder once, on first call, through a function-local static, so every later
// call returns the same path; mkdtemp fills in the trailing XXXXXX.
std::string ScratchFolder()
{
    static std::string folder = [] {
        char tmpl[] = "/tmp/pvx-bench-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return folder;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The picture as a binary PPM, as a JPEG file (quality 90) and as bottom-up B, G, R rows.
struct Picture {
    std::string ppmPath;
    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> bgr; // bottom-up, stride kW * 3 (a multiple of 4)
};

// Builds the test picture once, on first call, and shares it across benchmarks; ImageMagick's
// convert runs through the shell, and any nonzero exit aborts the run.
const Picture& GetPicture()
{
    static Picture p = [] {
        Picture pic;
        pic.ppmPath = ScratchFolder() + "/plasma.ppm";
        const std::string jpegPath = ScratchFolder() + "/plasma.jpg";
        const std::string cmd = "convert -seed 7 -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                                " plasma:fractal -depth 8 " + pic.ppmPath + " && convert " + pic.ppmPath +
                                " -quality 90 " + jpegPath;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        pic.jpeg = ReadAll(jpegPath);
        std::vector<uint8_t> raw = ReadAll(pic.ppmPath);
        // Only the pixel bytes are taken, counted back from the end of the PPM, so the header
        // length never has to be parsed; for 6000 x 4000 that is the last 72,000,000 bytes.
        const size_t offset = raw.size() - static_cast<size_t>(kW) * kH * 3;
        pic.bgr.resize(static_cast<size_t>(kW) * kH * 3);
        // The PPM stores rows top-down as R, G, B; row y goes to row kH - 1 - y with the first and
        // third bytes swapped, so PPM row 0 becomes buffer row 3999.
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

// The caller's buffer must hold kW * kH * 3 bytes, and the stream must be kW x kH, since stride
// and row placement come from the constants. libjpeg's standard error manager exits the process on
// a fatal error.
void BareDecode(const std::vector<uint8_t>& jpeg, uint8_t* bits)
{
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, jpeg.data(), jpeg.size());
    jpeg_read_header(&c, TRUE);
    // Must be set after jpeg_read_header and before jpeg_start_decompress; the B, G, R output
    // space is a libjpeg-turbo extension.
    c.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&c);
    const int stride = kW * 3;
    while (c.output_scanline < c.output_height) {
        // Scanline 0, the top of the picture, lands in the last row, which keeps the buffer
        // bottom-up like the service's output.
        JSAMPROW row = bits + static_cast<size_t>(kH - 1 - c.output_scanline) * stride;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
}

// jpeg_mem_dest allocates and grows the output buffer; only its final size is returned, and the
// stream itself is freed.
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
    // Defaults depend on in_color_space, so it is set first; density is set afterwards because
    // jpeg_set_defaults overwrites it.
    jpeg_set_defaults(&c);
    c.density_unit = 1;
    c.X_density = c.Y_density = 96;
    jpeg_set_quality(&c, kQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // The top scanline is the buffer's last row (kH - 1), matching how the rows are stored.
        JSAMPROW row = const_cast<uint8_t*>(bgr.data()) + static_cast<size_t>(kH - 1 - c.next_scanline) * kW * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::free(out);
    return size;
}

void BM_JpegDecode(benchmark::State& state)
{
    const Picture& p = GetPicture();
    std::vector<uint8_t> ours(p.bgr.size()), bare(p.bgr.size());
    // The service reads its input from a movable global-memory block, so the stream is copied into
    // one once, outside the timed work.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, p.jpeg.size());
    std::memcpy(GlobalLock(h), p.jpeg.data(), p.jpeg.size());
    GlobalUnlock(h);
    benchcmp::Compare(state, Clocked([&] { DecodeJpegToDib(h, ours.data(), kW, kH, kW * 3, 24); }),
                      Clocked([&] { BareDecode(p.jpeg, bare.data()); }),
                      benchcmp::Options().Goal(1.10).Differs("the service reads its input from a global-memory handle in 32 KiB pieces"));
    GlobalFree(h);
    // Runs after timing, so the pixel check compares the buffers as the last rounds left them.
    if (ours != bare)
        state.SkipWithError("the two sides decoded different pixels");
}

void BM_JpegEncode(benchmark::State& state)
{
    const Picture& p = GetPicture();
    benchcmp::Compare(
        state,
        Clocked([&] {
            // Each round starts from an empty handle for the service to grow and frees it inside
            // the timed lambda, so allocation counts on our side, as does jpeg_mem_dest's on
            // libjpeg's.
            HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
            DWORD n = 0;
            EncodeDibToJpegNoMarkers(p.bgr.data(), kImageTypeBgr24, 1, kW, kH, kQuality, 96, 96, TRUE, nullptr, 0,
                                     nullptr, 0, out, &n, nullptr);
            benchmark::DoNotOptimize(n);
            GlobalFree(out);
        }),
        Clocked([&] { benchmark::DoNotOptimize(BareEncode(p.bgr)); }),
        benchcmp::Options().Goal(1.10).Differs("the service's output handle grows in 1 MiB steps"));
}

void BM_Bicubic_vs_PillowPointSampled(benchmark::State& state)
{
    const Picture& p = GetPicture();
    // Rounds a row up to a multiple of 4 bytes; 1024 * 3 = 3072 already is, so no padding is
    // added.
    const int dstStride = (kSmallW * 3 + 3) / 4 * 4;
    std::vector<uint8_t> dst(static_cast<size_t>(dstStride) * kSmallH);
    // The first script opens and fully loads the PPM and builds an affine matrix that steps 6000 /
    // 1024 source pixels per output pixel across and 4000 / 683 down; the second is the transform.
    benchcmp::PythonSide pillow(
        "from PIL import Image\nim = Image.open('" + p.ppmPath + "'); im.load()\n"
        "size = (" + std::to_string(kSmallW) + ", " + std::to_string(kSmallH) + ")\n"
        "matrix = (im.width / size[0], 0, 0, 0, im.height / size[1], 0)",
        "im.transform(size, Image.Transform.AFFINE, matrix, Image.Resampling.BICUBIC)");
    if (!pillow.Ok()) {
        state.SkipWithError("Pillow not available");
        return;
    }
    benchcmp::Compare(state,
                      Clocked([&] {
                          ResampleBicubic(p.bgr.data(), dst.data(), SIZE{kW, kH}, SIZE{kSmallW, kSmallH},
                                          RECT{0, 0, kW, kH}, RECT{0, 0, kSmallW, kSmallH}, kW * 3, dstStride, 3, 8);
                      }),
                      [&] { return pillow.Run(); },
                      benchcmp::Options().Goal(1.0).Differs("our kernel is fixed at a = -0.7 in 1/64-pixel steps, separable in two passes "
                                  "through a transposed intermediate; Pillow's is a = -0.5 with 4 x 4 taps a pixel"));
}

// Returns the number after the given prefix in /proc/self/status, in kB; atol skips the spaces and
// stops at " kB". Gives -1 if no line matches.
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
void BM_MappedLoadPeakMemory(benchmark::State& state)
{
    const Picture& p = GetPicture();
    double ratio = 0;
    for (auto _ : state) {
        // On Linux, writing 5 here resets VmHWM to the current resident size, so the peak read
        // afterwards covers only this decode.
        std::ofstream("/proc/self/clear_refs") << "5"; // reset the peak resident size
        const long before = StatusKb("VmRSS:");
        CImageBuffer image;
        if (!DecodeJpegToImage(p.jpeg, image, kStorageMapping))
            state.SkipWithError("decode failed");
        const long peak = StatusKb("VmHWM:");
        // Growth in kB is turned into bytes and divided by the 72,000,000 decoded bytes; for
        // example, 70,313 kB of growth gives about 1.0.
        ratio = (peak - before) * 1024.0 / (static_cast<double>(kW) * kH * 3);
    }
    benchcmp::Figure(state, "peak_growth_per_decoded_size", ratio, 1.3);
}

} // namespace

COMPARISON(BM_JpegDecode);
COMPARISON(BM_JpegEncode);
COMPARISON(BM_Bicubic_vs_PillowPointSampled);
// A single iteration, because each run resets the peak and measures one whole decode.
BENCHMARK(BM_MappedLoadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHCMP_MAIN();
