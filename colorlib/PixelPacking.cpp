// Sample widening and the byte tables of the direct chain.
#include "colorlib/PixelPacking.h"
#include "colorlib/Engine.h"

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
    } catch (const std::bad_alloc&) {
        return false;
    }
    u.params.sampleOption = kByteCurvesReady;
    return true;
}

} // namespace vcm
