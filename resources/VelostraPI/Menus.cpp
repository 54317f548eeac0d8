// VelostraPI's menu bars (129 the annotation window, 130 the image viewer), the context menus
// of the image pane (161) and the viewer (163), and the accelerator tables (129, 130).
#include "platform/gui/Resources.h"
#include "resources/VelostraPI/VelostraPIModule.h"

namespace pvx_res_vpi {

// Rows are (depth, command id, text). Depth 0 opens a top-level popup and depth 1 is an item in
// it. A depth-1 row with id 0 and text heads a submenu whose items follow one level deeper, and id
// 0 with empty text is a separator. A shortcut shown after a tab has its key bound in kMainAccel
// to the same id, for example Ctrl+O to 314.
const MenuItemResource kMainMenu[] = {
    {0, 0, "ファイル(&F)"},
    {1, 314, "開く...(&O)\tCtrl+O"},
    {1, 165, "親画像の追加(&I)..."},
    {1, 57602, "閉じる(&C)"},
    {1, 57603, "保存(&S)\tCtrl+S"},
    {1, 57604, "名前を付けて保存(&A)..."},
    {1, 0, ""},
    {1, 300, "コンテンツの保存(&C)..."},
    {1, 271, "プリント画面の保存(&F)..."},
    {1, 0, ""},
    {1, 57609, "印刷...(&P)\tCtrl+P"},
    {1, 57612, "メール作成(&M)..."},
    {1, 0, ""},
    {1, 57665, "アプリケーションの終了(&X)"},
    {0, 0, "編集(&E)"},
    {1, 57643, "元に戻す(&U)\tCtrl+Z"},
    {1, 0, ""},
    {1, 57635, "切り取り(&T)\tCtrl+X"},
    {1, 57634, "コピー(&C)\tCtrl+C"},
    {1, 57637, "貼り付け(&P)\tCtrl+V"},
    {1, 0, ""},
    {1, 307, "追加(&A)"},
    {1, 308, "削除(&D)"},
    {1, 0, ""},
    {1, 166, "コメント検索(&F)..."},
    {1, 202, "フォント(&F)..."},
    {0, 0, "表示(&V)"},
    {1, 59392, "ツールバー(&T)"},
    {1, 59393, "ステータス バー(&S)"},
    {1, 0, ""},
    {1, 301, "ズーム(&Z)"},
    {1, 249, "拡大(&P)"},
    {1, 250, "縮小(&M)"},
    {1, 0, ""},
    {1, 252, "右90°回転(&R)"},
    {1, 253, "左90°回転(&L)"},
    {1, 0, ""},
    {1, 241, "作成日とユーザー名(&D)"},
    {1, 32811, "音声・画像再生(&P)"},
    {0, 0, "ツール(&T)"},
    {1, 258, "矩形(&S)"},
    {1, 259, "角丸四角形(&R)"},
    {1, 260, "楕円(&O)"},
    {1, 261, "フリーハンド(&F)"},
    {1, 263, "手のひらカーソル(&G)"},
    {1, 0, ""},
    {1, 352, "カラーマッチング設定...(&D)"},
    {0, 0, "ヘルプ(&H)"},
    {1, 227, "ヘルプ(&H)..."},
    {1, 57664, "バージョン情報(&A)..."},
};

// The image pane's context menu: its first popup is shown on a right click on the picture.
const MenuItemResource kImagePaneMenu[] = {
    {0, 0, "アノテーションイメージ"},
    {1, 57634, "コピー(&C)"},
    {1, 0, ""},
    {1, 249, "拡大(&P)"},
    {1, 250, "縮小(&M)"},
};

// The image viewer's menu bar (menu 130, accelerators 130) and its context menu (163).
const MenuItemResource kViewerMenu[] = {
    {0, 0, "ファイル(&F)"},
    {1, 57601, "開く...(&O)\tCtrl+O"},
    {1, 57602, "閉じる(&C)"},
    {1, 0, ""},
    {1, 57603, "保存(&S)...\tCtrl+S"},
    {1, 32786, "名前をつけて保存(&E)..."},
    {1, 0, ""},
    {1, 57609, "印刷...(&P)\tCtrl+P"},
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
    {2, 319, "右90°回転(&R)\tCtrl+R"},
    {2, 317, "左90°回転(&L)\tShift+Ctrl+R"},
    {2, 318, "180°回転(&U)"},
    {0, 0, "ヘルプ(&H)"},
    {1, 227, "ヘルプ(&H)"},
    {1, 57664, "バージョン情報 (&A)..."},
};

// Menu 163, a single popup of depth-1 items. The shortcut texts are labels only; the keys work
// through kViewerAccel, which binds the same ids 57634, 57642, 319 and 317.
const MenuItemResource kViewerContextMenu[] = {
    {0, 0, "ビューア"},
    {1, 57634, "コピー(&C)\tCtrl+C"},
    {1, 57642, "全て選択(&A)\tCtrl+A"},
    {1, 0, ""},
    {1, 316, "拡大(&+)"},
    {1, 315, "縮小(&-)"},
    {1, 209, "ウインドウに合わせる(&F)"},
    {1, 210, "等倍表示する(&O)"},
    {1, 0, ""},
    {1, 319, "右90°回転(&R)\tCtrl+R"},
    {1, 317, "左90°回転(&L)\tShift+Ctrl+R"},
};

// Resource 129 is IDR_MAINFRAME, which names the menu and the accelerator table at once, so
// kAccelTables reuses 129 and 130 for the matching menu bars.
const MenuResource kMenus[] = {{129, kMainMenu}, {130, kViewerMenu}, {161, kImagePaneMenu}, {163, kViewerContextMenu}};

// With FVIRTKEY the key field is a virtual-key code, and letter keys' codes equal the uppercase
// characters, so 'O' is the O key. Each id matches the menu row that shows that shortcut.
const AccelResource kMainAccel[] = {
    {FVIRTKEY | FCONTROL, 'O', 314},
    {FVIRTKEY | FCONTROL, 'S', 57603},
    {FVIRTKEY | FCONTROL, 'P', 57609},
    {FVIRTKEY | FCONTROL, 'Z', 57643},
    {FVIRTKEY | FCONTROL, 'X', 57635},
    {FVIRTKEY | FCONTROL, 'C', 57634},
    {FVIRTKEY | FCONTROL, 'V', 57637},
};

// Both rotations use 'R'. FSHIFT alone separates Ctrl+R (319, right) from Shift+Ctrl+R (317,
// left), as in the menu labels.
const AccelResource kViewerAccel[] = {
    {FVIRTKEY | FCONTROL, 'O', 57601},
    {FVIRTKEY | FCONTROL, 'S', 57603},
    {FVIRTKEY | FCONTROL, 'P', 57609},
    {FVIRTKEY | FCONTROL, 'C', 57634},
    {FVIRTKEY | FCONTROL, 'A', 57642},
    {FVIRTKEY | FCONTROL, 'R', 319},
    {FVIRTKEY | FCONTROL | FSHIFT, 'R', 317},
};

const AccelTableResource kAccelTables[] = {{129, kMainAccel}, {130, kViewerAccel}};

// Both getters return spans over namespace-scope arrays, valid for the whole run.
// VelostraPIResources packs them into the module.
std::span<const MenuResource> Menus()
{
    return kMenus;
}

std::span<const AccelTableResource> Accelerators()
{
    return kAccelTables;
}

} // namespace pvx_res_vpi
