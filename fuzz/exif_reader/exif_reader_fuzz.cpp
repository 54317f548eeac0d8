// The EXIF/ICC reader over arbitrary bytes. The first byte picks the source mode (JPEG,
// TIFF, raw); every thumbnail path is then asked for as well.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/image/Dib.h"
#include "media/exif/ExifData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 3;
    CExifData exif;
    exif.Read(std::span<const uint8_t>(data + 1, size - 1), mode);
    uint32_t a = 0, b = 0;
    int kind = 0;
    std::vector<uint8_t> bytes;
    exif.GetThumbnailFormat(a, kind);
    exif.GetImageSize(a, b);
    exif.GetStripThumbnail(a, b, bytes);
    exif.GetJpegThumbnail(bytes);
    exif.GetMakerNoteJpeg(bytes);
    CDib dib;
    exif.GetThumbnail(dib);
    exif.GetMakerNoteThumbnail(dib);
    for (const CIfdEntry& e : exif.Entries()) {
        e.GetLong(0);
        e.GetRational(e.GetCount() ? e.GetCount() - 1 : 0);
        e.GetString();
    }
    return 0;
}
