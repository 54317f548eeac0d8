// A tiny exporter for the host tests. Variant 'X' has every entry point and lists "TSX" and
// "JPEG" through ExportExtProc; 'Y' has only the 13-argument ImageExportProc and lists ".TSY"
// and "JPEG" through its "EXPORTINFO" resource; it takes ImageType 11 only.
#include "media/plugins/tests/plugins/TestPluginControl.h"
#include "platform/system/ModuleResource.h"

#include <cstring>

extern "C" {
// C linkage keeps the name TestControl plain, and the tests look the block up by that name to
// steer this module.
TEST_CONTROL_EXPORT TestExporterControl TestControl;
}

namespace {

TestExporterControl& C = TestControl;

// Shared tail of every entry point. It counts the call and records the path and first pixel byte,
// 0 when no pixel pointer came. It then calls progress once with 1 of 2 and returns
// kImageCancelled if the answer is non-zero and cancelOnProgress is set, otherwise the status the
// test put in the block.
int32_t Finish(const char* path, const void* pixels, ImageProgressProc progress, intptr_t user)
{
    ++C.calls;
    // At most size - 1 bytes are copied, so the last byte keeps the zero the reset left and the
    // path stays terminated.
    std::strncpy(C.path, path ? path : "", sizeof C.path - 1);
    C.firstPixel = pixels ? *static_cast<const uint8_t*>(pixels) : 0;
    if (progress && progress(1, 2, user) && C.cancelOnProgress)
        return kImageCancelled;
    return C.status;
}

} // namespace

#if TEST_VARIANT == 'X'
int32_t ExportNameProc(char* out)
{
    std::memset(out, 'N', kExportNameSize); // fills the whole buffer: no NUL
    return 1;
}

int16_t ExportExtProc(char (*out)[kExtSlotSize])
{
    // The lower case here lets the tests see the host upper-case it; the return value is the
    // number of slots filled.
    std::strcpy(out[0], "tsx");
    std::strcpy(out[1], "JPEG");
    return 2;
}

// Accepts every image type, so X joins every filter.
int32_t ExportInfoProc(int32_t) { return 1; }

int32_t ImageExportMapProc(const char* path, int32_t imageType, const void* pixels, int32_t mapping,
                           int32_t tempFile, uint64_t mappingSize, int32_t bottomUp,
                           const void* palette, int32_t width, int32_t height, float dpiX,
                           float dpiY, int32_t stride, int32_t channels, int32_t bitsPerSample,
                           int32_t quality, const void* exif, uint32_t exifLength, const void* icc,
                           uint32_t iccLength, const void* tags, uint32_t tagsLength, int32_t jfif,
                           ImageProgressProc progress, intptr_t user)
{
    // 4 tells the tests the full-argument entry was chosen.
    C.entry = 4;
    C.args = ImageExportArgs{path, imageType, pixels, mapping, tempFile, mappingSize, bottomUp,
                             palette, width, height, dpiX, dpiY, stride, channels, bitsPerSample,
                             quality, exif, exifLength, icc, iccLength, tags, tagsLength, jfif,
                             progress, user};
    return Finish(path, pixels, progress, user);
}

int32_t ImageExportProc(const char* path, const void* pixels, const void*, int32_t, int32_t, float,
                        float, int32_t, int32_t, int32_t, int32_t, ImageProgressProc progress, int32_t)
{
    // 1 marks the plain entry. X has both entries, so the tests can see which one the host
    // prefers.
    C.entry = 1;
    return Finish(path, pixels, progress, 0);
}
#endif

#if TEST_VARIANT == 'Y'
// The rows list ".tsy" with its dot, and the host is expected to strip it. String 2000 supplies
// the display name, and the empty row ends the table.
static const ExtInfoRecord kRows[] = {{".tsy", "TESTY.GEX"}, {"JPEG", "TESTY.GEX"}};
PVX_RESOURCE_TABLE = {
    {"EXPORTINFO", "#1000", kRows, sizeof kRows},
    PVX_STRING_RESOURCE(2000, "Test Y"),
    {},
};

// Only type 11 is accepted, so type-12 filters and look-ups skip Y.
int32_t ExportInfoProc(int32_t type) { return type == 11; }

int32_t ImageExportProc(const char* path, const void* pixels, const void* palette, int32_t width,
                        int32_t height, float dpiX, float dpiY, int32_t stride, int32_t channels,
                        int32_t bitsPerSample, int32_t quality, ImageProgressProc progress,
                        int32_t imageType)
{
    C.entry = 1;
    // Arguments this entry doesn't receive stay zero, and Finish gets user 0 because no user value
    // is passed.
    C.args = ImageExportArgs{};
    C.args.imageType = imageType;
    C.args.palette = palette;
    C.args.width = width;
    C.args.height = height;
    C.args.dpiX = dpiX;
    C.args.dpiY = dpiY;
    C.args.stride = stride;
    C.args.channels = channels;
    C.args.bitsPerSample = bitsPerSample;
    C.args.quality = quality;
    return Finish(path, pixels, progress, 0);
}
#endif
