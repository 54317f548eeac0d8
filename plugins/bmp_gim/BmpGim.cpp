// BMP.GIM: the importer for Windows bitmap files of 1, 4, 8, 16, 24 and 32 bits, uncompressed,
// bit-field or run-length encoded, with 40-byte or longer (V4, V5) headers, bottom-up or
// top-down. Pictures always come out as bottom-up rows.
#include "plugins/ImagePlugin.h"
#include "plugins/bmp_gim/BmpReader.h"
#include "plugins/bmp_gim/ImportEntries.h"
#include "platform/system/ModuleResource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

using bmpgim::BmpHeader;

namespace {

// Opens the file only long enough to parse its header; the descriptor is closed whatever
// ReadHeader returns, and a null path reports an open failure.
ImageStatus ReadHeaderOf(const char* path, BmpHeader& h)
{
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return kImageErrOpen;
    const ImageStatus s = bmpgim::ReadHeader(fd, h);
    ::close(fd);
    return s;
}

struct TypeRow {
    int bits;
    int32_t type, channels, bitsPerSample, indexed;
};
// One row per bit count the reader accepts, giving the ImageType, channel count, bits per sample
// and indexed flag reported for it; 16-bit files are reported as 5-bit channels.
constexpr TypeRow kTypes[] = {
    {1, 1, 1, 1, 1}, {4, 4, 1, 4, 1}, {8, 8, 1, 8, 1},
    {16, 9, 3, 5, 1}, {24, 11, 3, 8, 0}, {32, 12, 4, 8, 0},
};

} // namespace

namespace importsupport {
const char kFormatName[] = "BMP";
const ExtInfoRecord kExtensions[] = {{".BMP", "BMP.GIM"}};
const size_t kExtensionCount = std::size(kExtensions);
} // namespace importsupport

PVX_RESOURCE_TABLE = {
    {kImportInfoResource, "#1000", importsupport::kExtensions, sizeof importsupport::kExtensions},
    PVX_STRING_RESOURCE(2000, "BMP"),
    {},
};

int32_t ImageDIBInfoExProc(const char* path, void*, BITMAPINFOHEADER* out, int32_t)
{
    BmpHeader h;
    if (ImageStatus s = ReadHeaderOf(path, h); s != kImageOk)
        return s;
    if (!out)
        return kImageErrData;
    // What the data call delivers: a plain bottom-up DIB with a full colour table.
    BITMAPINFOHEADER info = h.info;
    // A top-down file still reports a positive height because ReadPixels flips its rows, and RLE
    // and bit-field files report BI_RGB because their pixels are delivered decoded.
    info.biSize = 40;
    info.biHeight = h.height;
    info.biCompression = BI_RGB;
    info.biSizeImage = 0;
    info.biClrUsed = 0;
    info.biClrImportant = 0;
    *out = info;
    return kImageOk;
}

int32_t ImageRawInfoExProc(const char* path, void*, ImageRawInfo* out, int32_t)
{
    BmpHeader h;
    if (ImageStatus s = ReadHeaderOf(path, h); s != kImageOk)
        return s;
    if (!out)
        return kImageErrData;
    // ReadHeader accepts only the six bit counts listed in kTypes, so a parsed header always finds
    // its row. Resolution turns pixels per metre into dots per inch, e.g. 3780 × 0.0254 ≈ 96.
    for (const TypeRow& row : kTypes) {
        if (row.bits != h.info.biBitCount)
            continue;
        *out = ImageRawInfo{row.type, 1, h.width, h.height,
                            static_cast<float>(h.info.biXPelsPerMeter * 0.0254),
                            static_cast<float>(h.info.biYPelsPerMeter * 0.0254),
                            row.channels, row.bitsPerSample, row.indexed};
        return kImageOk;
    }
    return kImageErrData;
}

int32_t ImageDIBDataExProc(const char* path, void*, void* pixels, void* palette, const RECT*,
                           const SIZE*, const SIZE*, ImageProgressProc progress, int32_t, int32_t,
                           intptr_t user)
{
    // The region and size arguments are ignored: the whole picture is always read, into the DIB
    // form here and into the raw form in ImageRawDataExProc.
    return bmpgim::ReadPixels(path, bmpgim::Target::Dib, static_cast<uint8_t*>(pixels), palette,
                              progress, user);
}

int32_t ImageRawDataExProc(const char* path, void*, void* pixels, void* palette, const RECT*,
                           const SIZE*, const SIZE*, ImageProgressProc progress, int32_t, int32_t,
                           intptr_t user)
{
    return bmpgim::ReadPixels(path, bmpgim::Target::Raw, static_cast<uint8_t*>(pixels), palette,
                              progress, user);
}
