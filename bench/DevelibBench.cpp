// Develib2 benchmarks: colour matching of a 6000 x 4000 picture through the library's entry
// and through the matching interface directly, each against Little CMS on the same profiles
// (interleaved rounds, bench/Compare.h); and the raw development of a 12-megapixel synthetic
// raw file, stage by stage (our own work with no outside reference: median time and spread).
#include "camlib/ColorMatching.h"
#include "camlib/RawPlanes.h"
#include "camlib/tests/ScratchFolder.h"
#include "camlib/tests/ZrwWriter.h"
#include "colorlib/VCMLDSC2.h"

#include "bench/Compare.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <lcms2.h>
#include <random>

namespace {

using benchcmp::Clocked;

// The colour matching picture is 6000 x 4000 pixels, which is 72,000,000 16-bit samples; the raw
// sensor is 4000 x 3000, or 12 megapixels.
constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kRawWidth = 4000, kRawHeight = 3000;

// A smooth, photo-like picture: gradients with some noise.
std::vector<uint16_t> Picture()
{
    std::vector<uint16_t> p(size_t(kWidth) * kHeight * 3);
    // A fixed seed gives the same picture on every run, so both sides transform identical data.
    std::mt19937 rng(5);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint16_t* px = p.data() + (size_t(y) * kWidth + x) * 3;
            // Each channel is a gradient along x, y or the diagonal, with its low 8 bits flipped
            // by noise; at x = 3000 the red base is 32767 before the XOR. The products stay within
            // int range, at most 9998 x 65535 for the diagonal.
            px[0] = uint16_t((x * 65535 / kWidth) ^ (rng() & 0xFF));
            px[1] = uint16_t((y * 65535 / kHeight) ^ (rng() & 0xFF));
            px[2] = uint16_t(((x + y) * 65535 / (kWidth + kHeight)) ^ (rng() & 0xFF));
        }
    return p;
}

const std::vector<uint16_t>& Picture16()
{
    // Built once, on the first call. That call comes from a side's copy step, which lies outside
    // the timed part.
    static const std::vector<uint16_t> p = Picture();
    return p;
}

std::vector<uint8_t> ProfileBytes(int id)
{
    uint32_t size = 0;
    // The size is asked for first, and the buffer is sized by it before the data is copied in.
    DSCGetProfileSize(id, nullptr, &size);
    std::vector<uint8_t> b(size);
    DSCGetProfileData(id, nullptr, b.data());
    return b;
}

// The same picture through one side, fresh for every run (the matching works in place); the
// copy is outside the timed part.
template <typename Work>
benchcmp::Side InPlace(std::vector<uint16_t>& work, Work run)
{
    // The side holds a reference to work, so the vector must outlive the Compare call. Copying the
    // picture back before each run restores the input that the previous run overwrote. The Clocked
    // timer is built and called at once, so only run(work) is timed.
    return [&work, run] {
        work = Picture16();
        return benchcmp::Clocked([&] { run(work); })();
    };
}

benchcmp::Side InPlace8(std::vector<uint8_t>& work, std::function<void(std::vector<uint8_t>&)> run)
{
    return [&work, run] {
        const auto& src = Picture16();
        // The 8-bit picture keeps the high byte of each 16-bit sample, so 0xABCD becomes 0xAB. It
        // is rebuilt before every run, outside the timed part.
        work.resize(src.size());
        for (size_t i = 0; i < work.size(); ++i)
            work[i] = uint8_t(src[i] >> 8);
        return benchcmp::Clocked([&] { run(work); })();
    };
}

// Little CMS on the very profiles the library generates for its built-in spaces.
struct LittleCmsPair {
    LittleCmsPair(cmsUInt32Number format)
    {
        // Little CMS gets the profile bytes that the library itself produces, so the two sides
        // differ in the engine and not in the profiles. The transform is built here, once, outside
        // the timed rounds.
        const auto srgb = ProfileBytes(24), adobe = ProfileBytes(17);
        s = cmsOpenProfileFromMem(srgb.data(), cmsUInt32Number(srgb.size()));
        d = cmsOpenProfileFromMem(adobe.data(), cmsUInt32Number(adobe.size()));
        t = cmsCreateTransform(s, format, d, format, INTENT_PERCEPTUAL, 0);
    }
    ~LittleCmsPair()
    {
        cmsDeleteTransform(t);
        cmsCloseProfile(s);
        cmsCloseProfile(d);
    }
    // Transforms in place, one row per call. bytesPerSample is 1 or 2 to match the transform's
    // format, so in 16 bits row 1 starts at byte 36000.
    void Rows(void* pixels, size_t bytesPerSample) const
    {
        for (int y = 0; y < kHeight; ++y) {
            auto* row = static_cast<uint8_t*>(pixels) + size_t(y) * kWidth * 3 * bytesPerSample;
            cmsDoTransform(t, row, row, kWidth);
        }
    }
    // Handles owned by the pair and released in the destructor.
    cmsHPROFILE s, d;
    cmsHTRANSFORM t;
};

constexpr char kMatrixPair[] = "sRGB to Adobe RGB (built-in spaces), matrix and curves on both sides";

// The library's entry (whole picture, one call) against Little CMS row by row.
void BM_MatchDevelib16(benchmark::State& state)
{
    std::vector<uint16_t> ours, theirs;
    LittleCmsPair lcms(TYPE_RGB_16);
    benchcmp::Compare(
        state, InPlace(ours, [&](std::vector<uint16_t>& w) {
            // The row stride is 6000 x 6 = 36000 bytes for three 16-bit samples. Height, width and
            // stride are all below 65536, so the uint16_t casts keep their values.
            DSCImage image{reinterpret_cast<uint8_t*>(w.data()), 4, 0x4949, uint16_t(kHeight), uint16_t(kWidth), 0,
                           uint16_t(kWidth * 6), {}};
            // Any nonzero result aborts the program, so a failed match never yields a time.
            if (DSCColorMatchingExec(0, &image, DSCProfilePair{17, 24, nullptr, nullptr, nullptr, 0, 0}, nullptr, 0))
                std::abort();
        }),
        InPlace(theirs, [&](std::vector<uint16_t>& w) { lcms.Rows(w.data(), 2); }), benchcmp::Options().Differs(kMatrixPair));
}

void BM_MatchDevelib8(benchmark::State& state)
{
    std::vector<uint8_t> ours, theirs;
    LittleCmsPair lcms(TYPE_RGB_8);
    benchcmp::Compare(
        state, InPlace8(ours, [&](std::vector<uint8_t>& w) {
            // The same call for 8-bit samples, where a row is 18000 bytes.
            DSCImage image{w.data(), 0, 0x4949, uint16_t(kHeight), uint16_t(kWidth), 0, uint16_t(kWidth * 3), {}};
            if (DSCColorMatchingExec(0, &image, DSCProfilePair{17, 24, nullptr, nullptr, nullptr, 0, 0}, nullptr, 0))
                std::abort();
        }),
        InPlace8(theirs, [&](std::vector<uint8_t>& w) { lcms.Rows(w.data(), 1); }), benchcmp::Options().Differs(kMatrixPair));
}

// The colour library's own figure: the matching interface row by row, nothing around it.
void BM_MatchInterfaceDirect16(benchmark::State& state)
{
    std::vector<uint16_t> ours, theirs;
    LittleCmsPair lcms(TYPE_RGB_16);
    const CMPProfileSource src{3, 24, nullptr}, dst{3, 17, nullptr};
    benchcmp::Compare(
        state, InPlace(ours, [&](std::vector<uint16_t>& w) {
            // The interface is opened and closed inside the timed work, so its setup and teardown
            // count in every run.
            CMPColorMatching_init16(0, 0, &src, &dst);
            for (int y = 0; y < kHeight; ++y) {
                uint16_t* row = w.data() + size_t(y) * kWidth * 3;
                CMPColorMatching_exec16(0, row, row, kWidth);
            }
            CMPColorMatching_end16(0);
        }),
        InPlace(theirs, [&](std::vector<uint16_t>& w) { lcms.Rows(w.data(), 2); }), benchcmp::Options().Differs(kMatrixPair));
}

// ---- Raw development of a 12-megapixel synthetic raw ----

struct RawFixture {
    RawFixture()
    {
        zrwtest::ZrwSpec spec;
        spec.sensorWidth = kRawWidth, spec.sensorHeight = kRawHeight;
        // The image area is 8 pixels smaller than the sensor in each direction: 3992 x 2992.
        spec.imageWidth = kRawWidth - 8, spec.imageHeight = kRawHeight - 8;
        // Values range from 400 to 3462: 400, plus at most 2999 from the modulo, plus at most 63
        // from the XOR term.
        spec.sample = [](int x, int y) { return uint16_t(400 + (x * 3 + y * 2) % 3000 + ((x ^ y) & 63)); };
        path = dir.File("big.zrw");
        zrwtest::WriteFile(path, zrwtest::BuildZrw(spec));
    }
    camtest::ScratchFolder dir;
    std::string path;
};

RawFixture& Raw()
{
    // Static, so the file is written once on first use and shared by every raw benchmark; the
    // scratch folder lives until exit.
    static RawFixture fixture;
    return fixture;
}

void BM_RawInit(benchmark::State& state)
{
    DSCDevelopSettings s{};
    DSCImageSize size{};
    benchcmp::Solo(state, Clocked([&] {
        // Each round opens the file anew and reads into the same settings and size.
        DSCZRWInit(Raw().path.c_str(), &s, &size, DSCProfilePair{27, 24, nullptr, nullptr, nullptr, 0, 0}, 0);
    }), {});
}

// Opens the big raw file; the settings it read, and a 1000 x 750 display image.
DSCDevelopSettings OpenRaw(std::vector<uint8_t>& out, DSCImage& image)
{
    DSCDevelopSettings s{};
    DSCImageSize size{};
    DSCZRWInit(Raw().path.c_str(), &s, &size, DSCProfilePair{27, 24, nullptr, nullptr, nullptr, 0, 0}, 0);
    // 1000 x 750 pixels of 3 bytes each is 2,250,000 bytes, with a row stride of 3000 bytes;
    // height and width come in the same order as for the matching images.
    out.assign(1000 * 750 * 3, 0);
    image = DSCImage{out.data(), 0, 0x4949, 750, 1000, 0, 3000, {}};
    return s;
}

void BM_RawPreview(benchmark::State& state)
{
    std::vector<uint8_t> out;
    DSCImage image{};
    // Opening happens once, outside the timed rounds; each round renders the preview from the same
    // settings.
    const DSCDevelopSettings s = OpenRaw(out, image);
    benchcmp::Solo(state, Clocked([&] { DSCZRWPreviewExec(&image, s); }), {});
}

void BM_RawFullDevelopment(benchmark::State& state)
{
    std::vector<uint8_t> out;
    DSCImage image{};
    const DSCDevelopSettings s = OpenRaw(out, image);
    benchcmp::Solo(state, Clocked([&] {
        DSCImage p8{}, p16{};
        if (DSCZRWImagingExec(&image, nullptr, &p8, &p16, s, nullptr, 0) != 0)
            std::abort();
        // The two temporary outputs are removed inside the timed work, so their deletion counts
        // toward each round.
        std::remove(p8.tempPath);
        std::remove(p16.tempPath);
    }), {});
}

// Stages on the whole 12-megapixel plane (the development runs them strip by strip).
struct StageData {
    StageData()
    {
        // The plane uses the raw file's sample formula over the full sensor, so the stages see
        // data like that stored in the file.
        bayer.resize(size_t(kRawWidth) * kRawHeight);
        for (int y = 0; y < kRawHeight; ++y)
            for (int x = 0; x < kRawWidth; ++x)
                bayer[size_t(y) * kRawWidth + x] = uint16_t(400 + (x * 3 + y * 2) % 3000 + ((x ^ y) & 63));
        // Fixed parameters shared by the stage benchmarks, which read them through Stages() in
        // each round.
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
    // Static, built on first use and shared; benchmarks that change the data copy it first.
    static StageData data;
    return data;
}

void BM_StageWhiteBalance(benchmark::State& state)
{
    // A copy is needed because white balance works in place. The shared plane stays unchanged for
    // the later stages, while each round reapplies the gains to this same copy.
    auto plane = Stages().bayer;
    const int gains[4] = {520, 256, 256, 400};
    benchcmp::Solo(state, Clocked([&] { develib::ApplyWhiteBalance(plane, kRawWidth, kRawHeight, gains); }), {});
}

void BM_StageDemosaic(benchmark::State& state)
{
    benchcmp::Solo(state, Clocked([&] {
        // DoNotOptimize keeps the returned plane from being discarded. Only the demosaic is timed,
        // and it reads the shared plane.
        benchmark::DoNotOptimize(develib::Demosaic(Stages().bayer.data(), kRawWidth, kRawHeight, 0));
    }), {});
}

void BM_StageExposureMatrixCurve(benchmark::State& state)
{
    // Demosaicing happens once, before the rounds. The three stages then change rgb in place, so
    // each round starts from the previous round's result.
    develib::RgbPlane rgb = develib::Demosaic(Stages().bayer.data(), kRawWidth, kRawHeight, 0);
    benchcmp::Solo(state, Clocked([&] {
        develib::ApplyExposure(rgb, Stages().params.exposureStep);
        develib::ApplyMatrix(rgb, Stages().params.matrix);
        develib::ApplyCurve(rgb, Stages().params.curve);
    }), {});
}

void BM_StageYccFilters(benchmark::State& state)
{
    const develib::RgbPlane rgb = develib::Demosaic(Stages().bayer.data(), kRawWidth, kRawHeight, 0);
    benchcmp::Solo(state, Clocked([&] {
        // The input plane is const and each round converts it afresh, so every round does the same
        // work.
        develib::YccPlane ycc = develib::ToYcc(rgb, Stages().params.ycc, 110);
        benchmark::DoNotOptimize(develib::FromYcc(develib::FilterYcc(ycc, Stages().params)));
    }), {});
}

} // namespace

// Each benchmark is registered with one manual-time iteration; Compare and Solo both set that time
// from their median.
COMPARISON(BM_MatchDevelib8);
COMPARISON(BM_MatchDevelib16);
COMPARISON(BM_MatchInterfaceDirect16);
COMPARISON(BM_RawInit);
COMPARISON(BM_RawPreview);
COMPARISON(BM_RawFullDevelopment);
COMPARISON(BM_StageWhiteBalance);
COMPARISON(BM_StageDemosaic);
COMPARISON(BM_StageExposureMatrixCurve);
COMPARISON(BM_StageYccFilters);

// Supplies main, which runs these benchmarks and then prints the summary.
BENCHCMP_MAIN();
