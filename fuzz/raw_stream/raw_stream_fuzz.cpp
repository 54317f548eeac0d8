// The raw stream of annotation thumbnails, as it arrives in mailed message documents: loaded
// straight and through its archive form, in the heap and file-mapping modes.
#include <cstdint>
#include <span>

#include "media/image/ImageBuffer.h"
#include "platform/archive/Archive.h"
#include "platform/archive/MemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const BYTE> bytes(data, size);
    for (int mode : {kStorageHeap, kStorageMapping}) {
        CMemFile file(bytes);
        CImageBuffer image;
        try {
            image.LoadRaw(file, mode, mode == kStorageHeap ? 1 : 0);
        } catch (const CException&) {
            continue;
        }
        // A loaded picture must be fully readable.
        volatile uint8_t sink = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            if (const uint8_t* row = image.GetRowPointer(y))
                sink = sink + row[image.GetStride() - 1];
    }
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    CImageBuffer image;
    image.Serialize(ar);
    return 0;
}
