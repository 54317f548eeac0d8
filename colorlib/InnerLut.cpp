// Inner look-up table: sampling layout, interpolation and its file form.
#include "colorlib/InnerLut.h"
#include "colorlib/VCMLDSC2.h"
#include "platform/system/CheckedRead.h"

#include <cstring>
#include <new>

namespace vcm {

namespace {

std::vector<int32_t> CornerOffsets(uint8_t inputs, uint8_t outputs)
{
    std::vector<int32_t> corners(size_t(1) << inputs);
    for (size_t c = 0; c < corners.size(); ++c) {
        int32_t offset = 0, stride = outputs;
        for (int i = 0; i < inputs; ++i) {
            if (c & (size_t(1) << i))
                offset += stride;
            stride *= InnerLut::kGrid;
        }
        corners[c] = offset;
    }
    return corners;
}

} // namespace

void InnerLut::Clear()
{
    inputs = outputs = grid = 0;
    clut.clear();
    clut.shrink_to_fit();
    corners.clear();
    bytePairs.clear();
    bytePairs.shrink_to_fit();
    inSpace = outSpace = 0;
}

size_t InnerLut::Nodes() const
{
    size_t n = 1;
    for (int i = 0; i < inputs; ++i)
        n *= kGrid;
    return n;
}

bool InnerLut::Setup(uint8_t in, uint8_t out)
{
    Clear();
    if (in < 3 || in > 4 || out < 3 || out > 4)
        return false;
    inputs = in;
    outputs = out;
    grid = kGrid;
    try {
        clut.assign(Nodes() * outputs, 0);
        corners = CornerOffsets(in, out);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    return true;
}

namespace {

// Grid position of one sample: the cell index and the 12-bit fraction; the top value is
// the full upper end of the last cell, which is the last node itself.
inline void Locate(uint32_t v, uint32_t& index, uint32_t& frac)
{
    if (v == 0xFFFF) {
        index = 15;
        frac = 4096;
    } else {
        index = v >> 12;
        frac = v & 0xFFF;
    }
}

// One pixel of N inputs and M outputs. Corner weights: per input the fraction (upper node)
// or 4096 minus it (lower node); the first two multiply with rounding to 16 bits, each
// further one with rounding by 12 bits, so a cell's weights add up to about 65536.
template <int N, int M>
inline void CellPixel(const uint16_t* clut, const int32_t* corners, const uint16_t* in, uint16_t* out)
{
    uint32_t index[N], frac[N];
    size_t base = 0, stride = M;
    for (int i = 0; i < N; ++i) {
        Locate(in[i], index[i], frac[i]);
        base += index[i] * stride;
        stride *= InnerLut::kGrid;
    }
    const uint32_t a0[2] = {4096 - frac[0], frac[0]};
    const uint32_t a1[2] = {4096 - frac[1], frac[1]};
    const uint32_t a2[2] = {4096 - frac[2], frac[2]};
    uint32_t w01[4];
    for (int c = 0; c < 4; ++c)
        w01[c] = (a0[c & 1] * a1[c >> 1] + 128) >> 8;
    const uint16_t* cell = clut + base;
    uint64_t sum[M] = {};
    for (int c = 0; c < (1 << N); ++c) {
        uint32_t w = (w01[c & 3] * a2[(c >> 2) & 1] + 2048) >> 12;
        if constexpr (N == 4) {
            const uint32_t a3 = (c >> 3) & 1 ? frac[3] : 4096 - frac[3];
            w = (w * a3 + 2048) >> 12;
        }
        const uint16_t* node = cell + corners[c];
        for (int o = 0; o < M; ++o)
            sum[o] += uint64_t(w) * node[o];
    }
    for (int o = 0; o < M; ++o) {
        const uint64_t v = sum[o] >> 16;
        out[o] = v > 0xFFFF ? 0xFFFF : uint16_t(v);
    }
}

// A run of pixels. A pixel equal to the previous one reuses its result; the previous input is
// kept aside, so this holds in place too.
template <int N, int M>
void RunCells(const uint16_t* clut, const int32_t* corners, const uint16_t* src, uint16_t* dst, size_t count)
{
    uint16_t previous[N] = {};
    uint16_t result[M] = {};
    for (size_t p = 0; p < count; ++p, src += N, dst += M) {
        bool same = p > 0;
        for (int i = 0; i < N; ++i)
            same &= src[i] == previous[i];
        if (!same) {
            for (int i = 0; i < N; ++i)
                previous[i] = src[i];
            CellPixel<N, M>(clut, corners, src, result);
        }
        for (int o = 0; o < M; ++o)
            dst[o] = result[o];
    }
}

} // namespace

void InnerLut::Run16(const uint16_t* src, uint16_t* dst, size_t count) const
{
    const uint16_t* t = clut.data();
    const int32_t* k = corners.data();
    if (inputs == 3)
        outputs == 3 ? RunCells<3, 3>(t, k, src, dst, count) : RunCells<3, 4>(t, k, src, dst, count);
    else
        outputs == 3 ? RunCells<4, 3>(t, k, src, dst, count) : RunCells<4, 4>(t, k, src, dst, count);
}

std::vector<uint8_t> InnerLut::Serialize() const
{
    std::vector<uint8_t> out(3 + clut.size() * 2 + corners.size() * 4);
    out[0] = inputs;
    out[1] = outputs;
    out[2] = grid;
    uint8_t* p = out.data() + 3;
    for (uint16_t v : clut) {
        checked::PutU16LE(p, v);
        p += 2;
    }
    for (int32_t v : corners) {
        checked::PutU32LE(p, uint32_t(v));
        p += 4;
    }
    return out;
}

int InnerLut::Parse(const uint8_t* data, size_t size)
{
    Clear();
    checked::ByteReader r(data, size, checked::Endian::Little);
    auto in = r.U8(), out = r.U8(), g = r.U8();
    if (!in || !out || !g || *in < 3 || *in > 4 || *out < 3 || *out > 4 || *g != kGrid)
        return CMP_ERR_PROFILE;
    if (!Setup(*in, *out))
        return CMP_ERR_MEMORY;
    for (uint16_t& v : clut) {
        auto value = r.U16();
        if (!value) {
            Clear();
            return CMP_ERR_PROFILE;
        }
        v = *value;
    }
    // The corner table is recomputed; a file whose table differs was not written by us
    // and would make interpolation read outside the grid.
    for (int32_t expected : corners) {
        auto value = r.I32();
        if (!value || *value != expected) {
            Clear();
            return CMP_ERR_PROFILE;
        }
    }
    return CMP_OK;
}

} // namespace vcm
