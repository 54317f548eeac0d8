// BMP.GEX: the exporter of uncompressed Windows bitmaps: 1, 4 and 8-bit indexed or grey
// pictures and 24-bit colour. JPEG quality, EXIF, ICC, TIFF tags and the JFIF flag do not
// apply to the format and are ignored.
#include "plugins/ImagePlugin.h"
#include "plugins/bmp_gex/BmpWriter.h"
#include "platform/system/ModuleResource.h"
#include "plugins/bmp_gex/ExportSupport.h"

#include <cstring>

namespace {
const ExtInfoRecord kExtensions[] = {{"BMP", "BMP.GEX"}};
} // namespace

PVX_RESOURCE_TABLE = {
    {kExportInfoResource, "#1000", kExtensions, sizeof kExtensions},
    PVX_STRING_RESOURCE(2000, "BMP"),
    {},
};

int32_t ExportNameProc(char* out)
{
    if (out)
        std::strcpy(out, "BMP");
    return 1;
}

int16_t ExportExtProc(char (*out)[kExtSlotSize])
{
    if (!out)
        return 0;
    std::memcpy(out[0], kExtensions[0].ext, kExtSlotSize);
    return 1;
}

int32_t ExportInfoProc(int32_t imageType)
{
    return bmpgex::Accepts(imageType);
}

namespace exportsupport {
const int32_t kExFormJfif = 0;

ImageStatus WriteImage(const ImageExportArgs& a)
{
    return bmpgex::WriteBmp(a);
}
} // namespace exportsupport
