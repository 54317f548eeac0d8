// Tag type codecs. Every count read from a tag is checked against the tag's own size.
#include "colorlib/IccTags.h"
#include "colorlib/Signatures.h"
#include "platform/system/CheckedRead.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>

namespace vcm {

namespace {

// Every decoder failure in this file returns this code.
constexpr int kBad = VCM_ERR_PROFILE;

// A tag needs its 4-byte type and 4 reserved bytes. Anything shorter yields 0, so every type
// comparison in this file fails for it.
uint32_t TypeOf(Bytes tag) { return tag.size() >= 8 ? GetBE32(tag.data()) : 0; }

// Reads a big-endian s15.16 number: 0x00018000 gives 1.5 and 0xFFFF0000 gives -1.0.
double S15(const uint8_t* p) { return int32_t(GetBE32(p)) / 65536.0; }

// Goes through the sf32 encoder, so out-of-range values saturate and the fraction is truncated
// toward zero.
void PutS15(uint8_t* p, double v) { PutBE32(p, VICCDoubleToFixed32(v, Sig("sf32"))); }

// Returns a zero-filled tag buffer of the given size with the type signature at offset 0, so
// reserved bytes and padding stay zero.
std::vector<uint8_t> Header(uint32_t type, size_t size)
{
    std::vector<uint8_t> out(size, 0);
    PutBE32(out.data(), type);
    return out;
}

// ICC parametric curve families 0..4 with their parameter counts.
int DecodeParametric(Bytes tag, std::vector<uint16_t>& entries)
{
    // fn is checked against 4 before it indexes kCounts; only then must that many 4-byte
    // parameters fit in the tag from offset 12.
    static const int kCounts[] = {1, 3, 4, 5, 7};
    if (tag.size() < 12)
        return kBad;
    const uint16_t fn = GetBE16(tag.data() + 8);
    if (fn > 4 || !checked::InRange(12, uint64_t(kCounts[fn]) * 4, tag.size()))
        return kBad;
    // The defaults give g and a the value 1 and the rest 0, and each family reads only the
    // parameters it uses.
    double p[7] = {1, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < kCounts[fn]; ++i)
        p[i] = S15(tag.data() + 12 + 4 * i);
    const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
    // A base that is not positive gives 0, so pow never sees a negative base with a fractional
    // exponent.
    auto power = [g](double v) { return v > 0 ? std::pow(v, g) : 0.0; };
    entries.resize(kParametricSamples);
    for (uint32_t i = 0; i < kParametricSamples; ++i) {
        // x runs evenly from 0 to 1 over kParametricSamples points. With fn 0 and g 2.2, x = 0.5
        // gives about 0.2176, which is stored as 14263.
        const double x = double(i) / (kParametricSamples - 1);
        double y = 0;
        switch (fn) {
        case 0: y = power(x); break;
        // When a is 0 the threshold -b/a is never computed and the curve is flat: 0 for family 1,
        // c for family 2.
        case 1: y = (a != 0 && x >= -b / a) ? power(a * x + b) : 0.0; break;
        case 2: y = (a != 0 && x >= -b / a) ? power(a * x + b) + c : c; break;
        case 3: y = x >= d ? power(a * x + b) : c * x; break;
        case 4: y = x >= d ? power(a * x + b) + e : c * x + f; break;
        }
        // NaN or infinite results become 0 and all other results are clamped to 0..1 before
        // scaling to 16 bits.
        y = std::isfinite(y) ? std::clamp(y, 0.0, 1.0) : 0.0;
        entries[i] = uint16_t(std::lround(y * 65535.0));
    }
    return VCM_OK;
}

// Encodes one code point as UTF-8 by its range: U+00E9 becomes C3 A9, and U+1F600 becomes F0 9F 98
// 80.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Version-4 multi-localised text: the English record, else the first, as UTF-8.
int DecodeMultiLocalized(Bytes tag, std::string& text)
{
    checked::ByteReader r(tag, checked::Endian::Big);
    auto count = r.U32At(8);
    auto recordSize = r.U32At(12);
    // U32At yields nothing when the field lies outside the tag, which also rejects tags shorter
    // than 16 bytes. Each record holds a language code, a country code, a length and an offset,
    // hence a minimum of 12 bytes.
    if (!count || !recordSize || *count == 0 || *recordSize < 12)
        return kBad;
    // The product is checked for overflow, and then the whole record table must fit after the
    // 16-byte head, so every record read in the loop below lies inside the tag.
    auto table = checked::Mul<uint64_t>(*count, *recordSize);
    if (!table || !checked::InRange(16, *table, tag.size()))
        return kBad;
    // With no English record, the first record at offset 16 is used.
    uint64_t chosen = 16;
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t at = 16 + uint64_t(i) * *recordSize;
        if (GetBE16(tag.data() + at) == 0x656E) { // "en"
            chosen = at;
            break;
        }
    }
    // Length and offset are in bytes, and the offset counts from the start of the tag.
    const uint32_t length = GetBE32(tag.data() + chosen + 4);
    const uint32_t offset = GetBE32(tag.data() + chosen + 8);
    if (!checked::InRange(offset, length, tag.size()))
        return kBad;
    text.clear();
    // The text is UTF-16 big-endian and an odd final byte is skipped. A high surrogate followed by
    // a low one is combined into one code point, so D83D DE00 gives 0x1F600.
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        uint32_t cp = GetBE16(tag.data() + offset + i);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < length) {
            const uint32_t lo = GetBE16(tag.data() + offset + i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        // A zero code unit ends the string early.
        if (cp == 0)
            break;
        AppendUtf8(text, cp);
    }
    return VCM_OK;
}

// Stops at the first zero byte or after n bytes, whichever comes first, so unterminated text is
// still bounded.
std::string CString(const uint8_t* p, size_t n)
{
    const void* nul = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p),
                       nul ? static_cast<const uint8_t*>(nul) - p : n);
}

// p must be zeroed and have room for 12 + n bytes. n counts the terminating zero, so only n - 1
// text bytes are copied.
void PutDescBody(uint8_t* p, const char* text, uint32_t n)
{
    PutBE32(p, Sig("desc"));
    PutBE32(p + 8, n);
    std::memcpy(p + 12, text, n - 1); // the terminating zero is already there
}

} // namespace

// The pointers refer to this table's vectors, so they stay valid only while the table lives and
// its vectors are not resized.
VICCLut LutTable::View() const
{
    VICCLut v{};
    v.inputs = inputs;
    v.outputs = outputs;
    v.inputEntries = inEntries;
    v.outputEntries = outEntries;
    v.gridPoints = grid;
    std::memcpy(v.matrix, matrix, sizeof matrix);
    v.inputTables = inTables.data();
    v.outputTables = outTables.data();
    v.clut = clut.data();
    return v;
}

// A curv tag holds a 32-bit count at 8 and then that many 16-bit entries from 12, and twice the
// count must fit in the tag. A count of 0 gives an empty entries vector.
int DecodeCurve(Bytes tag, std::vector<uint16_t>& entries)
{
    const uint32_t type = TypeOf(tag);
    if (type == Sig("para"))
        return DecodeParametric(tag, entries);
    if (type != Sig("curv") || tag.size() < 12)
        return kBad;
    const uint32_t count = GetBE32(tag.data() + 8);
    if (!checked::InRange(12, uint64_t(count) * 2, tag.size()))
        return kBad;
    entries.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = GetBE16(tag.data() + 12 + 2 * i);
    return VCM_OK;
}

// 20 bytes is the 8-byte head plus three s15.16 values.
int DecodeXYZ(Bytes tag, double xyz[3])
{
    if (TypeOf(tag) != Sig("XYZ ") || tag.size() < 20)
        return kBad;
    for (int i = 0; i < 3; ++i)
        xyz[i] = S15(tag.data() + 8 + 4 * i);
    return VCM_OK;
}

// 44 bytes is the 8-byte head plus nine s15.16 values.
int DecodeMatrix(Bytes tag, double m[9])
{
    if (TypeOf(tag) != Sig("sf32") || tag.size() < 44)
        return kBad;
    for (int i = 0; i < 9; ++i)
        m[i] = S15(tag.data() + 8 + 4 * i);
    return VCM_OK;
}

int DecodeSignature(Bytes tag, uint32_t& sig)
{
    if (TypeOf(tag) != Sig("sig ") || tag.size() < 12)
        return kBad;
    sig = GetBE32(tag.data() + 8);
    return VCM_OK;
}

// A text tag runs to the first zero byte or the tag's end. For desc, the ASCII count at 8 bounds
// the copy from 12, which still stops at a zero byte. mluc is handed to DecodeMultiLocalized.
int DecodeText(Bytes tag, std::string& text)
{
    const uint32_t type = TypeOf(tag);
    if (type == Sig("text")) {
        text = CString(tag.data() + 8, tag.size() - 8);
        return VCM_OK;
    }
    if (type == Sig("desc")) {
        if (tag.size() < 12)
            return kBad;
        const uint32_t count = GetBE32(tag.data() + 8);
        if (!checked::InRange(12, count, tag.size()))
            return kBad;
        text = CString(tag.data() + 12, count);
        return VCM_OK;
    }
    if (type == Sig("mluc"))
        return DecodeMultiLocalized(tag, text);
    return kBad;
}

// mft1 stores each table value in one byte with 256 entries per curve; mft2 stores two bytes per
// value and reads its entry counts at 48 and 50. The result is built in a local table and moved
// into lut only on success, so a failure leaves lut unchanged.
int DecodeLut(Bytes tag, LutTable& lut)
{
    const uint32_t type = TypeOf(tag);
    const bool wide = type == Sig("mft2");
    if ((!wide && type != Sig("mft1")) || tag.size() < (wide ? 52u : 48u))
        return kBad;
    LutTable t;
    t.inputs = tag[8];
    t.outputs = tag[9];
    t.grid = tag[10];
    // The matrix words are kept as raw signed integers and are not converted to doubles.
    for (int i = 0; i < 9; ++i)
        t.matrix[i] = int32_t(GetBE32(tag.data() + 12 + 4 * i));
    t.inEntries = wide ? GetBE16(tag.data() + 48) : 256;
    t.outEntries = wide ? GetBE16(tag.data() + 50) : 256;
    VICCLut shape{};
    shape.inputs = t.inputs;
    shape.outputs = t.outputs;
    shape.gridPoints = t.grid;
    shape.inputEntries = t.inEntries;
    shape.outputEntries = t.outEntries;
    // LutTagSize validates the shape and gives the mft2 byte size, and its value count also fixes
    // the mft1 size. With 3 inputs, 3 outputs, a 17-point grid and 256 entries there are 4913
    // nodes, so 14739 grid values plus 1536 table values make 16275 values. mft2 then needs 32602
    // bytes and mft1 needs 16323.
    const uint64_t wideSize = LutTagSize(shape);
    if (wideSize == 0)
        return kBad;
    const uint64_t values = (wideSize - 52) / 2;
    const uint64_t need = wide ? wideSize : 48 + values;
    if (need > tag.size())
        return kBad;
    const uint64_t nIn = uint64_t(t.inputs) * t.inEntries;
    const uint64_t nOut = uint64_t(t.outputs) * t.outEntries;
    // values minus nIn and nOut is exactly the grid value count that LutTagSize added in, so it
    // never wraps.
    const uint64_t nClut = values - nIn - nOut;
    const uint8_t* p = tag.data() + (wide ? 52 : 48);
    // Reads the three blocks in the order they sit in the tag (input tables, grid, output tables),
    // advancing p past each one.
    auto read = [&](std::vector<uint16_t>& dst, uint64_t n) {
        dst.resize(n);
        uint16_t* out = dst.data();
        if (wide) {
            for (uint64_t i = 0; i < n; ++i)
                out[i] = GetBE16(p + 2 * i);
            p += 2 * n;
        } else {
            // Multiplying by 257 maps the 8-bit 0xFF to 0xFFFF and 0x80 to 0x8080.
            for (uint64_t i = 0; i < n; ++i)
                out[i] = uint16_t(p[i] * 257);
            p += n;
        }
    };
    read(t.inTables, nIn);
    read(t.clut, nClut);
    read(t.outTables, nOut);
    t.eightBit = !wide;
    lut = std::move(t);
    return VCM_OK;
}

// Returns 0 for any count out of range or any product that overflows. Otherwise it returns the
// mft2 size: 52 head bytes plus two bytes per value.
uint64_t LutTagSize(const VICCLut& lut)
{
    if (lut.inputs < 1 || lut.inputs > 15 || lut.outputs < 1 || lut.outputs > 15 ||
        lut.gridPoints < 2 || lut.inputEntries < 2 || lut.inputEntries > 4096 ||
        lut.outputEntries < 2 || lut.outputEntries > 4096)
        return 0;
    std::optional<uint64_t> nodes = 1;
    // The grid has gridPoints to the power of inputs nodes, so 33 points and 4 inputs give
    // 1185921. The loop stops as soon as a product overflows.
    for (int i = 0; i < lut.inputs && nodes; ++i)
        nodes = checked::Mul<uint64_t>(*nodes, lut.gridPoints);
    if (!nodes)
        return 0;
    auto clut = checked::Mul<uint64_t>(*nodes, lut.outputs);
    if (!clut)
        return 0;
    const uint64_t tables = uint64_t(lut.inputs) * lut.inputEntries + uint64_t(lut.outputs) * lut.outputEntries;
    auto values = checked::Add<uint64_t>(*clut, tables);
    // A profile's size is a 32-bit number; a table beyond it can never be stored.
    if (!values || *values > (0xFFFFFFFFull - 52) / 2)
        return 0;
    return 52 + 2 * *values;
}

// The caller's arrays must hold as many values as the shape implies. Their contents are copied, so
// the caller's memory is not kept.
bool CopyLut(const VICCLut& in, LutTable& out)
{
    const uint64_t size = LutTagSize(in);
    if (size == 0 || !in.inputTables || !in.outputTables || !in.clut)
        return false;
    out.inputs = in.inputs;
    out.outputs = in.outputs;
    out.grid = in.gridPoints;
    out.inEntries = in.inputEntries;
    out.outEntries = in.outputEntries;
    std::memcpy(out.matrix, in.matrix, sizeof out.matrix);
    const uint64_t nIn = uint64_t(in.inputs) * in.inputEntries;
    const uint64_t nOut = uint64_t(in.outputs) * in.outputEntries;
    const uint64_t nClut = (size - 52) / 2 - nIn - nOut;
    out.inTables.assign(in.inputTables, in.inputTables + nIn);
    out.outTables.assign(in.outputTables, in.outputTables + nOut);
    out.clut.assign(in.clut, in.clut + nClut);
    return true;
}

// Always writes a curv tag of 12 + 2 * count bytes, and entries must hold count values.
std::vector<uint8_t> EncodeCurve(uint32_t count, const uint16_t* entries)
{
    auto out = Header(Sig("curv"), 12 + 2 * size_t(count));
    PutBE32(out.data() + 8, count);
    for (uint32_t i = 0; i < count; ++i)
        PutBE16(out.data() + 12 + 2 * i, entries[i]);
    return out;
}

std::vector<uint8_t> EncodeXYZ(const double xyz[3])
{
    auto out = Header(Sig("XYZ "), 20);
    for (int i = 0; i < 3; ++i)
        PutS15(out.data() + 8 + 4 * i, xyz[i]);
    return out;
}

// Always writes mft2, in the same block order DecodeLut reads. An invalid shape or a null table
// pointer yields an empty vector.
std::vector<uint8_t> EncodeLut(const VICCLut& lut)
{
    const uint64_t size = LutTagSize(lut);
    if (size == 0 || !lut.inputTables || !lut.outputTables || !lut.clut)
        return {};
    auto out = Header(Sig("mft2"), size);
    out[8] = lut.inputs;
    out[9] = lut.outputs;
    out[10] = lut.gridPoints;
    for (int i = 0; i < 9; ++i)
        PutBE32(out.data() + 12 + 4 * i, uint32_t(lut.matrix[i]));
    PutBE16(out.data() + 48, lut.inputEntries);
    PutBE16(out.data() + 50, lut.outputEntries);
    const uint64_t nIn = uint64_t(lut.inputs) * lut.inputEntries;
    const uint64_t nOut = uint64_t(lut.outputs) * lut.outputEntries;
    const uint64_t nClut = (size - 52) / 2 - nIn - nOut;
    uint8_t* p = out.data() + 52;
    auto write = [&p](const uint16_t* src, uint64_t n) {
        for (uint64_t i = 0; i < n; ++i, p += 2)
            PutBE16(p, src[i]);
    };
    write(lut.inputTables, nIn);
    write(lut.clut, nClut);
    write(lut.outputTables, nOut);
    return out;
}

// The zero-filled buffer already ends in the terminating zero, so only the characters are copied.
std::vector<uint8_t> EncodeText(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    auto out = Header(Sig("text"), 8 + n);
    std::memcpy(out.data() + 8, text, n - 1);
    return out;
}

// The buffer is zero-filled, so the text's terminating zero and every byte after it are zero.
std::vector<uint8_t> EncodeDesc(const char* text)
{
    const uint32_t n = uint32_t(std::strlen(text) + 1);
    std::vector<uint8_t> out(n + 90, 0);
    PutDescBody(out.data(), text, n);
    return out;
}

std::vector<uint8_t> EncodeSignature(uint32_t sig)
{
    auto out = Header(Sig("sig "), 12);
    PutBE32(out.data() + 8, sig);
    return out;
}

// The header and a 32-bit count come first. Each record then gets 20 fixed bytes followed by two
// whole desc tags, with null texts written as empty strings, so a record takes at least 20 + 2 *
// 91 = 202 bytes. records must hold count entries.
std::vector<uint8_t> EncodeSequence(uint32_t count, const VICCSequenceRecord* records)
{
    auto out = Header(Sig("pseq"), 12);
    PutBE32(out.data() + 8, count);
    for (uint32_t i = 0; i < count; ++i) {
        const VICCSequenceRecord& r = records[i];
        uint8_t fixed[20];
        PutBE32(fixed, r.manufacturer);
        PutBE32(fixed + 4, r.model);
        PutBE32(fixed + 8, r.attributes[0]);
        PutBE32(fixed + 12, r.attributes[1]);
        PutBE32(fixed + 16, r.technology);
        out.insert(out.end(), fixed, fixed + 20);
        for (const char* text : {r.manufacturerText, r.modelText}) {
            auto desc = EncodeDesc(text ? text : "");
            out.insert(out.end(), desc.begin(), desc.end());
        }
    }
    return out;
}

// The 32-bit field at 8 is written as zero. The 16-bit fields at 12, 14 and 16 hold 3, the count
// and 1, and the red, green and blue bytes follow in turn. With 256 entries the tag is 18 + 768 =
// 786 bytes.
std::vector<uint8_t> EncodeVcgt(uint32_t count, const uint8_t* r, const uint8_t* g, const uint8_t* b)
{
    auto out = Header(Sig("vcgt"), 18 + 3 * size_t(count));
    PutBE32(out.data() + 8, 0);
    PutBE16(out.data() + 12, 3);
    PutBE16(out.data() + 14, uint16_t(count));
    PutBE16(out.data() + 16, 1);
    std::memcpy(out.data() + 18, r, count);
    std::memcpy(out.data() + 18 + count, g, count);
    std::memcpy(out.data() + 18 + 2 * size_t(count), b, count);
    return out;
}

} // namespace vcm
