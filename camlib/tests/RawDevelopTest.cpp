// Raw development: the stages, the preview and the full development end to end, and the
// white-balance helpers.
#include "camlib/PlaneFile.h"
#include "camlib/RawPlanes.h"
#include "camlib/WhiteBalance.h"
#include "ScratchFolder.h"
#include "ZrwWriter.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using namespace develib;
using zrwtest::ZrwSpec;

namespace {

// The profile pair for tests that want no matching. Its preview is the baseline that the toAdobe
// pair must change.
constexpr DSCProfilePair kNoMatching{27, 24, nullptr, nullptr, nullptr, 0, 0};

// A scene of smooth colour patches, as the sensor would see it through pattern 1 (RGGB),
// at 12 bits.
uint16_t Scene(int x, int y)
{
    const int colour = BayerColour(0, x, y);
    // The base steps by 20 every 9 columns and 7 rows through eight levels, 600 to 740. A ripple
    // of 0 to 39 is added, plus 150 per colour index. With indexes 0 to 2 the maximum is 740 + 300
    // + 39 = 1079, so the clamp at 4095 never applies.
    const int base = 600 + 20 * ((x / 9 + y / 7) % 8);
    return uint16_t(std::min(4095, base + colour * 150 + (x * 7 + y * 3) % 40));
}

// Open builds a ZRW file from the spec in a scratch folder and initialises the library from it,
// filling settings and size. TearDown ends the library after each test, so one test's state does
// not reach the next.
class Developed : public ::testing::Test {
protected:
    void Open(const ZrwSpec& spec)
    {
        // An ASSERT in this void helper returns only from Open, and the calling test goes on.
        ASSERT_TRUE(zrwtest::WriteFile(dir.File("a.zrw"), zrwtest::BuildZrw(spec)));
        ASSERT_EQ(DSCZRWInit(dir.File("a.zrw").c_str(), &settings, &size, kNoMatching, 0), 0);
    }
    void TearDown() override { DSCZRWEnd(); }

    camtest::ScratchFolder dir;
    DSCDevelopSettings settings{};
    DSCImageSize size{};
};

// A buffer filled with 0xAB, with w × channels + pad bytes per row, and a DSCImage that points
// into it. The 0xAB fill shows which bytes the library wrote. Pixel skips the first byte of each
// 4-byte layout-2 pixel; for Image(20, 16, 2) the stride is 83 and Pixel(1, 0) is at byte 5.
struct Image {
    Image(int w, int h, uint32_t layout, int pad = 3)
        : bytes(size_t((w * (layout == 2 ? 4 : 3) + pad) * h), 0xAB)
    {
        image.pixels = bytes.data();
        image.width = uint16_t(w);
        image.height = uint16_t(h);
        image.layout = layout;
        image.stride = uint16_t(w * (layout == 2 ? 4 : 3) + pad);
    }
    const uint8_t* Pixel(int x, int y) const
    {
        return bytes.data() + size_t(y) * image.stride + x * (image.layout == 2 ? 4 : 3) +
               (image.layout == 2 ? 1 : 0);
    }
    std::vector<uint8_t> bytes;
    DSCImage image{};
};

} // namespace

TEST(DevelopStages, StripPlan)
{
    const struct {
        int rows;
        std::vector<int> strips;
    } cases[] = {
        {48, std::vector<int>(24, 2)},
        {144, std::vector<int>(24, 6)},
        {20, {20}},
        {47, {47}},
    };
    // 48 rows split into 24 strips of 2, and 144 into 24 strips of 6, while 20 and 47 rows stay in
    // one strip.
    for (const auto& c : cases)
        EXPECT_EQ(StripHeights(c.rows), c.strips) << c.rows;
    // 24 x 3 rows: odd strip height, so 25 strips of 2 and the remainder.
    std::vector<int> odd(25, 2);
    odd.push_back(72 - 50);
    EXPECT_EQ(StripHeights(72), odd);
}

TEST(DevelopStages, ExposureMatrixAndConversions)
{
    // ApplyExposure with 10 doubles each sample and clamps at 4095, so 3000 becomes 4095 and 1
    // becomes 2. With 0 the plane stays unchanged.
    RgbPlane p{2, 1, {100, 2000, 3000, 0, 4095, 1}};
    ApplyExposure(p, 10);
    EXPECT_EQ(p.samples, (std::vector<uint16_t>{200, 4000, 4095, 0, 4095, 2}));
    ApplyExposure(p, 0);
    EXPECT_EQ(p.samples[0], 200);

    RgbPlane grey{1, 1, {1234, 1234, 1234}};
    // A grey pixel must come through model 9's matrix unchanged.
    ApplyMatrix(grey, TablesForModel(9).matrixOther);
    EXPECT_EQ(grey.samples, (std::vector<uint16_t>{1234, 1234, 1234}));

    // Cb = Cr = 0 keeps R = G = B = Y; negative chroma survives the filters.
    YccPlane ycc{3, 3, std::vector<int32_t>(9, 2000), std::vector<int32_t>(9, 0), std::vector<int32_t>(9, 0)};
    RgbPlane rgb = FromYcc(ycc);
    EXPECT_EQ(rgb.samples, std::vector<uint16_t>(27, 2000));
    ycc.cb.assign(9, -500);
    ycc.cr.assign(9, -300);
    DevelopParams params;
    // With the chroma at -500 and -300, the filtered planes must keep the same negative values.
    params.filterValues = {256, 0};
    const YccPlane filtered = FilterYcc(ycc, params);
    EXPECT_EQ(filtered.cb, std::vector<int32_t>(9, -500));
    EXPECT_EQ(filtered.cr, std::vector<int32_t>(9, -300));

    EXPECT_EQ(To8(0), 0);
    EXPECT_EQ(To8(4095), 255);
    EXPECT_EQ(To8(2048), 128);  // 32768 / 257 = 127.5, rounded
    EXPECT_EQ(To16(4095), 65520);
}

TEST(DevelopStages, ToneCurves)
{
    // Type 127 in group 0 is the identity, checked at every 117th entry.
    const ToneCurve identity = BuildToneCurve(127, 0);
    for (int i = 0; i < 4096; i += 117)
        EXPECT_EQ(identity[i], i);
    for (int group = 0; group < 3; ++group) {
        for (int type : {0, 7, 13, 95, 100, 105}) {
            const ToneCurve c = BuildToneCurve(type, group);
            EXPECT_EQ(c[0], 0);
            EXPECT_EQ(c[4095], 4095);
            for (int i = 1; i < 4096; ++i)
                ASSERT_GE(c[i] + 8, c[i - 1]) << type << " at " << i;  // no visible reversal
        }
        // More contrast darkens the shadows and lifts the highlights.
        EXPECT_LT(BuildToneCurve(105, group)[300], BuildToneCurve(95, group)[300]);
        EXPECT_GT(BuildToneCurve(105, group)[3500], BuildToneCurve(95, group)[3500]);
    }
}

TEST(DevelopStages, DemosaicFlatFieldAndBorders)
{
    for (int pattern = 0; pattern < 4; ++pattern) {
        std::vector<uint16_t> bayer(12 * 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                bayer[size_t(y) * 12 + x] = uint16_t(1000 + 500 * BayerColour(pattern, x, y));
        // A flat field per colour; the 12 × 10 mosaic comes back as 8 × 6, two pixels shorter at
        // each edge. Every pixel of all four patterns must be exactly (1000, 1500, 2000).
        const RgbPlane rgb = Demosaic(bayer.data(), 12, 10, pattern);
        ASSERT_EQ(rgb.width, 8);
        ASSERT_EQ(rgb.height, 6);
        for (size_t i = 0; i < rgb.samples.size(); i += 3)
            ASSERT_EQ((std::vector<int>{rgb.samples[i], rgb.samples[i + 1], rgb.samples[i + 2]}),
                      (std::vector<int>{1000, 1500, 2000})) << pattern;
    }
}

TEST(DevelopStages, FilterBandsMatchOneBand)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> luma(0, 4095), chroma(-2000, 2000);
    YccPlane in{17, 133, {}, {}, {}};
    for (int i = 0; i < 17 * 133; ++i) {
        in.y.push_back(luma(rng));
        in.cb.push_back(chroma(rng));
        in.cr.push_back(chroma(rng));
    }
    DevelopParams p;
    p.sharpness = 24;
    p.edgeThresholds = {8, 24, 64};
    p.noiseBlend = 96;
    p.filterValues = {256, 32};
    // The third argument is the band height: 50-row bands over 133 rows (50, 50, 33) must equal
    // one 133-row band. This holds only if each band sees the rows next to its edges.
    const YccPlane banded = FilterYcc(in, p, 50);
    const YccPlane whole = FilterYcc(in, p, 133);
    EXPECT_EQ(banded.y, whole.y);
    EXPECT_EQ(banded.cb, whole.cb);
    EXPECT_EQ(banded.cr, whole.cr);
}

// A horizontal grey ramp: in each layout the middle row must stay grey within 2 and must not fall
// by more than 2. A pixel read past the edges of the 20 × 16 preview returns 2. Layout 3 and a
// stride of 11, one byte short of a row, return 16. After DSCZRWEnd any read returns 2.
TEST_F(Developed, PreviewKeepsGreyAndLayouts)
{
    ZrwSpec spec;
    spec.sensorWidth = 96, spec.sensorHeight = 80;
    spec.sample = [](int x, int) { return uint16_t(300 + x * 30); };  // grey ramp
    Open(spec);
    for (uint32_t layout : {0u, 1u, 2u}) {
        Image out(20, 16, layout);
        ASSERT_EQ(DSCZRWPreviewExec(&out.image, settings), 0) << layout;
        EXPECT_EQ(out.image.depth, 0u);
        int last = -1;
        for (int x = 0; x < 20; ++x) {
            const uint8_t* p = out.Pixel(x, 8);
            EXPECT_NEAR(p[0], p[1], 2) << layout << " x " << x;
            EXPECT_NEAR(p[2], p[1], 2) << layout << " x " << x;
            EXPECT_GE(p[1] + 2, last);
            last = p[1];
        }
        // The last padding byte of row 0, set to 0xAB before the call.
        EXPECT_EQ(out.bytes[out.image.stride - 1], 0);  // row padding cleared
        if (layout == 2) {
            EXPECT_EQ(out.bytes[0], 0);
        }
        int r = -1, g = -1, b = -1;
        // The bottom-right pixel of the 20 × 16 preview.
        ASSERT_EQ(DSCZRWGetPixelFromPreview(19, 15, &r, &g, &b), 0);
        EXPECT_NEAR(r, g, 2);
        EXPECT_GT(g, 100);
        EXPECT_EQ(DSCZRWGetPixelFromPreview(-1, 0, &r, &g, &b), 2);
        EXPECT_EQ(DSCZRWGetPixelFromPreview(20, 0, &r, &g, &b), 2);
        EXPECT_EQ(DSCZRWGetPixelFromPreview(0, 16, &r, &g, &b), 2);
    }
    Image bad(4, 4, 3);
    EXPECT_EQ(DSCZRWPreviewExec(&bad.image, settings), 16);
    Image narrow(4, 4, 0);
    narrow.image.stride = 11;
    EXPECT_EQ(DSCZRWPreviewExec(&narrow.image, settings), 16);
    DSCZRWEnd();
    int r = 0;
    EXPECT_EQ(DSCZRWGetPixelFromPreview(0, 0, &r, &r, &r), 2);
}

TEST_F(Developed, PreviewPixelSwapsBgrBack)
{
    ZrwSpec spec;
    // Only colour 0 sites are bright, so the pixel leans towards red. The same pixel read after
    // the RGB preview and after the BGR preview must give the same r, g, b, so the read undoes the
    // layout's byte order.
    spec.sample = [](int x, int y) { return uint16_t(BayerColour(0, x, y) == 0 ? 3000 : 500); };
    Open(spec);
    Image rgb(8, 6, 0), bgr(8, 6, 1);
    ASSERT_EQ(DSCZRWPreviewExec(&rgb.image, settings), 0);
    int r0, g0, b0;
    ASSERT_EQ(DSCZRWGetPixelFromPreview(3, 3, &r0, &g0, &b0), 0);
    ASSERT_EQ(DSCZRWPreviewExec(&bgr.image, settings), 0);
    int r1, g1, b1;
    ASSERT_EQ(DSCZRWGetPixelFromPreview(3, 3, &r1, &g1, &b1), 0);
    EXPECT_GT(r0, b0);
    EXPECT_EQ(std::vector<int>({r0, g0, b0}), std::vector<int>({r1, g1, b1}));
}

TEST_F(Developed, EveryBitDepthDevelopsAlike)
{
    std::vector<int> reference;
    const struct {
        uint8_t bits;
        char storage;
    } cases[] = {{12, 'L'}, {12, 'R'}, {12, 'Y'}, {10, 'L'}, {14, 'L'}, {16, 'R'}, {8, 'L'}};
    for (const auto& c : cases) {
        ZrwSpec spec;
        spec.bits = c.bits;
        spec.storage = c.storage;
        // Each case stores the same 12-bit scene at another depth: 14 bits shift left by 2, and 8
        // bits shift right by 4. The first case is the reference. The 8-bit case lost 4 low bits,
        // so it is allowed a gap of 6 instead of 2.
        const int shift = c.bits - 12;
        spec.sample = [shift](int x, int y) {
            const int v = Scene(x, y);
            return uint16_t(shift >= 0 ? v << shift : v >> -shift);
        };
        Open(spec);
        // Without padding, the raw bytes of two previews compare directly.
        Image out(12, 10, 0, 0);
        ASSERT_EQ(DSCZRWPreviewExec(&out.image, settings), 0);
        std::vector<int> values(out.bytes.begin(), out.bytes.end());
        if (reference.empty()) {
            reference = values;
            continue;
        }
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(values[i], reference[i], c.bits == 8 ? 6 : 2) << int(c.bits) << c.storage << " at " << i;
    }
}

TEST_F(Developed, FullDevelopmentMatchesOneStripReference)
{
    ZrwSpec spec;
    spec.sensorWidth = 40, spec.sensorHeight = 80;  // 72 rows: 25 strips and a remainder
    spec.imageWidth = 32, spec.imageHeight = 72;
    spec.sample = Scene;
    spec.gains[0] = 520, spec.gains[3] = 400;
    (*spec.rif)[1] = 2, (*spec.rif)[3] = 3;
    Open(spec);

    std::vector<int> reports;
    // Records done when total is 100 and -1 otherwise. Returning 0 lets the development go on.
    auto progress = [](int done, int total, intptr_t user) {
        reinterpret_cast<std::vector<int>*>(user)->push_back(total == 100 ? done : -1);
        return 0;
    };
    Image outA(16, 36, 1), outB(5, 9, 2);
    DSCImage plane8{}, plane16{};
    ASSERT_EQ(DSCZRWImagingExec(&outA.image, &outB.image, &plane8, &plane16, settings, progress,
                                reinterpret_cast<intptr_t>(&reports)), 0);
    // A first report of 0 plus the sorted order rules out any -1, so every report carried a total
    // of 100. Of the 31 reports, 26 match the strips StripHeights(72) plans.
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.size(), 2u + 26 + 3);

    EXPECT_EQ(plane16.width, 32);
    EXPECT_EQ(plane16.height, 72);
    EXPECT_EQ(plane16.depth, 4u);
    // Three 16-bit channels: 32 × 6 = 192 bytes per row. So 32 × 72 × 6 = 13824 bytes, and the
    // 8-bit plane is half that.
    EXPECT_EQ(plane16.stride, 32 * 6);
    EXPECT_EQ(plane8.depth, 0u);
    const auto bytes16 = ReadWholeFile(plane16.tempPath, 1 << 20).value();
    const auto bytes8 = ReadWholeFile(plane8.tempPath, 1 << 20).value();
    ASSERT_EQ(bytes16.size(), 32u * 72 * 6);
    ASSERT_EQ(bytes8.size(), 32u * 72 * 3);

    // The same development in one piece, straight from the full plane.
    BayerPlane plane;
    ASSERT_TRUE(OpenBayerPlane(dir.TempFolder(), kFullPlaneFile, kFullPlaneRecord, plane));
    std::vector<uint16_t> bayer;
    ASSERT_TRUE(ReadBayerRows(plane, 0, plane.height, bayer));
    int gains[4];
    WhiteBalanceGains(Context(), settings, gains);
    ApplyWhiteBalance(bayer, plane.width, plane.height, gains);
    const RgbPlane whole = RunToneAndFilters(Demosaic(bayer.data(), plane.width, plane.height, 0),
                                             BuildDevelopParams(Context(), settings, false));
    for (int y = 0; y < 72; ++y) {
        for (int x = 0; x < 32 * 3; ++x) {
            // The developed image is this reference cut by two rows and two columns at the top
            // left. For y = 0 and x = 0 it reads sample 6 of row 2, the red of pixel (2, 2).
            const uint16_t expected = To16(whole.samples[size_t(y + 2) * whole.width * 3 + 6 + x]);
            const size_t i = size_t(y) * 32 * 3 + x;
            ASSERT_EQ(bytes16[2 * i] | bytes16[2 * i + 1] << 8, expected) << "row " << y;
            ASSERT_EQ(bytes8[i], std::lround(expected / 257.0)) << "row " << y;
        }
    }
    // Nearest-neighbour copies: outA (B,G,R) row 0 from row 0, column 1 from column 2.
    EXPECT_EQ(outA.Pixel(1, 0)[2], bytes8[2 * 3]);
    // In the B, G, R layout, byte 2 of pixel 1 is red and matches sample 6, the red of plane pixel
    // 2; byte 0 is blue and matches sample 8.
    EXPECT_EQ(outA.Pixel(1, 0)[0], bytes8[2 * 3 + 2]);
    // For the 4-byte layout Pixel skips the first byte, so [0] is the first colour byte.
    EXPECT_EQ(outB.Pixel(0, 0)[0], bytes8[0]);
    EXPECT_EQ(outB.image.depth, 0u);
}

TEST_F(Developed, CancelledDevelopmentLeavesNoFiles)
{
    Open(ZrwSpec{});
    // Cancelling once done reaches 50 returns 7, and no file with "fulrgb" in its name may remain.
    // Cancelling at once with every output null also returns 7.
    auto cancelAt50 = [](int done, int, intptr_t) { return done >= 50 ? 1 : 0; };
    DSCImage plane8{}, plane16{};
    EXPECT_EQ(DSCZRWImagingExec(nullptr, nullptr, &plane8, &plane16, settings, cancelAt50, 0), 7);
    for (const auto& e : std::filesystem::directory_iterator(dir.TempFolder()))
        EXPECT_EQ(e.path().filename().string().find("fulrgb"), std::string::npos) << e.path();
    auto cancelAtOnce = [](int, int, intptr_t) { return 1; };
    EXPECT_EQ(DSCZRWImagingExec(nullptr, nullptr, nullptr, nullptr, settings, cancelAtOnce, 0), 7);
}

TEST_F(Developed, BlackAndWhiteHasNoColour)
{
    ZrwSpec spec;
    spec.sample = Scene;
    (*spec.rif)[7] = 1;
    Open(spec);
    ASSERT_EQ(settings.colorMode, 1);
    DSCImage plane8{};
    ASSERT_EQ(DSCZRWImagingExec(nullptr, nullptr, &plane8, nullptr, settings, nullptr, 0), 0);
    const auto bytes8 = ReadWholeFile(plane8.tempPath, 1 << 20).value();
    for (size_t i = 0; i < bytes8.size(); i += 3) {
        ASSERT_NEAR(bytes8[i], bytes8[i + 1], 1);
        ASSERT_NEAR(bytes8[i + 2], bytes8[i + 1], 1);
    }
}

TEST_F(Developed, WhiteBalanceValues)
{
    Open(ZrwSpec{});
    int t = 0, tint = 0;
    // Each preset of model 6 must return its table temperature within 1 % and its tint within 1.
    for (int preset = 1; preset <= TablesForModel(6).presetCount; ++preset) {
        const PresetLight& light = TablesForModel(6).presets[preset - 1];
        ASSERT_EQ(DSCGetWBValue(preset, &t, &tint), 0);
        EXPECT_NEAR(t, light.temperature, light.temperature / 100) << preset;
        EXPECT_NEAR(tint, light.tint, 1) << preset;
    }
    EXPECT_EQ(DSCGetWBValue(0, &t, &tint), 0);
    // Sentinels: preset presetCount + 1, preset -1 and a zero custom sample must each return 1 and
    // leave both outputs untouched.
    t = tint = 12345;
    EXPECT_EQ(DSCGetWBValue(TablesForModel(6).presetCount + 1, &t, &tint), 1);
    EXPECT_EQ(DSCGetWBValue(-1, &t, &tint), 1);
    EXPECT_EQ(DSCSetCustomWBValue(0, 0, 0, &t, &tint), 1);
    EXPECT_EQ(t, 12345);
    EXPECT_EQ(tint, 12345);
    // A bluish sample means a warm correction was missing: a higher temperature than neutral.
    int neutral = 0, bluish = 0;
    ASSERT_EQ(DSCSetCustomWBValue(128, 128, 128, &neutral, &tint), 0);
    ASSERT_EQ(DSCSetCustomWBValue(100, 128, 180, &bluish, &tint), 0);
    // Only a difference and the bounds are checked; the direction of the difference is not.
    EXPECT_NE(neutral, bluish);
    EXPECT_GE(neutral, kMinTemperature);
    EXPECT_LE(bluish, kMaxTemperature);
}

TEST(WhiteBalanceModel, RoundTripsAndClamps)
{
    const WhiteBalanceReference& ref = TablesForModel(9).wb;
    for (int temperature : {2000, 3200, 5500, 8000, 12000}) {
        for (int tint : {-20, -3, 0, 4, 25}) {
            int t = 0, back = 0;
            // Gains made from a temperature and tint must convert back within 1 + T/1000, for
            // example ±13 at 12000, and with the exact tint.
            TemperatureForGains(ref, GainsForTemperature(ref, temperature, tint), t, back);
            EXPECT_NEAR(t, temperature, 1 + temperature / 1000) << temperature << "/" << tint;
            EXPECT_EQ(back, tint) << temperature << "/" << tint;
        }
    }
    // Extreme temperatures must give finite gains, and converting those gains back clamps to the
    // library's minimum and maximum temperatures.
    const Gains cold = GainsForTemperature(ref, 0, 0), hot = GainsForTemperature(ref, 1000000, 0);
    EXPECT_TRUE(std::isfinite(cold.red) && std::isfinite(cold.blue));
    int t = 0, tint = 0;
    TemperatureForGains(ref, cold, t, tint);
    EXPECT_EQ(t, kMinTemperature);
    TemperatureForGains(ref, hot, t, tint);
    EXPECT_EQ(t, kMaxTemperature);
}

TEST_F(Developed, MatchingOnTheDevelopedPlanes)
{
    ZrwSpec spec;
    spec.sample = Scene;
    ASSERT_TRUE(zrwtest::WriteFile(dir.File("a.zrw"), zrwtest::BuildZrw(spec)));
    Image plain(12, 10, 0, 0), matched(12, 10, 0, 0);
    // Passing 1 as the last argument, unlike Open's 0, gives the plain baseline. The toAdobe pair
    // must then switch matching on and change the preview bytes.
    ASSERT_EQ(DSCZRWInit(dir.File("a.zrw").c_str(), &settings, &size, kNoMatching, 1), 0);
    ASSERT_EQ(DSCZRWPreviewExec(&plain.image, settings), 0);
    const DSCProfilePair toAdobe{17, 24, nullptr, nullptr, nullptr, 0, 0};
    ASSERT_EQ(DSCZRWInit(dir.File("a.zrw").c_str(), &settings, &size, toAdobe, 1), 0);
    ASSERT_TRUE(Context().matching);
    ASSERT_EQ(DSCZRWPreviewExec(&matched.image, settings), 0);
    EXPECT_NE(plain.bytes, matched.bytes);
    DSCImage plane16{};
    ASSERT_EQ(DSCZRWImagingExec(nullptr, nullptr, nullptr, &plane16, settings, nullptr, 0), 0);
    EXPECT_EQ(ReadWholeFile(plane16.tempPath, 1 << 20).value().size(), size_t(plane16.width) * plane16.height * 6);
    // A destination the library cannot open: its code comes back from the development.
    const DSCProfilePair broken{1, 24, "/nonexistent/working.icc", nullptr, nullptr, 0, 0};
    ASSERT_EQ(DSCZRWInit(dir.File("a.zrw").c_str(), &settings, &size, broken, 1), 0);
    // Init still returns 0 with the profile path that cannot be opened; the error shows up only in
    // the preview and the full development.
    EXPECT_NE(DSCZRWPreviewExec(&matched.image, settings), 0);
    EXPECT_NE(DSCZRWImagingExec(nullptr, nullptr, nullptr, nullptr, settings, nullptr, 0), 0);
}
