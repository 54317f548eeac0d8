// VelostraPI's string table.
#include "resources/ExifItemStrings.h"
#include "resources/VelostraPI/VelostraPIStrings.h"

namespace {

// Turns each ROW(id, text) of the shared EXIF list into "{id, text},", so the expansion drops
// straight into kStrings as 35 rows, 7000 to 7034, and 4 rows, 7500 to 7503.
#define PVX_STRING_ROW(id, text) {id, text},

// Rows are not in id order; the command prompts near the end run 57601 to 57643 and then 202 to
// 263. Row 129 packs newline-separated document-template fields for IDR_MAINFRAME, and each prompt
// row holds the status text, a newline, then the tool tip. Format rows fix argument order: 6130
// takes two ints then a string, and 6277 to 6279 take an int then two strings.
const StringResource kStrings[] = {
    {3, "Pelora Velostra"},
    {6, "AnoFrame"},
    {7, "Preference"},
    {10, "SOFTWARE\\Pelora\\PVPI"},
    {30, "ＭＳ ゴシック"},
    {36, "SOFTWARE\\Pelora\\PVPI"},
    {129, "Velostra フォトメッセージ\nANO\nANO\nPelora Velostra (*.pvx)\n.pvx\nPelora.Velostra.Document\nPelora Velostra"},
    {1066, "これ以上コンテンツを追加できません"},
    {2022, "全てのファイル (*.*)|*.*|"},
    {6001, "ファイル名に次の文字は使えません。"},
    {6020, "カラーマネジメントプロファイル (*.ICM;*.ICC)|*.ICM;*.ICC||"},
    {6046, "ディスクがいっぱいです"},
    {6066, "メモリが足りません"},
    {6071, "予期せぬエラーが発生しました　処理を中断します"},
    {6077, "Pelora Velostra(*.PVX)|*.PVX||"},
    {6127, "画像 \"%s\" を開いています..."},
    {6130, "%d/%d枚目 \"%s\"を保存中…"},
    {6131, "ファイルの書き出しに失敗しました。"},
    {6143, "データを処理中です。"},
    {6161, "残り時間 約%d分"},
    {6167, "新しいフォルダ"},
    {6173, "サポートされているファイルではありません。"},
    {6177, "キャンセルを受け付けました\n処理を中断します"},
    {6208, "残り時間 約%d秒"},
    {6248, "上書きできません"},
    {6250, "データを処理中です"},
    {6252, "読み込み専用モードで保存しますか？"},
    {6253, "読み込み専用"},
    {6255, "クリックすると拡大します"},
    {6256, "カラーマッチング処理に失敗しました"},
    {6257, "サポートファイル"},
    {6259, "選択されたコンテンツを削除してよろしいですか？"},
    {6260, "サポート範囲外の画像サイズです"},
    {6262, "画像全体を関連領域と設定します"},
    {6264, "ＭＳ Ｐゴシック"},
    // The mail note without and with the reader attached.
    {6266, "添付のフォトメッセージ（.pvx）は、フォトメッセージ表示ソフト VelostraReader で表示できます。\n"
           "VelostraReader は Pelora のウェブサイトから無料で入手できます。"},
    {6267, "ＭＳ ゴシック"},
    {6268, "添付のフォトメッセージ（.pvx）は、同じく添付したフォトメッセージ表示ソフト VelostraReader で表示できます。\n"
           "ご使用の前に、添付の EULA.txt の使用許諾契約をお読みください。"},
    {6269, "ファイルを上書きしてよろしいですか？"},
    {6270, "クリックすると画像全体を表示します"},
    {6274, "%s\nこのファイルは読み取り専用です"},
    {6277, "録音中  1ch %dKHz 8bit Mono %s/%s"},
    {6278, "再生中  1ch %dKHz 8bit Mono %s/%s"},
    {6279, "停止中  1ch %dKHz 8bit Mono %s/%s"},
    {6280, "検索を完了しましたが何も見つかりませんでした"},
    {6281, "保存"},
    {6282, "印刷"},
    {6283, "PDF ファイル(*.PDF) |*.PDF||"},
    {6284, "VelostraReader"},
    {6290, "サウンドファイルを読み込めませんでした。\nPCM 形式の WAVE ファイルを指定してください。"},
    {6295, "EULA.txt"},
    {6296, "サウンドデバイスを開けませんでした。\n録音・再生用の機器の接続と設定を確かめてください。"},
    PVX_EXIF_ITEM_STRINGS(PVX_STRING_ROW)
    {7062, "編集終了"},
    {8011, "テキスト"},
    {8012, "音声"},
    {8013, "画像"},
    {61441, "名前を付けて保存"},
    {61444, "コピーを保存"},
    {61840, "メール システム サポートを読み込めません。"},
    {61841, "メール システム DLL が無効です。"},
    {61842, "メールの送信に失敗しました。"},
    // Command prompts: status line, then tool tip.
    {57601, "ファイルを開きます\n開く"},
    {57603, "ファイルを保存します\n保存"},
    {57607, "画像を印刷します\n印刷"},
    {57634, "選択範囲をコピーします\nコピー"},
    {57635, "選択範囲を切り取ります\n切り取り"},
    {57637, "クリップボードの内容を貼り付けます\n貼り付け"},
    {57643, "直前の操作を元に戻します\n元に戻す"},
    {202, "コメントのフォントを設定します\nフォント"},
    {249, "画像を拡大します\n拡大"},
    {250, "画像を縮小します\n縮小"},
    {301, "ズームします\nズーム"},
    {258, "矩形で領域を指定します\n矩形"},
    {259, "角丸四角形で領域を指定します\n角丸四角形"},
    {260, "楕円で領域を指定します\n楕円"},
    {261, "フリーハンドで領域を指定します\nフリーハンド"},
    {263, "画像をスクロールします\n手のひらカーソル"},
};

#undef PVX_STRING_ROW

} // namespace

// The span covers the namespace-scope array, so it stays valid for the whole run.
// VelostraPIResources hands it to the module.
std::span<const StringResource> VelostraPIStrings()
{
    return kStrings;
}

// Looks the id up in kStrings. On a miss it returns false and leaves *text untouched. A null text
// only tests whether the id exists.
bool ResolveVelostraPIString(uint32_t id, std::string* text)
{
    std::optional<std::string> found = FindInStringTable(kStrings, id);
    if (!found)
        return false;
    // On a hit the found string is moved out of the optional, which is discarded right after.
    if (text)
        *text = std::move(*found);
    return true;
}
