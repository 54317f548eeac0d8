// Curves, splines and table interpolation, with the exported stage helpers.
#include "colorlib/Interpolation.h"
#include "colorlib/VCMLDSC2.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vcm {

// Builds the natural cubic spline's per-segment coefficients from knots xs and values ys. Clear
// runs first, so any refusal leaves no tables behind. Refused: null arrays, fewer than two knots,
// or xs not strictly increasing (a NaN fails the test as well).
bool Spline::Init(const double* xs, const double* ys, int n)
{
    Clear();
    if (!xs || !ys || n < 2)
        return false;
    for (int i = 1; i < n; ++i)
        if (!(xs[i] > xs[i - 1]))
            return false;
    // m holds the second derivative at each knot; m[0] and m[n - 1] stay 0 for the natural ends.
    // With two knots the loops below do nothing, all of m is 0 and the spline is the straight line
    // between the knots.
    const int segments = n - 1;
    std::vector<double> h(segments), m(n, 0.0), diag(n, 0.0), rhs(n, 0.0), upper(n, 0.0);
    for (int i = 0; i < segments; ++i)
        h[i] = xs[i + 1] - xs[i];
    // Natural end conditions: zero curvature at both ends (Thomas algorithm).
    for (int i = 1; i < segments; ++i) {
        diag[i] = 2.0 * (h[i - 1] + h[i]);
        upper[i] = h[i];
        rhs[i] = 6.0 * ((ys[i + 1] - ys[i]) / h[i] - (ys[i] - ys[i - 1]) / h[i - 1]);
    }
    // Forward elimination of the tridiagonal system; row 1 needs none, because its left neighbour
    // m[0] is fixed at 0.
    for (int i = 2; i < segments; ++i) {
        const double k = h[i - 1] / diag[i - 1];
        diag[i] -= k * upper[i - 1];
        rhs[i] -= k * rhs[i - 1];
    }
    // Back substitution from the last inner knot; the first step reads m[segments], the end knot's
    // 0.
    for (int i = segments - 1; i >= 1; --i)
        m[i] = (rhs[i] - upper[i] * m[i + 1]) / diag[i];
    m_a.resize(segments);
    m_b.resize(segments);
    m_c.resize(segments);
    m_d.resize(segments);
    // Segment i is a + b t + c t^2 + d t^3 with t = x - xs[i]. b is the slope at the left knot, c
    // is half the curvature there, and d makes the curvature reach m[i + 1] at the right knot.
    for (int i = 0; i < segments; ++i) {
        m_a[i] = ys[i];
        m_b[i] = (ys[i + 1] - ys[i]) / h[i] - h[i] * (2.0 * m[i] + m[i + 1]) / 6.0;
        m_c[i] = m[i] / 2.0;
        m_d[i] = (m[i + 1] - m[i]) / (6.0 * h[i]);
    }
    return true;
}

// Callers pass the same knots given to Init, because only the coefficients are kept. Outside the
// knot range the end values are held.
double Spline::Eval(double x, const double* xs, const double* ys, int n) const
{
    if (n < 1 || !xs || !ys)
        return 0.0;
    if (x <= xs[0])
        return ys[0];
    if (x >= xs[n - 1])
        return ys[n - 1];
    // Segment whose left knot is the last one not above x. For example, with xs {0, 10, 20} and x
    // = 15, upper_bound finds 20 at index 2, so k = 1.
    const int k = int(std::upper_bound(xs, xs + n, x) - xs) - 1;
    // With no tables (after Clear or a failed Init), or a k past them, the knot value is returned
    // as a step.
    if (k < 0 || size_t(k) >= m_a.size())
        return ys[std::clamp(k, 0, n - 1)];
    const double t = x - xs[k];
    return m_a[k] + t * (m_b[k] + t * (m_c[k] + t * m_d[k]));
}

// Writes exactly 65536 entries, one per 16-bit x, so out must hold that many.
void Spline::Sample16(const double* xs, const double* ys, int n, uint16_t* out) const
{
    // Interval by interval, so the inner loop has no search.
    // Limited with min and max and rounded as RoundHalfUp in 32 bits, so the loop vectorises.
    auto put = [out](int x, double v) {
        // Spline overshoot is clipped to 0..65535 here; 2.5 becomes 3 and 2.49 becomes 2.
        v = std::max(0.0, std::min(v, 65535.0));
        const int32_t whole = int32_t(v);
        out[x] = uint16_t(whole + int32_t(v - double(whole) >= 0.5));
    };
    if (n < 1) {
        for (int x = 0; x < 65536; ++x)
            out[x] = 0;
        return;
    }
    int x = 0;
    // Every x up to the first knot takes the first value.
    for (; x < 65536 && double(x) <= xs[0]; ++x)
        put(x, ys[0]);
    for (int k = 0; k + 1 < n && x < 65536 && double(x) < xs[n - 1]; ++k) {
        // Without coefficients for this segment its left value is held across it.
        if (size_t(k) >= m_a.size()) {
            for (; x < 65536 && double(x) < xs[k + 1]; ++x)
                put(x, ys[k]);
            continue;
        }
        const double a = m_a[k], b = m_b[k], c = m_c[k], d = m_d[k], knot = xs[k];
        // end is the first x at or past the next knot, and never past the last knot, so each x is
        // written once.
        const double next = std::min(xs[k + 1], xs[n - 1]);
        int end = x;
        while (end < 65536 && double(end) < next)
            ++end;
        for (; x < end; ++x) {
            const double t = double(x) - knot;
            put(x, a + t * (b + t * (c + t * d)));
        }
    }
    // The x at and after the last knot take the last value.
    for (; x < 65536; ++x)
        put(x, ys[n - 1]);
}

void Spline::Clear()
{
    m_a.clear();
    m_b.clear();
    m_c.clear();
    m_d.clear();
}

// Table of 65536 entries for y = x^gamma on the 0..65535 scale; gamma 1 gives the identity.
Curve16 GammaCurve(double gamma)
{
    Curve16 c(65536);
    for (int i = 0; i < 65536; ++i)
        c[i] = uint16_t(RoundHalfUp(std::clamp(65535.0 * std::pow(i / 65535.0, gamma), 0.0, 65535.0)));
    return c;
}

// Piecewise curve with a linear part near 0 and a 2.4 power above it. The forward direction raises
// to 2.4 above 0.03928; inverse takes the 1/2.4 root above 0.00304.
Curve16 SrgbCurve(bool inverse)
{
    Curve16 c(65536);
    for (int i = 0; i < 65536; ++i) {
        const double x = i / 65535.0;
        double y;
        if (!inverse)
            y = x > 0.03928 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92;
        else
            y = x > 0.00304 ? 1.055 * std::pow(x, 1.0 / 2.4) - 0.055 : 12.92 * x;
        c[i] = uint16_t(RoundHalfUp(std::clamp(y, 0.0, 1.0) * 65535.0));
    }
    return c;
}

// Turns a curve's entries into a full 16-bit table. No entries gives the identity; one entry is a
// gamma with 8 fraction bits, so 563 gives 563 / 256 = 2.199.
Curve16 ExpandCurve(const std::vector<uint16_t>& entries)
{
    const size_t n = entries.size();
    if (n == 0)
        return GammaCurve(1.0);
    if (n == 1)
        return GammaCurve(entries[0] / 256.0);
    std::vector<double> xs(n), ys(n);
    for (size_t k = 0; k < n; ++k) {
        // Knots are spread evenly over 0..65535. With 3 entries they sit at 0, 32767.5 and 65535.
        xs[k] = double(k) * 65535.0 / double(n - 1);
        ys[k] = entries[k];
    }
    Curve16 c(65536);
    Spline spline;
    // If the spline is refused, the entries are interpolated linearly instead.
    if (!spline.Init(xs.data(), ys.data(), int(n))) {
        for (int i = 0; i < 65536; ++i)
            c[i] = uint16_t(std::lround(TableAt(entries.data(), uint32_t(n), i / 65535.0) * 65535.0));
        return c;
    }
    spline.Sample16(xs.data(), ys.data(), int(n), c.data());
    return c;
}

// A falling curve is read mirrored so the search below always climbs, and its result is mirrored
// back.
Curve16 InvertCurve(const Curve16& f)
{
    Curve16 inv(65536);
    const bool rising = f.back() >= f.front();
    auto at = [&](int x) { return rising ? int(f[size_t(x)]) : int(f[size_t(65535 - x)]); };
    int x = 0;
    // Because y only grows, x only moves forward, so the whole inversion is one pass. A flat run
    // resolves to its first x, and values above the curve's top stop at 65535.
    for (int y = 0; y < 65536; ++y) {
        while (x < 65535 && at(x) < y)
            ++x;
        double pos = x;
        // Between two samples the position is interpolated. For example, if at(9) = 100, at(10) =
        // 110 and y = 105, then pos = 9.5.
        if (x > 0 && at(x) > y && at(x) != at(x - 1))
            pos = (x - 1) + double(y - at(x - 1)) / double(at(x) - at(x - 1));
        if (!rising)
            pos = 65535.0 - pos;
        inv[size_t(y)] = uint16_t(RoundHalfUp(std::clamp(pos, 0.0, 65535.0)));
    }
    return inv;
}

// Picks entries samples at evenly spaced, rounded positions. With 256 entries, k = 1 reads
// position 257 and the last entry reads 65535.
std::vector<uint16_t> ReduceCurve(const Curve16& curve, uint32_t entries)
{
    std::vector<uint16_t> out(entries);
    for (uint32_t k = 0; k < entries; ++k)
        out[k] = curve[size_t(std::lround(double(k) * 65535.0 / double(entries - 1)))];
    return out;
}

// Linear look-up of x in 0..1 that returns 0..1. An empty table passes x through, and a single
// entry is a constant.
double TableAt(const uint16_t* table, uint32_t n, double x)
{
    if (n == 0)
        return x;
    if (n == 1)
        return table[0] / 65535.0;
    const double pos = std::clamp(x, 0.0, 1.0) * double(n - 1);
    // The cell is capped at n - 2, so x = 1 lands on the last cell with t = 1. With n = 3 and x =
    // 0.75, pos is 1.5, so the result is the mean of entries 1 and 2.
    const uint32_t k = std::min(uint32_t(pos), n - 2);
    const double t = pos - k;
    return (table[k] * (1.0 - t) + table[k + 1] * t) / 65535.0;
}

namespace {

// The weighted sum of a cell's corners; M outputs known when compiling (0: m).
template <int M>
void AccumulateCorners(const uint16_t* cell, const double* w, const size_t* off, size_t corners, int m,
                       double* acc)
{
    const int outputs = M ? M : m;
    double sum[M ? M : 16] = {};
    for (size_t c = 0; c < corners; ++c) {
        // Corners without weight are skipped, which saves their reads.
        if (w[c] == 0.0)
            continue;
        const uint16_t* node = cell + off[c];
        for (int o = 0; o < outputs; ++o)
            sum[o] += w[c] * node[o];
    }
    for (int o = 0; o < outputs; ++o)
        acc[o] = sum[o];
}

} // namespace

// Inputs run 0..1 and outputs come back as 0..1; strides make the last input vary fastest, and
// each stride already includes the output count.
void EvalClut(const LutTable& lut, const double* in, double* out)
{
    const int n = lut.inputs, m = lut.outputs, g = lut.grid;
    if (n < 1 || n > 15)
        return; // tables are read with 1 to 15 inputs
    int index[16];
    double frac[16];
    size_t stride[16];
    size_t s = size_t(m);
    for (int i = n - 1; i >= 0; --i) {
        stride[i] = s;
        s *= size_t(g);
    }
    for (int i = 0; i < n; ++i) {
        const double pos = std::clamp(in[i], 0.0, 1.0) * (g - 1);
        // The cell is capped at g - 2, so an input of 1 takes the last cell with fraction 1. With
        // g = 17, 0.5 gives cell 8 with fraction 0 and 1.0 gives cell 15 with fraction 1.
        index[i] = std::min(int(pos), g - 2);
        frac[i] = pos - index[i];
    }
    size_t base = 0;
    for (int i = 0; i < n; ++i)
        base += size_t(index[i]) * stride[i];
    const uint16_t* cell = lut.clut.data() + base;
    double acc[16]; // every output is set below
    if (n == 3) {
        // Tetrahedral interpolation: the four corners of the tetrahedron holding the point.
        const double rx = frac[0], ry = frac[1], rz = frac[2];
        const size_t X = stride[0], Y = stride[1], Z = stride[2];
        for (int o = 0; o < m; ++o) {
            const double c0 = cell[o];
            auto v = [&](size_t off) { return double(cell[off + size_t(o)]); };
            double c1, c2, c3;
            // Each branch walks from the cell's first corner to the opposite one, taking the axes
            // in falling order of fraction. For example, rx 0.5, ry 0.2, rz 0.1 takes X, then X +
            // Y, then X + Y + Z, each step weighted by its own fraction.
            if (rx >= ry && ry >= rz) {
                c1 = v(X) - c0; c2 = v(X + Y) - v(X); c3 = v(X + Y + Z) - v(X + Y);
                acc[o] = c0 + c1 * rx + c2 * ry + c3 * rz;
            } else if (rx >= rz && rz >= ry) {
                c1 = v(X) - c0; c3 = v(X + Z) - v(X); c2 = v(X + Y + Z) - v(X + Z);
                acc[o] = c0 + c1 * rx + c2 * ry + c3 * rz;
            } else if (rz >= rx && rx >= ry) {
                c3 = v(Z) - c0; c1 = v(X + Z) - v(Z); c2 = v(X + Y + Z) - v(X + Z);
                acc[o] = c0 + c1 * rx + c2 * ry + c3 * rz;
            } else if (ry >= rx && rx >= rz) {
                c2 = v(Y) - c0; c1 = v(X + Y) - v(Y); c3 = v(X + Y + Z) - v(X + Y);
                acc[o] = c0 + c1 * rx + c2 * ry + c3 * rz;
            } else if (ry >= rz && rz >= rx) {
                c2 = v(Y) - c0; c3 = v(Y + Z) - v(Y); c1 = v(X + Y + Z) - v(Y + Z);
                acc[o] = c0 + c1 * rx + c2 * ry + c3 * rz;
            } else {
                c3 = v(Z) - c0; c2 = v(Y + Z) - v(Z); c1 = v(X + Y + Z) - v(Y + Z);
                acc[o] = c0 + c1 * rx + c2 * ry + c3 * rz;
            }
        }
    } else {
        // Per input the lower and upper weight and the step to the upper node.
        double weight[16][2];
        for (int i = 0; i < n; ++i) {
            weight[i][0] = 1.0 - frac[i];
            weight[i][1] = frac[i];
        }
        // Corner c takes the upper node of input i when bit i is set; its weight is the
        // product of the inputs' weights in input order, and corners that agree in their
        // first inputs share those products.
        const size_t corners = size_t(1) << n;
        constexpr size_t kNear = 256; // tables of up to 8 inputs keep their weights on the stack
        double nearW[kNear];
        size_t nearOff[kNear];
        std::vector<double> farW;
        std::vector<size_t> farOff;
        if (corners > kNear) {
            farW.resize(corners);
            farOff.resize(corners);
        }
        double* w = corners > kNear ? farW.data() : nearW;
        size_t* off = corners > kNear ? farOff.data() : nearOff;
        w[0] = weight[0][0];
        w[1] = weight[0][1];
        off[0] = 0;
        off[1] = stride[0];
        // Each pass doubles the filled part of w and off: corners without bit i keep their offset
        // and gain the lower weight, and their copies with bit i set gain the upper weight and one
        // stride.
        for (int i = 1; i < n; ++i) {
            const size_t half = size_t(1) << i;
            for (size_t c = half; c-- > 0;) {
                w[c + half] = w[c] * weight[i][1];
                w[c] = w[c] * weight[i][0];
                off[c + half] = off[c] + stride[i];
            }
        }
        if (m == 3)
            AccumulateCorners<3>(cell, w, off, corners, m, acc);
        else if (m == 4)
            AccumulateCorners<4>(cell, w, off, corners, m, acc);
        else
            AccumulateCorners<0>(cell, w, off, corners, m, acc);
    }
    for (int o = 0; o < m; ++o)
        out[o] = acc[o] / 65535.0;
}

// Order of stages: optional matrix (3 inputs only, entries in 16.16 so 0x10000 is 1), then input
// curves, grid and output curves, all working on 0..1. Tables with no entries pass values through.
void EvalLut(const LutTable& lut, const double* in, double* out, bool applyMatrix)
{
    double x[16], y[16];
    for (int i = 0; i < lut.inputs; ++i)
        x[i] = in[i];
    if (applyMatrix && lut.inputs == 3) {
        // The matrix works on XYZ in the table's 1.15 scale.
        double v[3];
        for (int r = 0; r < 3; ++r) {
            v[r] = 0;
            for (int c = 0; c < 3; ++c)
                v[r] += lut.matrix[3 * r + c] / 65536.0 * x[c];
        }
        for (int i = 0; i < 3; ++i)
            x[i] = v[i];
    }
    for (int i = 0; i < lut.inputs; ++i)
        x[i] = TableAt(lut.inTables.data() + size_t(i) * lut.inEntries, lut.inEntries, x[i]);
    EvalClut(lut, x, y);
    for (int o = 0; o < lut.outputs; ++o)
        out[o] = TableAt(lut.outTables.data() + size_t(o) * lut.outEntries, lut.outEntries, y[o]);
}

namespace {

// N inputs and M outputs known when compiling (0: as the table says), so the usual cases
// unroll.
template <int N, int M = 0>
void Interpolate(const VICCLut& lut, const uint16_t* inputs, uint16_t* outputs)
{
    const int n = N ? N : lut.inputs, m = M ? M : lut.outputs, g = lut.gridPoints;
    // Node spacing on the 16-bit scale; with g = 17 it is round(4095.94) = 4096.
    const int64_t step = int64_t(65535.0 / (g - 1) + 0.5);
    // Per input: the lower and upper node's weight factor (scaled by G - 1 to 16 bits) and
    // the distance to the upper node, last input varying fastest.
    int64_t factor[15][2];
    uint64_t offset[15];
    uint64_t stride = 1, base = 0;
    for (int i = n - 1; i >= 0; --i) {
        const int64_t v = inputs[i];
        int64_t index, frac;
        if (v == 0xFFFF) {
            // The top value lands on the last node: the full fraction of the last cell.
            index = g - 2;
            frac = step;
        } else {
            // With g = 17 and v = 0x8000, index = 16 x 32768 >> 16 = 8 and frac = 32768 - 8 x 4096
            // = 0. The clamp keeps frac within the rounded spacing.
            index = ((g - 1) * v) >> 16;
            frac = std::clamp<int64_t>(v - step * index, 0, step);
        }
        // Scaling by g - 1 turns a full step into about 65536 (4096 x 16 = 65536 for g = 17), so
        // each factor is a 16-bit fraction and each product is shifted back by 16.
        factor[i][0] = (step - frac) * (g - 1);
        factor[i][1] = frac * (g - 1);
        // Node strides count whole nodes with the last input varying fastest; they become element
        // offsets once multiplied by m when read.
        offset[i] = stride;
        base += uint64_t(index) * stride;
        stride *= uint64_t(g);
    }
    // Corner c takes the upper node of input i when bit i is set. Its weight is the first
    // input's factor times each further one, shifted by 16 after each product; the corners
    // that agree in their first inputs share those products. A weight that reaches 0 stays 0.
    int64_t acc[15];
    for (int o = 0; o < m; ++o)
        acc[o] = 0;
    if constexpr (N != 0) {
        int64_t weight[1 << N];
        uint64_t node[1 << N];
        weight[0] = factor[0][0];
        weight[1] = factor[0][1];
        node[0] = base;
        node[1] = base + offset[0];
        for (int i = 1; i < N; ++i) {
            const int half = 1 << i;
            for (int c = half - 1; c >= 0; --c) {
                weight[c + half] = (weight[c] * factor[i][1]) >> 16;
                weight[c] = (weight[c] * factor[i][0]) >> 16;
                node[c + half] = node[c] + offset[i];
            }
        }
        int64_t sum[M ? M : 15] = {};
        for (int c = 0; c < (1 << N); ++c) {
            if (weight[c] <= 0)
                continue; // corners without weight are never read
            const uint16_t* values = lut.clut + node[c] * uint64_t(m);
            for (int o = 0; o < m; ++o)
                sum[o] += weight[c] * values[o];
        }
        for (int o = 0; o < m; ++o)
            acc[o] = sum[o];
    } else {
        const uint64_t corners = uint64_t(1) << n;
        for (uint64_t c = 0; c < corners; ++c) {
            int64_t w = factor[0][c & 1];
            uint64_t node = base + ((c & 1) ? offset[0] : 0);
            // The loop stops as soon as a weight drops to 0, because further factors cannot raise
            // it.
            for (int i = 1; i < n && w > 0; ++i) {
                const int bit = int((c >> i) & 1);
                w = (w * factor[i][bit]) >> 16;
                if (bit)
                    node += offset[i];
            }
            if (w <= 0)
                continue;
            const uint16_t* values = lut.clut + node * uint64_t(m);
            for (int o = 0; o < m; ++o)
                acc[o] += w * values[o];
        }
    }
    // Weights carry 16 fraction bits, so the sum is shifted back before it is limited to 16 bits.
    for (int o = 0; o < m; ++o)
        outputs[o] = uint16_t(std::clamp<int64_t>(acc[o] >> 16, 0, 65535));
}

} // namespace

// The common shapes get fully unrolled code; other 3- or 4-input tables fix only the input count,
// and the rest run the general loop.
void InterpolateLut(const VICCLut& lut, const uint16_t* inputs, uint16_t* outputs)
{
    if (lut.inputs == 3 && lut.outputs == 3)
        Interpolate<3, 3>(lut, inputs, outputs);
    else if (lut.inputs == 3 && lut.outputs == 4)
        Interpolate<3, 4>(lut, inputs, outputs);
    else if (lut.inputs == 4 && lut.outputs == 3)
        Interpolate<4, 3>(lut, inputs, outputs);
    else if (lut.inputs == 3)
        Interpolate<3>(lut, inputs, outputs);
    else if (lut.inputs == 4)
        Interpolate<4>(lut, inputs, outputs);
    else
        Interpolate<0>(lut, inputs, outputs);
}

} // namespace vcm

using namespace vcm;

namespace {
Spline g_spline; // the exported spline helpers keep one set of tables, as callers expect
}

extern "C" {

// Every refusal by Init, including bad knots, is reported as VCM_ERR_MEMORY. Later VCMSpline calls
// must pass the same knots.
VCM_API int VCMSpline_init(const double* xs, const double* ys, int count)
{
    return g_spline.Init(xs, ys, count) ? VCM_OK : VCM_ERR_MEMORY;
}

VCM_API double VCMSpline(double x, const double* xs, const double* ys, int count)
{
    return g_spline.Eval(x, xs, ys, count);
}

// Afterwards VCMSpline returns knot values as steps until the next init.
VCM_API void VCMSpline_end(void) { g_spline.Clear(); }

// Returns the address of a grid node's outputs, or null for an unusable record or an index off the
// grid.
VCM_API const uint16_t* VCMGetCLUTdata(const VICCLut* lut, const uint16_t* gridIndex, uint32_t* nodeIndex)
{
    if (!lut || !gridIndex || !lut->clut || LutTagSize(*lut) == 0)
        return nullptr;
    uint64_t index = 0;
    for (int i = 0; i < lut->inputs; ++i) {
        if (gridIndex[i] >= lut->gridPoints)
            return nullptr;
        // The first input is the most significant. With 17 points and indices {1, 2, 3}, the node
        // is (1 x 17 + 2) x 17 + 3 = 326, and its outputs start at 326 x outputs.
        index = index * lut->gridPoints + gridIndex[i];
    }
    if (nodeIndex)
        *nodeIndex = uint32_t(index);
    return lut->clut + index * lut->outputs;
}

// On unusable arguments nothing is written to outputs.
VCM_API void VCMInterpolate(const uint16_t* inputs, uint16_t* outputs, const VICCLut* lut)
{
    if (!inputs || !outputs || !lut || !lut->clut || LutTagSize(*lut) == 0)
        return;
    InterpolateLut(*lut, inputs, outputs);
}

} // extern "C"
