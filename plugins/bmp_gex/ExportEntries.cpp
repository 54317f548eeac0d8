// The entry points every exporter exports: its name, extensions and types, and the four write
// calls, each a narrower form of the full ImageExportMapProc call. The plug-in supplies the
// data and WriteImage.
#include "plugins/bmp_gex/ExportSupport.h"

#include <algorithm>
#include <cstring>

// Copies the format name into the host's buffer when one is given; the result is 1 either way.
int32_t ExportNameProc(char* out)
{
    if (out)
        std::strcpy(out, exportsupport::kFormatName);
    return 1;
}

int16_t ExportExtProc(char (*out)[kExtSlotSize])
{
    if (!out)
        return 0;
    // Gives at most kMaxExtSlots extensions even if the exporter lists more; the count returned is
    // the number of slots filled, and a null buffer yields 0.
    const size_t n = std::min<size_t>(exportsupport::kExtensionCount, kMaxExtSlots);
    // Each slot receives a full kExtSlotSize bytes from the record's ext field, including any
    // bytes the name itself does not use.
    for (size_t i = 0; i < n; ++i)
        std::memcpy(out[i], exportsupport::kExtensions[i].ext, kExtSlotSize);
    return static_cast<int16_t>(n);
}

// Answers whether this exporter takes the given ImageType by handing it to the exporter's own
// Accepts.
int32_t ExportInfoProc(int32_t imageType)
{
    return exportsupport::Accepts(imageType);
}

// The widest export call: each of the three narrower calls below ends here after filling in
// defaults, and all 25 arguments go into one ImageExportArgs for the exporter's WriteImage.
int32_t ImageExportMapProc(const char* path, int32_t imageType, const void* pixels, int32_t mapping,
                           int32_t tempFile, uint64_t mappingSize, int32_t bottomUp,
                           const void* palette, int32_t width, int32_t height, float dpiX, float dpiY,
                           int32_t stride, int32_t channels, int32_t bitsPerSample, int32_t quality,
                           const void* exif, uint32_t exifLength, const void* icc, uint32_t iccLength,
                           const void* tags, uint32_t tagsLength, int32_t jfif,
                           ImageProgressProc progress, intptr_t user)
{
    try {
        // The arguments are listed in parameter order, so they must stay in step with the member
        // order of ImageExportArgs.
        return exportsupport::WriteImage(ImageExportArgs{
            path, imageType, pixels, mapping, tempFile, mappingSize, bottomUp, palette, width,
            height, dpiX, dpiY, stride, channels, bitsPerSample, quality, exif, exifLength, icc,
            iccLength, tags, tagsLength, jfif, progress, user});
    } catch (...) {
        return kImageErrNoMemory; // nothing may leave the plug-in
    }
}

int32_t ImageExportWithDataProc(const char* path, int32_t imageType, const void* pixels,
                                int32_t bottomUp, const void* palette, int32_t width, int32_t height,
                                float dpiX, float dpiY, int32_t stride, int32_t channels,
                                int32_t bitsPerSample, int32_t quality, const void* exif,
                                uint32_t exifLength, const void* icc, uint32_t iccLength,
                                const void* tags, uint32_t tagsLength, int32_t jfif,
                                ImageProgressProc progress, intptr_t user)
{
    // Calls without a mapping or a temporary file: both are given as kPluginNoHandle, and the
    // mapping size as 0.
    return ImageExportMapProc(path, imageType, pixels, kPluginNoHandle, kPluginNoHandle, 0, bottomUp,
                              palette, width, height, dpiX, dpiY, stride, channels, bitsPerSample,
                              quality, exif, exifLength, icc, iccLength, tags, tagsLength, jfif,
                              progress, user);
}

int32_t ImageExportExProc(const char* path, int32_t imageType, const void* pixels, int32_t bottomUp,
                          const void* palette, int32_t width, int32_t height, float dpiX, float dpiY,
                          int32_t stride, int32_t channels, int32_t bitsPerSample, int32_t quality,
                          ImageProgressProc progress, intptr_t user)
{
    // Adds no EXIF, ICC or tag blocks (null, length 0) and sets the JFIF flag to the exporter's
    // kExFormJfif value.
    return ImageExportWithDataProc(path, imageType, pixels, bottomUp, palette, width, height, dpiX,
                                   dpiY, stride, channels, bitsPerSample, quality, nullptr, 0,
                                   nullptr, 0, nullptr, 0, exportsupport::kExFormJfif, progress,
                                   user);
}

int32_t ImageExportProc(const char* path, const void* pixels, const void* palette, int32_t width,
                        int32_t height, float dpiX, float dpiY, int32_t stride, int32_t channels,
                        int32_t bitsPerSample, int32_t quality, ImageProgressProc progress,
                        int32_t imageType)
{
    // The oldest form takes the type last and has no orientation or user value, so rows are
    // declared bottom-up (1) and the user value passed on is 0.
    return ImageExportExProc(path, imageType, pixels, 1, palette, width, height, dpiX, dpiY, stride,
                             channels, bitsPerSample, quality, progress, 0);
}
