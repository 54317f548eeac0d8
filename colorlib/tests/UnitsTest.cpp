// The unit model: opening and closing, refusals, the current unit, sample widening and
// the stage helpers.
#include "colorlib/VCMLDSC2.h"
#include "ColorTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

VCMParams Block(int in, int out, int option = 0, uint8_t bits = 16)
{
    VCMParams p{};
    p.inputKind = in;
    p.outputKind = out;
    p.option = option;
    p.bitsPerSample = bits;
    p.width = 4;
    return p;
}

const char kSrgb[] = "/usr/share/color/icc/sRGB.icc";

TEST(Units, RefusalsLeaveUnitsAsTheyWere)
{
    VCMParams xyz = Block(VCM_KIND_XYZ, VCM_KIND_XYZ);
    EXPECT_EQ(SVCMInit(10, &xyz), 4);
    EXPECT_EQ(SVCMInit(-1, &xyz), 4);
    ASSERT_EQ(SVCMInit(2, &xyz), 0);
    EXPECT_EQ(SVCMInit(2, &xyz), 4) << "a busy unit is not re-opened";
    const uint16_t in[3] = {0x1000, 0x2000, 0x3000};
    uint16_t out[3] = {};
    EXPECT_EQ(SVCMExec(2, in, out, 1), 0);
    EXPECT_EQ(out[1], 0x2000) << "the busy unit's transform is intact";
    EXPECT_EQ(SVCMEnd(2), 0);
    EXPECT_EQ(SVCMEnd(2), 4);
    EXPECT_EQ(VCMEnd(), 0);

    for (int kind : {6, 28, -1}) {
        VCMParams bad = Block(kind, VCM_KIND_XYZ);
        EXPECT_EQ(SVCMInit(3, &bad), 1) << kind;
        EXPECT_EQ(SVCMEnd(3), 4) << "the refused unit is free";
    }
    VCMParams three = Block(3, VCM_KIND_XYZ);
    EXPECT_EQ(SVCMInit(3, &three), 1);
    VCMParams chartOut = Block(VCM_KIND_XYZ, VCM_KIND_CHARACTERISATION);
    EXPECT_EQ(SVCMInit(3, &chartOut), 1);
    EXPECT_EQ(SVCMEnd(3), 4);
}

TEST(Units, SampleOptionChanges)
{
    VCMParams p = Block(VCM_KIND_XYZ, VCM_KIND_LAB);
    ASSERT_EQ(SVCMInit(4, &p), 0);
    EXPECT_EQ(SVCMSetOption(4, 256), 0);
    EXPECT_EQ(SVCMSetOption(4, 256), 0);
    EXPECT_EQ(SVCMSetOption(4, 8), 1);
    EXPECT_EQ(SVCMSetOption(5, 256), 4);
    SVCMEnd(4);
}

TEST(Units, CurrentUnitFollowsTheLastOpen)
{
    REQUIRE_PROFILE(srgb, kSrgb);
    VCMParams lab = Block(VCM_KIND_XYZ, VCM_KIND_LAB);
    ASSERT_EQ(SVCMInit(5, &lab), 0);
    EXPECT_EQ(VCMOutputDeviceColorSpace(), 0x4C616220u);
    VCMParams p = Block(VCM_KIND_ICC, VCM_SPACE_SRGB, 2);
    p.inputPath = srgb.c_str();
    ASSERT_EQ(VCMInit(&p), 0);
    EXPECT_EQ(VCMOutputDeviceColorSpace(), 0x52474220u) << "argument-less calls now act on unit 0";
    EXPECT_EQ(VCMInputDeviceColorSpace(), 0x52474220u);
    EXPECT_EQ(VCMWidth(), 4);
    EXPECT_EQ(VCMIsUseLut(0), 0) << "two matrix sides run the direct chain";
    VCMEnd();
    SVCMEnd(5);
}

TEST(Units, BadUnitsOfTheHelpersAreRefused)
{
    VCMParams p = Block(VCM_KIND_XYZ, VCM_KIND_XYZ);
    ASSERT_EQ(SVCMInit(6, &p), 0);
    EXPECT_EQ(VCMIsUseLut(10), 255);
    EXPECT_EQ(VCMIsUseLut(-3), 255);
    uint32_t size;
    void* bytes;
    EXPECT_EQ(SVCMGetDeviceLinkIccProfile(11, &size, &bytes, nullptr), 4);
    EXPECT_EQ(VCMOutputDeviceColorSpace(), 0x58595A20u) << "unit 6 is still current";
    SVCMEnd(6);
    const uint16_t px[3] = {1, 2, 3};
    uint16_t out[3];
    EXPECT_EQ(VCMExec(px, out), 4) << "the current unit is free";
}

TEST(Units, SamplesAreWidenedByRepeatingTheirBits)
{
    struct Case {
        uint8_t bits;
        uint16_t in, expected;
    } cases[] = {
        {8, 0x80, 0x8080}, {12, 0xFFF, 0xFFFF}, {12, 0x10F, 0x10F1}, {12, 0x110, 0x1101},
        {1, 1, 0xFFFF},    {1, 0, 0},           {16, 0x1234, 0x1234}, {10, 0x3FF, 0xFFFF},
    };
    for (const Case& c : cases) {
        VCMParams p = Block(VCM_KIND_XYZ, VCM_KIND_XYZ, 0, c.bits);
        ASSERT_EQ(SVCMInit(1, &p), 0);
        const uint16_t in[3] = {c.in, c.in, c.in};
        uint16_t out[3] = {};
        ASSERT_EQ(SVCMExec(1, in, out, 1), 0);
        EXPECT_EQ(out[0], c.expected) << int(c.bits) << " bits " << c.in;
        SVCMEnd(1);
    }
}

TEST(Units, ZeroCountReusesThePreviousCount)
{
    VCMParams p = Block(VCM_KIND_XYZ, VCM_KIND_XYZ);
    ASSERT_EQ(SVCMInit(1, &p), 0);
    const uint16_t in[6] = {1, 2, 3, 4, 5, 6};
    uint16_t out[6] = {};
    ASSERT_EQ(SVCMExec(1, in, out, 1), 0);
    EXPECT_EQ(out[3], 0);
    ASSERT_EQ(SVCMExec(1, in, out, 2), 0);
    uint16_t again[6] = {};
    ASSERT_EQ(SVCMExec(1, in, again, 0), 0);
    EXPECT_EQ(again[5], 6) << "two pixels again";
    SVCMEnd(1);
}

TEST(Units, InterpolationLandsOnTheLastNode)
{
    std::vector<uint16_t> in = {0, 65535}, out = {0, 65535};
    std::vector<uint16_t> clut(17 * 17);
    for (size_t i = 0; i < clut.size(); ++i)
        clut[i] = uint16_t(i * 200);
    const VICCLut lut{2, 1, 2, 2, 17, {}, in.data(), out.data(), clut.data()};
    uint16_t result = 0;
    const uint16_t top[2] = {65535, 65535};
    VCMInterpolate(top, &result, &lut);
    EXPECT_EQ(result, clut.back());
    const uint16_t node[2] = {4096 * 3, 4096 * 5};
    VCMInterpolate(node, &result, &lut);
    uint32_t index = 0;
    const uint16_t grid[2] = {3, 5};
    const uint16_t* at = VCMGetCLUTdata(&lut, grid, &index);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(index, 3u * 17 + 5);
    EXPECT_NEAR(result, *at, 1);
    const uint16_t outside[2] = {17, 0};
    EXPECT_EQ(VCMGetCLUTdata(&lut, outside, &index), nullptr);
}

TEST(Units, SplineThroughItsKnots)
{
    const double xs[4] = {0, 1, 2, 4}, ys[4] = {0, 1, 4, 16};
    ASSERT_EQ(VCMSpline_init(xs, ys, 4), 0);
    EXPECT_DOUBLE_EQ(VCMSpline(-1, xs, ys, 4), 0.0);
    EXPECT_DOUBLE_EQ(VCMSpline(9, xs, ys, 4), 16.0);
    EXPECT_NEAR(VCMSpline(2, xs, ys, 4), 4.0, 1e-9);
    const double mid = VCMSpline(3, xs, ys, 4);
    EXPECT_GT(mid, 4.0);
    EXPECT_LT(mid, 16.0);
    VCMSpline_end();
    EXPECT_EQ(VCMSpline_init(xs, ys, 1), 2);
}

TEST(Units, LutOnlyInputProfilesBuild)
{
    REQUIRE_PROFILE(lab2lab, "/usr/share/color/argyll/ref/lab2lab.icm");
    VCMParams p = Block(VCM_KIND_ICC, VCM_KIND_LAB, 2);
    p.inputPath = lab2lab.c_str();
    ASSERT_EQ(VCMInit(&p), 0);
    EXPECT_EQ(VCMIsUseLut(0) & 0x81, 1);
    const uint16_t grey[3] = {0x8000, 0x8000, 0x8000};
    uint16_t out[3];
    ASSERT_EQ(VCMExec2(grey, out, 1), 0);
    EXPECT_NEAR(out[0], 0x8000, 0x200);
    EXPECT_NEAR(out[1], 0x8000, 0x200);
    VCMEnd();
}

TEST(Units, GeneratedProfilesOfBuiltinSpacesAndDeviceLinks)
{
    VCMParams p = Block(VCM_SPACE_SRGB, VCM_SPACE_ADOBE_RGB_1998, 2);
    ASSERT_EQ(VCMInit(&p), 0);
    uint32_t size = 0;
    void* bytes = nullptr;
    ASSERT_EQ(VCMGetOutIccProfile(&size, &bytes, nullptr), 0);
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes, size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(h), cmsSigDisplayClass);
    auto* red = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigRedColorantTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(red->X, 0.6097, 2e-4);
    cmsCloseProfile(h);
    EXPECT_EQ(VCMGetDeviceLinkIccProfile(&size, &bytes, nullptr), 21) << "the direct chain has no table";
    EXPECT_EQ(SVCMEnd(0), 4) << "the failure ended the unit";

    // Lab output runs the two sides apart: no table to hand out either.
    VCMParams apart = Block(VCM_SPACE_SRGB, VCM_KIND_LAB, 2);
    ASSERT_EQ(VCMInit(&apart), 0);
    EXPECT_EQ(VCMIsUseLut(0), 1);
    EXPECT_EQ(VCMGetDeviceLinkIccProfile(&size, &bytes, nullptr), 21);
    // A white adjustment (option 1) joins through a combined table.
    VCMParams table = Block(VCM_SPACE_SRGB, VCM_SPACE_ADOBE_RGB_1998, 1);
    ASSERT_EQ(VCMInit(&table), 0);
    ASSERT_EQ(VCMGetDeviceLinkIccProfile(&size, &bytes, nullptr), 0);
    h = cmsOpenProfileFromMem(bytes, size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(h), cmsSigLinkClass);
    EXPECT_TRUE(cmsIsTag(h, cmsSigAToB0Tag));
    cmsCloseProfile(h);
    VCMEnd();
}

// Option word 1 from CIE RGB (white E: 1, 1, 1) to Lab (white D50: 0x7B6B, 0x8000, 0x6996 in
// 1.15), worked by hand:
//   X ratio 0x7B6B / 0x8000 = 0.964203 (16.16: 63190); Y shift 0; Z shift (0x6996 - 0x8000)
//   x 45875 / 65536 = -4016 in 1.15 = -0.122559.
//   The connection white D50 (0.9642, 1, 0.8249) becomes (0.929684, 1, 0.702341): Lab (100,
//   -6.039, 10.440), C* 12.061 at h 2.0952. Scaled by the whole ratio of the whites it would
//   be (0.929682, 1, 0.680460): Lab (100, -6.039, 12.430), h 2.0231. Turned to that hue the
//   white is (100, 12.061 cos 2.0231, 12.061 sin 2.0231) = (100, -5.271, 10.848): the
//   correction is +0.768 a*, +0.408 b*, in full at L* 100.
//   Device white: the connection white, so Lab (100, -5.271, 10.848).
//   Device grey 0x8000 (gamma 2.2 in 16 bits: Y 0.217639): after the shifts (0.202336,
//   0.217639, 0.152857), Lab (53.776, -3.632, 6.280); with 53.776 / 100 of the correction
//   (53.776, -3.220, 6.500).
//   Device black stays black.
TEST(Units, WhiteAdjustmentTurnsTheWhitesHue)
{
    VCMParams p = Block(VCM_SPACE_CIE_RGB, VCM_KIND_LAB, 1);
    ASSERT_EQ(VCMInit(&p), 0);
    const uint16_t in[9] = {0xFFFF, 0xFFFF, 0xFFFF, 0x8000, 0x8000, 0x8000, 0, 0, 0};
    uint16_t out[9] = {};
    ASSERT_EQ(VCMExec2(in, out, 3), 0);
    const double want[3][3] = {{100, -5.271, 10.848}, {53.776, -3.220, 6.500}, {0, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // The Lab side codes Lab in the version-2 16-bit form; the matrix of the built-in space
        // puts the device white within 1e-4 of D50.
        EXPECT_NEAR(out[3 * k] / 652.8, want[k][0], 0.05);
        EXPECT_NEAR(out[3 * k + 1] / 256.0 - 128, want[k][1], 0.05);
        EXPECT_NEAR(out[3 * k + 2] / 256.0 - 128, want[k][2], 0.05);
    }
    VCMEnd();

    // Equal whites (an XYZ side and a Lab side, both D50) adjust nothing: option 0's result.
    const uint16_t xyz[9] = {0x7B6B, 0x8000, 0x6996, 0x2000, 0x1800, 0x4000, 0x0100, 0x0100, 0x0100};
    uint16_t adjusted[9] = {}, unadjusted[9] = {};
    VCMParams same = Block(VCM_KIND_XYZ, VCM_KIND_LAB, 1), plain = Block(VCM_KIND_XYZ, VCM_KIND_LAB, 0);
    ASSERT_EQ(VCMInit(&same), 0);
    ASSERT_EQ(VCMExec2(xyz, adjusted, 3), 0);
    VCMEnd();
    ASSERT_EQ(VCMInit(&plain), 0);
    ASSERT_EQ(VCMExec2(xyz, unadjusted, 3), 0);
    VCMEnd();
    EXPECT_EQ(std::vector<uint16_t>(adjusted, adjusted + 9), std::vector<uint16_t>(unadjusted, unadjusted + 9));
}

TEST(Units, SettingAProfileFromMemory)
{
    REQUIRE_PROFILE(srgb, kSrgb);
    const std::vector<uint8_t> bytes = colortest::ReadFile(srgb);
    VCMParams p = Block(VCM_KIND_ICC, VCM_SPACE_SRGB, 2);
    ASSERT_EQ(VCMInit(&p), 0);
    EXPECT_EQ(VCMIsUseLut(0), 255) << "nothing built before the profile comes";
    ASSERT_EQ(VCMSetInIccProfile(uint32_t(bytes.size()), bytes.data()), 0);
    EXPECT_EQ(VCMIsUseLut(0), 0);
    EXPECT_EQ(VCMInputModel(), colortest::BE32(bytes, 52));
    EXPECT_EQ(VCMSetInIccProfile(100, bytes.data()), 1) << "a size below a header";
    EXPECT_EQ(SVCMEnd(0), 4);
}

// Profiles whose table has another number of device channels than their colour space says
// are refused as malformed: the combined table grows by 17 nodes per channel, so eight
// channels claimed in an RGB profile once asked for gigabytes. A table too large for memory
// (fifteen colours as the input side) ends with 2, not with an exception.
TEST(Units, TableChannelsFollowTheColourSpace)
{
    const struct {
        const char* space;
        uint8_t inputs;
        int expected;
    } cases[] = {
        {"RGB ", 3, 0}, {"CMYK", 4, 0}, {"GRAY", 1, 0}, {"RGB ", 8, 16}, {"GRAY", 3, 16}, {"CMYK", 3, 16}, {"FCLR", 15, 2},
    };
    colortest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.space) + " " + std::to_string(c.inputs));
        const std::string path = dir.File("table.icc");
        const VICCNewHeader header{0x70727472 /* prtr */, 0x4D534654, 0, 0,
                                   uint32_t(uint8_t(c.space[0])) << 24 | uint32_t(uint8_t(c.space[1])) << 16 |
                                       uint32_t(uint8_t(c.space[2])) << 8 | uint32_t(uint8_t(c.space[3])),
                                   0x4C616220 /* Lab */};
        ASSERT_EQ(VICCCreate(path.c_str(), &header), 0);
        const VICCXYZ white{0.9642, 1.0, 0.8249};
        ASSERT_EQ(VICCSetMediaWhitePoint(&white), 0);
        std::vector<uint16_t> in(size_t(c.inputs) * 2), out(3 * 2), clut((size_t(1) << c.inputs) * 3);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = i % 2 ? 0xFFFF : 0;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = i % 2 ? 0xFFFF : 0;
        for (size_t i = 0; i < clut.size(); ++i)
            clut[i] = uint16_t(i * 4099);
        const VICCLut lut{c.inputs, 3, 2, 2, 2, {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000},
                          in.data(), out.data(), clut.data()};
        ASSERT_EQ(VICCSetAToB0(&lut), 0);
        ASSERT_EQ(VICCEnd(), 0);

        VCMParams p = Block(VCM_KIND_ICC, VCM_SPACE_SRGB, 2);
        p.inputPath = path.c_str();
        EXPECT_EQ(VCMInit(&p), c.expected);
        VCMEnd();
    }
}

} // namespace
