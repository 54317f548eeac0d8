// JPEG.GEX: the exporter of baseline JPEG files from B, G, R, R, G, B and grey pictures,
// with the EXIF block as APP1 and the ICC profile as APP2 chunks. TIFF tags do not apply.
#include "plugins/jpeg_gex/JpegWriter.h"
#include "plugins/bmp_gex/ExportSupport.h"
#include "platform/system/ModuleResource.h"

#include <iterator>

namespace exportsupport {
const char kFormatName[] = "JPEG";
const ExtInfoRecord kExtensions[] = {{"JPG", "JPEG.GEX"}, {"JPEG", "JPEG.GEX"}, {"JPE", "JPEG.GEX"}};
const size_t kExtensionCount = std::size(kExtensions);
const int32_t kExFormJfif = 1;

int32_t Accepts(int32_t imageType)
{
    return jpeggex::Accepts(imageType);
}

ImageStatus WriteImage(const ImageExportArgs& a)
{
    return jpeggex::WriteJpeg(a);
}
} // namespace exportsupport

PVX_RESOURCE_TABLE = {
    {kExportInfoResource, "#1000", exportsupport::kExtensions, sizeof exportsupport::kExtensions},
    PVX_STRING_RESOURCE(2000, "JPEG"),
    {},
};
