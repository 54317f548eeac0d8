// Develib2 benchmarks: colour matching of a 6000 x 4000 picture through the library's entry,
// through the matching interface directly and through Little CMS on the same profiles; and
// the raw development of a 12-megapixel synthetic raw file, stage by stage.
#include "camlib/ColorMatching.h"
#include "camlib/RawPlanes.h"
#include "camlib/tests/ScratchFolder.h"
#include "camlib/tests/ZrwWriter.h"
#include "colorlib/VCMLDSC2.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <random>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kRawWidth = 4000, kRawHeight = 3000;

// A smooth, photo-like picture: gradients with some noise.
std::vector<uint16_t> Picture()
{
    std::vector<uint16_t> p(size_t(kWidth) * kHeight * 3);
    std::mt19937 rng(5);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint16_t* px = p.data() + (size_t(y) * kWidth + x) * 3;
            px[0] = uint16_t((x * 65535 / kWidth) ^ (rng() & 0xFF));
            px[1] = uint16_t((y * 65535 / kHeight) ^ (rng() & 0xFF));
            px[2] = uint16_t(((x + y) * 65535 / (kWidth + kHeight)) ^ (rng() & 0xFF));
        }
    return p;
}

const std::vector<uint16_t>& Picture16()
{
    static const std::vector<uint16_t> p = Picture();
    return p;
}

std::vector<uint8_t> ProfileBytes(int id)
{
    uint32_t size = 0;
    DSCGetProfileSize(id, nullptr, &size);
    std::vector<uint8_t> b(size);
    DSCGetProfileData(id, nullptr, b.data());
    return b;
}

void SetMegapixels(benchmark::State& state, double pixels)
{
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MatchDevelib16(benchmark::State& state)
{
    std::vector<uint16_t> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = Picture16();
        state.ResumeTiming();
        DSCImage image{reinterpret_cast<uint8_t*>(work.data()), 4, 0x4949, uint16_t(kHeight), uint16_t(kWidth),
                       0, uint16_t(kWidth * 6), {}};
        if (DSCColorMatchingExec(0, &image, DSCProfilePair{17, 24, nullptr, nullptr, nullptr, 0, 0}, nullptr, 0) != 0)
            state.SkipWithError("matching failed");
    }
    SetMegapixels(state, double(kWidth) * kHeight);
}

void BM_MatchDevelib8(benchmark::State& state)
{
    std::vector<uint8_t> work(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        state.PauseTiming();
        const auto& src = Picture16();
        for (size_t i = 0; i < work.size(); ++i)
            work[i] = uint8_t(src[i] >> 8);
        state.ResumeTiming();
        DSCImage image{work.data(), 0, 0x4949, uint16_t(kHeight), uint16_t(kWidth), 0, uint16_t(kWidth * 3), {}};
        if (DSCColorMatchingExec(0, &image, DSCProfilePair{17, 24, nullptr, nullptr, nullptr, 0, 0}, nullptr, 0) != 0)
            state.SkipWithError("matching failed");
    }
    SetMegapixels(state, double(kWidth) * kHeight);
}

// The colour library's own figure: the matching interface row by row, nothing around it.
void BM_MatchInterfaceDirect16(benchmark::State& state)
{
    std::vector<uint16_t> work;
    const CMPProfileSource src{3, 24, nullptr}, dst{3, 17, nullptr};
    for (auto _ : state) {
        state.PauseTiming();
        work = Picture16();
        state.ResumeTiming();
        CMPColorMatching_init16(0, 0, &src, &dst);
        for (int y = 0; y < kHeight; ++y) {
            uint16_t* row = work.data() + size_t(y) * kWidth * 3;
            CMPColorMatching_exec16(0, row, row, kWidth);
        }
        CMPColorMatching_end16(0);
    }
    SetMegapixels(state, double(kWidth) * kHeight);
}

void BM_MatchLittleCms16(benchmark::State& state)
{
    const auto srgb = ProfileBytes(24), adobe = ProfileBytes(17);
    cmsHPROFILE s = cmsOpenProfileFromMem(srgb.data(), cmsUInt32Number(srgb.size()));
    cmsHPROFILE d = cmsOpenProfileFromMem(adobe.data(), cmsUInt32Number(adobe.size()));
    cmsHTRANSFORM t = cmsCreateTransform(s, TYPE_RGB_16, d, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    std::vector<uint16_t> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = Picture16();
        state.ResumeTiming();
        for (int y = 0; y < kHeight; ++y) {
            uint16_t* row = work.data() + size_t(y) * kWidth * 3;
            cmsDoTransform(t, row, row, kWidth);
        }
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(s);
    cmsCloseProfile(d);
    SetMegapixels(state, double(kWidth) * kHeight);
}

// ---- Raw development of a 12-megapixel synthetic raw ----

struct RawFixture {
    RawFixture()
    {
        zrwtest::ZrwSpec spec;
        spec.sensorWidth = kRawWidth, spec.sensorHeight = kRawHeight;
        spec.imageWidth = kRawWidth - 8, spec.imageHeight = kRawHeight - 8;
        spec.sample = [](int x, int y) { return uint16_t(400 + (x * 3 + y * 2) % 3000 + ((x ^ y) & 63)); };
        path = dir.File("big.zrw");
        zrwtest::WriteFile(path, zrwtest::BuildZrw(spec));
    }
    camtest::ScratchFolder dir;
    std::string path;
};

RawFixture& Raw()
{
    static RawFixture fixture;
    return fixture;
}

void BM_RawInit(benchmark::State& state)
{
    DSCDevelopSettings s{};
    DSCImageSize size{};
    for (auto _ : state)
        DSCZRWInit(Raw().path.c_str(), &s, &size, DSCProfilePair{27, 24, nullptr, nullptr, nullptr, 0, 0}, 0);
    SetMegapixels(state, double(kRawWidth) * kRawHeight);
}

// Opens the big raw file; the settings it read, and a 1000 x 750 display image.
DSCDevelopSettings OpenRaw(std::vector<uint8_t>& out, DSCImage& image)
{
    DSCDevelopSettings s{};
    DSCImageSize size{};
    DSCZRWInit(Raw().path.c_str(), &s, &size, DSCProfilePair{27, 24, nullptr, nullptr, nullptr, 0, 0}, 0);
    out.assign(1000 * 750 * 3, 0);
    image = DSCImage{out.data(), 0, 0x4949, 750, 1000, 0, 3000, {}};
    return s;
}

void BM_RawPreview(benchmark::State& state)
{
    std::vector<uint8_t> out;
    DSCImage image{};
    const DSCDevelopSettings s = OpenRaw(out, image);
    for (auto _ : state)
        DSCZRWPreviewExec(&image, s);
    SetMegapixels(state, double(kRawWidth) * kRawHeight);
}

void BM_RawFullDevelopment(benchmark::State& state)
{
    std::vector<uint8_t> out;
    DSCImage image{};
    const DSCDevelopSettings s = OpenRaw(out, image);
    for (auto _ : state) {
        DSCImage p8{}, p16{};
        if (DSCZRWImagingExec(&image, nullptr, &p8, &p16, s, nullptr, 0) != 0)
            state.SkipWithError("development failed");
        std::remove(p8.tempPath);
        std::remove(p16.tempPath);
    }
    SetMegapixels(state, double(kRawWidth) * kRawHeight);
}

// Stages on the whole 12-megapixel plane (the development runs them strip by strip).
struct StageData {
    StageData()
    {
        bayer.resize(size_t(kRawWidth) * kRawHeight);
        for (int y = 0; y < kRawHeight; ++y)
            for (int x = 0; x < kRawWidth; ++x)
                bayer[size_t(y) * kRawWidth + x] = uint16_t(400 + (x * 3 + y * 2) % 3000 + ((x ^ y) & 63));
        params.sharpness = 16;
        params.curve = develib::BuildToneCurve(100, 0);
        params.ycc = develib::TablesForModel(6).ycc;
        params.matrix = develib::TablesForModel(6).matrixColour;
        params.filterValues = develib::TablesForModel(6).filterValues;
        params.edgeThresholds = develib::EdgeThresholds(0);
        params.noiseBlend = 32;
        params.exposureStep = 3;
    }
    std::vector<uint16_t> bayer;
    develib::DevelopParams params;
};

StageData& Stages()
{
    static StageData data;
    return data;
}

void BM_StageWhiteBalance(benchmark::State& state)
{
    auto plane = Stages().bayer;
    const int gains[4] = {520, 256, 256, 400};
    for (auto _ : state)
        develib::ApplyWhiteBalance(plane, kRawWidth, kRawHeight, gains);
    SetMegapixels(state, double(kRawWidth) * kRawHeight);
}

void BM_StageDemosaic(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(develib::Demosaic(Stages().bayer.data(), kRawWidth, kRawHeight, 0));
    SetMegapixels(state, double(kRawWidth) * kRawHeight);
}

void BM_StageExposureMatrixCurve(benchmark::State& state)
{
    develib::RgbPlane rgb = develib::Demosaic(Stages().bayer.data(), kRawWidth, kRawHeight, 0);
    for (auto _ : state) {
        develib::ApplyExposure(rgb, Stages().params.exposureStep);
        develib::ApplyMatrix(rgb, Stages().params.matrix);
        develib::ApplyCurve(rgb, Stages().params.curve);
    }
    SetMegapixels(state, double(rgb.width) * rgb.height);
}

void BM_StageYccFilters(benchmark::State& state)
{
    const develib::RgbPlane rgb = develib::Demosaic(Stages().bayer.data(), kRawWidth, kRawHeight, 0);
    for (auto _ : state) {
        develib::YccPlane ycc = develib::ToYcc(rgb, Stages().params.ycc, 110);
        benchmark::DoNotOptimize(develib::FromYcc(develib::FilterYcc(ycc, Stages().params)));
    }
    SetMegapixels(state, double(rgb.width) * rgb.height);
}

} // namespace

BENCHMARK(BM_MatchDevelib8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MatchDevelib16)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MatchInterfaceDirect16)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MatchLittleCms16)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawInit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawPreview)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawFullDevelopment)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_StageWhiteBalance)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StageDemosaic)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StageExposureMatrixCurve)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StageYccFilters)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

BENCHMARK_MAIN();
