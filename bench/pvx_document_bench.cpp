// Saving and opening a message document with the largest photo-like main picture the programs
// take (3840 x 3840, ImageMagick's plasma:fractal) and 256 annotations, against libjpeg encoding
// and decoding the same picture directly (bench/Compare.h), and the peak memory of opening the document
// from its file against the decoded picture's size.
#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/Compare.h"
#include "core/format/APhotoContent.h"
#include "media/jpeg/JpegService.h"
#include "platform/archive/File.h"

namespace {

using benchcmp::Clocked;

// Larger pictures are refused when a document is read, so they would measure nothing.
constexpr int kW = 3840, kH = 3840;
constexpr int kQuality = 95;

std::string Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/pvx-bench-doc-XXXXXX";
        return std::string(::mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

// The plasma picture as bottom-up B, G, R rows of a file-mapped image buffer, as an imported
// picture is held.
void MakePicture(CImageBuffer& out)
{
    const std::string rgb = Folder() + "/plasma.rgb";
    const std::string cmd = "convert -seed 7 -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                            " plasma:fractal -depth 8 rgb:" + rgb;
    if (std::system(cmd.c_str()) != 0)
        std::abort();
    std::ifstream in(rgb, std::ios::binary);
    const std::vector<uint8_t> top((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(rgb);
    out.Create(kStorageMapping, SIZE{kW, kH}, kImageTypeBgr24, 1);
    for (int y = 0; y < kH; ++y) {
        const uint8_t* s = top.data() + size_t(y) * kW * 3;
        uint8_t* d = out.GetRowPointer(y);
        for (int x = 0; x < kW; ++x)
            d[3 * x] = s[3 * x + 2], d[3 * x + 1] = s[3 * x + 1], d[3 * x + 2] = s[3 * x];
    }
}

CAPhotoContent& Document()
{
    static CAPhotoContent* content = [] {
        auto* c = new CAPhotoContent(kQuality);
        MakePicture(c->GetMainImage());
        c->SetMainPictureName("\u6e2f\u306e\u671d");
        SYSTEMTIME t{};
        t.wYear = 2005; t.wMonth = 6; t.wDay = 7;
        for (int i = 0; i < 256; ++i) {
            const LONG x = (i % 16) * 370, y = (i / 16) * 245;
            CAnoItem item(kAnoKindText, "\u4f50\u85e4", t, CAnoArea(RECT{x, y, x + 300, y + 200}, kAnoShapeRect));
            item.SetText("\u6ce8\u91c8\u306e\u30c6\u30ad\u30b9\u30c8 " + std::to_string(i));
            if (i % 4 == 0) {
                CAnoArea area;
                area.SetPolygon(CAnoPointArray({{x, y}, {x + 300, y + 20}, {x + 150, y + 200}}));
                item.SetArea(area);
            }
            c->GetEntries().emplace_back(i % 3, item);
        }
        return c;
    }();
    return *content;
}

// libjpeg encoding the picture's rows as they are stored (B, G, R, bottom-up) into memory;
// the stream is kept only when asked for.
std::vector<uint8_t> BareEncode(const CImageBuffer& picture, bool keep = true)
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
    c.density_unit = 1;
    c.X_density = c.Y_density = 96;
    jpeg_set_quality(&c, kQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(picture.GetRowPointer(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes;
    if (keep)
        bytes.assign(out, out + size);
    benchmark::DoNotOptimize(out);
    std::free(out);
    return bytes;
}

// libjpeg decoding into a new bottom-up B, G, R picture.
std::unique_ptr<uint8_t[]> BareDecode(const std::vector<uint8_t>& jpeg)
{
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, jpeg.data(), jpeg.size());
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&c);
    const size_t stride = (size_t(c.output_width) * 3 + 3) / 4 * 4;
    std::unique_ptr<uint8_t[]> bits(new uint8_t[stride * c.output_height]);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = bits.get() + (c.output_height - 1 - c.output_scanline) * stride;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return bits;
}

void BM_DocumentSave(benchmark::State& state)
{
    const CAPhotoContent& doc = Document();
    benchcmp::Compare(state, Clocked([&] { benchmark::DoNotOptimize(doc.BuildFileBytes().size()); }),
                      Clocked([&] { benchmark::DoNotOptimize(BareEncode(doc.GetMainImage(), false).size()); }),
                      benchcmp::Options().Rounds(15).Goal(1.10).Differs("the document adds its 256 annotations and passes every byte of the stream "
                                  "through the format's byte substitution"));
}

void BM_DocumentLoad(benchmark::State& state)
{
    const CAPhotoContent& doc = Document();
    const std::vector<uint8_t> file = doc.BuildFileBytes();
    const std::vector<uint8_t> jpeg = BareEncode(doc.GetMainImage());
    {
        // A document that loads without its picture would time nothing worth comparing.
        CAPhotoContent loaded;
        loaded.LoadFromBytes(file);
        if (loaded.GetMainImage().GetWidth() != kW)
            std::abort();
    }
    benchcmp::Compare(state,
                      Clocked([&] {
                          CAPhotoContent loaded;
                          loaded.LoadFromBytes(file);
                          benchmark::DoNotOptimize(loaded.GetEntries().size());
                      }),
                      Clocked([&] { benchmark::DoNotOptimize(BareDecode(jpeg).get()); }),
                      benchcmp::Options().Rounds(15).Goal(1.10).Differs("the document undoes the byte substitution, reads its 256 annotations and "
                                  "decodes into a file-mapped picture (shared-memory pages), libjpeg into "
                                  "ordinary memory"));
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

// Peak memory is measured in a fresh process (this program run again with "--peak"): in this
// one, blocks freed by the earlier benchmarks stay with the allocator and would be reused
// without the resident size growing. The child prints its peak resident growth while opening
// the file over the decoded picture's size.
int PeakChild(const std::string& what, const std::string& path)
{
    const long before = StatusKb("VmRSS:");
    if (what == "document") {
        CFile file(path, CFile::modeRead);
        CAPhotoContent loaded;
        loaded.Load(file);
        if (loaded.GetMainImage().GetWidth() != kW)
            return 1;
    } else {
        // A JPEG import: libjpeg decoding the file into a picture.
        FILE* f = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_decompress(&c);
        jpeg_stdio_src(&c, f);
        jpeg_read_header(&c, TRUE);
        c.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&c);
        CImageBuffer picture;
        picture.Create(kStorageMapping, SIZE{int(c.output_width), int(c.output_height)}, kImageTypeBgr24, 1);
        while (c.output_scanline < c.output_height) {
            JSAMPROW row = picture.GetRowPointer(int(c.output_scanline));
            jpeg_read_scanlines(&c, &row, 1);
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        std::fclose(f);
    }
    std::printf("%.4f\n", (StatusKb("VmHWM:") - before) * 1024.0 / (double(kW) * kH * 3));
    return 0;
}

double PeakInFreshProcess(const std::string& what, const std::string& path)
{
    const std::string cmd = "/proc/" + std::to_string(::getpid()) + "/exe --peak " + what + " " + path;
    FILE* p = ::popen(cmd.c_str(), "r");
    double ratio = -1;
    if (p && std::fscanf(p, "%lf", &ratio) != 1)
        ratio = -1;
    if (p)
        ::pclose(p);
    return ratio;
}

void BM_DocumentOpenPeakMemory(benchmark::State& state)
{
    const std::string path = Folder() + "/big.pvx";
    const std::string jpegPath = Folder() + "/big.jpg";
    Document().SaveToFile(path);
    {
        const std::vector<uint8_t> jpeg = BareEncode(Document().GetMainImage());
        std::ofstream(jpegPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                       std::streamsize(jpeg.size()));
    }
    double document = 0, import = 0;
    for (auto _ : state) {
        document = PeakInFreshProcess("document", path);
        import = PeakInFreshProcess("jpeg", jpegPath);
    }
    if (document < 0 || import < 0)
        state.SkipWithError("the measuring process failed");
    benchcmp::Figure(state, "document_open_peak_per_decoded_size", document, 1.10);
    benchcmp::Figure(state, "jpeg_import_peak_per_decoded_size", import, 0);
}

} // namespace

COMPARISON(BM_DocumentSave);
COMPARISON(BM_DocumentLoad);
BENCHMARK(BM_DocumentOpenPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
        return PeakChild(argv[2], argv[3]);
    return benchcmp::Main(argc, argv);
}
