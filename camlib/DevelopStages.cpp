/*
 * Runs the numbered stages of a raw development on 12-bit samples. ApplyWhiteBalance scales the
 * Bayer plane in place. Demosaic turns it into an interleaved RGB plane that is two pixels smaller
 * at every border. RunToneAndFilters then applies exposure, matrix and tone curve, converts to
 * YCbCr, filters band by band and converts back. The stages share no state: each gets its inputs
 * from DevelopParams or its arguments. Only the Bayer stages come before Demosaic, because they
 * depend on the colour-cell parity.
 */
#include "camlib/DevelopStages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace develib {
namespace {

// Clamps before narrowing, so negative results from colour differences or kernels become 0 instead
// of wrapping around in the 16-bit word.
inline uint16_t Clamp12(int v) { return uint16_t(std::clamp(v, 0, kMax12)); }

// Mirrors an index about the plane's edge so a Bayer neighbour keeps its colour.
inline int Mirror(int i, int n)
{
    // Reflects without repeating the edge sample (-1 gives 1; with n = 10, index 10 gives 8),
    // which keeps the parity and so the Bayer colour. It only holds for overshoots below n, and
    // Demosaic overshoots by at most 2.
    if (i < 0)
        return -i;
    if (i >= n)
        return 2 * (n - 1) - i;
    return i;
}

// Natural cubic spline through the points, evaluated at every integer 0..4095.
ToneCurve SplineCurve(const std::vector<std::array<int, 2>>& p)
{
    // Needs at least two points with strictly increasing x, since each h divides. BuildToneCurve
    // checks the count.
    const size_t n = p.size();
    std::vector<double> h(n - 1), alpha(n, 0.0), l(n, 1.0), mu(n, 0.0), z(n, 0.0), c(n, 0.0),
        b(n - 1), d(n - 1);
    for (size_t i = 0; i + 1 < n; ++i)
        h[i] = p[i + 1][0] - p[i][0];
    // Right-hand side of the tridiagonal system for the second-derivative terms. l[0] = 1 and
    // mu[0] = z[0] = 0 make the start natural, with zero curvature.
    for (size_t i = 1; i + 1 < n; ++i)
        alpha[i] = 3.0 / h[i] * (p[i + 1][1] - p[i][1]) - 3.0 / h[i - 1] * (p[i][1] - p[i - 1][1]);
    // Forward elimination of the tridiagonal system.
    for (size_t i = 1; i + 1 < n; ++i) {
        l[i] = 2.0 * (p[i + 1][0] - p[i - 1][0]) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l[i];
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
    }
    // Back substitution from j = n - 2 down to 0. c[n - 1] stays 0, which is the natural end
    // condition.
    for (size_t j = n - 1; j-- > 0;) {
        c[j] = z[j] - mu[j] * c[j + 1];
        // Segment j is y = a + b t + c t^2 + d t^3, with a = p[j][1] and t = x - p[j][0].
        b[j] = (p[j + 1][1] - p[j][1]) / h[j] - h[j] * (c[j + 1] + 2.0 * c[j]) / 3.0;
        d[j] = (c[j + 1] - c[j]) / (3.0 * h[j]);
    }
    ToneCurve curve{};
    size_t seg = 0;
    for (int x = 0; x <= kMax12; ++x) {
        double y;
        if (x <= p.front()[0]) {
            y = p.front()[1];
        } else if (x >= p.back()[0]) {
            y = p.back()[1];
        } else {
            // seg only moves forward because x rises, and it stops at the last segment n - 2. With
            // points at x 0, 1000 and 4095, x = 1001 moves seg to 1.
            while (seg + 2 < n && x > p[seg + 1][0])
                ++seg;
            const double t = x - p[seg][0];
            y = p[seg][1] + t * (b[seg] + t * (c[seg] + t * d[seg]));
        }
        // The double is clamped before the cast, so spline overshoot cannot overflow int. The cast
        // truncates (2047.9 becomes 2047).
        curve[x] = Clamp12(static_cast<int>(std::clamp(y, 0.0, double(kMax12))));
    }
    return curve;
}

// One row of the 10 20 10 / 20 40 20 / 10 20 10 smoothing (divided by 160), rows clamped to
// the plane (the strip) and columns to its width. The kernel is separable: (1 2 1) twice,
// over 16, which truncates to the same values.
void SmoothRow(const int32_t* p, int w, int h, int y, std::vector<int32_t>& column, int32_t* out)
{
    // Edge rows are reused: at y = 0, r0 and r1 are both row 0.
    const int32_t* r0 = p + size_t(std::max(y - 1, 0)) * w;
    const int32_t* r1 = p + size_t(y) * w;
    const int32_t* r2 = p + size_t(std::min(y + 1, h - 1)) * w;
    column.resize(size_t(w));
    for (int x = 0; x < w; ++x)
        column[size_t(x)] = r0[x] + 2 * r1[x] + r2[x];
    const int32_t* c = column.data();
    // With a single column, both horizontal neighbours are the sample itself.
    if (w == 1) {
        out[0] = 4 * c[0] / 16;
        return;
    }
    // The missing left neighbour is replaced by c[0]. For a flat plane of value v, every column
    // sum is 4v and every output is (4v + 8v + 4v) / 16 = v.
    out[0] = (3 * c[0] + c[1]) / 16;
    for (int x = 1; x < w - 1; ++x)
        out[x] = (c[x - 1] + 2 * c[x] + c[x + 1]) / 16;
    out[w - 1] = (c[w - 2] + 3 * c[w - 1]) / 16;
}

// The 5 x 5 sharpening kernel at (x, y): its rows are symmetric, so they are summed in pairs.
inline int SharpenAt(const int32_t* const rows[5], int w, int x)
{
    // Only columns are clamped here; the caller has already clamped the five row pointers to the
    // plane.
    auto at = [&](int r, int dx) { return rows[r][std::clamp(x + dx, 0, w - 1)]; };
    if (x >= 2 && x < w - 2) {
        const int32_t *a = rows[0] + x, *b = rows[1] + x, *c = rows[2] + x, *d = rows[3] + x, *e = rows[4] + x;
        // The weights sum to zero (-1280 around, +1280 in the centre), so a flat area gives 0 and
        // only detail passes.
        return -50 * (a[-2] + a[2] + e[-2] + e[2]) - 110 * (a[0] + e[0]) -
               50 * (b[-1] + b[1] + d[-1] + d[1]) - 110 * (b[0] + d[0]) -
               110 * (c[-2] + c[-1] + c[1] + c[2]) + 1280 * c[0];
    }
    return -50 * (at(0, -2) + at(0, 2) + at(4, -2) + at(4, 2)) - 110 * (at(0, 0) + at(4, 0)) -
           50 * (at(1, -1) + at(1, 1) + at(3, -1) + at(3, 1)) - 110 * (at(1, 0) + at(3, 0)) -
           110 * (at(2, -2) + at(2, -1) + at(2, 1) + at(2, 2)) + 1280 * at(2, 0);
}

} // namespace

int BayerColour(int pattern, int x, int y)
{
    static constexpr int kCells[4][4] = {
        {0, 1, 1, 2},  // R G / G B
        {1, 0, 2, 1},  // G R / B G
        {1, 2, 0, 1},  // G B / R G
        {2, 1, 1, 0},  // B G / G R
    };
    // The cell index is (y & 1) * 2 + (x & 1), and the pattern is masked to 0..3. In pattern 0,
    // (1, 0) is G and (1, 1) is B.
    return kCells[pattern & 3][(y & 1) * 2 + (x & 1)];
}

void ApplyWhiteBalance(std::vector<uint16_t>& bayer, int width, int height, const int gains[4])
{
    for (int y = 0; y < height; ++y) {
        uint16_t* row = bayer.data() + size_t(y) * width;
        // Even rows use gains 0 and 1 and odd rows use gains 2 and 3; x parity picks between the
        // two.
        const int g0 = gains[(y & 1) * 2], g1 = gains[(y & 1) * 2 + 1];
        for (int x = 0; x < width; ++x)
            row[x] = Clamp12((row[x] * ((x & 1) ? g1 : g0) + 128) >> 8);
    }
}

RgbPlane Demosaic(const uint16_t* bayer, int w, int h, int pattern)
{
    RgbPlane out;
    // Planes smaller than 5 in either direction give an empty plane (width 0).
    if (w < 5 || h < 5)
        return out;
    // A copy with two mirrored samples around it, so no neighbour access needs a test.
    const int pw = w + 4;
    std::vector<int32_t> padded(size_t(pw) * (h + 4));
    for (int y = -2; y < h + 2; ++y) {
        const uint16_t* src = bayer + size_t(Mirror(y, h)) * w;
        int32_t* dst = padded.data() + size_t(y + 2) * pw;
        for (int x = -2; x < w + 2; ++x)
            dst[x + 2] = src[Mirror(x, w)];
    }
    auto at = [&](int x, int y) { return int(padded[size_t(y + 2) * pw + (x + 2)]); };

    // Green everywhere inside the one-sample frame the colour differences need.
    std::vector<int> green(size_t(w) * h, 0);
    // The one-sample frame stays 0. It is never read, because the colour differences below only
    // look one sample out from 2..h-3.
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const int c = at(x, y);
            if (BayerColour(pattern, x, y) == 1) {
                green[size_t(y) * w + x] = c;
                continue;
            }
            const int gl = at(x - 1, y), gr = at(x + 1, y), gu = at(x, y - 1), gd = at(x, y + 1);
            const int lapH = 2 * c - at(x - 2, y) - at(x + 2, y);
            const int lapV = 2 * c - at(x, y - 2) - at(x, y + 2);
            // Each direction's gradient is the green difference plus the second difference of the
            // site's own colour; the smaller one marks the smoother direction.
            const int dH = std::abs(gl - gr) + std::abs(lapH);
            const int dV = std::abs(gu - gd) + std::abs(lapV);
            // The estimate is the green mean plus a quarter of the Laplacian. With gl = gr = 1000,
            // c = 1200 and samples two away at 1000: lapH = 400, estH = 4400, so g = 1100. On a
            // tie both estimates are averaged.
            const int estH = (gl + gr) * 2 + lapH;  // four times the estimate
            const int estV = (gu + gd) * 2 + lapV;
            int g;
            if (dH < dV)
                g = estH / 4;
            else if (dV < dH)
                g = estV / 4;
            else
                g = (estH + estV) / 8;
            green[size_t(y) * w + x] = Clamp12(g);
        }
    }

    out.width = w - 4;
    out.height = h - 4;
    out.samples.resize(size_t(out.width) * out.height * 3);
    // Colour differences, not raw values, are interpolated, so red and blue follow the green
    // detail.
    auto diff = [&](int x, int y) { return at(x, y) - green[size_t(y) * w + x]; };
    for (int y = 2; y < h - 2; ++y) {
        uint16_t* o = out.samples.data() + size_t(y - 2) * out.width * 3;
        for (int x = 2; x < w - 2; ++x, o += 3) {
            const int colour = BayerColour(pattern, x, y);
            const int g = green[size_t(y) * w + x];
            int rgb[3] = {0, g, 0};
            // At a green site the horizontal neighbours carry colour hc and the vertical ones
            // carry the other colour, 2 - hc.
            if (colour == 1) {
                const int hc = BayerColour(pattern, x + 1, y);
                const int dh = (diff(x - 1, y) + diff(x + 1, y)) / 2;
                const int dv = (diff(x, y - 1) + diff(x, y + 1)) / 2;
                rgb[hc] = g + dh;
                rgb[2 - hc] = g + dv;
            } else {
                // At a red or blue site the own sample is kept, and the opposite colour comes from
                // the four diagonal differences.
                rgb[colour] = at(x, y);
                const int dd = (diff(x - 1, y - 1) + diff(x + 1, y - 1) + diff(x - 1, y + 1) +
                                diff(x + 1, y + 1)) / 4;
                rgb[2 - colour] = g + dd;
            }
            o[0] = Clamp12(rgb[0]);
            o[1] = Clamp12(rgb[1]);
            o[2] = Clamp12(rgb[2]);
        }
    }
    return out;
}

void ApplyExposure(RgbPlane& plane, int step)
{
    if (step == 0)
        return;
    // The factor is 2^(step / 10): step 10 doubles (1000 becomes 2000) and step -10 halves. The
    // 4096-entry table is built once per call.
    const double factor = std::pow(2.0, 0.1 * step);
    uint16_t lut[kMax12 + 1];
    for (int i = 0; i <= kMax12; ++i)
        lut[i] = Clamp12(static_cast<int>(std::lround(std::min(i * factor, double(kMax12)))));
    for (auto& v : plane.samples)
        v = lut[std::min<int>(v, kMax12)];
}

void ApplyMatrix(RgbPlane& plane, const std::array<int16_t, 9>& m)
{
    // The matrix is read by columns: output k uses m[k], m[k + 3] and m[k + 6], with 256 as 1.0,
    // so the identity has 256 at indices 0, 4 and 8. Division truncates toward zero.
    for (size_t i = 0; i + 2 < plane.samples.size(); i += 3) {
        const int r = plane.samples[i], g = plane.samples[i + 1], b = plane.samples[i + 2];
        plane.samples[i] = Clamp12((m[0] * r + m[3] * g + m[6] * b) / 256);
        plane.samples[i + 1] = Clamp12((m[1] * r + m[4] * g + m[7] * b) / 256);
        plane.samples[i + 2] = Clamp12((m[2] * r + m[5] * g + m[8] * b) / 256);
    }
}

ToneCurve BuildToneCurve(int toneType, int group)
{
    const auto points = ToneControlPoints(toneType, group);
    // Fewer than two control points give the identity curve.
    if (points.size() < 2) {
        ToneCurve identity{};
        for (int i = 0; i <= kMax12; ++i)
            identity[i] = uint16_t(i);
        return identity;
    }
    return SplineCurve(points);
}

void ApplyCurve(RgbPlane& plane, const ToneCurve& curve)
{
    for (auto& v : plane.samples)
        v = curve[std::min<int>(v, kMax12)];
}

YccPlane ToYcc(const RgbPlane& plane, const std::array<int16_t, 9>& c, int saturation)
{
    YccPlane out;
    out.width = plane.width;
    out.height = plane.height;
    const size_t n = size_t(plane.width) * plane.height;
    out.y.resize(n);
    out.cb.resize(n);
    out.cr.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const int r = plane.samples[3 * i], g = plane.samples[3 * i + 1], b = plane.samples[3 * i + 2];
        // Y is not clamped. Cb and Cr are scaled by saturation percent after the /256: 100 keeps
        // them, 0 removes all chroma.
        out.y[i] = (c[0] * r + c[3] * g + c[6] * b) / 256;
        out.cb[i] = (c[1] * r + c[4] * g + c[7] * b) / 256 * saturation / 100;
        out.cr[i] = (c[2] * r + c[5] * g + c[8] * b) / 256 * saturation / 100;
    }
    return out;
}

YccPlane FilterYcc(const YccPlane& in, const DevelopParams& p, int bandRows)
{
    const int w = in.width, h = in.height;
    YccPlane out;
    out.width = w;
    out.height = h;
    const size_t n = size_t(w) * h;
    out.y.resize(n);
    out.cb.resize(n);
    out.cr.resize(n);
    if (w == 0 || h == 0)
        return out;
    // A non-positive band height, or a plane no taller than kFilterBandRows, gives one band.
    if (bandRows <= 0 || h <= kFilterBandRows)
        bandRows = h;
    // Blends are out of 256: 0 keeps the input and 256 takes the smoothed value. The luma blend is
    // capped at 256.
    const int chromaBlend = p.filterValues[0];
    const int lumaBlend = std::min(256, p.noiseBlend + p.filterValues[1]);
    const auto& t = p.edgeThresholds;
    std::vector<int32_t> smooth, column, cbs(static_cast<size_t>(w)), crs(static_cast<size_t>(w));
    for (int b0 = 0; b0 < h; b0 += bandRows) {
        const int b1 = std::min(h, b0 + bandRows);
        // Smoothed luma of the band and one row each side, from the unfiltered input.
        const int s0 = std::max(0, b0 - 1), s1 = std::min(h, b1 + 1);
        smooth.resize(size_t(s1 - s0) * w);
        for (int y = s0; y < s1; ++y)
            SmoothRow(in.y.data(), w, h, y, column, smooth.data() + size_t(y - s0) * w);
        // Rows are clamped to the plane before being made relative to s0; only at b0 = 0 does y -
        // 1 fall below s0, and the clamp then gives row 0.
        auto smoothRow = [&](int y) { return smooth.data() + size_t(std::clamp(y, 0, h - 1) - s0) * w; };
        for (int y = b0; y < b1; ++y) {
            SmoothRow(in.cb.data(), w, h, y, column, cbs.data());
            SmoothRow(in.cr.data(), w, h, y, column, crs.data());
            const int32_t* up = smoothRow(y - 1);
            const int32_t* mid = smoothRow(y);
            const int32_t* down = smoothRow(y + 1);
            const int32_t* rows[5];
            for (int r = 0; r < 5; ++r)
                rows[r] = in.y.data() + size_t(std::clamp(y + r - 2, 0, h - 1)) * w;
            const size_t base = size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                const size_t i = base + x;
                const int cb = in.cb[i], cr = in.cr[i];
                out.cb[i] = std::clamp(cb + (cbs[size_t(x)] - cb) * chromaBlend / 256, -kMax12, kMax12);
                out.cr[i] = std::clamp(cr + (crs[size_t(x)] - cr) * chromaBlend / 256, -kMax12, kMax12);

                const int xl = std::max(x - 1, 0), xr = std::min(x + 1, w - 1);
                // Vertical gradient of smoothed luma, weighted (1 2 1) / 4 across the column and
                // its neighbours.
                const int edge = std::abs(10 * (down[xl] - up[xl]) + 20 * (down[x] - up[x]) +
                                          10 * (down[xr] - up[xr])) / 40;
                // Thresholds are compared in order. With thresholds {10, 20, 40}, an edge of 25 is
                // grade 2.
                const int grade = edge < t[0] ? 0 : edge < t[1] ? 1 : edge < t[2] ? 2 : 3;
                const int yv = in.y[i];
                // Only flat pixels (grade 0) get luma noise smoothing; edge pixels keep their
                // value and are sharpened in proportion to their grade.
                int value = grade == 0 ? yv + (mid[x] - yv) * lumaBlend / 256 : yv;
                if (p.sharpness > 0 && grade > 0) {
                    const int high = SharpenAt(rows, w, x);
                    // Sharpness 16 at grade 3 adds the high-pass divided by the kernel gain of
                    // 1280. The 64-bit product keeps large kernel values times sharpness from
                    // overflowing int.
                    value += static_cast<int>(int64_t(high) * p.sharpness * grade / (1280 * 16 * 3));
                }
                out.y[i] = std::clamp(value, 0, kMax12);
            }
        }
    }
    return out;
}

RgbPlane FromYcc(const YccPlane& in)
{
    RgbPlane out;
    out.width = in.width;
    out.height = in.height;
    const size_t n = size_t(in.width) * in.height;
    out.samples.resize(n * 3);
    for (size_t i = 0; i < n; ++i) {
        const int y = in.y[i], cb = in.cb[i], cr = in.cr[i];
        // Fixed 1/256 coefficients (1.402, 0.714, 0.344, 1.773) of the BT.601 inverse, whatever
        // coefficients ToYcc was given.
        out.samples[3 * i] = Clamp12((256 * y + 359 * cr) / 256);
        out.samples[3 * i + 1] = Clamp12((256 * y - 183 * cr - 88 * cb) / 256);
        out.samples[3 * i + 2] = Clamp12((256 * y + 454 * cb) / 256);
    }
    return out;
}

RgbPlane RunToneAndFilters(RgbPlane plane, const DevelopParams& p)
{
    // Exposure runs first, on the demosaiced values, before the matrix and the curve reshape them.
    ApplyExposure(plane, p.exposureStep);
    if (p.applyMatrix)
        ApplyMatrix(plane, p.matrix);
    ApplyCurve(plane, p.curve);
    YccPlane ycc = ToYcc(plane, p.ycc, p.saturation);
    plane = RgbPlane{};  // only one full-size plane at a time beside the YCbCr planes
    return FromYcc(FilterYcc(ycc, p));
}

} // namespace develib
