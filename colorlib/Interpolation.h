// Interpolation stages: tone curves (expansion, spline resampling, inversion), table look-up
// in double precision for building, and the natural cubic spline.
#pragma once

#include "colorlib/IccTags.h"
#include "colorlib/VCMLDSC2.h"

#include <cstdint>
#include <vector>

namespace vcm {

using Curve16 = std::vector<uint16_t>;

// std::lround of a value known to be 0 or more, without the library call (exact: the
// fraction of a double below 2^52 is taken without rounding).
inline long RoundHalfUp(double v)
{
    const long whole = long(v);
    return whole + long(v - double(whole) >= 0.5);
}

// Natural cubic spline through n knots (x strictly increasing).
class Spline {
public:
    bool Init(const double* xs, const double* ys, int n);
    double Eval(double x, const double* xs, const double* ys, int n) const;
    // Eval at x = 0, 1, ..., 65535, rounded and limited to 16 bits.
    void Sample16(const double* xs, const double* ys, int n, uint16_t* out) const;
    void Clear();

private:
    std::vector<double> m_a, m_b, m_c, m_d; // constant, linear, square and cube terms
};

// 65,536-entry curves: a gamma, the IEC 61966-2-1 curve, a table resampled by spline.
Curve16 GammaCurve(double gamma);
Curve16 SrgbCurve(bool inverse);
// A curve tag's entries (0 identity, 1 gamma, n a table) expanded to 65,536 entries.
Curve16 ExpandCurve(const std::vector<uint16_t>& entries);
Curve16 InvertCurve(const Curve16& forward);
// A curve reduced to `entries` points (for tables stored in profiles).
std::vector<uint16_t> ReduceCurve(const Curve16& curve, uint32_t entries);

// Linear interpolation in a table of n entries at x in 0..1; result 0..1.
double TableAt(const uint16_t* table, uint32_t n, double x);
// A table tag evaluated in double precision (inputs and outputs 0..1). The matrix applies
// when the table's input is XYZ.
void EvalLut(const LutTable& lut, const double* in, double* out, bool applyMatrix);
// VCMInterpolate's arithmetic on a table already checked (the combined table's own).
void InterpolateLut(const VICCLut& lut, const uint16_t* inputs, uint16_t* outputs);
// Only the CLUT of a table (inputs and outputs 0..1), last input varying fastest.
void EvalClut(const LutTable& lut, const double* in, double* out);

} // namespace vcm
