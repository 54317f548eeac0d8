// Colour transforms built from fuzzed profiles. The profile's first byte (its size field,
// which the harness sets) chooses the case: bit 0 the side the profile takes (input or
// output), bits 1-2 the rendering intent, bits 3-4 the option, bit 5 the other side (sRGB,
// which builds the combined 17-point table, or Lab, which keeps the sides apart). One side
// per input, three-channel tables on the combined path and a few pixels keep every input
// to a few milliseconds; profile parsing on its own is fuzz/icc_profile's.
#include "colorlib/VCMLDSC2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 132 || size > 0x40000)
        return 0;
    const uint8_t select = data[0];
    const bool input = (select & 1) == 0;
    const bool toLab = (select & 0x20) != 0;
    std::vector<uint8_t> bytes(data, data + size);
    bytes[0] = uint8_t(size >> 24);
    bytes[1] = uint8_t(size >> 16);
    bytes[2] = uint8_t(size >> 8);
    bytes[3] = uint8_t(size);
    // The combined table has 17 nodes per device channel of the input side: a four-channel
    // input profile makes it 17^4, which belongs to a benchmark rather than a fuzzer.
    const bool multiChannel = bytes[16] != 'R' && bytes[16] != 'G' && bytes[16] != 'L' && bytes[16] != 'X';
    if (input && !toLab && multiChannel)
        return 0;

    const int options[4] = {0, 1, 2, 4};
    VCMParams p{};
    const int other = toLab ? VCM_KIND_LAB : VCM_SPACE_SRGB;
    p.inputKind = input ? VCM_KIND_ICC : other;
    p.outputKind = input ? other : VCM_KIND_ICC;
    p.option = options[(select >> 3) & 3];
    p.intent = (select >> 1) & 3;
    p.bitsPerSample = 16;
    p.width = 4;
    if (VCMInit(&p) != 0)
        return 0;
    const int err = input ? VCMSetInIccProfile(uint32_t(size), bytes.data())
                          : VCMSetOutIccProfile(uint32_t(size), bytes.data());
    if (err == 0) {
        std::vector<uint16_t> src(4 * 15), dst(4 * 15);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint16_t(i * 0x1111);
        VCMExec2(src.data(), dst.data(), 4);
        uint32_t linkSize = 0;
        void* link = nullptr;
        VCMGetDeviceLinkIccProfile(&linkSize, &link, nullptr);
    }
    VCMEnd();
    return 0;
}
