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

// The comment pane: the title group at the top left, the edit button under it (the tree goes
// below, made by the pane), the command buttons in a column on the right.
const DialogItemResource kCommentPane[] = {
    {2735, "static", "タイトル", 7, 7, 40, 10, kVisible},
    {1080, "edit", "", 7, 19, 120, 13, kButton},
    {1056, "button", "編集", 7, 40, 44, 14, kButton},
    {1008, "button", "開く", 170, 7, 84, 14, kButton},
    {2256, "button", "保存", 170, 24, 84, 14, kButton},
    {2257, "button", "コンテンツの保存", 170, 41, 84, 14, kButton},
    {2258, "button", "プリント画面の保存", 170, 58, 84, 14, kButton},
    {1055, "button", "削除", 170, 80, 84, 14, kButton},
    {1011, "button", "印刷", 170, 97, 84, 14, kButton},
    {1012, "button", "メール作成", 170, 114, 84, 14, kButton},
    {1013, "button", "Info Link", 170, 136, 84, 14, kButton},
    {1016, "button", "終了", 170, 158, 84, 14, kButton},
};

const DialogResource kDialogs[] = {
    {175, "録音", 220, 65, WS_CAPTION | WS_SYSMENU, kRecord},
    {908, "", 260, 240, WS_CHILD, kCommentPane},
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
