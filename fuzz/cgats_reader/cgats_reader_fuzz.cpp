// Characterisation text through the reader, as the input side of a transform.
#include "colorlib/VCMLDSC2.h"
#include "fuzz/inner_lut/MemoryFile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs over 1 MiB are skipped.
    if (size > 0x100000)
        return 0;
    const MemoryFile file(data, size);
    if (!file.Ok())
        return 0;
    const std::string path = file.Path();
    // The same characterisation input is opened twice, once for each output kind.
    for (int output : {VCM_KIND_LAB, VCM_SPACE_SRGB}) {
        VCMParams p{};
        p.inputKind = VCM_KIND_CHARACTERISATION;
        p.outputKind = output;
        p.inputPath = path.c_str();
        p.option = 2;
        p.bitsPerSample = 16;
        p.width = 2;
        if (VCMInit(&p) == 0) {
            // Half the samples are zero and half are full 16-bit scale, so both ends of the range
            // pass through the transform.
            uint16_t src[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
            uint16_t dst[16];
            VCMExec2(src, dst, 2);
            // VCMEnd is called only after VCMInit succeeded.
            VCMEnd();
        }
    }
    return 0;
}
