// TIFF.GIM: the importer for the first image of a TIFF file: grey, palette, RGB and
// four-sample pictures, contiguous or in separate planes, in any compression libtiff decodes.
// Tiled files are refused.
#include "plugins/ImagePlugin.h"
#include "plugins/tiff_gim/TiffReader.h"
#include "plugins/bmp_gim/ImportEntries.h"
#include "platform/system/ModuleResource.h"

#include <cstring>
#include <iterator>

using tiffgim::TiffDesc;
using tiffgim::TiffInput;

namespace {

// Open's status comes first: a missing file gives kImageErrOpen, and a file libtiff refuses gives
// kImageErrNoMemory. After that, Describe refuses tiled files and unsupported layouts with
// kImageErrData.
ImageStatus OpenAndDescribe(const char* path, TiffInput& input, TiffDesc& desc)
{
    if (ImageStatus s = input.Open(path); s != kImageOk)
        return s;
    return tiffgim::Describe(input.Tif(), desc);
}

// Each call opens and describes the file again; the input closes the file and libtiff when it goes
// out of scope.
int32_t ReadData(const char* path, tiffgim::Target target, void* pixels, void* palette,
                 ImageProgressProc progress, intptr_t user)
{
    TiffInput input;
    TiffDesc desc;
    if (ImageStatus s = OpenAndDescribe(path, input, desc); s != kImageOk)
        return s;
    return tiffgim::ReadImage(input.Tif(), desc, target, static_cast<uint8_t*>(pixels), palette,
                              progress, user);
}

} // namespace

namespace importsupport {
const char kFormatName[] = "TIFF";
const ExtInfoRecord kExtensions[] = {{".TIF", "TIFF.GIM"}, {".TIFF", "TIFF.GIM"}};
const size_t kExtensionCount = std::size(kExtensions);
} // namespace importsupport

PVX_RESOURCE_TABLE = {
    {kImportInfoResource, "#1000", importsupport::kExtensions, sizeof importsupport::kExtensions},
    PVX_STRING_RESOURCE(2000, "TIFF"),
    {},
};

int32_t ImageRawInfoExProc(const char* path, void*, ImageRawInfo* out, int32_t)
{
    TiffInput input;
    TiffDesc desc;
    if (ImageStatus s = OpenAndDescribe(path, input, desc); s != kImageOk)
        return s;
    const ImageRawInfo info = tiffgim::RawInfo(desc);
    // Layouts with only a DIB form, such as 2-bit palette pictures, have type 0 here and are
    // refused, while ImageDIBInfoExProc accepts them.
    if (!out || info.imageType == 0)
        return kImageErrData;
    *out = info;
    return kImageOk;
}

int32_t ImageDIBInfoExProc(const char* path, void*, BITMAPINFOHEADER* out, int32_t)
{
    TiffInput input;
    TiffDesc desc;
    if (ImageStatus s = OpenAndDescribe(path, input, desc); s != kImageOk)
        return s;
    if (!out)
        return kImageErrData;
    *out = tiffgim::DibHeader(desc);
    return kImageOk;
}

// The rectangle, size and flag arguments are ignored: the whole first image is always read.
int32_t ImageRawDataExProc(const char* path, void*, void* pixels, void* palette, const RECT*,
                           const SIZE*, const SIZE*, ImageProgressProc progress, int32_t, int32_t,
                           intptr_t user)
{
    return ReadData(path, tiffgim::Target::Raw, pixels, palette, progress, user);
}

int32_t ImageDIBDataExProc(const char* path, void*, void* pixels, void* palette, const RECT*,
                           const SIZE*, const SIZE*, ImageProgressProc progress, int32_t, int32_t,
                           intptr_t user)
{
    return ReadData(path, tiffgim::Target::Dib, pixels, palette, progress, user);
}
