// XYZ, Lab and LCh conversions and the fixed-point encodings, checked against Little CMS.
#include "colorlib/VCMLDSC2.h"
#include "ColorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Packs four characters big-endian, first character in the top byte, so Sig("XYZ ") is 0x58595A20;
// the casts through uint8_t keep a high-bit char from sign-extending into the upper bytes.
constexpr uint32_t Sig(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// Little CMS takes the reference white as a parameter; a white of 1, 1, 1 puts it on the library's
// scale, where XYZ of 1, 1, 1 maps to Lab 100, 0, 0 as the next test shows.
const cmsCIEXYZ kUnitWhite{1.0, 1.0, 1.0};

TEST(Conversions, DoubleFormsAtTheirEdges)
{
    double lab[3], xyz[3], lch[3];
    const double white[3] = {1, 1, 1}, black[3] = {0, 0, 0};
    XYZ2LAB(white, lab);
    EXPECT_NEAR(lab[0], 100.0, 1e-9);
    EXPECT_NEAR(lab[1], 0.0, 1e-9);
    EXPECT_NEAR(lab[2], 0.0, 1e-9);
    XYZ2LAB(black, lab);
    EXPECT_NEAR(lab[0], 0.0, 1e-9);
    EXPECT_NEAR(lab[1], 0.0, 1e-9);

    // Hue comes back in radians from -pi to pi, with pi carried as 3.141592, so the exact
    // comparison pins that constant; a* of -10 with b* of 0 lands on -3.141592, not on +pi.
    struct Case {
        double a, b, h;
    } cases[] = {{0, 0, 0.0}, {0, 10, 1.570796}, {-10, 0, -3.141592}, {0, -10, -1.570796}};
    for (const Case& c : cases) {
        const double in[3] = {50, c.a, c.b};
        Lab2LCH(in, lch);
        EXPECT_DOUBLE_EQ(lch[2], c.h) << c.a << "," << c.b;
    }
    const double someLab[3] = {62.5, 18.25, -31.0};
    LAB2XYZ(someLab, xyz);
    XYZ2LAB(xyz, lab);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(lab[i], someLab[i], 1e-3);
}

TEST(Conversions, DoubleFormsAgreeWithLittleCms)
{
    // L* runs from 0 to 97.5 in steps of 7.5 and a*, b* from -100 to 100 in steps of 25, so 14 × 9
    // × 9 = 1134 colours are compared.
    for (double L = 0; L <= 100; L += 7.5)
        for (double a = -100; a <= 100; a += 25)
            for (double b = -100; b <= 100; b += 25) {
                const double lab[3] = {L, a, b};
                double xyz[3];
                LAB2XYZ(lab, xyz);
                cmsCIELab in{L, a, b};
                cmsCIEXYZ ref;
                cmsLab2XYZ(&kUnitWhite, &ref, &in);
                EXPECT_NEAR(xyz[0], ref.X, 2e-4);
                EXPECT_NEAR(xyz[1], ref.Y, 2e-4);
                EXPECT_NEAR(xyz[2], ref.Z, 2e-4);
                double lch[3], back[3];
                Lab2LCH(lab, lch);
                cmsCIELCh refLch;
                cmsLab2LCh(&refLch, &in);
                EXPECT_NEAR(lch[1], refLch.C, 1e-9);
                // The hue of a neutral colour carries no meaning, so only points with chroma are
                // checked for it.
                if (refLch.C > 1e-6) {
                    // Radians become degrees with the same 3.141592 and are folded into 0 to 360
                    // by adding a turn before fmod, the range Little CMS reports: -pi/2 becomes
                    // 270.
                    double h = std::fmod(lch[2] * 180.0 / 3.141592 + 360.0, 360.0);
                    EXPECT_NEAR(h, refLch.h, 1e-3);
                }
                LCH2Lab(lch, back);
                // pi is carried as 3.141592, so a round trip moves a* and b* by about 1e-6 of C*.
                EXPECT_NEAR(back[1], a, 1e-4);
                EXPECT_NEAR(back[2], b, 1e-4);
            }
}

TEST(Conversions, XYZToLab16WithinTwoStepsOfLittleCms)
{
    int worst = 0;
    // The XYZ encoding uses 0x8000 for 1.0, so each component runs from 0 up to 1.0.
    for (uint32_t x = 0; x <= 0x8000; x += 0x2F1)
        for (uint32_t y = 0; y <= 0x8000; y += 0x2A3)
            for (uint32_t z = 0; z <= 0x8000; z += 0x305) {
                const uint16_t in[3] = {uint16_t(x), uint16_t(y), uint16_t(z)};
                cmsCIEXYZ xyz;
                cmsXYZEncoded2Float(&xyz, in);
                cmsCIELab lab;
                cmsXYZ2Lab(&kUnitWhite, &lab, &xyz);
                if (lab.a < -127.9 || lab.a > 127.9 || lab.b < -127.9 || lab.b > 127.9)
                    continue; // outside the encoding; both sides clamp differently there
                uint16_t ref[3], ours[3];
                cmsFloat2LabEncodedV2(ref, &lab);
                XYZ2Lab16(in, ours);
                for (int i = 0; i < 3; ++i)
                    worst = std::max(worst, std::abs(int(ours[i]) - int(ref[i])));
            }
    EXPECT_LE(worst, 2);
    // L* depends on Y alone; Y of 0x8000 is 1.0, giving L* 100, which the 16-bit Lab form holds as
    // 0xFF00 whatever X and Z are.
    const uint16_t white[3] = {0x1234, 0x8000, 0xFFFF};
    uint16_t lab[3];
    XYZ2Lab16(white, lab);
    EXPECT_EQ(lab[0], 0xFF00);
    // With Y at 0, L* is 0, and X far above Y pushes a* past the top of its range, which must
    // saturate at 0xFFFF rather than wrap to a small value.
    const uint16_t extreme[3] = {0xFFFF, 0, 0xFFFF};
    XYZ2Lab16(extreme, lab); // clamps, never wraps
    EXPECT_EQ(lab[0], 0);
    EXPECT_EQ(lab[1], 0xFFFF);
}

TEST(Conversions, LabToXYZ16WithinTwoStepsOfLittleCms)
{
    int worst = 0;
    for (uint32_t L = 0x3FD; L <= 0xFF00; L += 0x3FD) // Little CMS zeroes X and Z when Y is 0
        for (uint32_t a = 0x1000; a <= 0xF000; a += 0x7FF)
            for (uint32_t b = 0x1000; b <= 0xF000; b += 0x7FF) {
                const uint16_t in[3] = {uint16_t(L), uint16_t(a), uint16_t(b)};
                cmsCIELab lab;
                cmsLabEncoded2FloatV2(&lab, in);
                cmsCIEXYZ xyz;
                cmsLab2XYZ(&kUnitWhite, &xyz, &lab);
                // The XYZ encoding covers 0 to just under 2, so points whose reference X or Z
                // falls outside it have no encoded reference to compare.
                if (xyz.X < 0 || xyz.Z < 0 || xyz.X > 1.99 || xyz.Z > 1.99)
                    continue;
                uint16_t ref[3], ours[3];
                cmsFloat2XYZEncoded(ref, &xyz);
                Lab2XYZ16(in, ours);
                for (int i = 0; i < 3; ++i)
                    worst = std::max(worst, std::abs(int(ours[i]) - int(ref[i])));
            }
    EXPECT_LE(worst, 2);
}

TEST(Conversions, LCh16WithinTwoStepsOfLittleCms)
{
    int worstC = 0, worstAb = 0;
    for (uint32_t a = 0x1000; a <= 0xF000; a += 0x1FF)
        for (uint32_t b = 0x1000; b <= 0xF000; b += 0x2FF) {
            const uint16_t lab[3] = {0x8000, uint16_t(a), uint16_t(b)};
            uint16_t lch[3];
            Lab2LCH16(lab, lch);
            // The 16-bit Lab form carries a* and b* as (value + 128) × 256, so a of 0x1000 is a*
            // of -112; L* plays no part in C* or hue, so 50 stands for it.
            cmsCIELab f{50.0, a / 256.0 - 128.0, b / 256.0 - 128.0};
            cmsCIELCh ref;
            cmsLab2LCh(&ref, &f);
            worstC = std::max(worstC, std::abs(int(lch[1]) - int(std::lround(ref.C * 256.0))));
            // And back, from the 16-bit LCh itself.
            cmsCIELCh in{50.0, lch[1] / 256.0, lch[2] * 360.0 / 65536.0};
            cmsCIELab refLab;
            cmsLCh2Lab(&refLab, &in);
            uint16_t back[3];
            LCH2Lab16(lch, back);
            worstAb = std::max({worstAb, std::abs(int(back[1]) - int(std::lround((refLab.a + 128) * 256))),
                                std::abs(int(back[2]) - int(std::lround((refLab.b + 128) * 256)))});
        }
    EXPECT_LE(worstC, 1);
    EXPECT_LE(worstAb, 2);
}

TEST(FixedPoint, EncodingsAtTheirBounds)
{
    // sf15 scales by 32768 and saturates: 0.5 gives 0x4000, 1.0 stops at 0x7FFF, -2.0 at 0x8000;
    // sf16 scales by 256, so -1.5 is -384, 0xFE80 in two's complement; uf16 rounds 2.2 × 256 =
    // 563.2 to 563 and clamps negatives to 0.
    struct Case {
        double x;
        const char* type;
        uint16_t expected;
    } cases[] = {
        {-1.0, "sf15", 0x8000}, {0.5, "sf15", 0x4000}, {1.0, "sf15", 0x7FFF}, {-2.0, "sf15", 0x8000},
        {-1.5, "sf16", 0xFE80}, {200.0, "sf16", 0x7FFF}, {2.2, "uf16", 563}, {-3.0, "uf16", 0},
        {300.0, "uf16", 0xFFFF},
    };
    // The type string is viewed as a five-byte array so Sig can take it; every type literal in the
    // cases has four characters plus its terminator.
    for (const Case& c : cases)
        EXPECT_EQ(VICCDoubleToFixed16(c.x, Sig(reinterpret_cast<const char(&)[5]>(*c.type))), c.expected)
            << c.x << " " << c.type;
    EXPECT_DOUBLE_EQ(VICCFixed16ToDouble(0x8000, Sig("sf15")), -1.0);
    // Reading 0x0233 back gives 563 / 256 = 2.19921875, so the 2.2 written above loses the 0.0008
    // dropped by rounding.
    EXPECT_DOUBLE_EQ(VICCFixed16ToDouble(0x0233, Sig("uf16")), 2.19921875);
    // The 32-bit forms carry 16 integer and 16 fraction bits: -1.0 is 0xFFFF0000, 1.5 is
    // 0x00018000, and 70000 is beyond the unsigned top of just under 65536, so it saturates.
    EXPECT_EQ(VICCDoubleToFixed32(-1.0, Sig("sf32")), 0xFFFF0000u);
    EXPECT_EQ(VICCDoubleToFixed32(70000.0, Sig("uf32")), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(VICCFixed32ToDouble(0x00018000, Sig("sf32")), 1.5);
    EXPECT_EQ(VICCPcsToFixed16(100.0, 0x4C202020), 65280);
    EXPECT_EQ(VICCPcsToFixed16(0.0, 0x61622020), 32768);
    EXPECT_EQ(VICCPcsToFixed16(1.0, Sig("XYZ ")), 0x8000);
    // With 0x8000 standing for 1.0, 2.5 lies past the top of the encoding and saturates at 0xFFFF.
    EXPECT_EQ(VICCPcsToFixed16(2.5, Sig("XYZ ")), 0xFFFF);
    // A quarter turn backwards wraps to three quarters of 65536, 49152, instead of going negative.
    EXPECT_EQ(VICCRadToFixed16(-1.570796), 49152);
    EXPECT_NEAR(VICCFixed16ToPcs(0x8000, Sig("XYZ ")), 1.0, 1e-12);
    // A signature that names no PCS yields -999 instead of a value on some scale.
    EXPECT_DOUBLE_EQ(VICCFixed16ToPcs(1, Sig("ABCD")), -999.0);
}

} // namespace
