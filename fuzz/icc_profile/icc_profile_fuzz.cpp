// Profile bytes through every tag reader and through transform building on either side.
#include "colorlib/VCMLDSC2.h"

#include <cstring>
#include <vector>

namespace {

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
    for (auto* read : {VICCAToB0, VICCAToB1, VICCAToB2, VICCBToA0, VICCBToA1, VICCBToA2, VICCGamut}) {
        if (read(&lut) == 0) {
            uint16_t in[15] = {}, out[15];
            for (auto& v : in)
                v = 0x7FFF;
            VCMInterpolate(in, out, &lut);
        }
    }
    if (VICCCopyright(&text) == 0)
        (void)std::strlen(text);
    if (VICCProfileDescription(&text) == 0)
        (void)std::strlen(text);
    VICCTechnology(&u32);
}

void BuildTransform(const std::vector<uint8_t>& bytes, bool input)
{
    VCMParams p{};
    p.inputKind = input ? VCM_KIND_ICC : VCM_SPACE_SRGB;
    p.outputKind = input ? VCM_SPACE_ADOBE_RGB_1998 : VCM_KIND_ICC;
    p.option = 2;
    p.bitsPerSample = 16;
    p.width = 4;
    if (VCMInit(&p) != 0)
        return;
    const int err = input ? VCMSetInIccProfile(uint32_t(bytes.size()), bytes.data())
                          : VCMSetOutIccProfile(uint32_t(bytes.size()), bytes.data());
    if (err == 0) {
        std::vector<uint16_t> src(4 * 15, 0x4000), dst(4 * 15);
        VCMExec2(src.data(), dst.data(), 4);
    }
    VCMEnd();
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
    if (VICCSetIccProfile(uint32_t(bytes.size()), bytes.data()) == 0)
        ReadEveryTag();
    VICCEnd();
    BuildTransform(bytes, true);
    BuildTransform(bytes, false);
    return 0;
}
