// The contract between the outside image-browser host and its two plug-ins of this system,
// ID_PVX.so (an image decoder for message documents) and CX_PVPI.so (a command that starts
// VelostraPI on the selected picture): the exported entry points, the records that cross the
// boundary and the result codes. The host stand-in of the tests and both plug-ins include
// this one header, so the layouts cannot drift apart.
//
// 64-bit forms: fields that carry addresses are pointer-sized; every other field keeps its
// 32-bit width and order. Exports use C linkage and return 0 or a negative code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system/GlobalMemory.h"

#define PVX_HOST_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {

// The host's window; the plug-ins never look inside it.
typedef void* HostWindow;

// A three- or four-letter format code in a little-endian word ("PVX", "TIFF").
constexpr uint32_t HostFormatCode(const char* text)
{
    uint32_t code = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        code |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return code;
}

// Result codes.
enum HostPluginResult : int32_t {
    kHostOk = 0,
    kHostErrBadDocument = -1, // bad document or decoding failure
    kHostErrNoMoreRows = -2,
    kHostErrUnsupported = -4,
    kHostErrNotHandled = -6,  // not a file of this plug-in, or no memory for the decoder
    kHostErrBadPage = -9,
    kHostErrNoMetadata = -12,
};

constexpr int32_t kHostInterfaceVersion = 110;

// What both plug-ins report to the host about themselves.
struct PlugInInfo {
    int32_t reserved;
    int32_t interfaceVersion; // kHostInterfaceVersion
    char name[40];
    int32_t reserved2;
    int32_t entryCount;       // 1
    const void* entries;      // IDP_FormatInfo or CXP_CommandInfo
};

// ---- ID_PVX --------------------------------------------------------------------------------

struct IDP_FormatInfo {
    int32_t kind;             // 1
    uint32_t formatCode;      // "PVX"
    const char* formatName;
    int32_t flags;            // kIdpFormatFlags
    int32_t value1;           // 1
    int32_t value2;           // 0
    char extension[8];
    char maker[40];
    char shortName[8];
};
constexpr int32_t kIdpFormatFlags = 0x00FAD7B4;

// The file the host hands over, whole, in memory.
struct IDP_InputInfo {
    int32_t reserved;
    const char* fileName;
    const uint8_t* data;
    uint32_t sizeLow;  // the bytes end at data + (sizeHigh << 32 | sizeLow)
    uint32_t sizeHigh;
    int32_t reserved2;
};

inline uint64_t IdpInputSize(const IDP_InputInfo& in)
{
    return (static_cast<uint64_t>(in.sizeHigh) << 32) | in.sizeLow;
}

struct IDP_ImageInfo {
    int32_t reserved;
    uint32_t formatCode;
    int32_t width;
    int32_t height;
    int32_t bitsPerSample;
    int32_t channels;
    int32_t pageCount;
};

struct IDP_PageInfo {
    int32_t flags;
    int32_t width;
    int32_t height;
    int32_t bitsPerSample;
    int32_t channels;
};

// The host asks for one page as a packed DIB (BITMAPINFOHEADER, then the rows) in a global
// memory block, which it frees. A non-zero topDown asks for the rows in top-down order; the
// header's height is then negative, as a top-down DIB says it.
struct IDP_DecodeRequest {
    int32_t topDown;
    HGLOBAL picture; // out
    int32_t status;  // out: 0
};

typedef struct IdpImage* IDP_Handle;

typedef int32_t (*IDP_InitProc)(int32_t);
typedef int32_t (*IDP_GetPlugInInfoProc)(PlugInInfo** out);
typedef int32_t (*IDP_ShowPlugInDialogProc)(HostWindow parent);
typedef int32_t (*IDP_OpenImageProc)(const IDP_InputInfo* input, IDP_Handle* out);
typedef int32_t (*IDP_GetImageInfoProc)(IDP_Handle image, IDP_ImageInfo* info);
typedef int32_t (*IDP_GetPageInfoProc)(IDP_Handle image, int32_t page, IDP_PageInfo* info);
typedef int32_t (*IDP_PageDecodeProc)(IDP_Handle image, int32_t page, IDP_DecodeRequest* request);
typedef int32_t (*IDP_CloseImageProc)(IDP_Handle image);
typedef int32_t (*IDP_GetMetadataProc)(IDP_Handle image, int32_t kind, void** out);
typedef int32_t (*IDP_FreeMetadataProc)(void* metadata);

// ---- CX_PVPI -------------------------------------------------------------------------------

struct CXP_CommandInfo {
    int32_t kind;              // 5
    int32_t commandId;         // 306
    uint32_t formatCodes[4];   // "BMP", "JPG", "TIFF", "PVX"
    char name[40];
    char menuText[40];
    char description[80];
    int32_t reserved;
    char shortName[36];
    int32_t value;             // 20
};

// What the host tells about the selected picture: seven 32-bit fields; bitCount must be 24.
struct CXP_ImageRecord {
    int32_t fields[4];
    int32_t bitCount;
    int32_t more[2];
};
static_assert(sizeof(CXP_ImageRecord) == 28);

// The host's current item: its second field is the path of the picture.
struct CXP_HostItem {
    int32_t reserved;
    const char* path;
};

// The host fills the image record for the path: called with (record, path, record).
typedef int32_t (*CXP_DescribeProc)(CXP_ImageRecord* record, const char* path, CXP_ImageRecord* same);

struct CXP_CommandRequest {
    CXP_DescribeProc describe;
    const CXP_HostItem* item;
};

typedef int32_t (*CXP_InitProc)(int32_t);
typedef int32_t (*CXP_GetPlugInInfoProc)(PlugInInfo** out);
typedef int32_t (*CXP_InvokeCommandProc)(const CXP_CommandRequest* request, int32_t unused);
typedef int32_t (*CXP_ShowPlugInDialogProc)(HostWindow parent);

// ---- Messages -------------------------------------------------------------------------------

// Both plug-ins report to the user through message boxes (text, caption, MB_* type). A host
// that has its own way of showing them hands the plug-in a sink; without one they go to the
// standard error stream. The sink is called on the thread that called the export.
typedef void (*HostMessageSink)(const char* text, const char* caption, uint32_t type, HostWindow owner,
                                void* context);
typedef void (*HostSetMessageSinkProc)(HostMessageSink sink, void* context);
constexpr const char* kHostSetMessageSinkExport = "PvxHostSetMessageSink";

} // extern "C"
