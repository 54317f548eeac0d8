// The EXIF writer over EXIF data read from arbitrary TIFF bytes: every block it writes must be
// within the APP1 limit (JPEG form) and read back by the EXIF reader; ICC blocks made from the
// same bytes must give the profile back.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "media/exif/ExifWriter.h"
#include "media/plugins/ExportBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> input(data, size);
    const std::vector<uint8_t> chunks = MakeIccApp2Chunks(input);
    if (!chunks.empty() && BareIccProfile(chunks) != std::vector<uint8_t>(input.begin(), input.end()))
        std::abort();

    CExifData exif;
    exif.Read(input, kExifSourceTiff);
    const CExifWriter writer(exif);
    static const uint8_t thumbnail[] = {0xFF, 0xD8, 0xFF, 0xD9};
    const std::vector<uint8_t> block = writer.BuildExport(thumbnail, 640, 480, false, 1);
    if (block.size() > kMaxMarkerPayload)
        std::abort();
    if (!block.empty()) {
        std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE1, static_cast<uint8_t>((block.size() + 2) >> 8),
                                  static_cast<uint8_t>((block.size() + 2) & 0xFF)};
        jpeg.insert(jpeg.end(), block.begin(), block.end());
        jpeg.push_back(0xFF);
        jpeg.push_back(0xD9);
        CExifData again;
        if (again.Read(jpeg, kExifSourceJpeg) != 0)
            std::abort();
    }
    writer.BuildExport({}, 640, 480, true, -1);
    return 0;
}
