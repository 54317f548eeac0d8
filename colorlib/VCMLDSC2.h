/* VCMLDSC2: colour-management library (ICC profiles, colour-space conversions, transforms
 * and the 16-bit matching interface). Plain C interface; all state is global and the
 * library takes no locks, so callers serialise every call. */
#ifndef VCMLDSC2_H
#define VCMLDSC2_H

#include <stdint.h>

#if defined(VCMLDSC2_BUILD)
#define VCM_API __attribute__((visibility("default")))
#else
#define VCM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Engine error numbers of the VCM, SVCM and VICC functions. */
enum {
    VCM_OK = 0,
    VCM_ERR_REFUSED = 1,
    VCM_ERR_MEMORY = 2,
    VCM_ERR_SINGULAR = 3,
    VCM_ERR_UNIT = 4,
    VCM_ERR_PROFILE = 16,
    VCM_ERR_OPEN = 18,
    VCM_ERR_READ = 19,
    VCM_ERR_TAG_MISSING = 20,
    VCM_ERR_NO_TABLE = 21
};

/* Result codes of the CMP functions. */
enum {
    CMP_OK = 0,
    CMP_ERR_MEMORY = 1,
    CMP_ERR_NO_FILE = 3,
    CMP_ERR_OPEN = 4,
    CMP_ERR_PROFILE = 5,
    CMP_ERR_ARGUMENT = 11,
    CMP_ERR_OTHER = 12
};

enum { VCM_UNIT_COUNT = 10 };

/* Side kinds of VCMParams and built-in ids of CMPProfileSource. */
enum {
    VCM_KIND_NONE = 0,
    VCM_KIND_ICC = 1,
    VCM_KIND_CHARACTERISATION = 2,
    VCM_KIND_XYZ = 4,
    VCM_KIND_LAB = 5,
    VCM_SPACE_ADOBE_RGB_1998 = 17,
    VCM_SPACE_APPLE_RGB = 18,
    VCM_SPACE_CIE_RGB = 19,
    VCM_SPACE_COLORMATCH_RGB = 20,
    VCM_SPACE_NTSC_1953 = 21,
    VCM_SPACE_PAL = 22,
    VCM_SPACE_SMPTE_C = 23,
    VCM_SPACE_SRGB = 24,
    VCM_SPACE_WIDE_GAMUT_RGB = 25,
    VCM_SPACE_SMPTE_240M = 26,
    VCM_SPACE_EFI_RGB = 27
};

/* The parameter block of VCMInit and SVCMInit. */
typedef struct VCMParams {
    int32_t inputKind;
    int32_t outputKind;
    const char* inputPath;
    const char* outputPath;
    int32_t option;          /* 0 plain, 1 white adjustment, 2 adaptation, 4 adaptation and black */
    uint8_t bitsPerSample;   /* 1..16 */
    int32_t rawSamples;      /* 1: samples are used as they are */
    int32_t width;           /* pixels per VCMExec call */
    int32_t extra1;          /* not read by the library */
    int32_t extra2;          /* not read by the library */
    uint32_t intent;         /* 0..3 */
    int16_t sampleOption;    /* 256 byte samples at the CMP layer, 272 byte curves ready */
} VCMParams;

/* Profile source of the CMP open functions. */
typedef struct CMPProfileSource {
    uint8_t kind;            /* 1 file, 2 bytes in memory, 3 built-in space */
    int32_t value;           /* byte count (kind 2) or built-in id (kind 3) */
    const void* data;        /* path (kind 1) or bytes (kind 2) */
} CMPProfileSource;

/* Texts and model word of a generated profile. */
typedef struct VCMProfileDescriptor {
    uint32_t model;
    const char* copyright;
    const char* description;
} VCMProfileDescriptor;

typedef struct CMPVersionInfo {
    uint8_t major, minor, patch, build;
    uint16_t interfaceVersion;
    uint16_t year;
    uint8_t month, day;
} CMPVersionInfo;

/* The first 84 bytes of an ICC header, in host byte order. */
typedef struct VICCHeader {
    uint32_t size, cmm, version, deviceClass, colorSpace, pcs;
    uint16_t year, month, day, hours, minutes, seconds;
    uint32_t signature, platform, flags, manufacturer, model, attributes[2], intent;
    int32_t illuminant[3];
    uint32_t creator;
} VICCHeader;

typedef struct VICCNewHeader {
    uint32_t deviceClass, platform, model, manufacturer, colorSpace, pcs;
} VICCNewHeader;

typedef struct VICCXYZ {
    double X, Y, Z;
} VICCXYZ;

/* A tone curve: 0 entries identity, 1 entry a gamma in u8Fixed8, else a table. */
typedef struct VICCCurve {
    uint32_t count;
    const uint16_t* entries;
} VICCCurve;

/* A look-up-table tag in its 16-bit form; the CLUT has the last input varying fastest. */
typedef struct VICCLut {
    uint8_t inputs, outputs;
    uint16_t inputEntries, outputEntries;
    uint8_t gridPoints;
    int32_t matrix[9];
    const uint16_t* inputTables;
    const uint16_t* outputTables;
    const uint16_t* clut;
} VICCLut;

typedef struct VICCSequenceRecord {
    uint32_t manufacturer, model;
    uint32_t attributes[2];
    uint32_t technology;
    const char* manufacturerText;
    const char* modelText;
} VICCSequenceRecord;

/* ---- Units and transforms ---- */
VCM_API uint32_t VCMVersion(void);
VCM_API int VCMInit(const VCMParams* params);
VCM_API int SVCMInit(int unit, const VCMParams* params);
VCM_API int VCMEnd(void);
VCM_API int SVCMEnd(int unit);
VCM_API int SVCMSetOption(int unit, int option);
VCM_API int SVCMExec(int unit, const void* source, void* destination, int count);
VCM_API int VCMExec(const void* source, void* destination);
VCM_API int VCMExec2(const void* source, void* destination, int count);
VCM_API int VCMSetInIccProfile(uint32_t size, const void* bytes);
VCM_API int VCMSetOutIccProfile(uint32_t size, const void* bytes);
VCM_API int VCMGetInIccProfile(uint32_t* size, void** bytes, const VCMProfileDescriptor* desc);
VCM_API int VCMGetOutIccProfile(uint32_t* size, void** bytes, const VCMProfileDescriptor* desc);
VCM_API int SVCMGetDeviceLinkIccProfile(int unit, uint32_t* size, void** bytes,
                                        const VCMProfileDescriptor* desc);
VCM_API int VCMGetDeviceLinkIccProfile(uint32_t* size, void** bytes, const VCMProfileDescriptor* desc);

VCM_API int VCMWidth(void);
VCM_API uint8_t VCMInputChannels(void);
VCM_API uint8_t VCMOutputChannels(void);
VCM_API uint8_t VCMInputPCSChannels(void);
VCM_API uint8_t VCMOutputPCSChannels(void);
VCM_API uint32_t VCMInputPCS(void);
VCM_API uint32_t VCMOutputPCS(void);
VCM_API uint32_t VCMInputDeviceColorSpace(void);
VCM_API uint32_t VCMOutputDeviceColorSpace(void);
VCM_API uint32_t VCMInputTechnology(void);
VCM_API uint32_t VCMOutputTechnology(void);
VCM_API uint32_t VCMInputModel(void);
VCM_API uint32_t VCMOutputModel(void);
VCM_API uint8_t VCMIsUseLut(int unit);

/* ---- Stage helpers ---- */
VCM_API int VCMGetInputLut(const uint16_t* inputs, uint16_t* outputs);
VCM_API void VCMInterpolate(const uint16_t* inputs, uint16_t* outputs, const VICCLut* lut);
VCM_API const uint16_t* VCMGetCLUTdata(const VICCLut* lut, const uint16_t* gridIndex, uint32_t* nodeIndex);
VCM_API int VCMSpline_init(const double* xs, const double* ys, int count);
VCM_API double VCMSpline(double x, const double* xs, const double* ys, int count);
VCM_API void VCMSpline_end(void);

/* ---- Colour-space conversions (XYZ relative to the connection white) ---- */
VCM_API void XYZ2LAB(const double* xyz, double* lab);
VCM_API void LAB2XYZ(const double* lab, double* xyz);
VCM_API void Lab2LCH(const double* lab, double* lch);
VCM_API void LCH2Lab(const double* lch, double* lab);
VCM_API void XYZ2Lab16(const uint16_t* xyz, uint16_t* lab);
VCM_API void Lab2XYZ16(const uint16_t* lab, uint16_t* xyz);
VCM_API void Lab2LCH16(const uint16_t* lab, uint16_t* lch);
VCM_API void LCH2Lab16(const uint16_t* lch, uint16_t* lab);

/* ---- ICC profile access (the current unit's profile slot) ---- */
VCM_API int VICCInit(const char* path);
VCM_API int VICCSetIccProfile(uint32_t size, const void* bytes);
VCM_API int VICCCreate(const char* path, const VICCNewHeader* header);
VCM_API int VICCEnd(void);
VCM_API int VICCGetIccProfile(uint32_t* size, void** bytes);
VCM_API int VICCGetHeader(VICCHeader* header);
VCM_API uint32_t VICCProfileSize(void);
VCM_API uint32_t VICCVersion(void);
VCM_API int VICCDeviceClass(uint32_t* deviceClass);
VCM_API const char* VICCDorvalicCopyright(void);

VCM_API int VICCRedTRC(VICCCurve* curve);
VCM_API int VICCGreenTRC(VICCCurve* curve);
VCM_API int VICCBlueTRC(VICCCurve* curve);
VCM_API int VICCIdealTRC(VICCCurve* curve);
VCM_API int VICCSetRedTRC(uint32_t count, const uint16_t* entries);
VCM_API int VICCSetGreenTRC(uint32_t count, const uint16_t* entries);
VCM_API int VICCSetBlueTRC(uint32_t count, const uint16_t* entries);
VCM_API int VICCSetIdealTRC(uint32_t count, const uint16_t* entries);
VCM_API int VICCRedColorant(VICCXYZ* xyz);
VCM_API int VICCGreenColorant(VICCXYZ* xyz);
VCM_API int VICCBlueColorant(VICCXYZ* xyz);
VCM_API int VICCSetRedColorant(const VICCXYZ* xyz);
VCM_API int VICCSetGreenColorant(const VICCXYZ* xyz);
VCM_API int VICCSetBlueColorant(const VICCXYZ* xyz);
VCM_API int VICCMediaWhitePoint(VICCXYZ* xyz);
VCM_API int VICCSetMediaWhitePoint(const VICCXYZ* xyz);
VCM_API int VICCMediaBlackPoint(VICCXYZ* xyz);
VCM_API int VICCSetMediaBlackPoint(const VICCXYZ* xyz);
VCM_API int VICCAToB0(VICCLut* lut);
VCM_API int VICCAToB1(VICCLut* lut);
VCM_API int VICCAToB2(VICCLut* lut);
VCM_API int VICCBToA0(VICCLut* lut);
VCM_API int VICCBToA1(VICCLut* lut);
VCM_API int VICCBToA2(VICCLut* lut);
VCM_API int VICCGamut(VICCLut* lut);
VCM_API int VICCSetAToB0(const VICCLut* lut);
VCM_API int VICCSetAToB1(const VICCLut* lut);
VCM_API int VICCSetAToB2(const VICCLut* lut);
VCM_API int VICCSetBToA0(const VICCLut* lut);
VCM_API int VICCSetBToA1(const VICCLut* lut);
VCM_API int VICCSetBToA2(const VICCLut* lut);
VCM_API int VICCSetGamut(const VICCLut* lut);
/* Texts are NUL-terminated copies owned by the slot, valid until it is cleared. */
VCM_API int VICCCopyright(const char** text);
VCM_API int VICCSetCopyright(const char* text);
VCM_API int VICCProfileDescription(const char** text);
VCM_API int VICCSetProfileDescription(const char* text);
VCM_API int VICCTechnology(uint32_t* technology);
VCM_API int VICCSetTechnology(uint32_t technology);
VCM_API int VICCSetProfileSequenceDesc(uint32_t count, const VICCSequenceRecord* records);
VCM_API int VICCSetColorSyncVCG(uint32_t count, const uint8_t* red, const uint8_t* green,
                                const uint8_t* blue);

VCM_API double VICCFixed16ToDouble(uint16_t value, uint32_t type);
VCM_API uint16_t VICCDoubleToFixed16(double value, uint32_t type);
VCM_API double VICCFixed32ToDouble(uint32_t value, uint32_t type);
VCM_API uint32_t VICCDoubleToFixed32(double value, uint32_t type);
VCM_API uint16_t VICCRadToFixed16(double radians);
VCM_API double VICCFixed16ToRad(uint16_t value);
VCM_API uint16_t VICCPcsToFixed16(double value, uint32_t kind);
VCM_API double VICCFixed16ToPcs(uint16_t value, uint32_t kind);

/* ---- Matching interface ---- */
VCM_API uint16_t CMPColorMatching_init16(int unit, int intent, const CMPProfileSource* source,
                                         const CMPProfileSource* destination);
VCM_API uint16_t CMPColorMatching_init(int unit, int intent, const CMPProfileSource* source,
                                       const CMPProfileSource* destination);
VCM_API uint16_t CMPColorMatching_exec16(int unit, const uint16_t* source, uint16_t* destination,
                                         int32_t count);
VCM_API uint16_t CMPColorMatching_exec(int unit, const uint8_t* source, uint8_t* destination,
                                       int32_t count);
VCM_API uint16_t CMPColorMatching_end16(int unit);
VCM_API uint16_t CMPColorMatching_end(int unit);
/* sources: source, proof and destination, in that order; intents: the two transforms' */
VCM_API uint16_t CMPColorMatching_Proofinit16(int unit, int count, const int* intents,
                                              const CMPProfileSource* sources);
VCM_API uint16_t CMPColorMatching_Proofinit(int unit, int count, const int* intents,
                                            const CMPProfileSource* sources);
VCM_API uint16_t CMPLoadDeviceLinkProfile(int unit, const char* path);
VCM_API uint16_t CMPSaveDeviceLinkProfile(int unit, const char* path);
VCM_API uint16_t CMPSaveInnerLut(int unit, const char* path);
VCM_API uint16_t CMPLoadInnerLut(int unit, const char* path);
VCM_API uint16_t CMPGetInputChannels(int unit, uint8_t* channels);
VCM_API uint16_t CMPGetOutputChannels(int unit, uint8_t* channels);
VCM_API uint16_t CMPGetInputColorSpace(int unit, uint32_t* space);
VCM_API uint16_t CMPGetOutputColorSpace(int unit, uint32_t* space);
VCM_API uint16_t CMPGetColorMatching_unitno(int* count);
VCM_API uint16_t CMPGetVersion(CMPVersionInfo* version);

#ifdef __cplusplus
} /* extern "C" */

/* The colour-space ids every caller offers (the camera library, the colour-matching dialog
 * and this library's own built-in spaces share this one table). */
struct VCMColorSpaceEntry {
    int id;
    const char* name;
};
inline constexpr VCMColorSpaceEntry kVCMBuiltinSpaces[] = {
    {VCM_SPACE_ADOBE_RGB_1998, "AdobeRGB1998"}, {VCM_SPACE_APPLE_RGB, "AppleRGB"},
    {VCM_SPACE_CIE_RGB, "CIERGB"},              {VCM_SPACE_COLORMATCH_RGB, "ColorMatchRGB"},
    {VCM_SPACE_NTSC_1953, "NTSC1953"},          {VCM_SPACE_PAL, "PAL"},
    {VCM_SPACE_SMPTE_C, "SMPTE C"},             {VCM_SPACE_SRGB, "sRGB"},
    {VCM_SPACE_WIDE_GAMUT_RGB, "Wide GamutRGB"}, {VCM_SPACE_SMPTE_240M, "SMPTE 240M"},
    {VCM_SPACE_EFI_RGB, "EFI RGB"},
};
inline constexpr bool VCMIsBuiltinSpace(int id)
{
    return id >= VCM_SPACE_ADOBE_RGB_1998 && id <= VCM_SPACE_EFI_RGB;
}
/* Ids a CMPProfileSource of kind 3 may carry: the built-in spaces and plain XYZ or Lab. */
inline constexpr bool VCMIsColorSpaceId(int id)
{
    return id == VCM_KIND_XYZ || id == VCM_KIND_LAB || VCMIsBuiltinSpace(id);
}
#endif

#endif /* VCMLDSC2_H */
