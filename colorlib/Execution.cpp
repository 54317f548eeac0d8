// Running pixels through a unit's transform: the direct chain, the combined table, or the
// two sides apart. Consecutive equal pixels reuse the previous result.
#include "colorlib/Engine.h"
#include "colorlib/Interpolation.h"
#include "colorlib/PixelPacking.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace vcm {

namespace {

inline uint16_t Clamp16(int64_t v) { return v < 0 ? 0 : v > 65535 ? 65535 : uint16_t(v); }

// Linear interpolation in an n-entry table spanning 0..65535: the position is v·(n−1)/65535, and
// the remainder is the weight. With n = 2 and entries 0 and 0xFFFF, it returns v itself; v = 65535
// always gives the last entry.
inline uint16_t TableAt16(const uint16_t* t, uint32_t n, uint16_t v)
{
    const uint64_t pos = uint64_t(v) * (n - 1);
    const uint64_t k = pos / 65535, rem = pos % 65535;
    if (k >= n - 1)
        return t[n - 1];
    return uint16_t(t[k] + (int64_t(t[k + 1]) - t[k]) * int64_t(rem) / 65535);
}

// The direct chain: input curves, one matrix with ten fraction bits, output curves. T is
// the sample type; byte samples use the byte tables prepared for them.
template <typename T, typename OutTable>
void RunDirect(const int32_t* matrix, const std::array<const uint16_t*, 3>& in,
               const std::array<const OutTable*, 3>& out, const T* src, T* dst, size_t count)
{
    int64_t m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = matrix[i];
    // The previous pixel and its result, so runs of equal pixels skip the lookups and multiplies.
    // The have flag stops the zeroed previous value from matching the first pixel.
    T pr = 0, pg = 0, pb = 0;
    T r0 = 0, r1 = 0, r2 = 0;
    bool have = false;
    for (size_t p = 0; p < count; ++p, src += 3, dst += 3) {
        const T r = src[0], g = src[1], b = src[2];
        if (!(have && r == pr && g == pg && b == pb)) {
            const int64_t lr = in[0][r], lg = in[1][g], lb = in[2][b];
            // The matrix has 10 fraction bits, so adding 512 and shifting by 10 rounds to nearest.
            // The result is clamped to the 0..65535 index range of the output curves.
            r0 = T(out[0][Clamp16((m[0] * lr + m[1] * lg + m[2] * lb + 512) >> 10)]);
            r1 = T(out[1][Clamp16((m[3] * lr + m[4] * lg + m[5] * lb + 512) >> 10)]);
            r2 = T(out[2][Clamp16((m[6] * lr + m[7] * lg + m[8] * lb + 512) >> 10)]);
            pr = r, pg = g, pb = b;
            have = true;
        }
        dst[0] = r0;
        dst[1] = r1;
        dst[2] = r2;
    }
}

void RunDirect16(const UnitState& u, const uint16_t* src, uint16_t* dst, size_t count)
{
    // 16-bit samples index the side curves directly.
    RunDirect<uint16_t, uint16_t>(u.directMatrix, {u.in.curves[0].data(), u.in.curves[1].data(), u.in.curves[2].data()},
                                  {u.out.curves[0].data(), u.out.curves[1].data(), u.out.curves[2].data()},
                                  src, dst, count);
}

// Bytes through the direct chain with the matrix's products looked up per byte: the same
// sums as the general loop, three additions per output instead of three multiplications.
void RunProducts8(const UnitState& u, const uint8_t* src, uint8_t* dst, size_t count)
{
    const int32_t* products = u.byteProducts.data();
    const uint8_t* out[3] = {u.byteOut[0].data(), u.byteOut[1].data(), u.byteOut[2].data()};
    uint32_t previous = 0, result = 0;
    for (size_t p = 0; p < count; ++p, src += 3, dst += 3) {
        // The three bytes are packed into one key so a pixel can be compared with the previous one
        // in a single test.
        const uint32_t key = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
        if (p == 0 || key != previous) {
            // byteProducts holds four words per byte for each input channel; channel c's entries
            // start at index 256·c·4.
            const int32_t* a = products + size_t(src[0]) * 4;
            const int32_t* b = products + (256 + size_t(src[1])) * 4;
            const int32_t* c = products + (512 + size_t(src[2])) * 4;
            result = 0;
            for (int o = 0; o < 3; ++o) {
                // Each word is that byte's share of one output row, already scaled and with the
                // rounding included. The sum needs only the shift by 10 and a clamp.
                const int32_t linear = std::clamp((a[o] + b[o] + c[o]) >> 10, 0, 65535);
                result |= uint32_t(out[o][linear]) << (8 * o);
            }
            previous = key;
        }
        dst[0] = uint8_t(result);
        dst[1] = uint8_t(result >> 8);
        dst[2] = uint8_t(result >> 16);
    }
}

void RunDirect8(const UnitState& u, const uint8_t* src, uint8_t* dst, size_t count)
{
    // byteProducts is empty when a sum could leave 32 bits; the general loop then does the sums in
    // 64 bits.
    if (!u.byteProducts.empty()) {
        RunProducts8(u, src, dst, count);
        return;
    }
    RunDirect<uint8_t, uint8_t>(u.directMatrix,
                                {u.byteInCurves[0].data(), u.byteInCurves[1].data(), u.byteInCurves[2].data()},
                                {u.byteOut[0].data(), u.byteOut[1].data(), u.byteOut[2].data()}, src, dst, count);
}

// Input curves, then CLUT interpolation, then output curves. x and y hold at most 16 channels.
void CombinedPixel(const LutTable& t, const VICCLut& view, const uint16_t* in, uint16_t* out)
{
    uint16_t x[16], y[16];
    for (int i = 0; i < t.inputs; ++i)
        x[i] = TableAt16(t.inTables.data() + size_t(i) * t.inEntries, t.inEntries, in[i]);
    InterpolateLut(view, x, y);
    for (int o = 0; o < t.outputs; ++o)
        out[o] = TableAt16(t.outTables.data() + size_t(o) * t.outEntries, t.outEntries, y[o]);
}

// The double-precision path, one pixel at a time: input side to PCS, the join, then the output
// side.
void ApartPixel(const UnitState& u, const uint16_t* in, uint16_t* out)
{
    double pcs[3], joined[3];
    InputToPcs(u.in, in, pcs);
    JoinPcs(u, pcs, joined);
    PcsToOutput(u.out, joined, out);
}

} // namespace

int RunPixels(UnitState& u, const void* source, void* destination, int count)
{
    // A count of 0 reuses the previous call's count. A negative count, or a null buffer, does
    // nothing and still returns VCM_OK.
    if (count == 0)
        count = u.lastCount;
    else
        u.lastCount = count;
    if (count <= 0 || !source || !destination)
        return VCM_OK;
    const size_t n = size_t(count);
    const int inCh = u.in.kind == VCM_KIND_NONE ? 3 : u.in.deviceChannels;
    const int outCh = OutputChannelsOf(u);
    const bool direct = u.lutFlag == 0;
    // Once the byte curves are ready, samples are bytes and skip both the widening and the scratch
    // buffers.
    if (direct && u.params.sampleOption == kByteCurvesReady) {
        RunDirect8(u, static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination), n);
        return VCM_OK;
    }
    // With rawSamples of 1, samples are treated as 16 bits; narrower samples are widened into
    // runIn first.
    const int bits = u.params.rawSamples == 1 ? 16 : u.params.bitsPerSample;
    try {
        // Scratch buffers grow to the longest run seen.
        if (u.runIn.size() < n * size_t(inCh))
            u.runIn.resize(n * size_t(inCh));
        if (u.runOut.size() < n * size_t(outCh))
            u.runOut.resize(n * size_t(outCh));
    } catch (const std::bad_alloc&) {
        return VCM_ERR_MEMORY;
    }
    const uint16_t* src = static_cast<const uint16_t*>(source);
    if (bits < 16) {
        WidenSamples(src, u.runIn.data(), n * size_t(inCh), bits);
        src = u.runIn.data();
    }
    auto* dst = static_cast<uint16_t*>(destination);
    if (direct) {
        RunDirect16(u, src, dst, n);
        return VCM_OK;
    }
    uint16_t* out = u.runOut.data();
    // With no table built, input channels are copied across: extra output channels are set to zero
    // and extra input channels are dropped.
    if (u.lutFlag == kLutNotBuilt) {
        for (size_t p = 0; p < n; ++p)
            for (int c = 0; c < outCh; ++c)
                out[p * size_t(outCh) + size_t(c)] = c < inCh ? src[p * size_t(inCh) + size_t(c)] : 0;
    } else {
        const VICCLut view = u.combined.View();
        const uint16_t* previous = nullptr;
        for (size_t p = 0; p < n; ++p) {
            const uint16_t* in = src + p * size_t(inCh);
            uint16_t* o = out + p * size_t(outCh);
            // A pixel equal to the previous one copies the previous output pixel instead of
            // running again.
            if (previous && std::memcmp(previous, in, size_t(inCh) * 2) == 0)
                std::memcpy(o, o - outCh, size_t(outCh) * 2);
            else if (u.sidesApart)
                ApartPixel(u, in, o);
            else
                CombinedPixel(u.combined, view, in, o);
            previous = in;
        }
    }
    // Results collect in runOut and are copied out at the end, so on these paths the destination
    // is written only after every pixel is done.
    std::memcpy(dst, out, n * size_t(outCh) * 2);
    return VCM_OK;
}

} // namespace vcm
