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

void InnerLut::Pixel(const uint16_t* in, uint16_t* out) const
{
    uint32_t frac[4];
    size_t base = 0, stride = outputs;
    for (int i = 0; i < inputs; ++i) {
        const uint32_t v = in[i];
        uint32_t index = v >> 12, f = v & 0xFFF;
        if (v == 0xFFFF) {
            // The last node, reached as the full upper end of the last cell.
            index = 15;
            f = 4096;
        }
        frac[i] = f;
        base += index * stride;
        stride *= kGrid;
    }
    const uint16_t* cell = clut.data() + base;
    uint64_t sum[4] = {0, 0, 0, 0};
    const size_t cornerCount = size_t(1) << inputs;
    for (size_t c = 0; c < cornerCount; ++c) {
        uint32_t a[4];
        for (int i = 0; i < inputs; ++i)
            a[i] = (c >> i) & 1 ? frac[i] : 4096 - frac[i];
        uint32_t w = (a[0] * a[1] + 128) >> 8;
        for (int i = 2; i < inputs; ++i)
            w = (w * a[i] + 2048) >> 12;
        if (w == 0)
            continue;
        const uint16_t* node = cell + corners[c];
        for (int o = 0; o < outputs; ++o)
            sum[o] += uint64_t(w) * node[o];
    }
    for (int o = 0; o < outputs; ++o) {
        const uint64_t v = sum[o] >> 16;
        out[o] = v > 0xFFFF ? 0xFFFF : uint16_t(v);
    }
}

void InnerLut::Run16(const uint16_t* src, uint16_t* dst, size_t count) const
{
    const bool separate = src != dst;
    uint16_t result[4];
    const uint16_t* previous = nullptr;
    for (size_t p = 0; p < count; ++p, src += inputs, dst += outputs) {
        if (separate && previous && std::memcmp(previous, src, inputs * sizeof(uint16_t)) == 0) {
            std::memcpy(dst, dst - outputs, outputs * sizeof(uint16_t));
        } else {
            Pixel(src, result);
            std::memcpy(dst, result, outputs * sizeof(uint16_t));
        }
        previous = src;
    }
}

void InnerLut::Run8(const uint8_t* src, uint8_t* dst, size_t count) const
{
    const bool separate = src != dst;
    const uint8_t* previous = nullptr;
    uint16_t in[4], out[4];
    for (size_t p = 0; p < count; ++p, src += inputs, dst += outputs) {
        if (separate && previous && std::memcmp(previous, src, inputs) == 0) {
            std::memcpy(dst, dst - outputs, outputs);
        } else {
            for (int i = 0; i < inputs; ++i)
                in[i] = uint16_t(src[i] * 257);
            Pixel(in, out);
            for (int o = 0; o < outputs; ++o)
                dst[o] = uint8_t((out[o] + 128u) / 257u);
        }
        previous = src;
    }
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
