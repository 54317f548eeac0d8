// Cross-shaped sharpening of an image in memory, in bands of rows.
#include "camlib/ImageFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace develib {
namespace {

// One kernel family: span is the number of taps, and multiplier scales the level's strength into
// the centre weight.
struct KernelKind {
    int span;
    int multiplier;
    int row[19];  // centre row, left to right; the centre entry is replaced by the level's weight
};

// Each row is applied along both x and y through the centre pixel, giving a cross; every span is
// odd, so there is one centre tap.
constexpr KernelKind kKinds[8] = {
    {19, 265, {-5, -5, -10, -10, -10, -5, 5, 10, 20, 0, 20, 10, 5, -5, -10, -10, -10, -5, -5}},
    {15, 295, {-5, -10, -15, -15, -5, 10, 25, 0, 25, 10, -5, -15, -15, -10, -5}},
    {11, 260, {-5, -15, -20, -5, 25, 0, 25, -5, -20, -15, -5}},
    {9, 175, {-4, -8, -18, 8, 0, 8, -18, -8, -4}},
    {5, 65, {-10, 0, 0, 0, -10}},
    {7, 85, {-5, -15, 5, 0, 5, -15, -5}},
    {7, 50, {-10, -1, 1, 0, 1, -1, -10}},
    {5, 96, {6, -26, 0, -26, 6}},
};

// Strength of each level in hundredths, so the centre weight is exact integer arithmetic.
constexpr int kStrength[21] = {1000, 989, 544, 388, 307, 258, 224, 200, 181, 167, 155,
                               145,  137, 130, 124, 119, 114, 110, 106, 103, 100};

constexpr int kMaxValue[5] = {255, 1023, 4095, 16383, 65535};
// Indexed by depth. Depth 0 has one byte per sample; deeper samples are 16-bit, stored low byte
// first and shifted so the depth's maximum sits at the top, for example 1023 << 6 = 65472.
constexpr int kShift[5] = {0, 6, 4, 2, 0};
// Rows filtered per pass, which bounds the size of the sample buffers for tall images.
constexpr int kBandRows = 300;

struct Access {
    const DSCImage& image;
    int bytesPerSample;
    int pixelStep;
    int offsets[3];  // sample index of R, G, B within a pixel

    int Read(int x, int y, int channel) const
    {
        const uint8_t* p = image.pixels + size_t(y) * image.stride +
                           size_t(x * pixelStep + offsets[channel]) * bytesPerSample;
        if (bytesPerSample == 1)
            return *p;
        return (p[0] | p[1] << 8) >> kShift[image.depth];
    }
    void Write(int x, int y, int channel, int value) const
    {
        uint8_t* p = image.pixels + size_t(y) * image.stride +
                     size_t(x * pixelStep + offsets[channel]) * bytesPerSample;
        if (bytesPerSample == 1) {
            *p = uint8_t(value);
            return;
        }
        // Results are already clamped to the depth's maximum, so the shifted value fits in 16
        // bits.
        const unsigned v = unsigned(value) << kShift[image.depth];
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
};

} // namespace

std::vector<int> FilterKernelRow(int kind, int level)
{
    if (kind < 0 || kind > 7 || level < 0 || level > 20)
        return {};
    const KernelKind& k = kKinds[kind];
    std::vector<int> row(k.row, k.row + k.span);
    // Integer centre weight; for kind 4 it is 100 * 65 / 100 = 65 at level 20 and 989 * 65 / 100 =
    // 642 at level 1.
    row[size_t(k.span / 2)] = kStrength[level] * k.multiplier / 100;
    return row;
}

int FilterImage(int kind, int level, int mode, DSCImage* image)
{
    if (!image || kind < 0 || kind > 7 || level < 0 || level > 20 || mode < 0 || mode > 3 ||
        image->depth > 4 || image->layout > 2)
        return DSC_ERR_STATE;
    const int w = image->width, h = image->height;
    // Level 0 leaves the image untouched, although FilterKernelRow accepts it.
    if (level == 0 || w == 0 || h == 0)
        return DSC_OK;
    const int bytesPerSample = image->depth == 0 ? 1 : 2;
    const int pixelStep = image->layout == 2 ? 4 : 3;
    // stride is in bytes; for example, width 100 with four two-byte samples per pixel needs at
    // least 800.
    if (!image->pixels || image->stride < w * pixelStep * bytesPerSample)
        return DSC_ERR_STATE;

    // Rows by layout give the sample indices of R, G and B: layout 1 stores R last, and layout 2
    // uses four samples with R second.
    static constexpr int kOffsets[3][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 3}};
    const Access access{*image, bytesPerSample, pixelStep,
                        {kOffsets[image->layout][0], kOffsets[image->layout][1], kOffsets[image->layout][2]}};
    std::vector<int> channels;
    if (mode == 3)
        channels = {0, 1, 2};
    else
        channels = {mode};

    const std::vector<int> weights = FilterKernelRow(kind, level);
    const int span = int(weights.size()), half = span / 2;
    int weightSum = 0;
    // Off-centre taps count twice, once per axis. For kind 4 at level 20 the sum is 65 + 2 * (-10
    // - 10) = 25, and a flat area of value V sums to 25V, so it stays V after the division.
    for (int i = 0; i < span; ++i)
        weightSum += weights[size_t(i)] * (i == half ? 1 : 2);
    const int maxValue = kMaxValue[image->depth];

    // Unfiltered samples of the band and its halo rows; the rows above a band are kept
    // from before the previous band wrote its results.
    const int nc = int(channels.size());
    std::vector<int> source, carry, result;
    try {
        source.resize(size_t(std::min(h, kBandRows) + 2 * half) * w * nc);
        result.resize(size_t(std::min(h, kBandRows)) * w * nc);
    } catch (const std::bad_alloc&) {
        return DSC_ERR_MEMORY;
    }
    for (int b0 = 0; b0 < h; b0 += kBandRows) {
        const int b1 = std::min(h, b0 + kBandRows);
        const int r0 = b0 - half, r1 = b1 + half;  // halo rows, before clamping to the image
        auto src = [&](int y) { return source.data() + size_t(y - r0) * w * nc; };
        for (int y = r0; y < r1; ++y) {
            const int yy = std::clamp(y, 0, h - 1);
            int* row = src(y);
            // Rows above the band were overwritten when the previous band was written back, so
            // their unfiltered samples come from carry; rows outside the image repeat the nearest
            // edge row.
            if (yy < b0 && b0 > 0) {
                std::memcpy(row, carry.data() + size_t(yy - (b0 - half)) * w * nc, size_t(w) * nc * sizeof(int));
                continue;
            }
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < nc; ++c)
                    row[x * nc + c] = access.Read(x, yy, channels[size_t(c)]);
        }
        for (int y = b0; y < b1; ++y) {
            int* out = result.data() + size_t(y - b0) * w * nc;
            const int* mid = src(y);
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < nc; ++c) {
                    int64_t s = 0;
                    // Vertical pass over the halo rows, including the centre tap; the loop below
                    // adds the horizontal taps from the unfiltered middle row, clamped at the left
                    // and right edges.
                    for (int d = -half; d <= half; ++d)
                        s += int64_t(weights[size_t(d + half)]) * src(y + d)[x * nc + c];
                    for (int d = -half; d <= half; ++d) {
                        if (d != 0)
                            s += int64_t(weights[size_t(d + half)]) *
                                 mid[std::clamp(x + d, 0, w - 1) * nc + c];
                    }
                    // Division rounds toward zero, and a zero weight sum divides by 10 instead.
                    const int64_t v = weightSum != 0 ? s / weightSum : s / 10;
                    out[x * nc + c] = int(std::clamp<int64_t>(v, 0, maxValue));
                }
            }
        }
        // The next band's upper halo: this band's last rows as they were before filtering.
        const int keep0 = std::max(b0, b1 - half);
        // carry is rebuilt for each band and indexed from b1 - half, which matches the next band's
        // lookup at yy - (b0 - half).
        carry.assign(size_t(half) * w * nc, 0);
        for (int y = keep0; y < b1; ++y)
            std::memcpy(carry.data() + size_t(y - (b1 - half)) * w * nc, src(y), size_t(w) * nc * sizeof(int));
        // Results go back only after the whole band is computed, so no written output feeds
        // another sample of the same band.
        for (int y = b0; y < b1; ++y) {
            const int* out = result.data() + size_t(y - b0) * w * nc;
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < nc; ++c)
                    access.Write(x, y, channels[size_t(c)], out[x * nc + c]);
        }
    }
    return DSC_OK;
}

} // namespace develib

DEVELIB2_API int DSCFilterExec(int kind, int level, int mode, DSCImage* image)
{
    return develib::FilterImage(kind, level, mode, image);
}
