// JPEG streams into the JPEG service: the header read, then a decode into a destination sized
// from the header (as the document importer does) and into an image buffer.
#include <cstdint>
#include <span>
#include <vector>

#include "media/image/ImageBuffer.h"
#include "media/jpeg/JpegService.h"
#include "platform/archive/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> jpeg(data, size);
    BITMAPINFOHEADER header;
    if (!ReadJpegHeader(jpeg, header))
        return 0;
    // Keep the fuzzer's memory in check: small pictures only.
    if (static_cast<int64_t>(header.biWidth) * header.biHeight > 4096 * 4096)
        return 0;
    for (int bits : {24, 8}) {
        const int stride = (header.biWidth * bits + 31) / 32 * 4;
        std::vector<uint8_t> dib(static_cast<size_t>(stride) * header.biHeight);
        try {
            DecodeJpegToDib(jpeg, dib.data(), header.biWidth, header.biHeight, stride, bits);
            // A destination that understates the stream must be refused, never overrun.
            DecodeJpegToDib(jpeg, dib.data(), header.biWidth, header.biHeight - 1, stride, bits);
        } catch (const CUserException&) {
        }
    }
    CImageBuffer image;
    DecodeJpegToImage(jpeg, image, kStorageHeap);
    return 0;
}
