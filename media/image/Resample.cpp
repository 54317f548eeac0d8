#include "media/image/Resample.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double kA = -0.7;

// 129 rows of K(r / 64) x v for every byte value v; row 128 (K(2)) is zero.
struct CubicTables {
    int32_t t[129][256];
};

const CubicTables& Tables()
{
    static const std::unique_ptr<CubicTables> tables = [] {
        auto t = std::make_unique<CubicTables>();
        for (int r = 0; r < 129; ++r)
            for (int v = 0; v < 256; ++v)
                t->t[r][v] = static_cast<int32_t>(CubicKernel(r / 64.0) * v);
        return t;
    }();
    return *tables;
}

// What one output position of a line takes: a copy of a pixel or four taps at a phase.
struct Tap {
    int32_t i0, i1, i2, i3; // sample positions (pixels), clamped to the line
    int32_t phase;          // -1: copy pixel i1
};

// The positions of n outputs made from a line of N pixels.
std::vector<Tap> PlanLine(int N, int n)
{
    std::vector<Tap> plan(n);
    int k = static_cast<int>((static_cast<int64_t>(n) * 100 / N) / 100);
    k = std::min(k, n - 1);
    const int lastInterp = n - k - 2;
    for (int x = 0; x < n; ++x) {
        Tap& t = plan[x];
        if (x <= k) {
            t = Tap{0, 0, 0, 0, -1};
        } else if (x <= lastInterp) {
            const int64_t P = static_cast<int64_t>(x) * N * 64 / n;
            const int i = static_cast<int>(P >> 6);
            auto clamp = [N](int v) { return std::clamp(v, 0, N - 1); };
            t = Tap{clamp(i - 1), clamp(i), clamp(i + 1), clamp(i + 2), static_cast<int32_t>(P & 63)};
        } else {
            t = Tap{N - 1, N - 1, N - 1, N - 1, -1};
        }
    }
    return plan;
}

// One pass over `lines` lines: line l starts at in + l x inLineStep, its pixel p at
// p x inPixelStep; output o of line l goes to out + o x outPixelStep + l x outLineStep.
template <typename Sample>
void Pass(const uint8_t* in, int64_t inLineStep, int64_t inPixelStep, int lines, int N,
          uint8_t* out, int64_t outLineStep, int64_t outPixelStep, int n, int samples)
{
    const std::vector<Tap> plan = PlanLine(N, n);
    const CubicTables* tables = sizeof(Sample) == 1 ? &Tables() : nullptr;
    double w16[4][64];
    if (sizeof(Sample) == 2)
        for (int f = 0; f < 64; ++f) {
            w16[0][f] = CubicKernel((64 + f) / 64.0);
            w16[1][f] = CubicKernel(f / 64.0);
            w16[2][f] = CubicKernel((64 - f) / 64.0);
            w16[3][f] = CubicKernel((128 - f) / 64.0);
        }
    for (int l = 0; l < lines; ++l) {
        const uint8_t* line = in + l * inLineStep;
        uint8_t* dstLine = out + l * outLineStep;
        for (int o = 0; o < n; ++o) {
            const Tap& t = plan[o];
            Sample* d = reinterpret_cast<Sample*>(dstLine + o * outPixelStep);
            if (t.phase < 0) {
                std::memcpy(d, line + t.i1 * inPixelStep, sizeof(Sample) * samples);
                continue;
            }
            const Sample* p0 = reinterpret_cast<const Sample*>(line + t.i0 * inPixelStep);
            const Sample* p1 = reinterpret_cast<const Sample*>(line + t.i1 * inPixelStep);
            const Sample* p2 = reinterpret_cast<const Sample*>(line + t.i2 * inPixelStep);
            const Sample* p3 = reinterpret_cast<const Sample*>(line + t.i3 * inPixelStep);
            const int f = t.phase;
            for (int c = 0; c < samples; ++c) {
                if constexpr (sizeof(Sample) == 1) {
                    const int v = tables->t[64 + f][p0[c]] + tables->t[f][p1[c]] +
                                  tables->t[64 - f][p2[c]] + tables->t[128 - f][p3[c]];
                    d[c] = static_cast<Sample>(std::clamp(v, 0, 255));
                } else {
                    const int64_t v = static_cast<int64_t>(w16[0][f] * p0[c]) +
                                      static_cast<int64_t>(w16[1][f] * p1[c]) +
                                      static_cast<int64_t>(w16[2][f] * p2[c]) +
                                      static_cast<int64_t>(w16[3][f] * p3[c]);
                    d[c] = static_cast<Sample>(std::clamp<int64_t>(v, 0, 65535));
                }
            }
        }
    }
}

template <typename Sample>
void Bicubic(const uint8_t* src, uint8_t* dst, int W, int H, int w, int h, int srcStride,
             int dstStride, int samples)
{
    const int b = samples * static_cast<int>(sizeof(Sample));
    // Horizontal: each source row gives w outputs, stored transposed (column x holds H
    // samples), so the vertical pass reads each column as one contiguous line.
    std::vector<uint8_t> mid(static_cast<size_t>(w) * H * b);
    constexpr int kBlock = 16; // source rows per sweep, to keep the transposed writes local
    for (int y0 = 0; y0 < H; y0 += kBlock) {
        const int lines = std::min(kBlock, H - y0);
        Pass<Sample>(src + static_cast<int64_t>(y0) * srcStride, srcStride, b, lines, W,
                     mid.data() + static_cast<int64_t>(y0) * b, b, static_cast<int64_t>(H) * b, w,
                     samples);
    }
    // Vertical: column x's H samples give h outputs in destination rows at byte x x b.
    Pass<Sample>(mid.data(), static_cast<int64_t>(H) * b, b, w, H, dst, b, dstStride, h, samples);
}

} // namespace

double CubicKernel(double x)
{
    if (x < 1.0)
        return (kA + 2) * x * x * x - (kA + 3) * x * x + 1;
    if (x < 2.0)
        return kA * x * x * x - 5 * kA * x * x + 8 * kA * x - 4 * kA;
    return 0.0;
}

BOOL ResampleBicubic(const uint8_t* src, uint8_t* dst, SIZE srcSize, SIZE dstSize, RECT srcRect,
                     RECT dstRect, int srcStride, int dstStride, int samples, int bitsPerSample)
{
    if (!src || !dst || srcRect.IsEmpty() || dstRect.IsEmpty() || samples <= 0)
        return FALSE;
    if (bitsPerSample != 8 && bitsPerSample != 16)
        return FALSE;
    if (dstSize.cx <= 0 || dstSize.cy <= 0 || srcRect.left < 0 || srcRect.top < 0 ||
        srcRect.right > srcSize.cx || srcRect.bottom > srcSize.cy)
        return FALSE;
    const int W = srcRect.Width(), H = srcRect.Height();
    const int bytes = samples * bitsPerSample / 8;
    const uint8_t* first = src + static_cast<int64_t>(srcSize.cy - srcRect.bottom) * srcStride +
                           static_cast<int64_t>(srcRect.left) * bytes;
    if (bitsPerSample == 8)
        Bicubic<uint8_t>(first, dst, W, H, dstSize.cx, dstSize.cy, srcStride, dstStride, samples);
    else
        Bicubic<uint16_t>(first, dst, W, H, dstSize.cx, dstSize.cy, srcStride, dstStride, samples);
    return TRUE;
}

namespace {

template <typename Sample>
void Bilinear(const uint8_t* src, uint8_t* dst, int srcBottomUp, int dstBottomUp, SIZE srcSize,
              SIZE dstSize, RECT r, int srcStride, int dstStride, int samples)
{
    const int W = r.Width(), H = r.Height(), w = dstSize.cx, h = dstSize.cy;
    const int64_t step = samples;
    const uint8_t* srcBase = src;
    int64_t srcRowStep = srcStride;
    if (srcBottomUp == 1) {
        srcBase += static_cast<int64_t>(srcStride) * (srcSize.cy - 1);
        srcRowStep = -srcStride;
    }
    uint8_t* dstBase = dst;
    int64_t dstRowStep = dstStride;
    if (dstBottomUp == 1) {
        dstBase += static_cast<int64_t>(dstStride) * (h - 1);
        dstRowStep = -dstStride;
    }
    // Column positions are the same on every row.
    std::vector<int> k0(w), k1(w), n(w);
    for (int q = 0; q < w; ++q) {
        const int64_t t = static_cast<int64_t>(q) * W;
        const int k = static_cast<int>(t / w);
        k0[q] = r.left + k;
        k1[q] = r.left + (k < W - 1 ? k + 1 : k);
        n[q] = static_cast<int>(t % w);
    }
    for (int row = 0; row < h; ++row) {
        const int64_t s = static_cast<int64_t>(row) * H;
        const int o = static_cast<int>(s / h);
        const long double m = static_cast<long double>(s % h);
        const int o0 = r.top + o, o1 = r.top + (o < H - 1 ? o + 1 : o);
        const Sample* row0 = reinterpret_cast<const Sample*>(srcBase + o0 * srcRowStep);
        const Sample* row1 = reinterpret_cast<const Sample*>(srcBase + o1 * srcRowStep);
        Sample* out = reinterpret_cast<Sample*>(dstBase + row * dstRowStep);
        for (int q = 0; q < w; ++q) {
            const long double A = n[q], B = w - n[q];
            for (int c = 0; c < samples; ++c) {
                const long double p00 = row0[k0[q] * step + c], p10 = row0[k1[q] * step + c];
                const long double p01 = row1[k0[q] * step + c], p11 = row1[k1[q] * step + c];
                const long double v =
                    ((A * p11 + B * p01) * m / w + (A * p10 + B * p00) * (h - m) / w) / h;
                out[q * step + c] = static_cast<Sample>(v);
            }
        }
    }
}

} // namespace

BOOL ResampleAverage(const uint8_t* src, uint8_t* dst, int srcBottomUp, int dstBottomUp,
                     SIZE srcSize, SIZE dstSize, RECT srcRect, RECT dstRect, int srcStride,
                     int dstStride, int samples, int bitsPerSample)
{
    (void)dstRect;
    if (!src || !dst || srcRect.IsEmpty() || dstSize.cx <= 0 || dstSize.cy <= 0 || samples <= 0 ||
        (bitsPerSample != 8 && bitsPerSample != 16) || srcRect.left < 0 || srcRect.top < 0 ||
        srcRect.right > srcSize.cx || srcRect.bottom > srcSize.cy)
        return FALSE;
    const bool wholeSource = srcRect == RECT{0, 0, srcSize.cx, srcSize.cy};
    if (wholeSource && srcSize == dstSize && srcStride == dstStride &&
        (srcBottomUp == 1) == (dstBottomUp == 1)) {
        std::memcpy(dst, src, static_cast<size_t>(srcStride) * dstSize.cy);
        return TRUE;
    }
    if (bitsPerSample == 8)
        Bilinear<uint8_t>(src, dst, srcBottomUp, dstBottomUp, srcSize, dstSize, srcRect, srcStride,
                          dstStride, samples);
    else
        Bilinear<uint16_t>(src, dst, srcBottomUp, dstBottomUp, srcSize, dstSize, srcRect,
                           srcStride, dstStride, samples);
    return TRUE;
}
