// ID_PVX: the outside image-browser host's decoder for message documents (".pvx").
#include <mutex>
#include <new>

#include "hostplugins/HostPluginApi.h"
#include "hostplugins/common/HostMessage.h"
#include "hostplugins/id_pvx/IdPvxStrings.h"
#include "hostplugins/id_pvx/PvxDecoder.h"
#include "platform/system/ModuleResource.h"

// IdPvx.cpp's strings. The kIdpString ids in IdPvxStrings.h must match these numbers.
PVX_RESOURCE_TABLE = {
    PVX_STRING_RESOURCE(1, "PVX画像インポートライブラリ"),
    PVX_STRING_RESOURCE(2, "メモリが足りません"),
    PVX_STRING_RESOURCE(3, "Pelora Velostra"),
    PVX_STRING_RESOURCE(4, "PVX"),
    PVX_STRING_RESOURCE(5, "Pelora Velostra"),
    PVX_STRING_RESOURCE(6, "PVX"),
    PVX_STRING_RESOURCE(7, "ファイルが壊れています"),
    {},
};

// Gives PvxDecoder.cpp the table, since PvxResourceTable is defined only in this file.
const PvxResource* IdPvxStrings()
{
    return PvxResourceTable;
}

namespace {

PlugInInfo g_info{};
IDP_FormatInfo g_format{};
// Backing store for g_format.formatName, which keeps a pointer to it. It is static so that the
// pointer stays valid for as long as the host holds g_info.
char g_formatName[40]{};
std::once_flag g_filled;

// Filled from the string table once; a host that asks before IDP_Init gets them too.
void FillRecords()
{
    // Both IDP_Init and IDP_GetPlugInInfo call this, and the host may call either first. call_once
    // fills the records exactly once, even if the two calls race.
    std::call_once(g_filled, [] {
        const PvxResource* t = IdPvxStrings();
        // The info record's single entry is g_format, so g_format must be complete before a host
        // reads entries.
        g_info = MakePlugInInfo(HostString(t, kIdpStringName), &g_format);

        CopyHostText(g_formatName, HostString(t, kIdpStringMaker));
        g_format.kind = 1;
        g_format.formatCode = HostFormatCode("PVX");
        g_format.formatName = g_formatName;
        g_format.flags = kIdpFormatFlags;
        g_format.value1 = 1;
        g_format.value2 = 0;
        CopyHostText(g_format.extension, HostString(t, kIdpStringExtension));
        CopyHostText(g_format.maker, HostString(t, kIdpStringMaker));
        CopyHostText(g_format.shortName, HostString(t, kIdpStringShortName));
    });
}

// The handle is the CPVXDecoder pointer that IDP_OpenImage stored, cast back unchecked. Only
// handles from IDP_OpenImage may come here.
CPVXDecoder* Decoder(IDP_Handle image)
{
    return reinterpret_cast<CPVXDecoder*>(image);
}

} // namespace

PVX_HOST_EXPORT int32_t IDP_Init(int32_t)
{
    FillRecords();
    return kHostOk;
}

PVX_HOST_EXPORT int32_t IDP_GetPlugInInfo(PlugInInfo** out)
{
    FillRecords();
    if (out)
        *out = &g_info;
    return kHostOk;
}

// The plug-in has no windows of its own: its about box is a message through the host.
PVX_HOST_EXPORT int32_t IDP_ShowPlugInDialog(HostWindow parent)
{
    ShowHostMessage(IdPvxStrings(), kIdpStringName, kIdpStringCaption, kHostMbIconInformation, parent);
    return kHostOk;
}

// Opening reads the header at once, so a name not ending in PVX or a header that does not parse is
// refused here and not at decode. On any failure *out is left untouched.
PVX_HOST_EXPORT int32_t IDP_OpenImage(const IDP_InputInfo* input, IDP_Handle* out)
{
    if (!input || !out)
        return kHostErrNotHandled;
    // With nothrow new, an allocation failure becomes a return code instead of an exception
    // leaving an exported function.
    CPVXDecoder* decoder = new (std::nothrow) CPVXDecoder(*input);
    if (!decoder)
        return kHostErrNotHandled;
    // A null info makes GetImageInfo only run ReadHeader and return its code.
    const int32_t rc = decoder->GetImageInfo(nullptr);
    if (rc != kHostOk) {
        // The failed decoder is freed here, so the host never gets a handle it would have to
        // close.
        delete decoder;
        return rc;
    }
    *out = reinterpret_cast<IDP_Handle>(decoder);
    return kHostOk;
}

PVX_HOST_EXPORT int32_t IDP_GetImageInfo(IDP_Handle image, IDP_ImageInfo* info)
{
    return image ? Decoder(image)->GetImageInfo(info) : kHostErrBadDocument;
}

PVX_HOST_EXPORT int32_t IDP_GetPageInfo(IDP_Handle image, int32_t page, IDP_PageInfo* info)
{
    return image ? Decoder(image)->GetPageInfo(page, info) : kHostErrBadDocument;
}

PVX_HOST_EXPORT int32_t IDP_PageDecode(IDP_Handle image, int32_t page, IDP_DecodeRequest* request)
{
    return image ? Decoder(image)->PageDecode(page, request) : kHostErrBadDocument;
}

PVX_HOST_EXPORT int32_t IDP_CloseImage(IDP_Handle image)
{
    // Deleting null does nothing, so closing a null handle also returns kHostOk.
    delete Decoder(image);
    return kHostOk;
}

PVX_HOST_EXPORT int32_t IDP_GetMetadata(IDP_Handle, int32_t, void**)
{
    return kHostErrNoMetadata;
}

PVX_HOST_EXPORT int32_t IDP_FreeMetadata(void*)
{
    return kHostErrNoMetadata;
}
