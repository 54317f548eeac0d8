// The CMP matching interface: open, match and close as the camera library does it, and
// inner look-up tables and device links saved and loaded.
#include "colorlib/VCMLDSC2.h"
#include "ColorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char kSrgb[] = "/usr/share/color/icc/sRGB.icc";
const char kCmyk[] = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// Kind 1 names a file; the source keeps path's character pointer, so the string must outlive every
// use of the source.
CMPProfileSource File(const std::string& path) { return CMPProfileSource{1, 0, path.c_str()}; }
// Kind 3 picks a built-in profile by id and carries no data pointer.
CMPProfileSource Builtin(int id) { return CMPProfileSource{3, id, nullptr}; }

TEST(Matching, CloseLeavesNoStateForTheNextOpen)
{
    // Each pass opens and closes unit 0 with a different destination, then needs VCMInit of the
    // other interface to succeed, showing the close released what the open set up.
    const CMPProfileSource a = Builtin(VCM_SPACE_SRGB), b = Builtin(VCM_SPACE_ADOBE_RGB_1998);
    const CMPProfileSource lab = Builtin(VCM_KIND_LAB);
    for (const CMPProfileSource* dst : {&b, &lab}) {
        ASSERT_EQ(CMPColorMatching_init16(0, 0, &a, dst), 0);
        ASSERT_EQ(CMPColorMatching_end16(0), 0);
        VCMParams p{};
        p.inputKind = VCM_SPACE_SRGB;
        p.outputKind = VCM_SPACE_PAL;
        p.option = 2;
        p.bitsPerSample = 16;
        p.width = 8;
        EXPECT_EQ(VCMInit(&p), 0);
        EXPECT_EQ(VCMEnd(), 0);
    }
    // After the loop unit 0 is already closed, so a further close is refused.
    EXPECT_EQ(CMPColorMatching_end16(0), 11) << "closing twice";
}

TEST(Matching, ArgumentsAreChecked)
{
    const CMPProfileSource a = Builtin(VCM_SPACE_SRGB), b = Builtin(VCM_SPACE_PAL);
    // Unit 10 is refused while the library reports 10 units below, so valid units are 0 to 9.
    EXPECT_EQ(CMPColorMatching_init16(10, 0, &a, &b), 11);
    EXPECT_EQ(CMPColorMatching_init16(0, 0, nullptr, &b), 11);
    const CMPProfileSource badId = Builtin(16);
    EXPECT_EQ(CMPColorMatching_init16(0, 0, &a, &badId), 11);
    const CMPProfileSource missing{1, 0, "/nonexistent/x.icc"}, empty{1, 0, ""};
    // A path that cannot be opened gives 3, and the empty path does the same.
    EXPECT_EQ(CMPColorMatching_init16(0, 0, &missing, &b), 3);
    EXPECT_EQ(CMPColorMatching_init16(0, 0, &empty, &b), 3);
    std::vector<uint8_t> junk(200, 0);
    // Kind 2 passes bytes in memory; counts of zero, negative or one past 0x400000 are refused
    // with 11, while MemoryProfileUpToItsLimit shows 0x400000 itself is accepted.
    for (int32_t count : {0, -5, 0x400001}) {
        const CMPProfileSource mem{2, count, junk.data()};
        EXPECT_EQ(CMPColorMatching_init16(0, 0, &mem, &b), 11) << count;
    }
    const CMPProfileSource broken{2, int32_t(junk.size()), junk.data()};
    // A count within the limit over 200 zero bytes passes the argument checks but fails as a
    // profile, with 5.
    EXPECT_EQ(CMPColorMatching_init16(0, 0, &broken, &b), 5);
    uint16_t px[3] = {1, 2, 3};
    EXPECT_EQ(CMPColorMatching_exec16(0, px, px, 1), 11) << "unit 0 is free";
    ASSERT_EQ(CMPColorMatching_init16(0, 0, &a, &b), 0);
    EXPECT_EQ(CMPColorMatching_exec16(0, px, px, -1), 11);
    EXPECT_EQ(CMPColorMatching_exec16(0, nullptr, px, 1), 11);
    // Opening a unit that is already open is refused; it must be closed first.
    EXPECT_EQ(CMPColorMatching_init16(0, 0, &a, &b), 11) << "a busy unit";
    CMPColorMatching_end16(0);
    int units = 0;
    EXPECT_EQ(CMPGetColorMatching_unitno(&units), 0);
    EXPECT_EQ(units, 10);
    CMPVersionInfo v{};
    EXPECT_EQ(CMPGetVersion(&v), 0);
    EXPECT_EQ(v.year, 2002);
    EXPECT_EQ(CMPGetVersion(nullptr), 11);
}

TEST(Matching, MemoryProfileUpToItsLimit)
{
    REQUIRE_PROFILE(srgb, kSrgb);
    std::vector<uint8_t> bytes = colortest::ReadFile(srgb);
    // The real profile is padded with zeros to exactly the limit and its header size, the first
    // four bytes, set to match, so the buffer is one whole profile of 0x400000 bytes.
    bytes.resize(0x400000, 0);
    colortest::PutBE32(bytes, 0, 0x400000);
    const CMPProfileSource mem{2, 0x400000, bytes.data()}, out = Builtin(VCM_SPACE_ADOBE_RGB_1998);
    ASSERT_EQ(CMPColorMatching_init16(0, 0, &mem, &out), 0);
    uint16_t px[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    ASSERT_EQ(CMPColorMatching_exec16(0, px, px, 1), 0);
    // White taken from sRGB to Adobe RGB must stay near full scale.
    EXPECT_GE(px[1], 0xFF00);
    CMPColorMatching_end16(0);
}

TEST(Matching, ZeroCountDoesNothing)
{
    const CMPProfileSource a = Builtin(VCM_SPACE_SRGB), b = Builtin(VCM_SPACE_PAL);
    ASSERT_EQ(CMPColorMatching_init16(0, 0, &a, &b), 0);
    uint16_t px[6] = {100, 200, 300, 400, 500, 600};
    // The snapshot is taken of matched data; a count of 0 must then succeed and leave all six
    // values as they are.
    ASSERT_EQ(CMPColorMatching_exec16(0, px, px, 2), 0);
    uint16_t copy[6];
    std::memcpy(copy, px, sizeof px);
    EXPECT_EQ(CMPColorMatching_exec16(0, px, px, 0), 0);
    EXPECT_EQ(std::memcmp(copy, px, sizeof px), 0);
    CMPColorMatching_end16(0);
}

TEST(Matching, IntentsAreNormalised)
{
    REQUIRE_PROFILE(srgb, kSrgb);
    REQUIRE_PROFILE(cmyk, kCmyk);
    const CMPProfileSource a = File(srgb), b = File(cmyk);
    const uint16_t px[6] = {0x2000, 0x9000, 0xE000, 0x7000, 0x7000, 0x1000};
    auto run = [&](int intent) {
        // Eight values hold two pixels of four CMYK channels.
        std::vector<uint16_t> out(8);
        EXPECT_EQ(CMPColorMatching_init16(1, intent, &a, &b), 0);
        EXPECT_EQ(CMPColorMatching_exec16(1, px, out.data(), 2), 0);
        CMPColorMatching_end16(1);
        return out;
    };
    // Intent 3 must give the same output as intent 1, and intent 7 the same as intent 0.
    EXPECT_EQ(run(3), run(1));
    EXPECT_EQ(run(7), run(0));
}

TEST(Matching, InnerTableInPlaceAndEdges)
{
    REQUIRE_PROFILE(srgb, kSrgb);
    REQUIRE_PROFILE(cmyk, kCmyk);
    const CMPProfileSource a = File(srgb), b = File(cmyk);
    ASSERT_EQ(CMPColorMatching_init16(2, 0, &a, &b), 0);
    EXPECT_EQ(VCMIsUseLut(2), 3) << "combined table sampled into an inner table";
    uint8_t in = 0, out = 0;
    uint32_t inSpace = 0, outSpace = 0;
    EXPECT_EQ(CMPGetInputChannels(2, &in), 0);
    EXPECT_EQ(CMPGetOutputChannels(2, &out), 0);
    EXPECT_EQ(CMPGetInputColorSpace(2, &inSpace), 0);
    EXPECT_EQ(CMPGetOutputColorSpace(2, &outSpace), 0);
    EXPECT_EQ(in, 3);
    EXPECT_EQ(out, 4);
    EXPECT_EQ(inSpace, 16u);
    EXPECT_EQ(outSpace, 32u);

    // Four pixels: a mixed one, full white, and two identical ones whose outputs must therefore
    // agree.
    std::vector<uint16_t> src = {0x1234, 0x5678, 0x9ABC, 0xFFFF, 0xFFFF, 0xFFFF, 0x4000, 0x4000, 0x4000,
                                 0x4000, 0x4000, 0x4000};
    std::vector<uint16_t> separate(16), inPlace(src);
    // The in-place buffer grows to 16 values because four CMYK outputs need more room than four
    // RGB inputs; equal results show writing outputs never spoils inputs not yet read.
    inPlace.resize(16);
    ASSERT_EQ(CMPColorMatching_exec16(2, src.data(), separate.data(), 4), 0);
    ASSERT_EQ(CMPColorMatching_exec16(2, inPlace.data(), inPlace.data(), 4), 0);
    EXPECT_EQ(inPlace, separate);
    EXPECT_EQ(std::vector<uint16_t>(separate.begin() + 8, separate.begin() + 12),
              std::vector<uint16_t>(separate.begin() + 12, separate.end()));
    // All 0xFFFF reads the last node exactly: the same as sampling that node alone.
    CMPColorMatching_end16(2);
    ASSERT_EQ(CMPColorMatching_init16(2, 0, &a, &b), 0);
    colortest::TempDir dir;
    const std::string lutFile = dir.File("inner.lut");
    ASSERT_EQ(CMPSaveInnerLut(2, lutFile.c_str()), 0);
    const std::vector<uint8_t> file = colortest::ReadFile(lutFile);
    // The file is 3 bytes of header, 17 × 17 × 17 = 4913 nodes of four 16-bit outputs, and 32
    // trailing bytes: 3 + 39304 + 32 = 39339.
    ASSERT_EQ(file.size(), 3 + 17 * 17 * 17 * 4 * 2 + 8 * 4u);
    // The all-0xFFFF node is the last; its four outputs start at 3 + 4912 × 8 = 39299.
    const size_t last = 3 + (17 * 17 * 17 - 1) * 4 * 2;
    for (int o = 0; o < 4; ++o)
        EXPECT_EQ(separate[4 + size_t(o)], file[last + 2 * size_t(o)] | (file[last + 2 * size_t(o) + 1] << 8));
    CMPColorMatching_end16(2);
}

TEST(Matching, InnerTableFilesRoundTripAndForeignOnesAreRefused)
{
    const CMPProfileSource a = Builtin(VCM_SPACE_SRGB), lab = Builtin(VCM_KIND_LAB);
    ASSERT_EQ(CMPColorMatching_init16(0, 0, &a, &lab), 0);
    colortest::TempDir dir;
    const std::string path = dir.File("t.lut");
    ASSERT_EQ(CMPSaveInnerLut(0, path.c_str()), 0);
    const uint16_t px[3] = {0x3000, 0x8000, 0xC000};
    uint16_t before[3], after[3];
    ASSERT_EQ(CMPColorMatching_exec16(0, px, before, 1), 0);
    // Loading on a busy unit closes it first.
    ASSERT_EQ(CMPLoadInnerLut(0, path.c_str()), 0);
    // After a load VCMIsUseLut reports 2, not the 3 of a table sampled when the unit was opened
    // from profiles.
    EXPECT_EQ(VCMIsUseLut(0), 2);
    ASSERT_EQ(CMPColorMatching_exec16(0, px, after, 1), 0);
    // The loaded table must reproduce bit for bit what the unit gave before it was saved.
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    ASSERT_EQ(CMPColorMatching_end16(0), 0);

    std::vector<uint8_t> good = colortest::ReadFile(path);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t size;
    } cases[] = {{"grid of 16", 2, 16, 0}, {"five inputs", 0, 5, 0}, {"corner moved", good.size() - 4, 0x7F, 0},
                 {"short", 0, 3, good.size() - 10}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        b[c.at] = c.value;
        if (c.size)
            b.resize(c.size);
        ASSERT_TRUE(colortest::WriteFile(path, b));
        EXPECT_EQ(CMPLoadInnerLut(0, path.c_str()), 5) << c.what;
        // A refused load leaves the unit closed, so closing it is refused.
        EXPECT_EQ(CMPColorMatching_end16(0), 11) << c.what;
    }
    // A missing file gives 3, as a missing profile does; a null path gives 11.
    EXPECT_EQ(CMPLoadInnerLut(0, dir.File("none.lut").c_str()), 3);
    EXPECT_EQ(CMPLoadInnerLut(0, nullptr), 11);
}

TEST(Matching, DeviceLinksSavedAndLoaded)
{
    REQUIRE_PROFILE(srgb, kSrgb);
    REQUIRE_PROFILE(cmyk, kCmyk);
    const CMPProfileSource a = File(srgb), b = File(cmyk);
    ASSERT_EQ(CMPColorMatching_init16(0, 0, &a, &b), 0);
    colortest::TempDir dir;
    const std::string path = dir.File("link.icc");
    ASSERT_EQ(CMPSaveDeviceLinkProfile(0, path.c_str()), 0);
    std::vector<uint16_t> px = {0x1000, 0x8000, 0xF000, 0x8000, 0x8000, 0x8000};
    std::vector<uint16_t> ours(8), loaded(8), theirs(8);
    ASSERT_EQ(CMPColorMatching_exec16(0, px.data(), ours.data(), 2), 0);
    CMPColorMatching_end16(0);

    cmsHPROFILE link = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(link), cmsSigLinkClass);
    // cmsFLAGS_NOOPTIMIZE makes Little CMS evaluate the link's own tables instead of a resampled
    // copy.
    cmsHTRANSFORM t = cmsCreateTransform(link, TYPE_RGB_16, nullptr, TYPE_CMYK_16, 0, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    cmsDoTransform(t, px.data(), theirs.data(), 2);
    cmsDeleteTransform(t);
    cmsCloseProfile(link);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(ours[i], theirs[i], 600) << i;

    // Unit 0 was closed above; loading the link opens it to run the saved tables.
    ASSERT_EQ(CMPLoadDeviceLinkProfile(0, path.c_str()), 0);
    ASSERT_EQ(CMPColorMatching_exec16(0, px.data(), loaded.data(), 2), 0);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(ours[i], loaded[i], 600) << i;
    // An ordinary RGB profile offered as a device link is refused with 5.
    EXPECT_EQ(CMPLoadDeviceLinkProfile(1, srgb.c_str()), 5) << "not a device link";
    CMPColorMatching_end16(0);
}

// Bytes of N channels: every mix of the listed levels (0 and 255 among them, the only bytes
// that land on grid nodes), then runs of one pixel repeated.
std::vector<uint8_t> ByteLattice(int channels)
{
    // Fourteen levels give 14^3 = 2744 RGB or 14^4 = 38416 CMYK pixels.
    const uint8_t levels[] = {0, 1, 15, 16, 17, 100, 127, 128, 129, 200, 238, 239, 254, 255};
    const size_t n = sizeof levels;
    size_t count = 1;
    for (int c = 0; c < channels; ++c)
        count *= n;
    std::vector<uint8_t> px;
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0, rest = i; c < size_t(channels); ++c, rest /= n)
            px.push_back(levels[rest % n]);
    // Three runs of five equal pixels follow, run r channel c holding 40 + 60r + 7c, for example
    // 107 for run 1, channel 1.
    for (int run = 0; run < 3; ++run)
        for (int k = 0; k < 5; ++k)
            for (int c = 0; c < channels; ++c)
                px.push_back(uint8_t(40 + 60 * run + 7 * c));
    return px;
}

// The 8-bit loops give the byte of the 16-bit result, (v + 128) / 257. The direct chain
// does so exactly; the grid's 8-bit loop weighs corners more finely than the 16-bit one, so
// a value lying at a byte's rounding edge may go one step the other way, but pixels of 0
// and 255 only (grid nodes) must match exactly. Matching in place gives the same bytes.
TEST(Matching, EightBitMatchingFollowsSixteenBit)
{
    REQUIRE_PROFILE(srgb, kSrgb);
    REQUIRE_PROFILE(cmyk, kCmyk);
    const struct {
        CMPProfileSource src, dst;
        int inCh, outCh;
        bool exact;
    } pairs[] = {{File(srgb), Builtin(VCM_SPACE_ADOBE_RGB_1998), 3, 3, true},
                 {File(srgb), File(cmyk), 3, 4, false},
                 {File(cmyk), File(srgb), 4, 3, false}};
    for (const auto& pair : pairs) {
        // The trace shows 33, 34 or 43: input and output channel counts of the pair.
        SCOPED_TRACE(pair.inCh * 10 + pair.outCh);
        const std::vector<uint8_t> px = ByteLattice(pair.inCh);
        const size_t n = px.size() / size_t(pair.inCh);
        std::vector<uint16_t> px16(px.size()), out16(n * size_t(pair.outCh));
        for (size_t i = 0; i < px.size(); ++i)
            px16[i] = uint16_t(px[i] * 257);
        std::vector<uint8_t> out8(out16.size()), inPlace(px);
        // Sized for the larger of input and output, since RGB to CMYK grows each pixel and CMYK to
        // RGB shrinks it; cut back to the output size before comparing.
        inPlace.resize(std::max(px.size(), out8.size()));
        ASSERT_EQ(CMPColorMatching_init(0, 0, &pair.src, &pair.dst), 0);
        ASSERT_EQ(CMPColorMatching_exec(0, px.data(), out8.data(), int32_t(n)), 0);
        ASSERT_EQ(CMPColorMatching_exec(0, inPlace.data(), inPlace.data(), int32_t(n)), 0);
        CMPColorMatching_end(0);
        inPlace.resize(out8.size());
        EXPECT_EQ(inPlace, out8);
        ASSERT_EQ(CMPColorMatching_init16(0, 0, &pair.src, &pair.dst), 0);
        ASSERT_EQ(CMPColorMatching_exec16(0, px16.data(), out16.data(), int32_t(n)), 0);
        CMPColorMatching_end16(0);
        size_t steps = 0;
        for (size_t p = 0; p < n; ++p) {
            bool node = true;
            for (int c = 0; c < pair.inCh; ++c)
                node &= px[p * size_t(pair.inCh) + size_t(c)] % 255 == 0;
            for (int o = 0; o < pair.outCh; ++o) {
                const size_t i = p * size_t(pair.outCh) + size_t(o);
                // Nearest byte of the 16-bit result: 0x8000 = 32768 gives (32768 + 128) / 257 =
                // 128.
                const int expected = (out16[i] + 128) / 257;
                if (pair.exact || node) {
                    ASSERT_EQ(out8[i], expected) << "pixel " << p << " output " << o;
                }
                // Any other byte may be one step off, and such steps must stay within 0.5 percent
                // of all output bytes.
                ASSERT_NEAR(out8[i], expected, 1) << "pixel " << p << " output " << o;
                steps += out8[i] != expected;
            }
        }
        EXPECT_LE(steps, out8.size() / 200) << "bytes one step off the 16-bit result";
    }
}

TEST(Matching, ProofingThroughAPrinter)
{
    REQUIRE_PROFILE(srgb, kSrgb);
    REQUIRE_PROFILE(cmyk, kCmyk);
    const CMPProfileSource chain[3] = {File(srgb), File(cmyk), File(srgb)};
    const int intents[2] = {0, 1};
    // A chain of two profiles is refused; proofing needs source, printer and display.
    EXPECT_EQ(CMPColorMatching_Proofinit16(0, 2, intents, chain), 11);
    ASSERT_EQ(CMPColorMatching_Proofinit16(0, 3, intents, chain), 0);
    EXPECT_EQ(VCMIsUseLut(0), 2);
    uint16_t grey[3] = {0x8000, 0x8000, 0x8000};
    ASSERT_EQ(CMPColorMatching_exec16(0, grey, grey, 1), 0);
    // Mid grey proofed through the printer must come back near grey: the first channel within
    // 0x1800 of 0x8000, the other two within 0x800 of each other.
    EXPECT_NEAR(grey[0], 0x8000, 0x1800);
    EXPECT_NEAR(grey[1], grey[2], 0x800);
    CMPColorMatching_end16(0);
}

} // namespace
