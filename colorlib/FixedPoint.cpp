// Fixed-point encodings of ICC numbers and of the 16-bit PCS components.
#include "colorlib/VCMLDSC2.h"
#include "colorlib/Signatures.h"

#include <cmath>

using namespace vcm;

namespace {

constexpr uint32_t kSf15 = Sig("sf15");
constexpr uint32_t kSf16 = Sig("sf16");
constexpr uint32_t kUf16 = Sig("uf16");
constexpr uint32_t kSf32 = Sig("sf32");
constexpr uint32_t kUf32 = Sig("uf32");
constexpr uint32_t kSf31 = Sig("sf31");
constexpr double kTurn = 6.283184;

// Rounds half up and pins the result to 0..65535, so 65280.4 gives 65280, 65534.6 gives 65535 and
// any negative value gives 0.
uint16_t RoundClamp16(double v)
{
    if (v <= 0.0)
        return 0;
    if (v >= 65535.0)
        return 0xFFFF;
    return uint16_t(v + 0.5);
}

} // namespace

extern "C" {

// The 16 bits are read as signed for sf15 and sf16 and as unsigned for uf16, then divided by the
// type's scale: 0x8000 as sf15 is -1.0 and 0x0180 as uf16 is 1.5. An unknown type returns -1.0.
VCM_API double VICCFixed16ToDouble(uint16_t value, uint32_t type)
{
    if (type == kSf15)
        return int16_t(value) / 32768.0;
    if (type == kSf16)
        return int16_t(value) / 256.0;
    if (type == kUf16)
        return value / 256.0;
    return -1.0;
}

// Input outside a type's range saturates to that type's extreme code. Inside the range the scaled
// value is truncated toward zero, so 0.5 as sf15 gives 0x4000 and -0.00001 gives 0. An unknown
// type returns 0xFFFF.
VCM_API uint16_t VICCDoubleToFixed16(double x, uint32_t type)
{
    if (type == kSf15) {
        // Scaled as a whole: -1.0 must give 0x8000, which splitting off the integer part does not.
        if (x > 0.99996)
            return 0x7FFF;
        if (x < -1.0)
            return 0x8000;
        return uint16_t(int16_t(std::trunc(x * 32768.0)));
    }
    if (type == kSf16) {
        if (x > 127.996)
            return 0x7FFF;
        if (x < -128.0)
            return 0x8000;
        return uint16_t(int16_t(std::trunc(x * 256.0)));
    }
    if (type == kUf16) {
        if (x > 255.996)
            return 0xFFFF;
        if (x < 0.0)
            return 0;
        return uint16_t(std::trunc(x * 256.0));
    }
    return 0xFFFF;
}

// Uses the same scheme on 32 bits: 0x00018000 as sf32 is 1.5 and 0x80000000 as sf31 is -1.0. An
// unknown type gives -1.0.
VCM_API double VICCFixed32ToDouble(uint32_t value, uint32_t type)
{
    if (type == kSf32)
        return int32_t(value) / 65536.0;
    if (type == kUf32)
        return value / 65536.0;
    if (type == kSf31)
        return int32_t(value) / 2147483648.0;
    return -1.0;
}

// Saturates like the 16-bit encoder and truncates toward zero, so 1.5 as sf32 gives 0x00018000.
// For sf31, every x from 1.0 up gives 0x7FFFFFFF. An unknown type gives 0xFFFFFFFF.
VCM_API uint32_t VICCDoubleToFixed32(double x, uint32_t type)
{
    if (type == kSf32) {
        if (x > 32767.99998)
            return 0x7FFFFFFFu;
        if (x < -32768.0)
            return 0x80000000u;
        return uint32_t(int32_t(std::trunc(x * 65536.0)));
    }
    if (type == kUf32) {
        if (x > 65535.99998)
            return 0xFFFFFFFFu;
        if (x < 0.0)
            return 0;
        return uint32_t(std::trunc(x * 65536.0));
    }
    if (type == kSf31) {
        if (x >= 1.0)
            return 0x7FFFFFFFu;
        if (x < -1.0)
            return 0x80000000u;
        return uint32_t(int32_t(std::trunc(x * 2147483648.0)));
    }
    return 0xFFFFFFFFu;
}

VCM_API uint16_t VICCRadToFixed16(double x)
{
    // NaN and infinities map to 0 and never reach the reduction below.
    if (!std::isfinite(x))
        return 0;
    // Reduces x into a single turn of kTurn before scaling. Negative angles are shifted up by
    // whole turns, so the value that gets scaled is never negative.
    if (x >= 0.0)
        x -= std::floor(x / kTurn) * kTurn;
    else
        x += (std::floor(-x / kTurn) + 1.0) * kTurn;
    return uint16_t(uint32_t(x * 10430.380520449504 + 0.5));
}

VCM_API double VICCFixed16ToRad(uint16_t value) { return value * 0.000095873779296875; }

// L is scaled by 652.8, so 100 gives 65280. a and b are offset by 128 and scaled by 256, so 0
// gives 32768. XYZ is scaled by 32768 with the fraction rounded on its own, so 1.0 gives 32768 and
// 0.5 gives 16384. Out-of-range values clamp to 0 or 0xFFFF, and an unknown kind gives 0xFFFF.
VCM_API uint16_t VICCPcsToFixed16(double x, uint32_t kind)
{
    switch (kind) {
    case kPcsL:
        if (x < 0.0)
            return 0;
        if (x > 100.39)
            return 0xFFFF;
        return RoundClamp16(x * 652.8);
    case kPcsAb:
        if (x < -128.0)
            return 0;
        if (x > 127.996)
            return 0xFFFF;
        return RoundClamp16((x + 128.0) * 256.0);
    case kPcsC:
        return VICCDoubleToFixed16(x, kUf16);
    case kPcsH:
        return VICCRadToFixed16(x);
    case kSigXYZ: {
        if (x < 0.0)
            return 0;
        if (x > 1.999969)
            return 0xFFFF;
        double ip = std::floor(x);
        return RoundClamp16(ip * 32768.0 + std::round((x - ip) * 32768.0));
    }
    default:
        return 0xFFFF;
    }
}

// Inverts VICCPcsToFixed16 without rounding: 32768 as a or b is 0.0, and 65280 as L is 100.0. An
// unknown kind returns -999.0.
VCM_API double VICCFixed16ToPcs(uint16_t v, uint32_t kind)
{
    switch (kind) {
    case kPcsL:
        return v / 652.8;
    case kPcsAb:
        return v / 256.0 - 128.0;
    case kSigXYZ:
        return v / 32768.0;
    case kPcsC:
        return VICCFixed16ToDouble(v, kUf16);
    case kPcsH:
        return VICCFixed16ToRad(v);
    default:
        return -999.0;
    }
}

} // extern "C"
