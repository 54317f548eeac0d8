// CX_PVPI: the outside image-browser host's command that opens the selected picture in
// VelostraPI, started as a process of its own that the host does not wait for.
#include <cerrno>
#include <mutex>
#include <string>

#include "hostplugins/HostPluginApi.h"
#include "hostplugins/common/HostMessage.h"
#include "hostplugins/cx_pvpi/ProgramLocation.h"
#include "platform/system/ModuleResource.h"
#include "platform/system/ProcessStart.h"
#include "platform/system/ProgramPath.h"

namespace {

constexpr uint32_t kStringName = 1;
constexpr uint32_t kStringNoProgram = 2;
constexpr uint32_t kStringCaption = 3;
constexpr uint32_t kStringCommandName = 4;
constexpr uint32_t kStringMenuText = 5;
constexpr uint32_t kStringDescription = 6;
constexpr uint32_t kStringShortName = 7;
constexpr uint32_t kStringUnsupported = 8;
constexpr uint32_t kStringNoMemory = 14;

constexpr int32_t kCommandKind = 5;
constexpr int32_t kCommandId = 306;
constexpr int32_t kCommandValue = 20;
constexpr int32_t kRequiredBitCount = 24;

} // namespace

PVX_RESOURCE_TABLE = {
    PVX_STRING_RESOURCE(1, "Pelora Velostra 2.0"),
    PVX_STRING_RESOURCE(2, "ファイルを開くアプリケーションが見つかりません"),
    PVX_STRING_RESOURCE(3, "Pelora Velostra"),
    PVX_STRING_RESOURCE(4, "Pelora Velostra"),
    PVX_STRING_RESOURCE(5, "Pelora Velostra"),
    PVX_STRING_RESOURCE(6, "Pelora Velostra Plugin"),
    PVX_STRING_RESOURCE(7, "Pelora Velostra"),
    PVX_STRING_RESOURCE(8, "サポートされていない画像フォーマットです"),
    PVX_STRING_RESOURCE(14, "メモリが足りません"),
    {},
};

namespace {

PlugInInfo g_info{};
CXP_CommandInfo g_command{};
std::once_flag g_filled;

void FillRecords()
{
    std::call_once(g_filled, [] {
        const PvxResource* t = PvxResourceTable;
        g_info = MakePlugInInfo(HostString(t, kStringName), &g_command);

        g_command.kind = kCommandKind;
        g_command.commandId = kCommandId;
        g_command.formatCodes[0] = HostFormatCode("BMP");
        g_command.formatCodes[1] = HostFormatCode("JPG");
        g_command.formatCodes[2] = HostFormatCode("TIFF");
        g_command.formatCodes[3] = HostFormatCode("PVX");
        CopyHostText(g_command.name, HostString(t, kStringCommandName));
        CopyHostText(g_command.menuText, HostString(t, kStringMenuText));
        CopyHostText(g_command.description, HostString(t, kStringDescription));
        g_command.reserved = 0;
        CopyHostText(g_command.shortName, HostString(t, kStringShortName));
        g_command.value = kCommandValue;
    });
}

void Message(uint32_t id)
{
    ShowHostMessage(PvxResourceTable, id, kStringCaption);
}

} // namespace

PVX_HOST_EXPORT int32_t CXP_Init(int32_t)
{
    FillRecords();
    return kHostOk;
}

PVX_HOST_EXPORT int32_t CXP_GetPlugInInfo(PlugInInfo** out)
{
    FillRecords();
    if (out)
        *out = &g_info;
    return kHostOk;
}

PVX_HOST_EXPORT int32_t CXP_InvokeCommand(const CXP_CommandRequest* request, int32_t)
{
    if (!request || !request->item || !request->item->path)
        return kHostOk;
    // The host may change its item while we work: keep our own copy of the path.
    const std::string path = request->item->path;

    CXP_ImageRecord record{};
    if (request->describe)
        request->describe(&record, path.c_str(), &record);
    if (record.bitCount != kRequiredBitCount) {
        Message(kStringUnsupported);
        return kHostOk;
    }

    const std::string program = FindAuthoringProgram(GetModuleFolder(reinterpret_cast<const void*>(&CXP_InvokeCommand)));
    if (program.empty()) {
        Message(kStringNoProgram);
        return kHostOk;
    }
    // The path is one argument as it stands (no quotes: no shell will split it).
    int error = 0;
    if (!StartDetachedProcess(program, {path}, &error)) {
        if (error == ENOENT || error == EACCES || error == ENOEXEC)
            Message(kStringNoProgram);
        else if (error == ENOMEM)
            Message(kStringNoMemory);
    }
    return kHostOk;
}

// The plug-in has no windows of its own: its about box is a message through the host.
PVX_HOST_EXPORT int32_t CXP_ShowPlugInDialog(HostWindow parent)
{
    ShowHostMessage(PvxResourceTable, kStringName, kStringCaption, kHostMbIconInformation, parent);
    return kHostOk;
}
