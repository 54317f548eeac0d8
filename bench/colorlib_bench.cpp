// VCMLDSC2's matching against Little CMS's cmsDoTransform on the same profiles and pixels: a
// 6000 x 4000 photo-like picture (ImageMagick's plasma fractal, tiled) in 16 and 8 bits, row by
// row on one thread, and the set-up of a transform; every comparison interleaved over several
// rounds after a warm-up (bench/Compare.h). Our table transforms sample the profiles into a
// 17-point grid (the size our matching interface fixes); Little CMS is asked for the same grid
// (cmsFLAGS_GRIDPOINTS(17)) so that both do the same work.
//
// Accuracy of 16-bit sRGB -> CMYK against unoptimised Little CMS (the exact reference): the mean
// signed difference per ink in 16-bit units, the mean absolute difference, and the mean and 99th
// percentile CIEDE2000 of the inks' colours, for ours and for Little CMS's own optimised
// transforms (its default grid and 17 points). Accuracy of the 8-bit paths of all three pairs
// against the same unoptimised reference: the mean and largest difference per channel, in 8-bit
// steps, for ours and for Little CMS with the flags of its timed row.
#include "colorlib/VCMLDSC2.h"

#include "bench/Compare.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using benchcmp::Clocked;

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kTile = 1000;
constexpr int kGrid = 17;
// Goals: the 8-bit paths at least 1.5 times as fast as Little CMS, setting up never slower.
constexpr double kByteGoal = 0.67;
constexpr double kSetupGoal = 1.0;

const char kSrgb[] = "/usr/share/color/icc/sRGB.icc";
const char kAdobe[] = "/usr/share/color/icc/ghostscript/a98.icc";
const char kCmyk[] = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// A plasma tile (or, without ImageMagick, a smooth synthetic pattern).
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

// CMYK made of RGB: the largest channel sets the black, the rest are the complements.
std::vector<uint16_t> CmykOf(const std::vector<uint16_t>& rgb)
{
    std::vector<uint16_t> cmyk(rgb.size() / 3 * 4);
    for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        const int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        const int k = 65535 - std::max({r, g, b});
        cmyk[4 * i] = uint16_t(std::max(65535 - r - k, 0));
        cmyk[4 * i + 1] = uint16_t(std::max(65535 - g - k, 0));
        cmyk[4 * i + 2] = uint16_t(std::max(65535 - b - k, 0));
        cmyk[4 * i + 3] = uint16_t(k);
    }
    return cmyk;
}

std::vector<uint8_t> HighBytes(const std::vector<uint16_t>& wide)
{
    std::vector<uint8_t> bytes(wide.size());
    for (size_t i = 0; i < wide.size(); ++i)
        bytes[i] = uint8_t(wide[i] >> 8);
    return bytes;
}

struct Picture {
    std::vector<uint16_t> tile;
    std::vector<uint16_t> rgb16, cmyk16;
    std::vector<uint8_t> rgb8, cmyk8;
};

const Picture& Pixels()
{
    static const Picture picture = [] {
        Picture p;
        p.tile = Tile();
        p.rgb16.resize(size_t(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    p.rgb16[(size_t(y) * kWidth + x) * 3 + c] = p.tile[(size_t(y % kTile) * kTile + x % kTile) * 3 + c];
        p.rgb8 = HighBytes(p.rgb16);
        // The reverse pair starts from CMYK made of the same picture.
        p.cmyk16 = CmykOf(p.rgb16);
        p.cmyk8 = HighBytes(p.cmyk16);
        return p;
    }();
    return picture;
}

struct PairSpec {
    const char* in;
    const char* out;
    int inCh, outCh;
    bool table; // sampled into a table (a printer profile on either side)
};

const PairSpec kPairs[] = {{kSrgb, kAdobe, 3, 3, false}, {kSrgb, kCmyk, 3, 4, true}, {kCmyk, kSrgb, 4, 3, true}};

bool Available(const PairSpec& p, benchmark::State& state)
{
    if (std::filesystem::exists(p.in) && std::filesystem::exists(p.out))
        return true;
    state.SkipWithError("profile not installed");
    return false;
}

template <typename T>
const std::vector<T>& Source(const PairSpec& p)
{
    if constexpr (sizeof(T) == 2)
        return p.inCh == 3 ? Pixels().rgb16 : Pixels().cmyk16;
    else
        return p.inCh == 3 ? Pixels().rgb8 : Pixels().cmyk8;
}

cmsUInt32Number Format(int channels, bool wide)
{
    if (channels == 4)
        return wide ? TYPE_CMYK_16 : TYPE_CMYK_8;
    return wide ? TYPE_RGB_16 : TYPE_RGB_8;
}

cmsUInt32Number LikeForLikeFlags(const PairSpec& p)
{
    return p.table ? cmsFLAGS_GRIDPOINTS(kGrid) : 0;
}

// The Little CMS side as each row's output names it.
const char* LikeForLikeFlagsText(const PairSpec& p)
{
    return p.table ? "cmsFLAGS_GRIDPOINTS(17)" : "0 (its default optimisation)";
}

constexpr cmsUInt32Number kExactFlags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
const char kExactFlagsText[] = "cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE";

struct LittleCmsTransform {
    cmsHPROFILE in, out;
    cmsHTRANSFORM t;
    LittleCmsTransform(const PairSpec& p, bool wide, cmsUInt32Number flags)
        : in(cmsOpenProfileFromFile(p.in, "r")), out(cmsOpenProfileFromFile(p.out, "r")),
          t(cmsCreateTransform(in, Format(p.inCh, wide), out, Format(p.outCh, wide), INTENT_PERCEPTUAL, flags))
    {
    }
    ~LittleCmsTransform()
    {
        cmsDeleteTransform(t);
        cmsCloseProfile(in);
        cmsCloseProfile(out);
    }
};

std::string Differs(const PairSpec& p)
{
    return std::string(p.table ? "both sample the pair into a 17-point grid" : "matrix and curves on both sides") +
           "; Little CMS perceptual, flags " + LikeForLikeFlagsText(p);
}

template <typename T>
void Matching(benchmark::State& state)
{
    const PairSpec& p = kPairs[state.range(0)];
    if (!Available(p, state))
        return;
    constexpr bool wide = sizeof(T) == 2;
    const std::vector<T>& src = Source<T>(p);
    std::vector<T> ours(size_t(kWidth) * kHeight * size_t(p.outCh)), theirs(ours.size());
    const CMPProfileSource in{1, 0, p.in}, out{1, 0, p.out};
    if ((wide ? CMPColorMatching_init16(0, 0, &in, &out) : CMPColorMatching_init(0, 0, &in, &out)) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    LittleCmsTransform lcms(p, wide, LikeForLikeFlags(p));
    benchcmp::Compare(
        state,
        Clocked([&] {
            for (int y = 0; y < kHeight; ++y) {
                const T* s = src.data() + size_t(y) * kWidth * size_t(p.inCh);
                T* d = ours.data() + size_t(y) * kWidth * size_t(p.outCh);
                if constexpr (wide)
                    CMPColorMatching_exec16(0, s, d, kWidth);
                else
                    CMPColorMatching_exec(0, s, d, kWidth);
            }
        }),
        Clocked([&] {
            for (int y = 0; y < kHeight; ++y)
                cmsDoTransform(lcms.t, src.data() + size_t(y) * kWidth * size_t(p.inCh),
                               theirs.data() + size_t(y) * kWidth * size_t(p.outCh), kWidth);
        }),
        benchcmp::Options().Goal(wide ? 0 : kByteGoal).Differs(Differs(p)));
    CMPColorMatching_end16(0);
}

void Setup(benchmark::State& state)
{
    const PairSpec& p = kPairs[state.range(0)];
    if (!Available(p, state))
        return;
    const CMPProfileSource in{1, 0, p.in}, out{1, 0, p.out};
    benchcmp::Compare(state,
                      Clocked([&] {
                          CMPColorMatching_init16(0, 0, &in, &out);
                          CMPColorMatching_end16(0);
                      }),
                      Clocked([&] { LittleCmsTransform lcms(p, true, LikeForLikeFlags(p)); }),
                      benchcmp::Options().Rounds(9).Warmups(2).Goal(kSetupGoal).Differs(Differs(p)));
}

// ---- Accuracy of sRGB -> CMYK (16 bits) against unoptimised Little CMS ----

double DeltaE2000(const cmsCIELab& a, const cmsCIELab& b)
{
    return cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
}

struct Accuracy {
    double shift[4] = {}; // mean signed difference per ink, 16-bit units
    double meanAbs = 0;   // over all inks
    double deMean = 0, deP99 = 0;
};

Accuracy Measure(const std::vector<uint16_t>& cmyk, const std::vector<uint16_t>& exact, cmsHTRANSFORM toLab)
{
    Accuracy a;
    const size_t n = exact.size() / 4;
    std::vector<cmsCIELab> labOurs(n), labExact(n);
    cmsDoTransform(toLab, cmyk.data(), labOurs.data(), cmsUInt32Number(n));
    cmsDoTransform(toLab, exact.data(), labExact.data(), cmsUInt32Number(n));
    std::vector<double> de(n);
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 4; ++c) {
            const double d = double(cmyk[4 * i + c]) - exact[4 * i + c];
            a.shift[c] += d / double(n);
            a.meanAbs += std::fabs(d) / double(4 * n);
        }
        de[i] = DeltaE2000(labOurs[i], labExact[i]);
        a.deMean += de[i] / double(n);
    }
    std::sort(de.begin(), de.end());
    a.deP99 = de[std::min(n - 1, size_t(double(n) * 0.99))];
    return a;
}

void BM_SrgbToCmykAccuracy(benchmark::State& state)
{
    const PairSpec& p = kPairs[1];
    if (!Available(p, state))
        return;
    const std::vector<uint16_t>& src = Pixels().tile;
    const size_t n = src.size() / 3;
    std::vector<uint16_t> exact(n * 4), ours(n * 4), lcmsDefault(n * 4), lcms17(n * 4);
    Accuracy figures[3];
    for (auto _ : state) {
        {
            LittleCmsTransform reference(p, true, kExactFlags);
            cmsDoTransform(reference.t, src.data(), exact.data(), cmsUInt32Number(n));
            LittleCmsTransform optimised(p, true, 0);
            cmsDoTransform(optimised.t, src.data(), lcmsDefault.data(), cmsUInt32Number(n));
            LittleCmsTransform grid17(p, true, cmsFLAGS_GRIDPOINTS(kGrid));
            cmsDoTransform(grid17.t, src.data(), lcms17.data(), cmsUInt32Number(n));
        }
        const CMPProfileSource in{1, 0, p.in}, out{1, 0, p.out};
        CMPColorMatching_init16(0, 0, &in, &out);
        CMPColorMatching_exec16(0, src.data(), ours.data(), int32_t(n));
        CMPColorMatching_end16(0);
        // The inks' colours (relative colorimetric, unoptimised) for CIEDE2000.
        cmsHPROFILE cmyk = cmsOpenProfileFromFile(p.out, "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM toLab =
            cmsCreateTransform(cmyk, TYPE_CMYK_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, kExactFlags);
        figures[0] = Measure(ours, exact, toLab);
        figures[1] = Measure(lcmsDefault, exact, toLab);
        figures[2] = Measure(lcms17, exact, toLab);
        cmsDeleteTransform(toLab);
        cmsCloseProfile(lab);
        cmsCloseProfile(cmyk);
    }
    const char* names[3] = {"ours", "lcms_default", "lcms_17"};
    for (int k = 0; k < 3; ++k) {
        const Accuracy& a = figures[k];
        std::printf("sRGB -> CMYK %-13s shift C %+7.1f M %+7.1f Y %+7.1f K %+7.1f  mean |d| %6.1f  "
                    "dE2000 mean %.3f p99 %.3f\n",
                    names[k], a.shift[0], a.shift[1], a.shift[2], a.shift[3], a.meanAbs, a.deMean, a.deP99);
        benchcmp::Figure(state, std::string(names[k]) + "_mean_abs_16bit", a.meanAbs, 0);
        benchcmp::Figure(state, std::string(names[k]) + "_dE2000_mean", a.deMean, 0);
    }
}

// ---- Accuracy of the 8-bit paths against unoptimised Little CMS ----

struct ByteAccuracy {
    double mean = 0, max = 0; // |difference| per channel, in 8-bit steps
};

// Bytes against the exact reference's 16-bit values taken to 8-bit steps (v / 257).
ByteAccuracy MeasureBytes(const std::vector<uint8_t>& bytes, const std::vector<uint16_t>& exact)
{
    ByteAccuracy a;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const double d = std::fabs(double(bytes[i]) - exact[i] / 257.0);
        a.mean += d / double(bytes.size());
        a.max = std::max(a.max, d);
    }
    return a;
}

void BM_ByteAccuracy(benchmark::State& state)
{
    const PairSpec& p = kPairs[state.range(0)];
    if (!Available(p, state))
        return;
    const std::vector<uint16_t> src16 = p.inCh == 3 ? Pixels().tile : CmykOf(Pixels().tile);
    const std::vector<uint8_t> src = HighBytes(src16);
    const size_t n = src.size() / size_t(p.inCh);
    std::vector<uint16_t> wide(src.size()), exact(n * size_t(p.outCh));
    for (size_t i = 0; i < src.size(); ++i)
        wide[i] = uint16_t(src[i] * 257);
    std::vector<uint8_t> ours(exact.size()), theirs(exact.size());
    for (auto _ : state) {
        LittleCmsTransform reference(p, true, kExactFlags);
        cmsDoTransform(reference.t, wide.data(), exact.data(), cmsUInt32Number(n));
        LittleCmsTransform lcms(p, false, LikeForLikeFlags(p));
        cmsDoTransform(lcms.t, src.data(), theirs.data(), cmsUInt32Number(n));
        const CMPProfileSource in{1, 0, p.in}, out{1, 0, p.out};
        CMPColorMatching_init(0, 0, &in, &out);
        CMPColorMatching_exec(0, src.data(), ours.data(), int32_t(n));
        CMPColorMatching_end(0);
    }
    const ByteAccuracy a = MeasureBytes(ours, exact), b = MeasureBytes(theirs, exact);
    const char* pair = state.range(0) == 0 ? "sRGB -> matrix RGB" : state.range(0) == 1 ? "sRGB -> CMYK" : "CMYK -> sRGB";
    std::printf("8-bit %-18s ours  mean |d| %.4f  max |d| %.3f   Little CMS (flags %s) mean |d| %.4f  max |d| "
                "%.3f   in 8-bit steps against Little CMS 16-bit, flags %s\n",
                pair, a.mean, a.max, LikeForLikeFlagsText(p), b.mean, b.max, kExactFlagsText);
    benchcmp::Figure(state, "ours_mean_abs_8bit", a.mean, 0);
    benchcmp::Figure(state, "ours_max_abs_8bit", a.max, 0);
    benchcmp::Figure(state, "lcms_mean_abs_8bit", b.mean, 0);
    benchcmp::Figure(state, "lcms_max_abs_8bit", b.max, 0);
}

} // namespace

// Arguments: 0 matrix/TRC pair, 1 RGB to CMYK tables, 2 CMYK to RGB.
COMPARISON(Matching<uint16_t>)->DenseRange(0, 2);
COMPARISON(Matching<uint8_t>)->DenseRange(0, 2);
COMPARISON(Setup)->DenseRange(0, 2);
BENCHMARK(BM_SrgbToCmykAccuracy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteAccuracy)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHCMP_MAIN();
