// Fuzz target: the ZRW raw file reader (header blocks, development settings, samples).
#include "camlib/ZrwFile.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    develib::ZrwHeader header;
    // This parse's result is ignored; only the parse with the flag set to true decides whether the
    // rest runs.
    develib::ParseZrwHeader(file, header, false);
    if (develib::ParseZrwHeader(file, header, true) != 0)
        return 0;
    DSCDevelopSettings settings{};
    // Settings are applied only when the header found that block, from its recorded offset.
    if (header.haveRif)
        develib::ApplyRif(file.subspan(header.rifDataOffset), header, settings);
    const auto plane = develib::UnpackRawSamples(file, header);
    // Summing through a volatile makes every unpacked sample be read.
    volatile uint32_t sum = 0;
    for (uint16_t v : plane)
        sum = sum + v;
    (void)develib::DevelopedSize(header);
    return 0;
}
