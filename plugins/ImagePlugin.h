// The one contract between the programs and every importer (".GIM") and exporter (".GEX")
// plug-in: the exported entry points with their exact argument lists, the records that cross
// the boundary, the status codes and the extension resources. Plug-ins are shared objects
// exporting these names with C linkage; hosts look them up by name (platform/system/Module.h).
//
// 64-bit forms: pointers and the callback's user value are pointer-sized; records that are
// stored or copied as bytes (ImageRawInfo, ExtInfoRecord, TiffTagEntry) keep their exact
// layouts, checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system/WinTypes.h"

#define PVX_PLUGIN_EXPORT __attribute__((visibility("default")))

extern "C" {

// Every status result carries one of these in its low 16 bits; hosts read only those bits
// (ImageStatusOf).
enum ImageStatus : int32_t {
    kImageOk = 0,
    kImageErrNoMemory = 1, // cannot open, or out of memory
    kImageErrOpen = 2,
    kImageErrRead = 3,
    kImageErrWrite = 4,
    kImageErrSize = 5, // size or seek failed
    kImageErrData = 6, // unsupported or bad data
    kImageCancelled = 7,
};

// Progress: (done, total, user). A non-zero result asks the plug-in to stop; it then returns
// kImageCancelled. `user` is the value the caller handed over, pointer-sized.
typedef int32_t (*ImageProgressProc)(int32_t done, int32_t total, intptr_t user);

// What ImageRawInfoExProc reports: nine 32-bit fields in this order. The first eight are the
// eight values the message document's image header stores.
struct ImageRawInfo {
    int32_t imageType;
    int32_t bottomUp; // 1: the first row in the buffer is the picture's bottom row
    int32_t width;
    int32_t height;
    float dpiX;
    float dpiY;
    int32_t channels;
    int32_t bitsPerSample;
    int32_t indexed; // 1: samples are palette indices
};
static_assert(sizeof(ImageRawInfo) == 36);
static_assert(offsetof(ImageRawInfo, dpiX) == 16 && offsetof(ImageRawInfo, indexed) == 32);

// One row of the "IMPORTINFO" or "EXPORTINFO" resource (id 1000): 40 bytes. Both texts are
// NUL-padded but need not be NUL-terminated when they fill their field; read them with strnlen.
// Importers write the extension with its dot (".TIF"); exporters may write it either way.
struct ExtInfoRecord {
    char ext[8];
    char module[32];
};
static_assert(sizeof(ExtInfoRecord) == 40);

// The extra TIFF tags handed to exporters: 68 bytes, little-endian. `tag` holds the 16-bit
// tag in its low half. For 282 and 283 `value` starts with the 12-byte rational record
// (numerator, denominator, sign 1 or 255 for minus); otherwise it is NUL-terminated text.
struct TiffTagEntry {
    uint32_t tag;
    uint8_t value[64];
};
static_assert(sizeof(TiffTagEntry) == 68);

} // extern "C"

inline constexpr const char* kImportInfoResource = "IMPORTINFO";
inline constexpr const char* kExportInfoResource = "EXPORTINFO";
inline constexpr uint32_t kExtInfoResourceId = 1000;
inline constexpr uint32_t kPluginDisplayNameString = 2000; // string id of a plug-in's name
inline constexpr int kExtSlotSize = 8;    // bytes per extension slot of ImportExtProc/ExportExtProc
inline constexpr int kMaxExtSlots = 32;   // slots the hosts offer; larger counts are clamped
inline constexpr int kExportNameSize = 256;

// Capability bit of ImportCapProc: the importer applies the crop and size request itself.
inline constexpr int32_t kImportCapCropsItself = 2;

// Flags of the info and data calls.
inline constexpr int32_t kImportFlagOption1 = 1;     // host default on
inline constexpr int32_t kImportFlagCropRequest = 2; // crop rectangle and target size are set
inline constexpr int32_t kImportFlagOption4 = 4;     // host default on

// Handle slots of the exporter calls when the pixels are not in a mapping or temporary file.
// (Descriptors stand in for the platform handles, and 0 is a valid descriptor.)
inline constexpr int32_t kPluginNoHandle = -1;

// The EXIF and ICC blocks go out as JPEG marker payloads: at most 65,533 bytes each (the
// segment length word counts itself). The ICC block for a JPEG target is a row of complete
// APP2 payloads, each "ICC_PROFILE", NUL, sequence number (from 1), count, then up to 65,519
// profile bytes; every chunk but the last is exactly kMaxMarkerPayload long, so an exporter
// writes one APP2 per kMaxMarkerPayload bytes of the block.
inline constexpr uint32_t kMaxMarkerPayload = 65533;
inline constexpr uint32_t kIccChunkHeaderSize = 14;
inline constexpr uint32_t kIccChunkDataMax = kMaxMarkerPayload - kIccChunkHeaderSize;

inline ImageStatus ImageStatusOf(int32_t result)
{
    return static_cast<ImageStatus>(result & 0xFFFF);
}

// Palette entries (4 bytes each, BGRX) of the host-allocated palette buffer for an ImageType.
// The masked types (9, 12, 15, 17, 19) get room for their three 32-bit channel masks.
constexpr int ImportPaletteEntries(int32_t imageType)
{
    switch (imageType) {
    case 1:
        return 2;
    case 2: case 3: case 4:
        return 16;
    case 5: case 6: case 7: case 8: case 10: case 14:
        return 256;
    case 9: case 12: case 15: case 17: case 19:
        return 3;
    default:
        return 0;
    }
}

// ---- Importer entry points -----------------------------------------------------------------
//
// The two data calls take the eleven arguments of ImageImportArgs, in this order:
//   path, reserved (null from every caller), pixel buffer (host-allocated, sized from the info
//   call), palette buffer (ImportPaletteEntries x 4 bytes, null when 0), crop rectangle or
//   null, target size or null, second size or null, progress callback, host value, flags,
//   user value for the callback.
// Raw data: rows as ImageRawInfo describes them, each padded to a multiple of 4 bytes.
// DIB data: rows bottom-up, padded to 4 bytes; the colour table goes to the palette buffer.

extern "C" {
PVX_PLUGIN_EXPORT int32_t ImportNameProc(char* out);
PVX_PLUGIN_EXPORT int16_t ImportExtProc(char (*out)[kExtSlotSize], int16_t max);
PVX_PLUGIN_EXPORT int32_t ImportCapProc(void);
PVX_PLUGIN_EXPORT int32_t ImageRawInfoExProc(const char* path, void* reserved, ImageRawInfo* out,
                                             int32_t flags);
PVX_PLUGIN_EXPORT int32_t ImageRawDataExProc(const char* path, void* reserved, void* pixels,
                                             void* palette, const RECT* crop, const SIZE* size,
                                             const SIZE* secondSize, ImageProgressProc progress,
                                             int32_t hostValue, int32_t flags, intptr_t user);
PVX_PLUGIN_EXPORT int32_t ImageDIBInfoExProc(const char* path, void* reserved,
                                             BITMAPINFOHEADER* out, int32_t flags);
PVX_PLUGIN_EXPORT int32_t ImageDIBDataExProc(const char* path, void* reserved, void* pixels,
                                             void* palette, const RECT* crop, const SIZE* size,
                                             const SIZE* secondSize, ImageProgressProc progress,
                                             int32_t hostValue, int32_t flags, intptr_t user);
}

using ImportNameProcFn = decltype(&ImportNameProc);
using ImportExtProcFn = decltype(&ImportExtProc);
using ImportCapProcFn = decltype(&ImportCapProc);
using ImageRawInfoExProcFn = decltype(&ImageRawInfoExProc);
using ImageRawDataExProcFn = decltype(&ImageRawDataExProc);
using ImageDIBInfoExProcFn = decltype(&ImageDIBInfoExProc);
using ImageDIBDataExProcFn = decltype(&ImageDIBDataExProc);

// The eleven arguments of a data call, gathered by the host.
struct ImageImportArgs {
    const char* path = nullptr;
    void* reserved = nullptr;
    void* pixels = nullptr;
    void* palette = nullptr;
    const RECT* crop = nullptr;
    const SIZE* size = nullptr;
    const SIZE* secondSize = nullptr;
    ImageProgressProc progress = nullptr;
    int32_t hostValue = 0;
    int32_t flags = 0;
    intptr_t user = 0;
};

// ---- Exporter entry points -----------------------------------------------------------------
//
// ImageExportArgs, the 25 arguments of ImageExportMapProc in slot order:
//    0 target path (the exporter removes an existing file and creates it anew)
//    1 ImageType of the pixels (0: derive it from channels and bits per sample)
//    2 pixels, or null when they are kept in a temporary file (slot 4)
//    3 descriptor of the pixels' memory mapping, or kPluginNoHandle
//    4 descriptor of the temporary file holding the pixels, or kPluginNoHandle
//    5 byte size of the mapping
//    6 bottom-up flag      7 palette (4 bytes an entry) or null
//    8 width   9 height   10 dpi x   11 dpi y   12 row stride   13 channels   14 bits per sample
//   15 JPEG quality 1..100
//   16/17 EXIF block and length (JPEG targets: an APP1 payload "Exif\0\0"...; TIFF targets:
//         a bare Exif IFD with offsets from its own start), or null and 0
//   18/19 ICC block and length (JPEG targets: APP2 payloads as above; TIFF targets: the bare
//         profile), or null and 0
//   20/21 extra TIFF tags (TiffTagEntry rows) and their length in bytes, or null and 0
//   22 write-JFIF flag    23 progress callback    24 user value for the callback
// ImageExportWithDataProc leaves out slots 3 to 5; ImageExportExProc takes slots 0-2 and 6-15,
// then the callback and the user value; ImageExportProc is the oldest, 13-argument form.

extern "C" {
PVX_PLUGIN_EXPORT int32_t ExportNameProc(char* out /* kExportNameSize bytes */);
PVX_PLUGIN_EXPORT int16_t ExportExtProc(char (*out)[kExtSlotSize] /* kMaxExtSlots slots */);
PVX_PLUGIN_EXPORT int32_t ExportInfoProc(int32_t imageType);
PVX_PLUGIN_EXPORT int32_t ImageExportMapProc(
    const char* path, int32_t imageType, const void* pixels, int32_t mapping, int32_t tempFile,
    uint64_t mappingSize, int32_t bottomUp, const void* palette, int32_t width, int32_t height,
    float dpiX, float dpiY, int32_t stride, int32_t channels, int32_t bitsPerSample,
    int32_t quality, const void* exif, uint32_t exifLength, const void* icc, uint32_t iccLength,
    const void* tags, uint32_t tagsLength, int32_t jfif, ImageProgressProc progress,
    intptr_t user);
PVX_PLUGIN_EXPORT int32_t ImageExportWithDataProc(
    const char* path, int32_t imageType, const void* pixels, int32_t bottomUp,
    const void* palette, int32_t width, int32_t height, float dpiX, float dpiY, int32_t stride,
    int32_t channels, int32_t bitsPerSample, int32_t quality, const void* exif,
    uint32_t exifLength, const void* icc, uint32_t iccLength, const void* tags,
    uint32_t tagsLength, int32_t jfif, ImageProgressProc progress, intptr_t user);
PVX_PLUGIN_EXPORT int32_t ImageExportExProc(
    const char* path, int32_t imageType, const void* pixels, int32_t bottomUp,
    const void* palette, int32_t width, int32_t height, float dpiX, float dpiY, int32_t stride,
    int32_t channels, int32_t bitsPerSample, int32_t quality, ImageProgressProc progress,
    intptr_t user);
PVX_PLUGIN_EXPORT int32_t ImageExportProc(const char* path, const void* pixels,
                                          const void* palette, int32_t width, int32_t height,
                                          float dpiX, float dpiY, int32_t stride,
                                          int32_t channels, int32_t bitsPerSample,
                                          int32_t quality, ImageProgressProc progress,
                                          int32_t imageType);
}

using ExportNameProcFn = decltype(&ExportNameProc);
using ExportExtProcFn = decltype(&ExportExtProc);
using ExportInfoProcFn = decltype(&ExportInfoProc);
using ImageExportMapProcFn = decltype(&ImageExportMapProc);
using ImageExportWithDataProcFn = decltype(&ImageExportWithDataProc);
using ImageExportExProcFn = decltype(&ImageExportExProc);
using ImageExportProcFn = decltype(&ImageExportProc);

// The 25 arguments of ImageExportMapProc, gathered by the host.
struct ImageExportArgs {
    const char* path = nullptr;
    int32_t imageType = 0;
    const void* pixels = nullptr;
    int32_t mapping = kPluginNoHandle;
    int32_t tempFile = kPluginNoHandle;
    uint64_t mappingSize = 0;
    int32_t bottomUp = 0;
    const void* palette = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    float dpiX = 0;
    float dpiY = 0;
    int32_t stride = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    int32_t quality = 0;
    const void* exif = nullptr;
    uint32_t exifLength = 0;
    const void* icc = nullptr;
    uint32_t iccLength = 0;
    const void* tags = nullptr;
    uint32_t tagsLength = 0;
    int32_t jfif = 0;
    ImageProgressProc progress = nullptr;
    intptr_t user = 0;
};
