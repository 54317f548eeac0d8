// Transforms of the matching interface compared with Little CMS (no optimisation) over a
// sampled cube and a photo-like picture, as mean and 99th-percentile CIEDE2000 and as the
// mean signed difference of each output channel (a systematic shift).
#include "colorlib/VCMLDSC2.h"
#include "ColorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using colortest::DeltaStats;

struct Source {
    const char* path; // a profile file, or null for a built-in space
    int builtin;
};

CMPProfileSource Describe(const Source& s)
{
    if (s.path)
        return CMPProfileSource{1, 0, s.path};
    return CMPProfileSource{3, s.builtin, nullptr};
}

cmsHPROFILE OpenReference(const Source& s)
{
    if (s.path)
        return cmsOpenProfileFromFile(s.path, "r");
    if (s.builtin == VCM_SPACE_SRGB)
        return cmsCreate_sRGBProfile();
    // Other built-in spaces: the profile the library generates for them.
    VCMParams p{};
    p.inputKind = VCM_SPACE_SRGB;
    p.outputKind = s.builtin;
    p.option = 2;
    p.bitsPerSample = 16;
    p.width = 16;
    if (VCMInit(&p) != 0)
        return nullptr;
    uint32_t size = 0;
    void* bytes = nullptr;
    cmsHPROFILE h = nullptr;
    if (VCMGetOutIccProfile(&size, &bytes, nullptr) == 0)
        h = cmsOpenProfileFromMem(bytes, size);
    VCMEnd();
    return h;
}

struct Pair {
    const char* name;
    Source in, out;
    double meanLimit, p99Limit;
    double shiftLimit = 150; // mean signed difference of any output channel, 16-bit units
};

std::vector<uint16_t> Cube(int channels, int steps)
{
    std::vector<uint16_t> px;
    int total = 1;
    for (int c = 0; c < channels; ++c)
        total *= steps;
    for (int n = 0; n < total; ++n) {
        int rest = n;
        for (int c = 0; c < channels; ++c) {
            px.push_back(uint16_t((rest % steps) * 65535 / (steps - 1)));
            rest /= steps;
        }
    }
    return px;
}

class TransformVsLittleCms : public ::testing::TestWithParam<Pair> {};

TEST_P(TransformVsLittleCms, CubeAndPictureWithinTargets)
{
    const Pair& pair = GetParam();
    for (const Source* s : {&pair.in, &pair.out})
        if (s->path && colortest::SystemProfile(s->path).empty())
            GTEST_SKIP() << s->path << " is not installed";
    cmsHPROFILE in = OpenReference(pair.in), out = OpenReference(pair.out);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    const int inCh = int(cmsChannelsOf(cmsGetColorSpace(in)));
    const int outCh = int(cmsChannelsOf(cmsGetColorSpace(out)));
    cmsHTRANSFORM ref = cmsCreateTransform(in, colortest::Lcms16Format(in), out, colortest::Lcms16Format(out),
                                           INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    ASSERT_NE(ref, nullptr);
    const CMPProfileSource src = Describe(pair.in), dst = Describe(pair.out);
    ASSERT_EQ(CMPColorMatching_init16(3, 0, &src, &dst), 0);
    colortest::LabMeter meter(out);

    auto measure = [&](const std::vector<uint16_t>& pixels) {
        const size_t n = pixels.size() / size_t(inCh);
        std::vector<uint16_t> ours(n * size_t(outCh)), theirs(n * size_t(outCh));
        EXPECT_EQ(CMPColorMatching_exec16(3, pixels.data(), ours.data(), int32_t(n)), 0);
        cmsDoTransform(ref, pixels.data(), theirs.data(), cmsUInt32Number(n));
        std::vector<double> de(n);
        for (size_t i = 0; i < n; ++i)
            de[i] = colortest::DeltaE2000(meter.Measure(&ours[i * size_t(outCh)]),
                                          meter.Measure(&theirs[i * size_t(outCh)]));
        // A systematic shift shows as a mean signed difference of one channel: errors of
        // interpolation go both ways and mostly cancel.
        for (int c = 0; c < outCh; ++c) {
            double shift = 0;
            for (size_t i = 0; i < n; ++i)
                shift += (double(ours[i * size_t(outCh) + size_t(c)]) - theirs[i * size_t(outCh) + size_t(c)]) / double(n);
            std::printf("[ figures  ] %s channel %d mean shift %+.1f\n", pair.name, c, shift);
            EXPECT_LE(std::fabs(shift), pair.shiftLimit) << "channel " << c;
        }
        return colortest::Stats(std::move(de));
    };
    const DeltaStats cube = measure(Cube(inCh, inCh == 3 ? 33 : 9));
    std::printf("[ figures  ] %s cube: mean %.3f p99 %.3f max %.3f\n", pair.name, cube.mean, cube.p99, cube.max);
    EXPECT_LE(cube.mean, pair.meanLimit);
    EXPECT_LE(cube.p99, pair.p99Limit);
    if (inCh == 3) {
        const std::vector<uint16_t> picture = colortest::PlasmaPicture(256);
        if (!picture.empty()) {
            const DeltaStats pic = measure(picture);
            std::printf("[ figures  ] %s picture: mean %.3f p99 %.3f max %.3f\n", pair.name, pic.mean, pic.p99,
                        pic.max);
            EXPECT_LE(pic.mean, pair.meanLimit);
            EXPECT_LE(pic.p99, pair.p99Limit);
        }
    }
    EXPECT_EQ(CMPColorMatching_end16(3), 0);
    cmsDeleteTransform(ref);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
}

const char kSrgbV2[] = "/usr/share/color/icc/sRGB.icc";
const char kSrgbV4[] = "/usr/share/color/icc/colord/sRGB.icc";
const char kAdobeV2[] = "/usr/share/color/icc/ghostscript/a98.icc";
const char kAdobeV4[] = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
const char kProPhoto[] = "/usr/share/color/argyll/ref/ProPhoto.icm";
const char kCmykV2[] = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const char kCmykV4[] = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";

INSTANTIATE_TEST_SUITE_P(
    MatrixPairs, TransformVsLittleCms,
    ::testing::Values(Pair{"sRGBv2_to_AdobeRGBv2", {kSrgbV2, 0}, {kAdobeV2, 0}, 0.5, 1.5},
                      // Media whites D65 and D50: adaptation must keep white on white.
                      Pair{"sRGBv2_to_ProPhoto", {kSrgbV2, 0}, {kProPhoto, 0}, 0.5, 1.5},
                      // A version-4 D65 source: its white comes back through 'chad', not yellow.
                      Pair{"sRGBv4_to_sRGBv2", {kSrgbV4, 0}, {kSrgbV2, 0}, 0.5, 1.5},
                      Pair{"AdobeRGBv4_to_ProPhoto", {kAdobeV4, 0}, {kProPhoto, 0}, 0.5, 1.5},
                      Pair{"builtin_sRGB_to_builtin_AdobeRGB", {nullptr, 24}, {nullptr, 17}, 0.5, 1.5},
                      Pair{"builtin_sRGB_to_builtin_WideGamut", {nullptr, 24}, {nullptr, 25}, 0.5, 1.5}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    PrinterTables, TransformVsLittleCms,
    ::testing::Values(Pair{"sRGB_to_CMYKv2", {kSrgbV2, 0}, {kCmykV2, 0}, 1.0, 3.0},
                      // Little CMS compensates black points for version-4 profiles in the
                      // perceptual intent, which the engine does not: C, M and Y sit about
                      // 150 units apart.
                      Pair{"sRGB_to_CMYKv4_XYZ", {kSrgbV2, 0}, {kCmykV4, 0}, 1.0, 3.0, 250},
                      Pair{"CMYKv2_to_sRGB", {kCmykV2, 0}, {kSrgbV2, 0}, 1.0, 3.0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
