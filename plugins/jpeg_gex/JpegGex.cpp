// JPEG.GEX: the exporter of baseline JPEG files from B, G, R, R, G, B and grey pictures,
// with the EXIF block as APP1 and the ICC profile as APP2 chunks. TIFF tags do not apply.
#include "plugins/ImagePlugin.h"
#include "plugins/jpeg_gex/JpegWriter.h"
#include "platform/system/ModuleResource.h"
#include "plugins/bmp_gex/ExportSupport.h"

#include <cstring>
#include <iterator>

namespace {
const ExtInfoRecord kExtensions[] = {{"JPG", "JPEG.GEX"}, {"JPEG", "JPEG.GEX"}, {"JPE", "JPEG.GEX"}};
} // namespace

PVX_RESOURCE_TABLE = {
    {kExportInfoResource, "#1000", kExtensions, sizeof kExtensions},
    PVX_STRING_RESOURCE(2000, "JPEG"),
    {},
};

int32_t ExportNameProc(char* out)
{
    if (out)
        std::strcpy(out, "JPEG");
    return 1;
}

int16_t ExportExtProc(char (*out)[kExtSlotSize])
{
    if (!out)
        return 0;
    for (const ExtInfoRecord& row : kExtensions)
        std::memcpy(out[&row - kExtensions], row.ext, kExtSlotSize);
    return static_cast<int16_t>(std::size(kExtensions));
}

int32_t ExportInfoProc(int32_t imageType)
{
    return jpeggex::Accepts(imageType);
}

namespace exportsupport {
const int32_t kExFormJfif = 1;

ImageStatus WriteImage(const ImageExportArgs& a)
{
    return jpeggex::WriteJpeg(a);
}
} // namespace exportsupport
