// VelostraReader's own strings: those that read differently from VelostraPI's, and the
// reader's messages. Every other text is VelostraPI's (the module's base).
#include "resources/VelostraReader/ReaderModule.h"

namespace pvx_res_reader {

namespace {

const StringResource kStrings[] = {
    {10, "SOFTWARE\\Pelora\\PVReader"},
    {129, "VelostraReader\nANO\nANO\nPelora Velostra (*.pvx)\n.pvx\nPelora.Velostra.Document\nPelora Velostra"},
    {6238, "ファイルを開くアプリケーション(%s)が見つかりません"},
    {6239, "ファイル\"%s\"を開けません"},
    {6240, "ファイル\"%s\"が見つかりません"},
    {6254, "ファイル名もしくはパスが長すぎます"},
    // The reader opens every document read-only: it only says what it cannot show.
    {6297, "コンテンツの数または階層が扱える範囲を超えているため、残りのコンテンツは表示できません。"},
    {6298, "ファイルが壊れているため、残りの内容を読み込めませんでした。"},
    // Command prompts: status line, then tool tip.
    {314, "フォトメッセージを開きます\n開く"},
    {227, "ヘルプを表示します\nヘルプ"},
};

} // namespace

std::span<const StringResource> Strings()
{
    return kStrings;
}

} // namespace pvx_res_reader
