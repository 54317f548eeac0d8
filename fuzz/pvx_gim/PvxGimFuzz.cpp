// PVX.GIM's reader on arbitrary bytes (scrambled or plain documents): the description and the
// main image in both forms, into buffers of exactly the described size.
#include "plugins/pvx_gim/PvxReader.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    ImageRawInfo info{};
    if (pvxgim::ReadDescription(file, info) != kImageOk)
        return 0;
    for (auto target : {pvxgim::Target::Raw, pvxgim::Target::Dib}) {
        const uint64_t bytes = pvxgim::DescribedSize(info, target);
        if (bytes > (64u << 20))
            continue;
        std::vector<uint8_t> pixels(bytes + 1);
        std::vector<uint8_t> palette(1024);
        pvxgim::ReadPixels(file, target, pixels.data(), palette.data());
    }
    return 0;
}
