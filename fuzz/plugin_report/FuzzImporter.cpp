// An importer whose every answer comes from the fuzz input: the extension slots and their
// count, the raw and DIB descriptions and the statuses. It fills exactly what the contract
// gives it (the buffers the host sized from those descriptions), like a correct importer that
// reports strange things.
#include "plugins/ImagePlugin.h"

#include <algorithm>
#include <cstring>

extern "C" {
struct FuzzReport {
    const uint8_t* data;
    size_t size;
};
PVX_PLUGIN_EXPORT FuzzReport FuzzInput;
}

namespace {

// Bytes of the input at a fixed place; zeros past its end.
void Take(size_t offset, void* out, size_t n)
{
    std::memset(out, 0, n);
    if (offset < FuzzInput.size)
        std::memcpy(out, FuzzInput.data + offset, std::min(n, FuzzInput.size - offset));
}

constexpr size_t kExtCount = 0, kExtSlots = 2, kRawStatus = 258, kRawInfo = 262, kDibHeader = 298, kDataStatus = 338;

int64_t Stride(int64_t width, int bits)
{
    return (width * (bits == 15 ? 16 : bits) + 31) / 32 * 4;
}

} // namespace

int16_t ImportExtProc(char (*out)[kExtSlotSize], int16_t max)
{
    int16_t count = 0;
    Take(kExtCount, &count, 2);
    Take(kExtSlots, out, static_cast<size_t>(max) * kExtSlotSize);
    return count;
}

int32_t ImportCapProc(void) { return 2; }

int32_t ImageRawInfoExProc(const char*, void*, ImageRawInfo* out, int32_t)
{
    int32_t status = 0;
    Take(kRawStatus, &status, 4);
    Take(kRawInfo, out, sizeof *out);
    return status;
}

int32_t ImageRawDataExProc(const char*, void*, void* pixels, void* palette, const RECT*, const SIZE*,
                           const SIZE*, ImageProgressProc progress, int32_t, int32_t, intptr_t user)
{
    ImageRawInfo info;
    Take(kRawInfo, &info, sizeof info);
    const int64_t stride = Stride(info.width, info.channels * info.bitsPerSample);
    std::memset(pixels, 0x5A, static_cast<size_t>(stride * info.height));
    if (palette)
        std::memset(palette, 0x33, static_cast<size_t>(ImportPaletteEntries(info.imageType)) * 4);
    int32_t status = 0;
    Take(kDataStatus, &status, 4);
    return progress(1, 1, user) ? kImageCancelled : status;
}

int32_t ImageDIBInfoExProc(const char*, void*, BITMAPINFOHEADER* out, int32_t)
{
    Take(kDibHeader, out, sizeof *out);
    return 0;
}

int32_t ImageDIBDataExProc(const char*, void*, void* pixels, void* palette, const RECT*, const SIZE*,
                           const SIZE*, ImageProgressProc, int32_t, int32_t, intptr_t)
{
    BITMAPINFOHEADER h;
    Take(kDibHeader, &h, sizeof h);
    std::memset(pixels, 0xA5, static_cast<size_t>(Stride(h.biWidth, h.biBitCount) * h.biHeight));
    const uint32_t entries = h.biClrUsed ? h.biClrUsed
                             : h.biBitCount == 15 || h.biBitCount == 16 || h.biBitCount == 32 ? 3
                             : h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
    if (palette)
        std::memset(palette, 0x11, entries * 4);
    int32_t status = 0;
    Take(kDataStatus, &status, 4);
    return status;
}
