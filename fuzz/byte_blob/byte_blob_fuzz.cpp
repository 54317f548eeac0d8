// CByteBlob::Load over arbitrary archive bytes, followed by the profile path and code as the
// message document reads them behind the blob.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "media/exif/ByteBlob.h"
#include "platform/archive/Archive.h"
#include "platform/archive/MemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile file(std::span<const BYTE>(data, size));
    CArchive ar(&file, CArchive::load);
    try {
        CByteBlob blob;
        blob.Load(ar);
        std::string path;
        int32_t code = 0;
        ar >> path >> code;
        blob.Store(ar); // wrong direction: must throw, never write
    } catch (const CException&) {
    }
    return 0;
}
