// BMP.GEX: the exporter of uncompressed Windows bitmaps: 1, 4 and 8-bit indexed or grey
// pictures and 24-bit colour. JPEG quality, EXIF, ICC, TIFF tags and the JFIF flag do not
// apply to the format and are ignored.
#include "plugins/bmp_gex/BmpWriter.h"
#include "plugins/bmp_gex/ExportSupport.h"
#include "platform/system/ModuleResource.h"

#include <iterator>

namespace exportsupport {
const char kFormatName[] = "BMP";
const ExtInfoRecord kExtensions[] = {{"BMP", "BMP.GEX"}};
const size_t kExtensionCount = std::size(kExtensions);
const int32_t kExFormJfif = 0;

int32_t Accepts(int32_t imageType)
{
    return bmpgex::Accepts(imageType);
}

ImageStatus WriteImage(const ImageExportArgs& a)
{
    return bmpgex::WriteBmp(a);
}
} // namespace exportsupport

PVX_RESOURCE_TABLE = {
    {kExportInfoResource, "#1000", exportsupport::kExtensions, sizeof exportsupport::kExtensions},
    PVX_STRING_RESOURCE(2000, "BMP"),
    {},
};
