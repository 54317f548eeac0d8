// ICC profile reading only: the header and tag table, every tag decoder on every tag of the
// table (whatever type the tag claims), and the library's own tag getters. No transform is
// built here (fuzz/icc_transform does that), so each input takes well under a millisecond
// and the fuzzer's time goes into the parser.
#include "colorlib/IccProfile.h"
#include "colorlib/IccTags.h"
#include "colorlib/VCMLDSC2.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t BE32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

void Interpolate(const VICCLut& lut)
{
    uint16_t in[15], out[15];
    for (uint16_t start : {uint16_t(0), uint16_t(0x7FFF), uint16_t(0xFFFF)}) {
        for (auto& v : in)
            v = start;
        VCMInterpolate(in, out, &lut);
    }
}

// Every decoder on one tag's bytes.
void DecodeEveryType(vcm::Bytes tag)
{
    std::vector<uint16_t> curve;
    if (vcm::DecodeCurve(tag, curve) == 0 && !curve.empty())
        (void)curve.back();
    double xyz[3], matrix[9];
    vcm::DecodeXYZ(tag, xyz);
    vcm::DecodeMatrix(tag, matrix);
    uint32_t sig;
    vcm::DecodeSignature(tag, sig);
    std::string text;
    if (vcm::DecodeText(tag, text) == 0)
        (void)std::strlen(text.c_str());
    vcm::LutTable lut;
    if (vcm::DecodeLut(tag, lut) == 0)
        Interpolate(lut.View());
}

// The library's getters over the current profile slot.
void ReadEveryTag()
{
    VICCHeader h;
    uint32_t u32;
    VICCCurve curve;
    VICCXYZ xyz;
    VICCLut lut;
    const char* text;
    VICCGetHeader(&h);
    VICCDeviceClass(&u32);
    for (auto* read : {VICCRedTRC, VICCGreenTRC, VICCBlueTRC, VICCIdealTRC})
        if (read(&curve) == 0 && curve.count)
            (void)curve.entries[curve.count - 1];
    for (auto* read : {VICCRedColorant, VICCGreenColorant, VICCBlueColorant, VICCMediaWhitePoint, VICCMediaBlackPoint})
        read(&xyz);
    for (auto* read : {VICCAToB0, VICCAToB1, VICCAToB2, VICCBToA0, VICCBToA1, VICCBToA2, VICCGamut})
        if (read(&lut) == 0)
            Interpolate(lut);
    if (VICCCopyright(&text) == 0)
        (void)std::strlen(text);
    if (VICCProfileDescription(&text) == 0)
        (void)std::strlen(text);
    VICCTechnology(&u32);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 0x100000)
        return 0;
    // The size field is made to match, so the fuzzer reaches the tags.
    std::vector<uint8_t> bytes(data, data + size);
    bytes[0] = uint8_t(size >> 24);
    bytes[1] = uint8_t(size >> 16);
    bytes[2] = uint8_t(size >> 8);
    bytes[3] = uint8_t(size);

    vcm::IccProfile profile;
    if (profile.LoadBytes(bytes.data(), uint32_t(size)) == 0) {
        const uint32_t count = BE32(bytes, 128);
        for (uint64_t i = 0; i < count && 132 + 12 * (i + 1) <= size; ++i)
            if (auto tag = profile.Tag(BE32(bytes, size_t(132 + 12 * i))))
                DecodeEveryType(*tag);
    }
    if (VICCSetIccProfile(uint32_t(bytes.size()), bytes.data()) == 0)
        ReadEveryTag();
    VICCEnd();
    return 0;
}
