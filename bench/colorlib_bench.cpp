// VCMLDSC2's matching against Little CMS's cmsDoTransform on the same profiles and pixels:
// a 6000 x 4000 photo-like picture (ImageMagick's plasma fractal, tiled) in 16 and 8 bits,
// row by row on one thread, and the set-up of a transform. Rates are in megapixels per
// second ("MP/s").
#include "colorlib/VCMLDSC2.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kTile = 1000;

const char kSrgb[] = "/usr/share/color/icc/sRGB.icc";
const char kAdobe[] = "/usr/share/color/icc/ghostscript/a98.icc";
const char kCmyk[] = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// A plasma tile repeated over the picture; a smooth synthetic pattern without ImageMagick.
std::vector<uint16_t> Tile()
{
    std::vector<uint16_t> tile(size_t(kTile) * kTile * 3);
    const std::string cmd = "convert -seed 1 -size " + std::to_string(kTile) + "x" + std::to_string(kTile) +
                            " plasma:fractal -depth 16 -endian LSB rgb:- 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::vector<uint8_t> bytes(tile.size() * 2);
        const size_t n = fread(bytes.data(), 1, bytes.size(), p);
        pclose(p);
        if (n == bytes.size()) {
            for (size_t i = 0; i < tile.size(); ++i)
                tile[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            return tile;
        }
    }
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            for (int c = 0; c < 3; ++c)
                tile[(size_t(y) * kTile + x) * 3 + c] = uint16_t((x * 37 + y * 53 * (c + 1) + (x * y) % 997) * 13);
    return tile;
}

struct Picture {
    std::vector<uint16_t> rgb16, cmyk16;
    std::vector<uint8_t> rgb8, cmyk8;
};

const Picture& Pixels()
{
    static const Picture picture = [] {
        Picture p;
        const std::vector<uint16_t> tile = Tile();
        p.rgb16.resize(size_t(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    p.rgb16[(size_t(y) * kWidth + x) * 3 + c] = tile[(size_t(y % kTile) * kTile + x % kTile) * 3 + c];
        p.rgb8.resize(p.rgb16.size());
        for (size_t i = 0; i < p.rgb16.size(); ++i)
            p.rgb8[i] = uint8_t(p.rgb16[i] >> 8);
        // The reverse pair starts from CMYK made of the same picture.
        p.cmyk16.resize(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0, n = size_t(kWidth) * kHeight; i < n; ++i) {
            const uint16_t r = p.rgb16[3 * i], g = p.rgb16[3 * i + 1], b = p.rgb16[3 * i + 2];
            const uint16_t k = uint16_t(65535 - std::max({r, g, b}));
            p.cmyk16[4 * i] = uint16_t(65535 - r - k > 0 ? 65535 - r - k : 0);
            p.cmyk16[4 * i + 1] = uint16_t(65535 - g - k > 0 ? 65535 - g - k : 0);
            p.cmyk16[4 * i + 2] = uint16_t(65535 - b - k > 0 ? 65535 - b - k : 0);
            p.cmyk16[4 * i + 3] = k;
        }
        p.cmyk8.resize(p.cmyk16.size());
        for (size_t i = 0; i < p.cmyk16.size(); ++i)
            p.cmyk8[i] = uint8_t(p.cmyk16[i] >> 8);
        return p;
    }();
    return picture;
}

struct PairSpec {
    const char* in;
    const char* out;
    int inCh, outCh;
};

const PairSpec kPairs[] = {{kSrgb, kAdobe, 3, 3}, {kSrgb, kCmyk, 3, 4}, {kCmyk, kSrgb, 4, 3}};

bool Available(const PairSpec& p, benchmark::State& state)
{
    if (std::filesystem::exists(p.in) && std::filesystem::exists(p.out))
        return true;
    state.SkipWithError("profile not installed");
    return false;
}

void Report(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

template <typename T>
const std::vector<T>& Source(const PairSpec& p)
{
    if constexpr (sizeof(T) == 2)
        return p.inCh == 3 ? Pixels().rgb16 : Pixels().cmyk16;
    else
        return p.inCh == 3 ? Pixels().rgb8 : Pixels().cmyk8;
}

template <typename T>
void Ours(benchmark::State& state)
{
    const PairSpec& p = kPairs[state.range(0)];
    if (!Available(p, state))
        return;
    const std::vector<T>& src = Source<T>(p);
    std::vector<T> dst(size_t(kWidth) * kHeight * size_t(p.outCh));
    const CMPProfileSource in{1, 0, p.in}, out{1, 0, p.out};
    const bool wide = sizeof(T) == 2;
    if ((wide ? CMPColorMatching_init16(0, 0, &in, &out) : CMPColorMatching_init(0, 0, &in, &out)) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            const T* s = src.data() + size_t(y) * kWidth * size_t(p.inCh);
            T* d = dst.data() + size_t(y) * kWidth * size_t(p.outCh);
            if constexpr (sizeof(T) == 2)
                CMPColorMatching_exec16(0, s, d, kWidth);
            else
                CMPColorMatching_exec(0, s, d, kWidth);
        }
        benchmark::DoNotOptimize(dst.data());
    }
    CMPColorMatching_end16(0);
    Report(state);
}

cmsUInt32Number Format(int channels, bool wide)
{
    if (channels == 4)
        return wide ? TYPE_CMYK_16 : TYPE_CMYK_8;
    return wide ? TYPE_RGB_16 : TYPE_RGB_8;
}

template <typename T>
void LittleCms(benchmark::State& state)
{
    const PairSpec& p = kPairs[state.range(0)];
    if (!Available(p, state))
        return;
    const std::vector<T>& src = Source<T>(p);
    std::vector<T> dst(size_t(kWidth) * kHeight * size_t(p.outCh));
    cmsHPROFILE in = cmsOpenProfileFromFile(p.in, "r"), out = cmsOpenProfileFromFile(p.out, "r");
    const bool wide = sizeof(T) == 2;
    cmsHTRANSFORM t = cmsCreateTransform(in, Format(p.inCh, wide), out, Format(p.outCh, wide), INTENT_PERCEPTUAL, 0);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y)
            cmsDoTransform(t, src.data() + size_t(y) * kWidth * size_t(p.inCh),
                           dst.data() + size_t(y) * kWidth * size_t(p.outCh), kWidth);
        benchmark::DoNotOptimize(dst.data());
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    Report(state);
}

void OursSetup(benchmark::State& state)
{
    const PairSpec& p = kPairs[state.range(0)];
    if (!Available(p, state))
        return;
    const CMPProfileSource in{1, 0, p.in}, out{1, 0, p.out};
    for (auto _ : state) {
        CMPColorMatching_init16(0, 0, &in, &out);
        CMPColorMatching_end16(0);
    }
}

void LittleCmsSetup(benchmark::State& state)
{
    const PairSpec& p = kPairs[state.range(0)];
    if (!Available(p, state))
        return;
    for (auto _ : state) {
        cmsHPROFILE in = cmsOpenProfileFromFile(p.in, "r"), out = cmsOpenProfileFromFile(p.out, "r");
        cmsHTRANSFORM t = cmsCreateTransform(in, Format(p.inCh, true), out, Format(p.outCh, true), INTENT_PERCEPTUAL, 0);
        cmsDeleteTransform(t);
        cmsCloseProfile(in);
        cmsCloseProfile(out);
    }
}

// Arguments: 0 matrix/TRC pair, 1 RGB to CMYK tables, 2 CMYK to RGB.
BENCHMARK_TEMPLATE(Ours, uint16_t)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_TEMPLATE(LittleCms, uint16_t)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_TEMPLATE(Ours, uint8_t)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_TEMPLATE(LittleCms, uint8_t)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(OursSetup)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(LittleCmsSetup)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
