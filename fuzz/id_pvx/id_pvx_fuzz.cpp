// The host decoder's document walk and main-image decode over arbitrary bytes, in both row
// orders; every picture it hands out must have the size its header says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "hostplugins/id_pvx/PvxMainImage.h"
#include "platform/system/WinTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> document(data, size);
    const auto header = ReadPvxMainImageHeader(document);
    if (!header)
        return 0;
    for (bool topDown : {false, true}) {
        HGLOBAL dib = nullptr;
        if (DecodePvxMainImage(document, *header, topDown, &dib) != PvxDecodeResult::Ok)
            continue;
        BITMAPINFOHEADER bih;
        std::memcpy(&bih, GlobalLock(dib), sizeof bih);
        GlobalUnlock(dib);
        const uint64_t stride = (uint64_t(bih.biWidth) * 3 + 3) / 4 * 4;
        if (bih.biBitCount != 24 || bih.biWidth != header->width ||
            GlobalSize(dib) != sizeof bih + stride * uint64_t(header->height))
            std::abort();
        GlobalFree(dib);
    }
    return 0;
}
