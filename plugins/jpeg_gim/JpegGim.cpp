// JPEG.GIM: the importer for JPEG files. Colour pictures come as bottom-up B, G, R rows
// (ImageType 11, or a 24-bit DIB), grey ones as ImageType 14 (an 8-bit DIB with a grey
// colour table); CMYK and YCCK files are turned into B, G, R.
#include "plugins/ImagePlugin.h"
#include "plugins/jpeg_gim/JpegGimDecoder.h"
#include "platform/system/ModuleResource.h"

#include <cstring>

using jpeggim::JpegInfo;

namespace {

// Extensions with their dots; the resource table below and ImportExtProc both use this table.
const ExtInfoRecord kExtensions[] = {
    {".JPG", "JPEG.GIM"}, {".JPEG", "JPEG.GIM"}, {".JPE", "JPEG.GIM"}, {".JFIF", "JPEG.GIM"}};

// Rows padded to a multiple of 4 bytes: width 97 in colour is 291 bytes, rounded up to 292; in
// grey it is 97, rounded up to 100.
int64_t Stride(const JpegInfo& info)
{
    return (static_cast<int64_t>(info.width) * (info.grey ? 1 : 3) + 3) / 4 * 4;
}

} // namespace

PVX_RESOURCE_TABLE = {
    {kImportInfoResource, "#1000", kExtensions, sizeof kExtensions},
    PVX_STRING_RESOURCE(2000, "JPEG"),
    {},
};

// Writes the format name when out is given and always reports 1.
int32_t ImportNameProc(char* out)
{
    if (out)
        std::strcpy(out, "JPEG");
    return 1;
}

// Copies at most max extension slots and returns how many; a null out gives 0.
int16_t ImportExtProc(char (*out)[kExtSlotSize], int16_t max)
{
    int16_t n = 0;
    for (const ExtInfoRecord& row : kExtensions) {
        if (!out || n >= max)
            break;
        std::memcpy(out[n++], row.ext, kExtSlotSize);
    }
    return n;
}

int32_t ImportCapProc(void)
{
    return 0; // the host applies crop and size requests
}

int32_t ImageRawInfoExProc(const char* path, void*, ImageRawInfo* out, int32_t)
{
    JpegInfo info;
    const ImageStatus status = jpeggim::ReadInfo(path, &info);
    // A null out is a data error even when the header reads well.
    if (status != kImageOk || !out)
        return out ? status : kImageErrData;
    *out = ImageRawInfo{info.grey ? 14 : 11, 1, info.width, info.height, info.dpiX, info.dpiY,
                        info.grey ? 1 : 3, 8, 0};
    return kImageOk;
}

int32_t ImageRawDataExProc(const char* path, void*, void* pixels, void*, const RECT*, const SIZE*,
                           const SIZE*, ImageProgressProc progress, int32_t, int32_t, intptr_t user)
{
    JpegInfo info;
    const ImageStatus status = jpeggim::ReadInfo(path, &info);
    if (status != kImageOk)
        return status;
    // Decode reads the header again and checks it against this info before it writes into the
    // host's buffer.
    return jpeggim::Decode(path, info, static_cast<uint8_t*>(pixels), Stride(info), progress, user);
}

int32_t ImageDIBInfoExProc(const char* path, void*, BITMAPINFOHEADER* out, int32_t)
{
    JpegInfo info;
    const ImageStatus status = jpeggim::ReadInfo(path, &info);
    if (status != kImageOk || !out)
        return out ? status : kImageErrData;
    BITMAPINFOHEADER h;
    h.biWidth = info.width;
    h.biHeight = info.height;
    h.biBitCount = info.grey ? 8 : 24;
    // Stride times rows: 292 x 61 = 17812 bytes for a 97 x 61 colour picture.
    h.biSizeImage = static_cast<DWORD>(Stride(info) * info.height);
    // Dots per inch to dots per metre, rounded: 300 dpi gives 11811.
    h.biXPelsPerMeter = static_cast<LONG>(info.dpiX / 0.0254f + 0.5f);
    h.biYPelsPerMeter = static_cast<LONG>(info.dpiY / 0.0254f + 0.5f);
    // Grey DIBs carry a 256-entry table, which ImageDIBDataExProc fills.
    h.biClrUsed = info.grey ? 256 : 0;
    *out = h;
    return kImageOk;
}

int32_t ImageDIBDataExProc(const char* path, void*, void* pixels, void* palette, const RECT*,
                           const SIZE*, const SIZE*, ImageProgressProc progress, int32_t, int32_t,
                           intptr_t user)
{
    JpegInfo info;
    const ImageStatus status = jpeggim::ReadInfo(path, &info);
    if (status != kImageOk)
        return status;
    // An identity grey ramp: entry i has blue, green and red all equal to i, so pixel value 77
    // shows as grey 77.
    if (info.grey && palette) {
        auto* table = static_cast<RGBQUAD*>(palette);
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    return jpeggim::Decode(path, info, static_cast<uint8_t*>(pixels), Stride(info), progress, user);
}
