/*
 * Scales a rectangle of interleaved 8- or 16-bit samples to a destination size in one of two ways.
 * ResampleBicubic plans each output's four taps and phase once per direction. It runs the
 * horizontal pass only over the source rows the vertical pass will read, writing into a transposed
 * scratch buffer, then runs the vertical pass down each column into the destination.
 * ResampleAverage blends the two nearest source columns and rows in floating point, or copies the
 * buffer outright when nothing changes. Both reject null buffers, empty source rectangles,
 * non-positive sizes and rectangles reaching outside the source.
 */
#include "media/image/Resample.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The kernel's free parameter. With it negative, K dips below zero between 1 and 2 pixels, so
// outputs can overshoot their neighbours and both cubic line loops clamp.
constexpr double kA = -0.7;

// 129 rows of K(r / 64) x v for every byte value v; row 128 (K(2)) is zero.
struct CubicTables {
    int32_t t[129][256];
};

const CubicTables& Tables()
{
    // Built once on first use (static initialisation is thread-safe) and kept on the heap, since
    // its 129 x 256 ints take about 132 KB.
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
    // k works out to n / N. Enlarging 10 pixels to 25 gives k = 2, so outputs 0..2 copy pixel 0,
    // and with lastInterp = 21, outputs 22..24 copy pixel 9. With N = 1 the cap makes every output
    // copy pixel 0.
    int k = static_cast<int>((static_cast<int64_t>(n) * 100 / N) / 100);
    k = std::min(k, n - 1);
    const int lastInterp = n - k - 2;
    for (int x = 0; x < n; ++x) {
        Tap& t = plan[x];
        if (x <= k) {
            t = Tap{0, 0, 0, 0, -1};
        } else if (x <= lastInterp) {
            // P is the output's source position in 1/64 pixel. At x = 3 above, 3 x 10 x 64 / 25 =
            // 76, giving i = 1, phase 12 and taps 0..3. At x = 21, P = 537, giving i = 8 and phase
            // 25, and tap i + 2 = 10 clamps to 9.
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

// The four weight rows of a phase: the products of K at distances 1 + f, f, 1 - f and
// 2 - f (in 1/64 pixel) with every byte value.
struct ByteWeights {
    const int32_t* row[4];
};

// One line of 8-bit samples: output o of the line goes to out + o x outPixelStep.
template <int Samples>
void ByteLine(const uint8_t* line, const Tap* plan, const ByteWeights* weights, int n, uint8_t* out,
              int64_t outPixelStep)
{
    for (int o = 0; o < n; ++o, out += outPixelStep) {
        const Tap& t = plan[o];
        if (t.phase < 0) {
            std::memcpy(out, line + t.i1 * Samples, Samples);
            continue;
        }
        const uint8_t* p0 = line + t.i0 * Samples;
        const uint8_t* p1 = line + t.i1 * Samples;
        const uint8_t* p2 = line + t.i2 * Samples;
        const uint8_t* p3 = line + t.i3 * Samples;
        const ByteWeights& k = weights[o];
        for (int c = 0; c < Samples; ++c) {
            // Each row already holds K times the sample, and the four kernel weights sum to one,
            // so the sum is the output value itself. Phase 0 picks rows 64, 0, 64 and 128, which
            // give 0, p1, 0 and 0, an exact copy.
            const int v = k.row[0][p0[c]] + k.row[1][p1[c]] + k.row[2][p2[c]] + k.row[3][p3[c]];
            out[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

// The same for any number of samples.
void ByteLineAny(const uint8_t* line, const Tap* plan, const ByteWeights* weights, int n, uint8_t* out,
                 int64_t outPixelStep, int samples)
{
    for (int o = 0; o < n; ++o, out += outPixelStep) {
        const Tap& t = plan[o];
        if (t.phase < 0) {
            std::memcpy(out, line + t.i1 * samples, samples);
            continue;
        }
        const ByteWeights& k = weights[o];
        for (int c = 0; c < samples; ++c) {
            const int v = k.row[0][line[t.i0 * samples + c]] + k.row[1][line[t.i1 * samples + c]] +
                          k.row[2][line[t.i2 * samples + c]] + k.row[3][line[t.i3 * samples + c]];
            out[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

// One line of 16-bit samples; each tap's product is computed and truncated.
void WordLine(const uint8_t* line, const Tap* plan, const double (*w16)[64], int n, uint8_t* out,
              int64_t outPixelStep, int samples)
{
    for (int o = 0; o < n; ++o, out += outPixelStep) {
        const Tap& t = plan[o];
        auto* d = reinterpret_cast<uint16_t*>(out);
        if (t.phase < 0) {
            std::memcpy(d, line + int64_t{t.i1} * samples * 2, sizeof(uint16_t) * samples);
            continue;
        }
        const auto* p0 = reinterpret_cast<const uint16_t*>(line) + int64_t{t.i0} * samples;
        const auto* p1 = reinterpret_cast<const uint16_t*>(line) + int64_t{t.i1} * samples;
        const auto* p2 = reinterpret_cast<const uint16_t*>(line) + int64_t{t.i2} * samples;
        const auto* p3 = reinterpret_cast<const uint16_t*>(line) + int64_t{t.i3} * samples;
        const int f = t.phase;
        for (int c = 0; c < samples; ++c) {
            // The weights stay double here. Each product is truncated to an integer before the
            // sum, which int64 holds without overflow.
            const int64_t v = static_cast<int64_t>(w16[0][f] * p0[c]) + static_cast<int64_t>(w16[1][f] * p1[c]) +
                              static_cast<int64_t>(w16[2][f] * p2[c]) + static_cast<int64_t>(w16[3][f] * p3[c]);
            d[c] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
        }
    }
}

// Makes lines of n outputs from lines of N samples, for one direction of the resampling.
class LineResampler {
public:
    LineResampler(int N, int n, int samples, int bits)
        : m_plan(PlanLine(N, n)), m_n(n), m_samples(samples), m_bits(bits)
    {
        if (bits == 8) {
            const CubicTables& t = Tables();
            m_weights.resize(n);
            for (int o = 0; o < n; ++o) {
                // Copy outputs (phase -1) get phase-0 rows, which their loop never reads. The row
                // pointers point into the static table, so they stay valid for the program's life.
                const int f = std::max(m_plan[o].phase, 0);
                m_weights[o] = ByteWeights{{t.t[64 + f], t.t[f], t.t[64 - f], t.t[128 - f]}};
            }
        } else {
            for (int f = 0; f < 64; ++f) {
                // The same four distances as the byte rows, in sixty-fourths of a pixel, for each
                // of the 64 phases.
                m_w16[0][f] = CubicKernel((64 + f) / 64.0);
                m_w16[1][f] = CubicKernel(f / 64.0);
                m_w16[2][f] = CubicKernel((64 - f) / 64.0);
                m_w16[3][f] = CubicKernel((128 - f) / 64.0);
            }
        }
    }

    const std::vector<Tap>& Plan() const { return m_plan; }

    void Run(const uint8_t* line, uint8_t* out, int64_t outPixelStep) const
    {
        // Any depth other than 16 takes the byte path; ResampleBicubic admits only 8 and 16.
        if (m_bits == 16)
            return WordLine(line, m_plan.data(), m_w16, m_n, out, outPixelStep, m_samples);
        switch (m_samples) {
        case 1: return ByteLine<1>(line, m_plan.data(), m_weights.data(), m_n, out, outPixelStep);
        case 3: return ByteLine<3>(line, m_plan.data(), m_weights.data(), m_n, out, outPixelStep);
        case 4: return ByteLine<4>(line, m_plan.data(), m_weights.data(), m_n, out, outPixelStep);
        default: return ByteLineAny(line, m_plan.data(), m_weights.data(), m_n, out, outPixelStep, m_samples);
        }
    }

private:
    std::vector<Tap> m_plan;
    std::vector<ByteWeights> m_weights;
    double m_w16[4][64] = {};
    int m_n, m_samples, m_bits;
};

void Bicubic(const uint8_t* src, uint8_t* dst, int W, int H, int w, int h, int srcStride, int dstStride,
             int samples, int bits)
{
    const int b = samples * bits / 8;
    const LineResampler across(W, w, samples, bits), down(H, h, samples, bits);
    // Only the source rows that the vertical pass reads go through the horizontal pass: when
    // shrinking, the four taps of each output row leave most rows between them unread.
    std::vector<uint8_t> read(static_cast<size_t>(H), 0);
    for (const Tap& t : down.Plan()) {
        read[static_cast<size_t>(t.i1)] = 1;
        if (t.phase >= 0)
            read[static_cast<size_t>(t.i0)] = read[static_cast<size_t>(t.i2)] = read[static_cast<size_t>(t.i3)] = 1;
    }
    // Horizontal: each source row gives w outputs, stored transposed (column x holds H
    // samples), so the vertical pass reads each column as one contiguous line. Unread rows
    // leave their places in the columns unwritten.
    std::unique_ptr<uint8_t[]> mid(new uint8_t[static_cast<size_t>(w) * H * b]);
    const int64_t column = static_cast<int64_t>(H) * b;
    for (int y = 0; y < H; ++y)
        if (read[static_cast<size_t>(y)])
            across.Run(src + static_cast<int64_t>(y) * srcStride, mid.get() + static_cast<int64_t>(y) * b, column);
    // Vertical: column x's H samples give h outputs in destination rows at byte x x b.
    for (int x = 0; x < w; ++x)
        down.Run(mid.get() + x * column, dst + static_cast<int64_t>(x) * b, dstStride);
}

} // namespace

double CubicKernel(double x)
{
    // K(0) = 1 and K(1) = K(2) = 0, so a tap exactly on a pixel reproduces it. Between 1 and 2 the
    // value is negative: K(1.5) = -0.0875.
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
    // Rows are taken as stored bottom row first. With srcSize.cy 100 and rect rows 30..80, the
    // walk starts at stored row 20 and covers stored rows 20..69, one srcStride apart.
    const uint8_t* first = src + static_cast<int64_t>(srcSize.cy - srcRect.bottom) * srcStride +
                           static_cast<int64_t>(srcRect.left) * bytes;
    Bicubic(first, dst, W, H, dstSize.cx, dstSize.cy, srcStride, dstStride, samples, bitsPerSample);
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
    // Only the value 1 means bottom-up. Then the base is the last stored row and the step is
    // negative, so rectangle row y is stored row cy - 1 - y. Any other value walks top-down.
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
        // Output column q sits at q x W / w source columns. Shrinking W = 3 to w = 2, q = 1 gives
        // k = 1 and n = 1, weighting columns 1 and 2 by 1/2 each. At the last column, k1 repeats
        // k.
        const int64_t t = static_cast<int64_t>(q) * W;
        const int k = static_cast<int>(t / w);
        k0[q] = r.left + k;
        k1[q] = r.left + (k < W - 1 ? k + 1 : k);
        n[q] = static_cast<int>(t % w);
    }
    for (int row = 0; row < h; ++row) {
        const int64_t s = static_cast<int64_t>(row) * H;
        const int o = static_cast<int>(s / h);
        // m / h is the vertical fraction toward row o1, as n / w is the horizontal one toward k1.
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
                // Blends along each row with n / w on k1 and (w - n) / w on k0, then between the
                // rows with m / h on o1 and (h - m) / h on o0.
                const long double v =
                    ((A * p11 + B * p01) * m / w + (A * p10 + B * p00) * (h - m) / w) / h;
                // The weights are non-negative, so the value stays within its four samples' range;
                // the conversion truncates it toward zero.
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
    // With the same size, stride and orientation and the whole source taken, the rows are copied
    // in one block of srcStride x cy bytes.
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
