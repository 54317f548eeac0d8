#include "camlib/DevelopStages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace develib {
namespace {

inline uint16_t Clamp12(int v) { return uint16_t(std::clamp(v, 0, kMax12)); }

// Mirrors an index about the plane's edge so a Bayer neighbour keeps its colour.
inline int Mirror(int i, int n)
{
    if (i < 0)
        return -i;
    if (i >= n)
        return 2 * (n - 1) - i;
    return i;
}

// Natural cubic spline through the points, evaluated at every integer 0..4095.
ToneCurve SplineCurve(const std::vector<std::array<int, 2>>& p)
{
    const size_t n = p.size();
    std::vector<double> h(n - 1), alpha(n, 0.0), l(n, 1.0), mu(n, 0.0), z(n, 0.0), c(n, 0.0),
        b(n - 1), d(n - 1);
    for (size_t i = 0; i + 1 < n; ++i)
        h[i] = p[i + 1][0] - p[i][0];
    for (size_t i = 1; i + 1 < n; ++i)
        alpha[i] = 3.0 / h[i] * (p[i + 1][1] - p[i][1]) - 3.0 / h[i - 1] * (p[i][1] - p[i - 1][1]);
    for (size_t i = 1; i + 1 < n; ++i) {
        l[i] = 2.0 * (p[i + 1][0] - p[i - 1][0]) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l[i];
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
    }
    for (size_t j = n - 1; j-- > 0;) {
        c[j] = z[j] - mu[j] * c[j + 1];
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
            while (seg + 2 < n && x > p[seg + 1][0])
                ++seg;
            const double t = x - p[seg][0];
            y = p[seg][1] + t * (b[seg] + t * (c[seg] + t * d[seg]));
        }
        curve[x] = Clamp12(static_cast<int>(std::clamp(y, 0.0, double(kMax12))));
    }
    return curve;
}

// Vertical then horizontal 10-20-10 smoothing of one plane at (x, y), rows clamped to the
// plane (the strip) and columns to its width.
inline int Smooth3(const int32_t* p, int w, int h, int x, int y)
{
    static constexpr int k[3] = {10, 20, 10};
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        const int32_t* row = p + size_t(std::clamp(y + dy, 0, h - 1)) * w;
        for (int dx = -1; dx <= 1; ++dx)
            sum += k[dy + 1] * k[dx + 1] / 10 * row[std::clamp(x + dx, 0, w - 1)];
    }
    return sum / 160;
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
    return kCells[pattern & 3][(y & 1) * 2 + (x & 1)];
}

void ApplyWhiteBalance(std::vector<uint16_t>& bayer, int width, int height, const int gains[4])
{
    for (int y = 0; y < height; ++y) {
        uint16_t* row = bayer.data() + size_t(y) * width;
        const int g0 = gains[(y & 1) * 2], g1 = gains[(y & 1) * 2 + 1];
        for (int x = 0; x < width; ++x)
            row[x] = Clamp12((row[x] * ((x & 1) ? g1 : g0) + 128) >> 8);
    }
}

RgbPlane Demosaic(const uint16_t* bayer, int w, int h, int pattern)
{
    RgbPlane out;
    if (w < 5 || h < 5)
        return out;
    auto at = [&](int x, int y) { return int(bayer[size_t(Mirror(y, h)) * w + Mirror(x, w)]); };

    // Green everywhere inside the one-sample frame the colour differences need.
    std::vector<int> green(size_t(w) * h, 0);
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
            const int dH = std::abs(gl - gr) + std::abs(lapH);
            const int dV = std::abs(gu - gd) + std::abs(lapV);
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
    auto diff = [&](int x, int y) { return at(x, y) - green[size_t(y) * w + x]; };
    for (int y = 2; y < h - 2; ++y) {
        uint16_t* o = out.samples.data() + size_t(y - 2) * out.width * 3;
        for (int x = 2; x < w - 2; ++x, o += 3) {
            const int colour = BayerColour(pattern, x, y);
            const int g = green[size_t(y) * w + x];
            int rgb[3] = {0, g, 0};
            if (colour == 1) {
                const int hc = BayerColour(pattern, x + 1, y);
                const int dh = (diff(x - 1, y) + diff(x + 1, y)) / 2;
                const int dv = (diff(x, y - 1) + diff(x, y + 1)) / 2;
                rgb[hc] = g + dh;
                rgb[2 - hc] = g + dv;
            } else {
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
    const double factor = std::pow(2.0, 0.1 * step);
    uint16_t lut[kMax12 + 1];
    for (int i = 0; i <= kMax12; ++i)
        lut[i] = Clamp12(static_cast<int>(std::lround(std::min(i * factor, double(kMax12)))));
    for (auto& v : plane.samples)
        v = lut[std::min<int>(v, kMax12)];
}

void ApplyMatrix(RgbPlane& plane, const std::array<int16_t, 9>& m)
{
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
    if (bandRows <= 0 || h <= kFilterBandRows)
        bandRows = h;
    static constexpr int kSharpen[5][5] = {
        {-50, 0, -110, 0, -50}, {0, -50, -110, -50, 0}, {-110, -110, 1280, -110, -110},
        {0, -50, -110, -50, 0}, {-50, 0, -110, 0, -50}};
    const int chromaBlend = p.filterValues[0];
    const int lumaBlend = std::min(256, p.noiseBlend + p.filterValues[1]);
    std::vector<int32_t> smooth;  // smoothed luma of the band and one row each side
    for (int b0 = 0; b0 < h; b0 += bandRows) {
        const int b1 = std::min(h, b0 + bandRows);
        const int s0 = std::max(0, b0 - 1), s1 = std::min(h, b1 + 1);
        smooth.assign(size_t(s1 - s0) * w, 0);
        for (int y = s0; y < s1; ++y)
            for (int x = 0; x < w; ++x)
                smooth[size_t(y - s0) * w + x] = Smooth3(in.y.data(), w, h, x, y);
        auto ys = [&](int x, int y) {
            return smooth[size_t(std::clamp(y, 0, h - 1) - s0) * w + std::clamp(x, 0, w - 1)];
        };
        for (int y = b0; y < b1; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                const int cb = in.cb[i], cr = in.cr[i];
                const int cbs = Smooth3(in.cb.data(), w, h, x, y);
                const int crs = Smooth3(in.cr.data(), w, h, x, y);
                out.cb[i] = std::clamp(cb + (cbs - cb) * chromaBlend / 256, -kMax12, kMax12);
                out.cr[i] = std::clamp(cr + (crs - cr) * chromaBlend / 256, -kMax12, kMax12);

                const int edge = std::abs(
                    -10 * ys(x - 1, y - 1) - 20 * ys(x, y - 1) - 10 * ys(x + 1, y - 1) +
                    10 * ys(x - 1, y + 1) + 20 * ys(x, y + 1) + 10 * ys(x + 1, y + 1)) / 40;
                const auto& t = p.edgeThresholds;
                const int grade = edge < t[0] ? 0 : edge < t[1] ? 1 : edge < t[2] ? 2 : 3;
                const int yv = in.y[i];
                int value = grade == 0 ? yv + (ys(x, y) - yv) * lumaBlend / 256 : yv;
                if (p.sharpness > 0 && grade > 0) {
                    int high = 0;
                    for (int dy = -2; dy <= 2; ++dy) {
                        const int32_t* row = in.y.data() + size_t(std::clamp(y + dy, 0, h - 1)) * w;
                        for (int dx = -2; dx <= 2; ++dx)
                            high += kSharpen[dy + 2][dx + 2] * row[std::clamp(x + dx, 0, w - 1)];
                    }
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
        out.samples[3 * i] = Clamp12((256 * y + 359 * cr) / 256);
        out.samples[3 * i + 1] = Clamp12((256 * y - 183 * cr - 88 * cb) / 256);
        out.samples[3 * i + 2] = Clamp12((256 * y + 454 * cb) / 256);
    }
    return out;
}

RgbPlane RunToneAndFilters(RgbPlane plane, const DevelopParams& p)
{
    ApplyExposure(plane, p.exposureStep);
    if (p.applyMatrix)
        ApplyMatrix(plane, p.matrix);
    ApplyCurve(plane, p.curve);
    YccPlane ycc = ToYcc(plane, p.ycc, p.saturation);
    plane = RgbPlane{};  // only one full-size plane at a time beside the YCbCr planes
    return FromYcc(FilterYcc(ycc, p));
}

} // namespace develib
