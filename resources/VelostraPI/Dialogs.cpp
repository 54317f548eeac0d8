// VelostraPI's dialog templates (geometry in dialog units).
#include "platform/gui/Dialog.h"
#include "platform/gui/Resources.h"
#include "resources/VelostraPI/VelostraPIModule.h"

namespace pvx_res_vpi {

namespace {

constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;

// The progress dialogs share one layout: message, remaining time, bar, Cancel.
#define PVX_PROGRESS_ITEMS(name, message)                                                                  \
    const DialogItemResource name[] = {                                                                     \
        {2043, "static", message, 7, 7, 186, 20, kVisible},                                                  \
        {2310, "static", "", 7, 29, 186, 9, kVisible},                                                       \
        {2228, "progress", "", 7, 40, 186, 9, kVisible},                                                     \
        {IDCANCEL, "button", "キャンセル", 75, 54, 50, 14, kButton},                                          \
    }

PVX_PROGRESS_ITEMS(kColorMatchingProgress, "カラーマッチング処理中．．．");
PVX_PROGRESS_ITEMS(kImportProgress, "画像読み込み中．．．");
PVX_PROGRESS_ITEMS(kExportProgress, "画像読み込み中．．．");

#undef PVX_PROGRESS_ITEMS

const DialogItemResource kRecord[] = {
    {2706, "static", "", 7, 7, 206, 10, kVisible},
    {1082, "button", "録音", 7, 22, 44, 14, kButton},
    {1078, "button", "停止", 55, 22, 44, 14, kButton},
    {1075, "button", "再生", 103, 22, 44, 14, kButton},
    {IDOK, "defbutton", "OK", 109, 44, 50, 14, kButton},
    {IDCANCEL, "button", "キャンセル", 163, 44, 50, 14, kButton},
};

const DialogResource kDialogs[] = {
    {175, "録音", 220, 65, WS_CAPTION | WS_SYSMENU, kRecord},
    {912, "進行状況", 200, 74, WS_CAPTION, kColorMatchingProgress},
    {913, "進行状況", 200, 74, WS_CAPTION, kImportProgress},
    {3013, "進行状況", 200, 74, WS_CAPTION, kExportProgress},
};

} // namespace

std::span<const DialogResource> Dialogs()
{
    return kDialogs;
}

} // namespace pvx_res_vpi
