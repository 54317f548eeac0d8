// VelostraReader's menus and accelerators: the main window (129) and the image viewer (130).
// Only reading commands: nothing saves, mails, edits or sets colours.
#include "resources/VelostraReader/ReaderModule.h"

namespace pvx_res_reader {

namespace {

// Labels name their key after the tab, and each such command here (314, 57609, 57643, 57635,
// 57634, 57637) is bound to that same key in kMainAccel, so a changed key or id must change in
// both tables.
const MenuItemResource kMainMenu[] = {
    {0, 0, "ファイル(&F)"},
    {1, 314, "開く...(&O)\tCtrl+O"},
    {1, 0, ""},
    {1, 57609, "印刷...(&P)\tCtrl+P"},
    {1, 0, ""},
    {1, 57616, "最近使ったファイル"},
    {1, 0, ""},
    {1, 57665, "アプリケーションの終了(&X)"},
    {0, 0, "編集(&E)"},
    {1, 57643, "元に戻す(&U)\tCtrl+Z"},
    {1, 0, ""},
    {1, 57635, "切り取り(&T)\tCtrl+X"},
    {1, 57634, "コピー(&C)\tCtrl+C"},
    {1, 57637, "貼り付け(&P)\tCtrl+V"},
    {0, 0, "表示(&V)"},
    {1, 249, "拡大(&P)"},
    {1, 250, "縮小(&M)"},
    {1, 301, "ズーム(&Z)"},
    {1, 0, "回転(&R)"},
    {2, 252, "右90°回転(&R)"},
    {2, 253, "左90°回転(&L)"},
    {1, 0, ""},
    {1, 59392, "ツールバー(&T)"},
    {1, 59393, "ステータスバー(&S)"},
    {1, 0, ""},
    {1, 0, "コンテンツエリア(&C)"},
    {2, 258, "矩形(&S)"},
    {2, 259, "角丸四角形(&R)"},
    {2, 260, "楕円(&O)"},
    {2, 261, "フリーハンド(&F)"},
    {2, 0, ""},
    {2, 263, "手のひらカーソル(&G)"},
    {1, 241, "作成日とユーザー名(&D)"},
    {0, 0, "コンテンツ(&C)"},
    {1, 32811, "音声・画像再生(&P)"},
    {0, 0, "ヘルプ(&H)"},
    {1, 57664, "バージョン情報(&A)..."},
    {1, 227, "ヘルプ(&H)..."},
};

// The viewer uses its own ids for similar actions, such as 319 and 317 for the turns against 252
// and 253 above. kViewerAccel binds those two to Ctrl+R and Ctrl+Shift+R, though their labels name
// no key.
const MenuItemResource kViewerMenu[] = {
    {0, 0, "ファイル(&F)"},
    {1, 57602, "閉じる(&C)"},
    {1, 0, ""},
    {1, 57665, "アプリケーションの終了(&X)"},
    {0, 0, "編集(&E)"},
    {1, 57634, "コピー(&C)\tCtrl+C"},
    {1, 57642, "全て選択(&A)\tCtrl+A"},
    {0, 0, "表示(&V)"},
    {1, 59392, "ツールバー(&T)"},
    {1, 59393, "ステータスバー(&S)"},
    {1, 0, ""},
    {1, 0, "カーソル(&C)"},
    {2, 347, "範囲選択カーソル(&S)"},
    {2, 262, "ルーペカーソル(&M)"},
    {2, 263, "手のひらカーソル(&G)"},
    {1, 0, "ズーム(&Z)"},
    {2, 316, "拡大(&+)"},
    {2, 315, "縮小(&-)"},
    {2, 209, "ウインドウに合わせる(&F)"},
    {2, 210, "等倍表示する(&O)"},
    {2, 0, "倍率設定(&S)"},
    {3, 320, "400% (&4)"},
    {3, 321, "200% (&2)"},
    {3, 322, "100% (&1)"},
    {3, 324, "75% (&7)"},
    {3, 323, "50% (&5)"},
    {3, 325, "25% (&Q)"},
    {0, 0, "ツール(&T)"},
    {1, 0, "回転(&R)"},
    {2, 319, "右90°回転(&R)"},
    {2, 317, "左90°回転(&L)"},
    {0, 0, "ヘルプ(&H)"},
    {1, 227, "ヘルプ(&H)"},
    {1, 57664, "バージョン情報 (&A)..."},
};

// Ids 129 and 130 key both these menus and kAccelTables, so one window id finds its menu and its
// keys alike.
const MenuResource kMenus[] = {{129, kMainMenu}, {130, kViewerMenu}};

const AccelResource kMainAccel[] = {
    {FVIRTKEY | FCONTROL, 'O', 314},
    {FVIRTKEY | FCONTROL, 'P', 57609},
    {FVIRTKEY | FCONTROL, 'Z', 57643},
    {FVIRTKEY | FCONTROL, 'X', 57635},
    {FVIRTKEY | FCONTROL, 'C', 57634},
    {FVIRTKEY | FCONTROL, 'V', 57637},
};

// The viewer's keys: those of its menu (copy, select all) and its two turns; nothing that
// saves, prints or opens, which the reader's viewer does not do.
const AccelResource kViewerAccel[] = {
    {FVIRTKEY | FCONTROL, 'C', 57634},
    {FVIRTKEY | FCONTROL, 'A', 57642},
    {FVIRTKEY | FCONTROL, 'R', 319},
    {FVIRTKEY | FCONTROL | FSHIFT, 'R', 317},
};

const AccelTableResource kAccelTables[] = {{129, kMainAccel}, {130, kViewerAccel}};

} // namespace

// Menus and Accelerators return views of namespace-scope arrays that live for the whole program,
// so callers may keep the spans.
std::span<const MenuResource> Menus()
{
    return kMenus;
}

std::span<const AccelTableResource> Accelerators()
{
    return kAccelTables;
}

} // namespace pvx_res_reader
