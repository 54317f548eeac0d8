// The EXIF display items: the label, a tab, the tag in hexadecimal, and for four items a
// second tag. The program's string table and PVX.GIM's carry the same rows, so both expand
// this one list: ROW(id, text).
#pragma once

#define PVX_EXIF_ITEM_STRINGS(ROW) \
    ROW(7000, "画像タイトル\t0x010E") \
    ROW(7001, "メーカー名\t0x010F") \
    ROW(7002, "機種名\t0x0110") \
    ROW(7003, "画像の幅の解像度\t0x011A") \
    ROW(7004, "画像の高さの解像度\t0x011B") \
    ROW(7005, "解像度の単位\t0x0128") \
    ROW(7006, "ソフトウェア名\t0x0131") \
    ROW(7007, "作者名\t0x013B") \
    ROW(7008, "著作権者\t0x8298") \
    ROW(7009, "シャッター速度（露出時間）\t0x829A\t0x9201") \
    ROW(7010, "絞り値（Ｆナンバー）\t0x829D\t0x9202") \
    ROW(7011, "露出プログラム\t0x8822") \
    ROW(7012, "撮像感度\t0x8827") \
    ROW(7013, "Exifバージョン\t0x9000") \
    ROW(7014, "撮影日時\t0x9003\t0x9004") \
    ROW(7015, "輝度値\t0x9203") \
    ROW(7016, "露出補正\t0x9204") \
    ROW(7017, "レンズ開放F値\t9205") \
    ROW(7018, "被写体距離\t0x9206") \
    ROW(7019, "測光モード\t0x9207") \
    ROW(7020, "光源\t0x9208") \
    ROW(7021, "フラッシュ発光\t0x9209") \
    ROW(7022, "レンズ焦点距離（実距離）\t0x920A") \
    ROW(7023, "(35mmフィルム換算)\t0xA405\t0x920A") \
    ROW(7024, "FlashPixバージョン\t0xA000") \
    ROW(7025, "個別画像処理\t0xA401") \
    ROW(7026, "露出モード\t0xA402") \
    ROW(7027, "ホワイトバランス\tA403") \
    ROW(7028, "デジタルズーム倍率\t0xA404") \
    ROW(7029, "撮影シーンタイプ\t0xA406") \
    ROW(7030, "撮影コントラスト\t0xA408") \
    ROW(7031, "撮影彩度\t0xA409") \
    ROW(7032, "撮影シャープネス\t0xA40A") \
    ROW(7033, "被写体距離レンジ\t0xA40C") \
    ROW(7034, "ユーザーコメント\t0x9286") \
    ROW(7500, "シーンセレクトモード\t0x0100") \
    ROW(7501, "カラーモード\t0x0101") \
    ROW(7502, "画質モード\t0x0102") \
    ROW(7503, "調光補正値\t0x0104")
