// VelostraPI's dialog templates (geometry in dialog units).
#include "platform/gui/Dialog.h"
#include "platform/gui/Resources.h"
#include "resources/VelostraPI/VelostraPIModule.h"

namespace pvx_res_vpi {

namespace {

// Shown but not a tab stop, so Tab skips these statics, group boxes, frames, progress bars and
// display-only custom controls.
constexpr DWORD kVisible = WS_VISIBLE;
// Shown and a tab stop. It is used for every control the user operates, not only buttons: edits,
// checks, radios, combos, sliders and the interactive custom controls.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;
// Lacks WS_VISIBLE, so the control is created and keeps its tab stop but stays hidden until code
// shows it. Only the About box's OK uses it, so nothing is drawn over the picture.
constexpr DWORD kHidden = WS_TABSTOP; // made, but not shown
// One id shared by labels that code never looks up. kAnoSearch uses it twice, so those two
// controls cannot be told apart by id.
constexpr UINT kLabel = 0xFFFF;       // a static nobody asks for

// The progress dialogs share one layout: message, remaining time, bar, Cancel.
#define PVX_PROGRESS_ITEMS(name, message)                                                                  \
    const DialogItemResource name[] = {                                                                     \
        {2043, "static", message, 7, 7, 186, 20, kVisible},                                                  \
        {2310, "static", "", 7, 29, 186, 9, kVisible},                                                       \
        {2228, "progress", "", 7, 40, 186, 9, kVisible},                                                     \
        {IDCANCEL, "button", "キャンセル", 75, 54, 50, 14, kButton},                                          \
    }

// Each use defines its own array and only the message differs, so the message, remaining-time
// line, bar and Cancel keep ids 2043, 2310, 2228 and IDCANCEL in all four dialogs. The layout fits
// the 200 x 74 box in kDialogs: the 186-unit rows leave 7 units on each side (7 + 186 + 7 = 200),
// and Cancel is centred at (200 - 50) / 2 = 75.
PVX_PROGRESS_ITEMS(kColorMatchingProgress, "カラーマッチング処理中．．．");
PVX_PROGRESS_ITEMS(kImportProgress, "画像読み込み中．．．");
PVX_PROGRESS_ITEMS(kExportProgress, "画像読み込み中．．．");
PVX_PROGRESS_ITEMS(kSaveContentsProgress, "コンテンツ保存中．．．");

#undef PVX_PROGRESS_ITEMS

// Dialog 175 (220 x 65). The status line spans 7 to 213, and the record, stop and play buttons
// step by 48 (44 wide plus a 4-unit gap). Cancel ends at 163 + 50 = 213, right-aligned with the
// status line. Ids 1082, 1078 and 1075 are the ones kSoundAnoEditor gives its record, stop and
// play buttons.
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

// The print preview: the page on the left, the annotation outline (made by the dialog) beside it,
// the options at the top right; the dialog lays everything out again when it is sized.
const DialogItemResource kPrintPreview[] = {
    {1038, "custom", "", 8, 8, 200, 276, kVisible},
    {1041, "group", "カラム", 330, 6, 140, 24, kVisible},
    {1033, "edit", "2", 338, 15, 20, 12, kButton},
    {1032, "custom", "", 358, 15, 9, 12, kVisible},
    {1042, "static", "列", 372, 17, 20, 9, kVisible},
    {1040, "group", "抽出画像", 330, 32, 140, 22, kVisible},
    {1034, "radio", "あり", 340, 41, 40, 10, kButton | WS_GROUP},
    {1035, "radio", "なし", 400, 41, 40, 10, kButton},
    {1044, "group", "コンテンツエリア", 330, 56, 140, 22, kVisible},
    {1045, "radio", "あり", 340, 65, 40, 10, kButton | WS_GROUP},
    {1046, "radio", "なし", 400, 65, 40, 10, kButton},
    {1039, "group", "ページ番号", 330, 80, 140, 22, kVisible},
    {1036, "radio", "あり", 340, 89, 40, 10, kButton | WS_GROUP},
    {1037, "radio", "なし", 400, 89, 40, 10, kButton},
    {1047, "group", "日付", 330, 104, 140, 22, kVisible},
    {1048, "radio", "あり", 340, 113, 40, 10, kButton | WS_GROUP},
    {1049, "radio", "なし", 400, 113, 40, 10, kButton},
    {2718, "static", "ヘッダー", 330, 132, 60, 9, kVisible},
    {2086, "edit", "", 330, 142, 140, 40, kButton | ES_MULTILINE},
    {2719, "static", "フッター", 330, 186, 60, 9, kVisible},
    {2717, "edit", "", 330, 196, 140, 40, kButton | ES_MULTILINE},
    {2331, "button", "フォント", 330, 244, 50, 14, kButton},
    {2329, "button", "前へ", 50, 290, 40, 14, kButton},
    {1043, "static", "1000/1000", 96, 293, 40, 9, kVisible},
    {2330, "button", "次へ", 140, 290, 40, 14, kButton},
    {2332, "button", "プリンタ設定", 306, 290, 60, 14, kButton},
    {1059, "defbutton", "印刷", 370, 290, 48, 14, kButton},
    {1060, "button", "終了", 422, 290, 48, 14, kButton},
};

// Dialog 182 (180 x 64). Id 2708 also names a check in kAnoSearch, since ids need only differ
// within one template. Cancel ends at 118 + 50 = 168, 12 units from the right edge, matching the
// checks' 12-unit left margin.
const DialogItemResource kSendMail[] = {
    {2707, "check", "VelostraReaderを添付する", 12, 10, 156, 10, kButton},
    {2708, "check", "画像をリサイズする", 12, 25, 156, 10, kButton},
    {IDOK, "defbutton", "OK", 64, 44, 50, 14, kButton},
    {IDCANCEL, "button", "キャンセル", 118, 44, 50, 14, kButton},
};

// Dialog 183 (250 x 60). The default button is 2712 rather than IDOK, and the close button is
// IDCANCEL. The direction group runs from x 120 to 188, leaving the button column at 193 to 243.
const DialogItemResource kAnoSearch[] = {
    {kLabel, "static", "検索する文字列", 7, 9, 58, 9, kVisible},
    {2741, "edit", "", 66, 7, 120, 12, kButton},
    {2708, "check", "大文字と小文字を区別する", 7, 26, 110, 10, kButton},
    {2709, "check", "ワイルドカードを使用する", 7, 40, 110, 10, kButton},
    {kLabel, "group", "検索する方向", 120, 22, 68, 32, kVisible},
    {2710, "radio", "上へ", 124, 36, 31, 10, kButton},
    {2711, "radio", "下へ", 156, 36, 31, 10, kButton},
    {2712, "defbutton", "次を検索", 193, 7, 50, 14, kButton},
    {IDCANCEL, "button", "終了", 193, 25, 50, 14, kButton},
};

// Dialog 217 (228 x 131). Indents show what depends on what: the master check sits at x 7, the
// colour-space row and the profile checks at 17, and each profile's path static, which starts
// empty, at 27. The browse buttons and Cancel end at 171 + 50 = 221, 7 units from the right edge.
const DialogItemResource kColorMatch[] = {
    {2083, "check", "カラーマッチング処理を行う", 7, 7, 214, 10, kButton},
    {1070, "static", "色空間", 17, 24, 40, 9, kVisible},
    {2056, "combo", "", 60, 21, 120, 13, kButton},
    {2327, "check", "ディスプレイプロファイル", 17, 42, 150, 10, kButton},
    {2081, "static", "", 27, 56, 140, 9, kVisible},
    {2233, "button", "参照...", 171, 52, 50, 14, kButton},
    {2328, "check", "プリンタプロファイル", 17, 74, 150, 10, kButton},
    {2225, "static", "", 27, 88, 140, 9, kVisible},
    {2237, "button", "参照...", 171, 84, 50, 14, kButton},
    {IDOK, "defbutton", "OK", 117, 110, 50, 14, kButton},
    {IDCANCEL, "button", "キャンセル", 171, 110, 50, 14, kButton},
};

// The picture fills the box (400 x 260 pixels); the text sits in its lower right corner.
const DialogItemResource kAbout[] = {
    {2003, "static", "", 0, 0, 267, 160, kVisible},
    {2152, "static", "", 150, 141, 110, 12, kVisible},
    {IDOK, "defbutton", "OK", 210, 120, 50, 14, kHidden},
};

// Below the file dialog's own controls.
const DialogItemResource kFileSavePanel[] = {
    {2160, "static", "圧縮率:", 7, 5, 36, 9, kVisible},
    {2117, "static", "低圧縮", 46, 5, 30, 9, kVisible},
    {2161, "slider", "", 78, 3, 110, 14, kButton},
    {2172, "static", "高圧縮", 191, 5, 30, 9, kVisible},
    {2229, "static", "100", 224, 5, 20, 9, kVisible},
    {2301, "static", "ビット長", 7, 23, 36, 9, kVisible},
    {2001, "radio", "24Bit", 46, 22, 36, 10, kButton},
    {2002, "radio", "48Bit", 86, 22, 36, 10, kButton},
};

// Dialog 910, a visible child panel 17 units high. The check at y 3 is 10 tall, leaving 4 units
// below it.
const DialogItemResource kPhotoSavePanel[] = {
    {1062, "check", "読み取り専用で保存する", 7, 3, 120, 10, kButton},
    {1119, "static", "", 130, 4, 110, 9, kVisible},
};

// Dialog 3020 (330 x 188). The compression and bit-depth controls reuse kFileSavePanel's ids 2160,
// 2117, 2161, 2172, 2229, 2301, 2001 and 2002, restacked as a column from x 185 to 323, 7 units
// from the right edge.
const DialogItemResource kFolderSelect[] = {
    {2105, "custom", "", 7, 7, 170, 150, kButton},
    {2195, "button", "F", 7, 161, 26, 24, kButton},
    {IDOK, "defbutton", "選択", 219, 167, 50, 14, kButton},
    {IDCANCEL, "button", "キャンセル", 273, 167, 50, 14, kButton},
    {2072, "static", "ファイルの種類:", 185, 7, 80, 9, kVisible},
    {2095, "combo", "", 185, 18, 138, 13, kButton},
    {2160, "static", "圧縮率:", 185, 38, 40, 9, kVisible},
    {2229, "static", "100", 303, 38, 20, 9, kVisible},
    {2161, "slider", "", 185, 48, 138, 14, kButton},
    {2117, "static", "低圧縮", 185, 63, 30, 9, kVisible},
    {2172, "static", "高圧縮", 293, 63, 30, 9, kVisible},
    {2301, "static", "ビット長", 185, 80, 40, 9, kVisible},
    {2001, "radio", "24Bit", 228, 79, 40, 10, kButton},
    {2002, "radio", "48Bit", 275, 79, 40, 10, kButton},
    {2045, "check", "ファイル名を変更する", 185, 98, 138, 10, kButton},
    {2099, "static", "ファイル名", 190, 114, 56, 9, kVisible},
    {2100, "edit", "", 248, 112, 75, 12, kButton},
    {2273, "static", "+ 通し番号", 248, 127, 75, 9, kVisible},
    {2000, "static", "一枚目の番号", 190, 143, 56, 9, kVisible},
    {2272, "edit", "", 248, 141, 40, 12, kButton},
};

// The image viewer's print preview; the dialog lays its controls out again when it is resized.
constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
// Dialog 3053 (370 x 215, sizable). Its group boxes use kGroup, which adds WS_CHILD and
// BS_GROUPBOX to WS_VISIBLE, while kPrintPreview's groups carry kVisible alone. The size group
// spans 238 to 362, and the bottom buttons also end at 314 + 48 = 362.
const DialogItemResource kViewPrint[] = {
    {1038, "custom", "", 7, 7, 220, 178, kVisible},
    {2724, "group", "印刷サイズ", 238, 7, 124, 100, kGroup},
    {2725, "radio", "解像度", 246, 22, 48, 10, kButton},
    {2727, "edit", "", 296, 20, 36, 13, kButton},
    {2732, "static", "dpi", 336, 22, 20, 9, kVisible},
    {2730, "static", "高さ", 258, 40, 30, 9, kVisible},
    {2728, "edit", "", 296, 38, 36, 13, kButton},
    {2733, "static", "mm", 336, 40, 20, 9, kVisible},
    {2731, "static", "幅", 258, 58, 30, 9, kVisible},
    {2729, "edit", "", 296, 56, 36, 13, kButton},
    {2734, "static", "mm", 336, 58, 20, 9, kVisible},
    {2726, "radio", "用紙サイズに合わせる", 246, 84, 108, 10, kButton},
    {2721, "group", "画像情報表示", 238, 114, 124, 34, kGroup},
    {2722, "radio", "あり", 246, 130, 40, 10, kButton},
    {2723, "radio", "なし", 296, 130, 40, 10, kButton},
    {2331, "button", "フォント", 238, 156, 50, 14, kButton},
    {2332, "button", "プリンタ設定", 202, 194, 56, 14, kButton},
    {1059, "defbutton", "印刷", 262, 194, 48, 14, kButton},
    {1060, "button", "終了", 314, 194, 48, 14, kButton},
};

// The annotation editors are panels of the image pane.
constexpr DWORD kPanel = WS_CHILD;

// Dialog 905 (300 x 60). The edit's flags equal kButton | ES_MULTILINE, and the add and clear
// buttons form a column from 256 to 296.
const DialogItemResource kTextAnoEditor[] = {
    {2362, "edit", "", 3, 3, 250, 54, WS_VISIBLE | WS_TABSTOP | ES_MULTILINE},
    {1073, "button", "追加", 256, 3, 40, 14, kButton},
    {1083, "button", "クリア", 256, 21, 40, 14, kButton},
};

// Dialog 906 (300 x 100). The up button's right edge, 200 + 26 = 226, lines up with the custom
// control's, 3 + 223 = 226. The preview frame ends at 230 + 67 = 297.
const DialogItemResource kImageAnoEditor[] = {
    {1077, "custom", "", 3, 30, 223, 67, kButton},
    {1076, "button", "上へ", 200, 3, 26, 24, kButton},
    {1073, "button", "追加", 230, 30, 40, 14, kButton},
    {1083, "button", "クリア", 230, 48, 40, 14, kButton},
    {2218, "frame", "プレビュー", 230, 66, 67, 31, kVisible},
};

// Dialog 907 (300 x 150). It keeps the image editor's ids 1077, 1076, 1073 and 1083, widens the
// custom control to 240 and adds kRecord's stop, record and play ids. Play ends at 123 + 24 = 147,
// 3 units above the bottom edge.
const DialogItemResource kSoundAnoEditor[] = {
    {1077, "custom", "", 3, 30, 240, 117, kButton},
    {1076, "button", "上へ", 217, 3, 26, 24, kButton},
    {1073, "button", "追加", 247, 30, 40, 14, kButton},
    {1083, "button", "クリア", 247, 48, 40, 14, kButton},
    // As wide as the text buttons above them: the column is the play button's width.
    {1078, "button", "停止", 247, 3, 40, 24, kButton},
    {1082, "button", "録音", 247, 95, 40, 24, kButton},
    {1075, "button", "再生", 247, 123, 40, 24, kButton},
};

// The image pane: a panel of the view whose picture control it makes itself; the tab strip of
// the annotation editors replaces the placeholder. The pane lays both out on every resize.
const DialogItemResource kImagePane[] = {
    {1074, "custom", "", 1, 170, 198, 88, kVisible},
};

// Each row gives the template id, caption, size in dialog units, window style and items. The
// progress dialogs have WS_CAPTION without WS_SYSMENU, so their caption gets no close box. The two
// print previews add WS_THICKFRAME so they can be resized. WS_CHILD rows with empty captions are
// panels placed inside another window, and 3002 and 910 also start visible. The About box (904)
// has style 0 and the same 267 x 160 as its picture static.
const DialogResource kDialogs[] = {
    {175, "録音", 220, 65, WS_CAPTION | WS_SYSMENU, kRecord},
    {905, "", 300, 60, kPanel, kTextAnoEditor},
    {906, "", 300, 100, kPanel, kImageAnoEditor},
    {907, "", 300, 150, kPanel, kSoundAnoEditor},
    {908, "", 260, 240, WS_CHILD, kCommentPane},
    {912, "進行状況", 200, 74, WS_CAPTION, kColorMatchingProgress},
    {913, "進行状況", 200, 74, WS_CAPTION, kImportProgress},
    {914, "印刷プレビュー", 540, 340, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, kPrintPreview},
    {3013, "進行状況", 200, 74, WS_CAPTION, kExportProgress},
    {911, "", 200, 260, WS_CHILD, kImagePane},
    {3053, "印刷プレビュー", 370, 215, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, kViewPrint},
    {3052, "進行状況", 200, 74, WS_CAPTION, kSaveContentsProgress},
    {182, "メール送信", 180, 64, WS_CAPTION | WS_SYSMENU, kSendMail},
    {183, "コメント検索", 250, 60, WS_CAPTION | WS_SYSMENU, kAnoSearch},
    {217, "カラーマッチング", 228, 131, WS_CAPTION | WS_SYSMENU, kColorMatch},
    {904, "", 267, 160, 0, kAbout},
    {3002, "", 250, 36, WS_CHILD | WS_VISIBLE, kFileSavePanel},
    {910, "", 250, 17, WS_CHILD | WS_VISIBLE, kPhotoSavePanel},
    {3020, "フォルダ選択", 330, 188, WS_CAPTION | WS_SYSMENU, kFolderSelect},
};

} // namespace

// The span points at the namespace-scope array, so it stays valid for the whole run and nothing is
// copied.
std::span<const DialogResource> Dialogs()
{
    return kDialogs;
}

} // namespace pvx_res_vpi
