// The message document loader over arbitrary file bytes (scrambled or plain), then a save
// of whatever was loaded.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/format/APhotoContent.h"
#include "platform/archive/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAPhotoContent content;
    try {
        content.LoadFromBytes(std::span<const uint8_t>(data, size));
    } catch (const CException&) {
        return 0;
    }
    try {
        content.BuildFileBytes();
    } catch (const CException&) {
    }
    return 0;
}
