// Develib2: the camera image processing library. Colour matching of images in memory,
// ZRW camera raw files and their development, EXIF value texts and sharpening filters.
// Plain C functions exported by name; the calls keep global state and take no locks, so a
// caller serialises them (one thread at a time).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(DEVELIB2_BUILD)
#define DEVELIB2_API extern "C" __attribute__((visibility("default")))
#else
#define DEVELIB2_API extern "C"
#endif

// Result codes.
enum DSCResult : int {
    DSC_OK = 0,
    DSC_ERR_STATE = 1,        // bad state or profile; no raw context; missing plane file
    DSC_ERR_OUTSIDE = 2,      // pixel position outside the kept preview
    DSC_ERR_MEMORY = 3,
    DSC_ERR_NOT_RAW = 4,      // not a ZRW file, or a malformed or truncated one
    DSC_ERR_OPEN = 6,         // a file cannot be opened, created or replaced
    DSC_ERR_CANCELLED = 7,
    DSC_ERR_SHORT_WRITE = 8,
    DSC_ERR_NO_SPACE = 9,     // too little free space, or a short write of a temporary file
    DSC_ERR_MATCHING = 16,    // matching failure, or an argument the library cannot handle
    DSC_ERR_NO_DISPLAY = 17,
    DSC_ERR_PROFILE_USE = 18,
    DSC_ERR_PROFILE_REJECTED = 20,
    DSC_ERR_WRONG_CLASS = 21,
};

// An image plane in memory. Depth codes: 0 = 8 bits per sample (one byte); 1, 2, 3, 4 =
// 10, 12, 14, 16 bits, each in a little-endian 16-bit word. Layouts: 0 = R,G,B; 1 = B,G,R;
// 2 = four samples per pixel with R,G,B in samples 1..3 (sample 0 untouched). In files the
// record is written as its fixed 284-byte form (DSCImageFileSize) with a zero pixel slot.
struct DSCImage {
    uint8_t* pixels;
    uint32_t depth;
    uint32_t byteOrder; // 0x4949
    uint16_t height;
    uint16_t width;
    uint32_t layout;
    uint16_t stride;
    char tempPath[260];
};
inline constexpr size_t DSCImageFileSize = 284;

// Source and destination of a matching call. Ids: 1 = profile file (or, for the source
// with no path, profile bytes in memory); 27 and 28 stand for the built-in sRGB (24) and
// AdobeRGB1998 (17) as source, and mean "no matching" as destination; others are built-in
// colour-space ids of VCMLDSC2.
struct DSCProfilePair {
    int32_t destinationId;
    int32_t sourceId;
    const char* destinationPath;
    const char* sourcePath;
    const void* sourceBytes;
    uint32_t sourceByteCount;
    uint32_t reserved;
};

// Progress: done of total (always 100); returning 1 cancels the call, which gives 7.
using DSCProgressProc = int (*)(int done, int total, intptr_t user);

// Development settings of a raw file; 76 bytes, filled by DSCZRWInit from the file.
// Settings 1..3 are signed steps (-3..+3, or -5..+5 for model 9); 127 in setting 2 or 3
// switches its stages off. White balance choice (low byte): 0 as shot, 1..8 a preset of
// the model, DSC_WB_TEMPERATURE the colour temperature with the tint in `tint`.
// The exposure step (tenths of a stop) is `setting4High`.
struct DSCDevelopSettings {
    uint8_t setting0;
    int8_t setting1;          // saturation step
    int8_t setting2;          // tone (contrast) step
    int8_t setting3;          // sharpness step
    uint8_t setting4;         // RIF byte 4, written back by DSCZRWSaveFile
    uint8_t programIndex;
    uint8_t colorMode;        // 0 colour, 1 black and white
    uint8_t reserved7;
    uint16_t cameraValuesA[12];
    uint16_t cameraValuesB[12];
    uint8_t filterSetting;
    uint8_t reserved57[3];
    uint32_t whiteBalanceChoice;
    int16_t colorTemperature;
    int16_t whiteBalanceOption;
    int16_t tint;             // cleared by DSCZRWInit
    uint8_t setting4Low;
    int8_t setting4High;      // exposure step
    uint32_t modelNumber;     // 0, 2, 6, 7, 9 or 255
};
inline constexpr uint32_t DSC_WB_TEMPERATURE = 255;

struct DSCImageSize {
    uint16_t width;
    uint16_t height;
    uint32_t depth; // always 4 (16 bits)
};

static_assert(sizeof(DSCDevelopSettings) == 76);
static_assert(offsetof(DSCDevelopSettings, cameraValuesA) == 8);
static_assert(offsetof(DSCDevelopSettings, filterSetting) == 56);
static_assert(offsetof(DSCDevelopSettings, whiteBalanceChoice) == 60);
static_assert(offsetof(DSCDevelopSettings, tint) == 68);
static_assert(offsetof(DSCDevelopSettings, setting4Low) == 70);
static_assert(offsetof(DSCDevelopSettings, modelNumber) == 72);
static_assert(sizeof(DSCImageSize) == 8);

// The exports by ordinal (callers bind by name; the table keeps the original numbering).
struct DSCOrdinal {
    int ordinal;
    const char* name;
};
inline constexpr DSCOrdinal kDevelib2Ordinals[22] = {
    {1, "DSCColorMatchingExec"},        {2, "DSCGetZRWInfo"},
    {3, "DevelibInit"},                 {4, "DSCZRWInit"},
    {5, "DSCZRWPreviewExec"},           {6, "DSCZRWImagingExec"},
    {7, "DSCZRWSaveFile"},              {8, "DSCZRWEnd"},
    {9, "DevelibEnd"},                  {10, "DSCGetProfileSize"},
    {11, "DSCGetProfileData"},          {12, "DSCGetWBValue"},
    {13, "DSCSetCustomWBValue"},        {14, "DSCZRWGetPixelFromPreview"},
    {15, "DSCExifRationalToChar"},      {16, "DSCExifShortToChar"},
    {17, "DSCDisplayColorMatchingExec"}, {18, "DSCPrinterColorMatchingExec"},
    {19, "DSCExifLongToChar"},          {20, "DSCFilterExec"},
    {21, "DSCGetOSDefaultDisplayProfile"}, {22, "DSCGetICCProfileDescription"},
};

// Library set-up and end: nothing to do; any number of calls is fine.
DEVELIB2_API int DevelibInit();
DEVELIB2_API int DevelibEnd();

// Colour matching of an image in place (the first argument is ignored).
DEVELIB2_API int DSCColorMatchingExec(int ignored, DSCImage* image, DSCProfilePair pair,
                                      DSCProgressProc progress, intptr_t user);
DEVELIB2_API int DSCDisplayColorMatchingExec(int ignored, DSCImage* image, DSCProfilePair pair,
                                             DSCProgressProc progress, intptr_t user);
DEVELIB2_API int DSCPrinterColorMatchingExec(int ignored, DSCImage* image, DSCProfilePair pair,
                                             DSCProgressProc progress, intptr_t user);

// ICC bytes of a built-in space (id) or a profile file (id 1 and path). DSCGetProfileData
// copies only when the size matches the last one DSCGetProfileSize reported for them.
DEVELIB2_API int DSCGetProfileSize(int id, const char* path, uint32_t* size);
DEVELIB2_API int DSCGetProfileData(int id, const char* path, void* buffer);
// Description of a profile file; `out` holds at least 100 bytes.
DEVELIB2_API int DSCGetICCProfileDescription(const char* path, char* out);
// Path of the display profile; `out` holds at least 260 bytes. 17 when there is none.
DEVELIB2_API int DSCGetOSDefaultDisplayProfile(char* out);

// ZRW raw files.
DEVELIB2_API int DSCGetZRWInfo(const char* path, DSCDevelopSettings* settings, DSCImageSize* size);
DEVELIB2_API int DSCZRWInit(const char* path, DSCDevelopSettings* settings, DSCImageSize* size,
                            DSCProfilePair pair, int matching);
DEVELIB2_API int DSCZRWSaveFile(const char* newPath, const DSCDevelopSettings* settings);
DEVELIB2_API void DSCZRWEnd();

// Raw development.
DEVELIB2_API int DSCZRWPreviewExec(DSCImage* out, DSCDevelopSettings settings);
DEVELIB2_API int DSCZRWImagingExec(DSCImage* outA, DSCImage* outB, DSCImage* plane8,
                                   DSCImage* plane16, DSCDevelopSettings settings,
                                   DSCProgressProc progress, intptr_t user);
DEVELIB2_API int DSCGetWBValue(int preset, int* temperature, int* tint);
DEVELIB2_API int DSCSetCustomWBValue(int r, int g, int b, int* temperature, int* tint);
DEVELIB2_API int DSCZRWGetPixelFromPreview(int x, int y, int* r, int* g, int* b);

// EXIF value texts. Language 0 Japanese (code page 932 bytes), 1 English, 2 German,
// 3 French, 4 Spanish, 5 Chinese (code page 936 bytes); others English. `out` must hold
// DSCExifTextMax bytes; the text is always NUL-terminated within them.
inline constexpr size_t DSCExifTextMax = 64;
DEVELIB2_API int DSCExifRationalToChar(uint32_t numerator, uint32_t denominator, char* out,
                                       int selector, const char* model, int language);
DEVELIB2_API int DSCExifShortToChar(uint32_t value, char* out, int selector, const char* model,
                                    int language);
DEVELIB2_API int DSCExifLongToChar(uint32_t value, char* out, int selector, const char* model,
                                   int language);

// Sharpening of an image in place: kind 0..7, level 0..20, mode 0..3 (R, G, B, all).
// 1 for arguments it cannot handle (image untouched), 3 when memory runs out.
DEVELIB2_API int DSCFilterExec(int kind, int level, int mode, DSCImage* image);
