// A tiny importer for the host tests. Variants (TEST_VARIANT): 'A' lists its extensions
// through ImportExtProc, 'B' only through its "IMPORTINFO" resource, 'C' through neither.
#include "media/plugins/tests/plugins/TestPluginControl.h"
#include "platform/system/ModuleResource.h"

#include <chrono>
#include <cstring>
#include <thread>

extern "C" {
TEST_CONTROL_EXPORT TestImporterControl TestControl;
}

namespace {

TestImporterControl& C = TestControl;

struct Busy {
    Busy()
    {
        int n = ++C.concurrent;
        int m = C.maxConcurrent.load();
        while (n > m && !C.maxConcurrent.compare_exchange_weak(m, n)) {
        }
        ++C.dataCalls;
        if (C.sleepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(C.sleepMs));
    }
    ~Busy() { --C.concurrent; }
};

void Record(const RECT* crop, const SIZE* size, const SIZE* second, void* palette, int32_t hostValue,
            int32_t flags, intptr_t user)
{
    C.hadCrop = crop != nullptr;
    C.hadSecond = second != nullptr;
    if (crop)
        C.crop = *crop;
    if (size)
        C.size = *size;
    if (second)
        C.second = *second;
    C.hadPalette = palette != nullptr;
    C.hostValue = hostValue;
    C.dataFlags = flags;
    C.user = user;
}

// Fills `height` rows of `stride` bytes with a pattern the tests recompute; asks the progress
// callback after each row.
int32_t Fill(void* pixels, int64_t stride, int64_t height, ImageProgressProc progress, intptr_t user)
{
    if (!C.writeRows)
        return C.dataStatus;
    auto* p = static_cast<uint8_t*>(pixels);
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t i = 0; i < stride; ++i)
            p[y * stride + i] = static_cast<uint8_t>(y * 7 + i);
        ++C.progressCalls;
        if (progress && progress(static_cast<int32_t>(y + 1), static_cast<int32_t>(height), user) && C.cancelOnProgress)
            return 0x30007; // high bits are not the host's business
    }
    return C.dataStatus;
}

} // namespace

#if TEST_VARIANT == 'A'
int16_t ImportExtProc(char (*out)[kExtSlotSize], int16_t max)
{
    static const char* exts[] = {".tsa", ".SHR"};
    const int n = C.writeAllSlots ? max : 2;
    for (int i = 0; i < n && i < max; ++i)
        std::strncpy(out[i], i < 2 ? exts[i] : ".ZZZ", kExtSlotSize);
    if (C.unterminatedExt)
        std::memcpy(out[0], ".ABCDEFG", 8);
    return static_cast<int16_t>(C.extCount != -1 ? C.extCount : n);
}
#endif

#if TEST_VARIANT == 'B'
static const ExtInfoRecord kRows[] = {{".tsb", "TESTB.GIM"}, {".SHR", "TESTB.GIM"}};
PVX_RESOURCE_TABLE = {
    {"IMPORTINFO", "#1000", kRows, sizeof kRows},
    PVX_STRING_RESOURCE(2000, "Test B"),
    {},
};
#endif

int32_t ImportCapProc(void) { return C.caps; }

int32_t ImageRawInfoExProc(const char*, void*, ImageRawInfo* out, int32_t flags)
{
    C.infoFlags = flags;
    *out = C.info;
    return C.infoStatus;
}

int32_t ImageRawDataExProc(const char*, void*, void* pixels, void* palette, const RECT* crop,
                           const SIZE* size, const SIZE* second, ImageProgressProc progress,
                           int32_t hostValue, int32_t flags, intptr_t user)
{
    Busy busy;
    Record(crop, size, second, palette, hostValue, flags, user);
    const ImageRawInfo& i = C.info;
    const int bits = i.bitsPerSample == 15 ? 16 : i.bitsPerSample;
    const int64_t stride = (static_cast<int64_t>(i.width) * i.channels * bits + 31) / 32 * 4;
    if (palette) {
        auto* q = static_cast<RGBQUAD*>(palette);
        for (int e = 0; e < ImportPaletteEntries(i.imageType); ++e)
            q[e] = RGBQUAD{static_cast<BYTE>(e), static_cast<BYTE>(e), static_cast<BYTE>(e), 0};
    }
    return Fill(pixels, stride, i.height, progress, user);
}

int32_t ImageDIBInfoExProc(const char*, void*, BITMAPINFOHEADER* out, int32_t flags)
{
    C.infoFlags = flags;
    *out = C.dib;
    return C.infoStatus;
}

int32_t ImageDIBDataExProc(const char*, void*, void* pixels, void* palette, const RECT* crop,
                           const SIZE* size, const SIZE* second, ImageProgressProc progress,
                           int32_t hostValue, int32_t flags, intptr_t user)
{
    Busy busy;
    Record(crop, size, second, palette, hostValue, flags, user);
    const BITMAPINFOHEADER& h = C.dib;
    const int bits = h.biBitCount == 15 ? 16 : h.biBitCount;
    const int64_t stride = (static_cast<int64_t>(h.biWidth) * bits + 31) / 32 * 4;
    if (palette) {
        const int n = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? 1 << h.biBitCount : 3;
        auto* q = static_cast<RGBQUAD*>(palette);
        for (int e = 0; e < n; ++e)
            q[e] = RGBQUAD{static_cast<BYTE>(e), 0, 0, 0};
    }
    return Fill(pixels, stride, h.biHeight, progress, user);
}
