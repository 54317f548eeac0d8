// TIFF.GEX: the exporter of uncompressed little-endian TIFF files of grey, palette, RGB (8 and
// 16 bits a sample) and CMYK pictures, with extra tags, an ICC profile and an EXIF directory.
#include "plugins/tiff_gex/TiffWriter.h"
#include "plugins/bmp_gex/ExportSupport.h"
#include "platform/system/ModuleResource.h"

#include <iterator>

namespace exportsupport {
const char kFormatName[] = "TIFF";
const ExtInfoRecord kExtensions[] = {{"TIF", "TIFF.GEX"}, {"TIFF", "TIFF.GEX"}};
const size_t kExtensionCount = std::size(kExtensions);
const int32_t kExFormJfif = 0;

int32_t Accepts(int32_t imageType)
{
    return tiffgex::Accepts(imageType);
}

ImageStatus WriteImage(const ImageExportArgs& a)
{
    return tiffgex::WriteTiff(a);
}
} // namespace exportsupport

PVX_RESOURCE_TABLE = {
    {kExportInfoResource, "#1000", exportsupport::kExtensions, sizeof exportsupport::kExtensions},
    PVX_STRING_RESOURCE(2000, "TIFF"),
    {},
};
