// Tag types of ICC profiles: decoding with every count checked against the tag's size,
// and encoding in the forms this library writes (version 2.2).
#pragma once

#include "colorlib/VCMLDSC2.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vcm {

// A look-up-table tag in its 16-bit form (mft1 is widened on reading), owning its data.
struct LutTable {
    uint8_t inputs = 0, outputs = 0, grid = 0;
    uint16_t inEntries = 0, outEntries = 0;
    int32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    std::vector<uint16_t> inTables, outTables, clut; // clut: last input varying fastest
    // Read from an 8-bit ("mft1") tag: its Lab connection values are coded as the 8-bit
    // form widened (L* 100 = 0xFFFF, a* and b* 0 = 0x8080), not as 16-bit tags code them.
    bool eightBit = false;

    VICCLut View() const;
    bool Empty() const { return inputs == 0; }
};

using Bytes = std::span<const uint8_t>;

// Each returns 0, or 16 when the type is not one this reader takes or a count passes the tag.
int DecodeCurve(Bytes tag, std::vector<uint16_t>& entries);
int DecodeXYZ(Bytes tag, double xyz[3]);
int DecodeLut(Bytes tag, LutTable& lut);
int DecodeText(Bytes tag, std::string& text);
int DecodeSignature(Bytes tag, uint32_t& sig);
int DecodeMatrix(Bytes tag, double m[9]);

// Checks a caller's table record: channels 1..15, grid >= 2, table entries 2..4096 and
// a total size that fits a tag. Returns the tag size, or 0 when the record is unusable.
uint64_t LutTagSize(const VICCLut& lut);
bool CopyLut(const VICCLut& in, LutTable& out);

std::vector<uint8_t> EncodeCurve(uint32_t count, const uint16_t* entries);
std::vector<uint8_t> EncodeXYZ(const double xyz[3]);
std::vector<uint8_t> EncodeLut(const VICCLut& lut); // empty when LutTagSize refuses it
std::vector<uint8_t> EncodeText(const char* text);
std::vector<uint8_t> EncodeDesc(const char* text);
std::vector<uint8_t> EncodeSignature(uint32_t sig);
std::vector<uint8_t> EncodeSequence(uint32_t count, const VICCSequenceRecord* records);
std::vector<uint8_t> EncodeVcgt(uint32_t count, const uint8_t* r, const uint8_t* g, const uint8_t* b);

// Samples a parametric curve into this many entries.
constexpr uint32_t kParametricSamples = 4096;

} // namespace vcm
