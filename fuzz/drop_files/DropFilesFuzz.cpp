// DROPFILES blocks from other programs' drags and clipboards. Every name read is non-empty
// and a block we write for those names reads back the same.
#include "platform/gui/Clipboard.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> names = ReadDropFilesBlock(std::span<const uint8_t>(data, size));
    for (const std::string& name : names) {
        if (name.empty())
            std::abort();
    }
    if (ReadDropFilesBlock(MakeDropFilesBlock(names)) != names)
        std::abort();
    return 0;
}
