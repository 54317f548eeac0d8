// Sample widening and the byte tables of the direct chain.
#include "colorlib/PixelPacking.h"
#include "colorlib/Engine.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace vcm {

void WidenSamples(const uint16_t* src, uint16_t* dst, size_t count, int bits)
{
    if (bits <= 0 || bits >= 16) {
        for (size_t i = 0; i < count; ++i)
            dst[i] = src[i];
        return;
    }
    const uint32_t mask = (1u << bits) - 1;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t s = src[i] & mask;
        uint32_t v = 0;
        for (int shift = 16 - bits; shift > -bits; shift -= bits)
            v |= shift >= 0 ? s << shift : s >> -shift;
        dst[i] = uint16_t(v);
    }
}

namespace {

// The products of the direct chain's matrix with the byte curves, where every row's sum of
// three products fits in 32 bits (a matrix of ordinary colorants always does).
void PrepareByteProducts(UnitState& u)
{
    u.byteProducts.clear();
    for (int r = 0; r < 3; ++r) {
        int64_t largest = 512;
        for (int c = 0; c < 3; ++c)
            largest += std::abs(int64_t(u.directMatrix[3 * r + c])) * 65535;
        if (largest > INT32_MAX)
            return;
    }
    u.byteProducts.resize(3 * 256 * 4);
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            int32_t* entry = u.byteProducts.data() + (size_t(c) * 256 + size_t(v)) * 4;
            for (int r = 0; r < 3; ++r)
                entry[r] = u.directMatrix[3 * r + c] * int32_t(u.byteInCurves[size_t(c)][size_t(v)]) + (c == 0 ? 512 : 0);
            entry[3] = 0;
        }
}

} // namespace

bool PrepareByteTables(UnitState& u)
{
    try {
        for (size_t c = 0; c < 3; ++c) {
            Curve16& in = u.byteInCurves[c];
            in.resize(256);
            for (int v = 0; v < 256; ++v)
                in[size_t(v)] = u.in.curves[c][size_t(v) * 257];
            std::vector<uint8_t>& out = u.byteOut[c];
            out.resize(65536);
            for (size_t v = 0; v < 65536; ++v)
                out[v] = uint8_t((u.out.curves[c][v] + 128u) / 257u);
        }
        PrepareByteProducts(u);
    } catch (const std::bad_alloc&) {
        return false;
    }
    u.params.sampleOption = kByteCurvesReady;
    return true;
}

} // namespace vcm
