// CIE XYZ, L*a*b* and LCh conversions, in doubles and in the 16-bit PCS encodings.
#include "colorlib/VCMLDSC2.h"
#include "colorlib/Signatures.h"

#include <array>
#include <cmath>

using namespace vcm;

namespace {

// CIE constants: 0.008856 is the threshold on Y, 903.29 is the L* slope below it, and 7.787 with
// 16/116 forms the linear segment of f.
constexpr double kThreshold = 0.008856;
constexpr double kKappa = 903.29;
constexpr double kSlope = 7.787;
constexpr double kOffset = 0.13793103448275862; // 16 / 116
constexpr double kPi = 3.141592;
constexpr double kHalfPi = 1.570796;

// f of the Lab formulas: a cube root above the threshold, a line below it. The two meet near t =
// 0.008856, where f ≈ 0.2069.
double F(double t) { return t > kThreshold ? std::cbrt(t) : kSlope * t + kOffset; }

// entry i = round(1024 x cube root of i); the starting value of every 16-bit cube root.
const std::array<uint16_t, 65536>& CubeRootTable()
{
    // Built once on first use, at a cost of 65,536 cube roots.
    static const std::array<uint16_t, 65536> table = [] {
        std::array<uint16_t, 65536> t{};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = uint16_t(std::lround(1024.0 * std::cbrt(double(i))));
        return t;
    }();
    return table;
}

// The 16-bit forms work in 64-bit fixed point. Sixteen fraction bits would leave a* and b*
// up to four steps away from the exact result, so the fraction carries 30 bits.
constexpr int kQ = 30;
constexpr int64_t kOne = int64_t(1) << kQ;
constexpr int64_t kHalf = kOne >> 1;
constexpr uint16_t kXyzThreshold = 290;   // 0.008856 in 1.15
constexpr uint16_t kLThreshold = 5222;    // L* 8 in the 16-bit encoding

// In Q30, 1.0 is 2^30, which is 1,073,741,824.
int64_t Fix(double v) { return std::llround(v * double(kOne)); }

// f(t) for t = v / 32768, in Q30.
int64_t F16(uint16_t v)
{
    // Shifting by 15 turns v into t = v / 32768 in Q30, and turns the table entry 1024·cbrt(v)
    // into cbrt(v) / 32 = cbrt(t). For example, v = 0x8000 gives entry 32768, which becomes
    // exactly 1.0.
    if (v > kXyzThreshold) {
        // Cube root from the table, refined by one Newton step to the full fraction.
        int64_t t = int64_t(v) << (kQ - 15);
        int64_t r = int64_t(CubeRootTable()[v]) << (kQ - 15);
        int64_t r2 = (r * r) >> kQ;
        int64_t q = (t << kQ) / r2;
        // Newton step for the cube root, r' = (2r + t / r²) / 3. The shift of t by another 30 bits
        // keeps q in Q30.
        return (2 * r + q) / 3;
    }
    static const int64_t slope = Fix(kSlope);
    static const int64_t offset = Fix(kOffset);
    // The linear segment slope × t + offset, with t = v / 32768 taken by the shift.
    return ((slope * v) >> 15) + offset;
}

uint16_t Clamp16(int64_t v) { return v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : uint16_t(v); }

// Rounds a Q30 value to an integer.
int64_t RoundQ(int64_t v) { return (v + kHalf) >> kQ; }

// Each multiply is shifted back to Q30 before the next, which keeps the intermediate values inside
// 64 bits.
int64_t Cube(int64_t f) { return (((f * f) >> kQ) * f) >> kQ; }

} // namespace

extern "C" {

// Takes XYZ relative to a white of 1 and divides by no white. Y = 1 gives L* = 100, and X = Y = Z
// gives a* = b* = 0.
VCM_API void XYZ2LAB(const double* xyz, double* lab)
{
    const double fx = F(xyz[0]), fy = F(xyz[1]), fz = F(xyz[2]);
    lab[0] = xyz[1] > kThreshold ? 116.0 * fy - 16.0 : kKappa * xyz[1];
    lab[1] = 500.0 * (fx - fy);
    lab[2] = 200.0 * (fy - fz);
}

VCM_API void LAB2XYZ(const double* lab, double* xyz)
{
    const double L = lab[0];
    double fy, y;
    // L* 8 is where the two branches meet, since 903.29 × 0.008856 ≈ 8.
    if (L > 8.0) {
        fy = (L + 16.0) / 116.0;
        y = fy * fy * fy;
    } else {
        fy = kSlope * L / kKappa + kOffset;
        y = L / kKappa;
    }
    const double fx = fy + 0.002 * lab[1];
    const double fz = fy - 0.005 * lab[2];
    // 0.2069 is f at the Y threshold, the knee between the cube and the linear inverse.
    auto inv = [](double f) { return f > 0.2069 ? f * f * f : (f - kOffset) / kSlope; };
    xyz[0] = inv(fx);
    xyz[1] = y;
    xyz[2] = inv(fz);
}

VCM_API void Lab2LCH(const double* lab, double* lch)
{
    const double a = lab[1], b = lab[2];
    lch[0] = lab[0];
    lch[1] = std::sqrt(a * a + b * b);
    // A near-zero a is not divided by, and a neutral colour gets hue 0. For a = −1, b = 1, atan
    // gives −π/4, and adding π gives 3π/4.
    if (std::fabs(a) < 1e-7) {
        if (std::fabs(b) < 1e-7)
            lch[2] = 0.0;
        else
            lch[2] = b > 0 ? kHalfPi : -kHalfPi;
        return;
    }
    double h = std::atan(b / a);
    if (a < 0 && b > 0)
        h += kPi;
    else if (a < 0)
        h -= kPi;
    lch[2] = h;
}

VCM_API void LCH2Lab(const double* lch, double* lab)
{
    lab[0] = lch[0];
    lab[1] = lch[1] * std::cos(lch[2]);
    lab[2] = lch[1] * std::sin(lch[2]);
}

VCM_API void XYZ2Lab16(const uint16_t* xyz, uint16_t* lab)
{
    const int64_t fx = F16(xyz[0]), fy = F16(xyz[1]), fz = F16(xyz[2]);
    // Y of exactly 0x8000 (1.0) is pinned to 0xFF00, so the white gets L* 100 with no rounding
    // error.
    if (xyz[1] == 0x8000) {
        lab[0] = 0xFF00;
    } else {
        int64_t L; // Q30
        if (xyz[1] > kXyzThreshold)
            L = 116 * fy - 16 * kOne;
        else
            L = (Fix(kKappa) * xyz[1]) >> 15;
        // The 16-bit L encoding is L* × 652.8, so 100 becomes 65280 (0xFF00).
        lab[0] = Clamp16(RoundQ(L * 6528 / 10));
    }
    // a* and b* are encoded as value × 256 + 32768. The products 500 × 256 = 128000 and 200 × 256
    // = 51200 fold the Lab factor and the encoding scale into one multiply.
    lab[1] = Clamp16(RoundQ(128000 * (fx - fy)) + 32768);
    lab[2] = Clamp16(RoundQ(51200 * (fy - fz)) + 32768);
}

VCM_API void Lab2XYZ16(const uint16_t* lab, uint16_t* xyz)
{
    // Undoes the × 652.8 encoding, so 0xFF00 becomes 100 in Q30.
    const int64_t L = (int64_t(lab[0]) << kQ) * 10 / 6528;
    int64_t fy, y;
    if (lab[0] > kLThreshold) {
        fy = (L + 16 * kOne) / 116;
        y = Cube(fy);
    } else {
        static const int64_t slopeOverKappa = Fix(kSlope / kKappa);
        static const int64_t offset = Fix(kOffset);
        fy = ((slopeOverKappa * L) >> kQ) + offset;
        y = int64_t(double(L) / kKappa);
    }
    // Undoes the × 256 + 32768 encoding of a* and b* into Q30.
    const int64_t a = ((int64_t(lab[1]) - 32768) << kQ) / 256;
    const int64_t b = ((int64_t(lab[2]) - 32768) << kQ) / 256;
    const int64_t fx = fy + a / 500;
    const int64_t fz = fy - b / 200;
    static const int64_t knee = Fix(0.2069);
    static const int64_t offset = Fix(kOffset);
    auto inv = [](int64_t f) {
        return f > knee ? Cube(f) : int64_t(double(f - offset) / kSlope);
    };
    // XYZ goes out as 1.15, with 1.0 at 32768, clamped to 0..0xFFFF.
    xyz[0] = Clamp16(RoundQ(inv(fx) * 32768));
    xyz[1] = Clamp16(RoundQ(y * 32768));
    xyz[2] = Clamp16(RoundQ(inv(fz) * 32768));
}

VCM_API void Lab2LCH16(const uint16_t* lab, uint16_t* lch)
{
    // L plays no part in C or h, so it is passed as 0.
    const double in[3] = {0.0, lab[1] / 256.0 - 128.0, lab[2] / 256.0 - 128.0};
    double out[3];
    Lab2LCH(in, out);
    lch[0] = lab[0];
    lch[1] = VICCPcsToFixed16(out[1], kPcsC);
    lch[2] = VICCPcsToFixed16(out[2], kPcsH);
}

VCM_API void LCH2Lab16(const uint16_t* lch, uint16_t* lab)
{
    const double h = VICCFixed16ToRad(lch[2]);
    // cos and sin are held as signed 1.15 values, so C × cos is shifted back by 15 bits with
    // rounding.
    const int64_t c = int16_t(VICCDoubleToFixed16(std::cos(h), Sig("sf15")));
    const int64_t s = int16_t(VICCDoubleToFixed16(std::sin(h), Sig("sf15")));
    lab[0] = lch[0];
    lab[1] = Clamp16(((int64_t(lch[1]) * c + (1 << 14)) >> 15) + 32768);
    lab[2] = Clamp16(((int64_t(lch[1]) * s + (1 << 14)) >> 15) + 32768);
}

} // extern "C"
