/*
 * Parses ZRW raw files held in a byte span. ParseZrwHeader checks the ZRM tag and header length
 * and reads the fixed PRD fields. WalkBlocks then steps through the tagged blocks after PRD,
 * filling in the TTW, WBG and RIF fields of the header. ApplyRif later turns the RIF bytes into
 * development settings, UnpackRawSamples expands the sample bytes into a 16-bit plane, and
 * DevelopedSize picks the output size by model number. Every read goes through a big-endian
 * ByteReader after a range check against the header end or the file size.
 */
#include "camlib/ZrwFile.h"

#include "platform/system/CheckedRead.h"

#include <algorithm>
#include <cstring>

namespace develib {
namespace {

using checked::ByteReader;
using checked::Endian;

// Block tags are four bytes, each starting with a zero byte, and are compared byte for byte.
constexpr uint8_t kTagZrm[4] = {0x00, 'Z', 'R', 'M'};
constexpr uint8_t kTagPrd[4] = {0x00, 'P', 'R', 'D'};
constexpr uint8_t kTagWbg[4] = {0x00, 'W', 'B', 'G'};
constexpr uint8_t kTagRif[4] = {0x00, 'R', 'I', 'F'};
constexpr uint8_t kTagTtw[4] = {0x00, 'T', 'T', 'W'};

bool TagIs(const uint8_t* p, const uint8_t (&tag)[4]) { return std::memcmp(p, tag, 4) == 0; }

// Only the five listed bit counts are accepted; -1 makes ParseZrwHeader reject the file as not
// raw.
int DepthFromBits(uint8_t bits)
{
    switch (bits) {
    case 8: return 0;
    case 10: return 1;
    case 12: return 2;
    case 14: return 3;
    case 16: return 4;
    default: return -1;
    }
}

// The byte is read as a signed step and clamped to ±limit. With limit 3, raw 0xFE stays -2 and raw
// 5 becomes 3. With keepOff, 127 passes unclamped; without it, 127 becomes 3.
int8_t ClampStep(uint8_t raw, int limit, bool keepOff)
{
    const int8_t v = static_cast<int8_t>(raw);
    if (keepOff && v == 127)
        return v;
    return static_cast<int8_t>(std::clamp<int>(v, -limit, limit));
}

// The inner blocks after PRD: [start, end) of the header, block by block.
int WalkBlocks(ByteReader& r, uint64_t start, uint64_t end, ZrwHeader& h)
{
    // Each block is a 4-byte tag, a 4-byte length, then that many data bytes. The loop succeeds
    // only when the blocks end exactly at `end`.
    uint64_t pos = start;
    while (pos < end) {
        if (!checked::InRange(pos, 8, end))
            return DSC_ERR_NOT_RAW;
        const uint8_t* tag = r.Data() + pos;
        const uint32_t length = *r.U32At(pos + 4);
        const uint64_t data = pos + 8;
        if (!checked::InRange(data, length, end))
            return DSC_ERR_NOT_RAW;
        if (TagIs(tag, kTagTtw)) {
            if (length < kTtwMinData)
                return DSC_ERR_NOT_RAW;
            // pos + 16 is byte 8 of the block data, which kTtwMinData covers.
            h.ttw = *r.U16At(pos + 16) == 9;
        } else if (TagIs(tag, kTagWbg)) {
            if (length < kWbgMinData)
                return DSC_ERR_NOT_RAW;
            // Four scale bytes come first, then four u16 gains at data + 4. Any scale above 3
            // rejects the file. A later WBG block overwrites an earlier one.
            for (int i = 0; i < 4; ++i) {
                const uint8_t scale = r.Data()[data + i];
                if (scale > 3)
                    return DSC_ERR_NOT_RAW;
                h.gainScale[i] = scale;
                h.gains[i] = *r.U16At(data + 4 + 2 * i);
            }
            h.haveWbg = true;
        } else if (TagIs(tag, kTagRif) && !h.haveRif) {
            if (length < kRifMinData)
                return DSC_ERR_NOT_RAW;
            h.haveRif = true;
            h.rifDataOffset = data;
        }
        pos = data + length;
    }
    return DSC_OK;
}

} // namespace

// Unknown codes keep 255. Only model 9 gets step limit 5; every other code, known or not, gets 3.
void ModelFromCode(const char* code, uint32_t& modelNumber, int& stepLimit)
{
    static const struct {
        const char* code;
        uint32_t number;
    } kModels[] = {{"QV10", 0}, {"QV20", 2}, {"QV30", 6}, {"QV40", 7}, {"QV50", 9}};
    modelNumber = 255;
    for (const auto& m : kModels) {
        if (std::memcmp(code, m.code, 4) == 0)
            modelNumber = m.number;
    }
    stepLimit = modelNumber == 9 ? 5 : 3;
}

uint64_t SampleDataSize(const ZrwHeader& h)
{
    // Packed12 holds two 12-bit samples in three bytes, rounding up for an odd count: 3 samples
    // need (9 + 1) / 2 = 5 bytes. Depth 0 uses one byte per sample and the other depths use two.
    const uint64_t count = uint64_t(h.sensorWidth) * h.sensorHeight;
    if (h.storage == Storage::Packed12)
        return (count * 3 + 1) / 2;
    return h.depth == 0 ? count : count * 2;
}

int ParseZrwHeader(std::span<const uint8_t> file, ZrwHeader& h, bool checkData)
{
    h = ZrwHeader{};
    ByteReader r(file, Endian::Big);
    // The first 8 bytes hold the ZRM tag and the u32 header length; samples start right after
    // those 8 bytes plus the header length.
    if (file.size() < 8 || !TagIs(file.data(), kTagZrm))
        return DSC_ERR_NOT_RAW;
    h.headerLength = *r.U32At(4);
    h.dataOffset = uint64_t(h.headerLength) + 8;
    if (h.dataOffset > file.size())
        return DSC_ERR_NOT_RAW;
    const uint64_t headerEnd = h.dataOffset;
    // PRD must start at byte 8 and lie wholly inside the header.
    if (!checked::InRange(8, 8, headerEnd) || !TagIs(file.data() + 8, kTagPrd))
        return DSC_ERR_STATE;
    const uint32_t prdLength = *r.U32At(12);
    if (prdLength < kPrdMinData || !checked::InRange(16, prdLength, headerEnd))
        return DSC_ERR_STATE;

    // PRD data starts at byte 16: model code at 16..19, sizes at 24..31, bits at 33, storage at
    // 34, Bayer at 36..39. All of these end at byte 40, which is 16 + kPrdMinData.
    std::memcpy(h.modelCode, file.data() + 16, 4);
    ModelFromCode(h.modelCode, h.modelNumber, h.stepLimit);
    h.sensorHeight = *r.U16At(24);
    h.sensorWidth = *r.U16At(26);
    h.imageHeight = *r.U16At(28);
    h.imageWidth = *r.U16At(30);
    const int depth = DepthFromBits(file[33]);
    const uint8_t storage = file[34];
    const uint32_t bayer = *r.U32At(36);
    if (depth < 0 || bayer < 1 || bayer > 4)
        return DSC_ERR_NOT_RAW;
    h.depth = static_cast<uint32_t>(depth);
    // The pattern is stored as 1..4 and kept as 0..3.
    h.bayer = bayer - 1;
    switch (storage) {
    case 'L': h.storage = Storage::Left; break;
    case 'R': h.storage = Storage::Right; break;
    case 'Y': h.storage = Storage::Packed12; break;
    default: return DSC_ERR_NOT_RAW;
    }
    // Packed pairs carry 12-bit values only.
    if (h.storage == Storage::Packed12 && h.depth != 2)
        return DSC_ERR_NOT_RAW;
    if (h.sensorWidth < kMinSensorSide || h.sensorHeight < kMinSensorSide ||
        h.imageWidth > h.sensorWidth || h.imageHeight > h.sensorHeight)
        return DSC_ERR_NOT_RAW;

    // The block walk starts right after the PRD data and must not pass the header end.
    const int walk = WalkBlocks(r, 16 + uint64_t(prdLength), headerEnd, h);
    if (walk != DSC_OK)
        return walk;
    // The subtraction cannot wrap, because dataOffset was checked not to exceed the file size.
    if (checkData && file.size() - h.dataOffset < SampleDataSize(h))
        return DSC_ERR_NOT_RAW;
    return DSC_OK;
}

int IsoFromCode(uint8_t code)
{
    static constexpr int kIso[25] = {100, 109, 119, 130, 141, 154, 168, 183, 200,
                                     218, 238, 259, 282, 308, 335, 366, 400, 436,
                                     475, 518, 565, 615, 671, 731, 800};
    // Codes 48..72 index the 25-entry table; for example, code 56 gives index 8, which is 200.
    if (code < 48 || code > 72)
        return 100;
    return kIso[code - 48];
}

// A RIF shorter than kRifMinData leaves the settings untouched and returns the defaults. Byte 1 is
// clamped in full, while bytes 2 and 3 keep 127.
RifValues ApplyRif(std::span<const uint8_t> rif, const ZrwHeader& h, DSCDevelopSettings& s)
{
    RifValues v;
    if (rif.size() < kRifMinData)
        return v;
    ByteReader r(rif, Endian::Big);
    s.setting0 = rif[0];
    s.setting1 = ClampStep(rif[1], h.stepLimit, false);
    s.setting2 = ClampStep(rif[2], h.stepLimit, true);
    s.setting3 = ClampStep(rif[3], h.stepLimit, true);
    s.setting4 = rif[4];
    s.setting4Low = rif[4] & 0x0F;
    // The high nibble is stored offset by 8. For example, 0x93 gives low 3 and high 1.
    s.setting4High = static_cast<int8_t>((rif[4] >> 4) - 8);
    s.programIndex = rif[5];
    v.iso = IsoFromCode(rif[6]);
    // Only the low nibble of byte 7 chooses the colour mode. Value 2 gives colour mode 0 and sets
    // mode2.
    switch (rif[7] & 0x0F) {
    case 1: s.colorMode = 1; break;
    case 2: s.colorMode = 0; v.mode2 = true; break;
    case 3: s.colorMode = 1; break;
    default: s.colorMode = 0; break;  // 0, and values no camera writes
    }
    // Two runs of twelve big-endian u16 values, at bytes 8..31 and 32..55.
    for (int i = 0; i < 12; ++i) {
        s.cameraValuesA[i] = *r.U16At(8 + 2 * i);
        s.cameraValuesB[i] = *r.U16At(32 + 2 * i);
    }
    s.filterSetting = rif[56];
    // The filter setting is dropped for models 0 and 2 and for colour mode 1.
    if (h.modelNumber == 0 || h.modelNumber == 2 || s.colorMode == 1)
        s.filterSetting = 0;
    return v;
}

std::vector<uint16_t> UnpackRawSamples(std::span<const uint8_t> file, const ZrwHeader& h)
{
    const size_t count = size_t(h.sensorWidth) * h.sensorHeight;
    std::vector<uint16_t> plane(count);
    const uint8_t* p = file.data() + h.dataOffset;
    if (h.storage == Storage::Packed12) {
        // Bytes 0xAB 0xCD 0xEF unpack to 0xABC and 0xDEF. With an odd count, the last group fills
        // only its first sample.
        for (size_t i = 0; i < count; i += 2, p += 3) {
            plane[i] = uint16_t(p[0] * 16 + (p[1] >> 4));
            if (i + 1 < count)
                plane[i + 1] = uint16_t((p[1] & 15) * 256 + p[2]);
        }
        return plane;
    }
    if (h.depth == 0) {
        for (size_t i = 0; i < count; ++i)
            plane[i] = p[i];
        return plane;
    }
    // Left storage puts the sample in the top bits of a big-endian word, so 10-bit data shifts
    // down 6. Right storage needs no shift. Values are then capped at the depth's maximum, for
    // example 1023 for depth 1.
    static constexpr int kLeftShift[5] = {0, 6, 4, 2, 0};
    const int shift = h.storage == Storage::Left ? kLeftShift[h.depth] : 0;
    const uint16_t maxValue = uint16_t((1u << (8 + 2 * h.depth)) - 1);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t v = uint16_t((p[2 * i] << 8 | p[2 * i + 1]) >> shift);
        plane[i] = std::min(v, maxValue);
    }
    return plane;
}

DSCImageSize DevelopedSize(const ZrwHeader& h)
{
    DSCImageSize size{};
    size.depth = 4;
    // Model 9 and unknown models use the PRD image size. The others crop 8 from each sensor side,
    // which kMinSensorSide keeps positive.
    if (h.modelNumber == 9 || h.modelNumber == 255) {
        size.width = h.imageWidth;
        size.height = h.imageHeight;
    } else {
        size.width = uint16_t(h.sensorWidth - 8);
        size.height = uint16_t(h.sensorHeight - 8);
    }
    return size;
}

} // namespace develib
