// PVX.GIM: the importer that opens the main picture of a message document (".pvx"); the
// annotations are not imported. The document is read with the authoring program's own
// format code.
#include "plugins/ImagePlugin.h"
#include "plugins/pvx_gim/PvxReader.h"
#include "plugins/bmp_gim/ImportEntries.h"
#include "platform/system/ModuleResource.h"
#include "resources/ExifItemStrings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Documents hold one picture and its notes; anything larger is not one of ours.
constexpr uint64_t kMaxFileSize = uint64_t{1} << 31;

// The whole file, or false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out)
{
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) <= kMaxFileSize;
    if (ok) {
        try {
            out.resize(static_cast<size_t>(st.st_size));
        } catch (...) {
            ok = false;
        }
    }
    size_t done = 0;
    while (ok && done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok;
}

int32_t Info(const char* path, ImageRawInfo& info)
{
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file))
        return kImageErrData;
    return pvxgim::ReadDescription(file, info);
}

int32_t Data(const char* path, pvxgim::Target target, void* pixels, void* palette)
{
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file))
        return kImageErrData;
    return pvxgim::ReadPixels(file, target, static_cast<uint8_t*>(pixels), palette);
}

} // namespace

namespace importsupport {
const char kFormatName[] = "PVX";
const ExtInfoRecord kExtensions[] = {{".PVX", "PVX.GIM"}};
const size_t kExtensionCount = std::size(kExtensions);
} // namespace importsupport

// The display name, and the EXIF item labels the program's table carries as well.
#define PVX_GIM_STRING_ROW(id, text) PVX_STRING_RESOURCE(id, text),
PVX_RESOURCE_TABLE = {
    {kImportInfoResource, "#1000", importsupport::kExtensions, sizeof importsupport::kExtensions},
    PVX_STRING_RESOURCE(2000, "Pelora Velostra"),
    PVX_EXIF_ITEM_STRINGS(PVX_GIM_STRING_ROW)
    {},
};
#undef PVX_GIM_STRING_ROW

int32_t ImageRawInfoExProc(const char* path, void*, ImageRawInfo* out, int32_t)
{
    ImageRawInfo info{};
    const int32_t status = Info(path, info);
    if (status == kImageOk && out)
        *out = info;
    return out ? status : kImageErrData;
}

int32_t ImageDIBInfoExProc(const char* path, void*, BITMAPINFOHEADER* out, int32_t)
{
    ImageRawInfo info{};
    const int32_t status = Info(path, info);
    if (status != kImageOk || !out)
        return out ? status : kImageErrData;
    BITMAPINFOHEADER h;
    h.biWidth = info.width;
    h.biHeight = info.height;
    h.biBitCount = static_cast<WORD>(pvxgim::DibBitCount(info.imageType));
    h.biXPelsPerMeter = static_cast<LONG>(info.dpiX * 39.370078740157474);
    h.biYPelsPerMeter = static_cast<LONG>(info.dpiY * 39.370078740157474);
    *out = h;
    return kImageOk;
}

int32_t ImageRawDataExProc(const char* path, void*, void* pixels, void* palette, const RECT*,
                           const SIZE*, const SIZE*, ImageProgressProc, int32_t, int32_t, intptr_t)
{
    try {
        return Data(path, pvxgim::Target::Raw, pixels, palette);
    } catch (...) {
        return kImageErrData;
    }
}

int32_t ImageDIBDataExProc(const char* path, void*, void* pixels, void* palette, const RECT*,
                           const SIZE*, const SIZE*, ImageProgressProc, int32_t, int32_t, intptr_t)
{
    try {
        return Data(path, pvxgim::Target::Dib, pixels, palette);
    } catch (...) {
        return kImageErrData;
    }
}
