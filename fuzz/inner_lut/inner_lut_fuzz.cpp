// Inner look-up-table files through the loader and the interpolation that follows it.
#include "colorlib/VCMLDSC2.h"
#include "fuzz/inner_lut/MemoryFile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs over 2 MiB are skipped.
    if (size > 0x200000)
        return 0;
    const MemoryFile file(data, size);
    if (!file.Ok())
        return 0;
    const std::string path = file.Path();
    // Only a successful load is followed by the 16-bit and 8-bit conversion calls, each with a
    // count of 2 over eight-value arrays, and then the 16-bit end call.
    if (CMPLoadInnerLut(0, path.c_str()) == 0) {
        // The values include zero, mid-range and full scale.
        uint16_t src[8] = {0, 0x1234, 0xFFFF, 0x8000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, dst[8];
        uint8_t src8[8] = {0, 17, 255, 128, 255, 255, 255, 255}, dst8[8];
        CMPColorMatching_exec16(0, src, dst, 2);
        CMPColorMatching_exec(0, src8, dst8, 2);
        CMPColorMatching_end16(0);
    }
    return 0;
}
