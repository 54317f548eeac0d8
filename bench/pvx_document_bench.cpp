// Saving and loading a message document with a 24-megapixel main image and 256 annotations,
// against encoding and decoding that JPEG alone in the same run. The counters save_ratio and
// load_ratio are the document's time over the bare JPEG time (goal: at most 1.2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/APhotoContent.h"
#include "core/AnoImageCodec.h"

namespace {

using Clock = std::chrono::steady_clock;

// A photo-like picture: smooth gradients with fine noise, so the JPEG work is realistic.
void MakePicture(CImageBuffer& out, int width, int height)
{
    out.Create(kStorageMapping, SIZE{width, height}, kImageTypeBgr24, 1);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.GetRowPointer(y);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            row[x * 3] = static_cast<uint8_t>((x * 200 / width + noise) & 0xFF);
            row[x * 3 + 1] = static_cast<uint8_t>((y * 200 / height + noise) & 0xFF);
            row[x * 3 + 2] = static_cast<uint8_t>(((x + y) / 7 + noise) & 0xFF);
        }
    }
}

CAPhotoContent& Document()
{
    static CAPhotoContent* content = [] {
        auto* c = new CAPhotoContent(95);
        MakePicture(c->GetMainImage(), 6000, 4000);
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

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_SaveAgainstJpegEncode(benchmark::State& state)
{
    const CAPhotoContent& doc = Document();
    double jpegTime = 0, saveTime = 0;
    for (auto _ : state) {
        std::vector<uint8_t> jpeg;
        const auto t0 = Clock::now();
        EncodeDocumentJpeg(doc.GetMainImage(), doc.GetJpegQuality(), jpeg);
        const auto t1 = Clock::now();
        std::vector<uint8_t> file = doc.BuildFileBytes();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(file.data());
        jpegTime += Seconds(t1 - t0);
        saveTime += Seconds(t2 - t1);
    }
    state.counters["save_ratio"] = saveTime / jpegTime;
}
BENCHMARK(BM_SaveAgainstJpegEncode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadAgainstJpegDecode(benchmark::State& state)
{
    const CAPhotoContent& doc = Document();
    const std::vector<uint8_t> file = doc.BuildFileBytes();
    std::vector<uint8_t> jpeg;
    EncodeDocumentJpeg(doc.GetMainImage(), doc.GetJpegQuality(), jpeg);
    double jpegTime = 0, loadTime = 0;
    for (auto _ : state) {
        CImageBuffer picture;
        const auto t0 = Clock::now();
        DecodeDocumentJpeg(jpeg, picture);
        const auto t1 = Clock::now();
        CAPhotoContent loaded;
        loaded.LoadFromBytes(file);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(loaded.GetEntries().size());
        jpegTime += Seconds(t1 - t0);
        loadTime += Seconds(t2 - t1);
    }
    state.counters["load_ratio"] = loadTime / jpegTime;
}
BENCHMARK(BM_LoadAgainstJpegDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
