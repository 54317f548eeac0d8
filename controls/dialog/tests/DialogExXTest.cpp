// A dialog on a real X server: the label frame as the server shows it (pixels read back from
// the screen), owner-drawn buttons in it pressed and clicked with real input.
#include "controls/bars/ButtonEx.h"
#include "controls/dialog/DialogEx.h"

#include "media/draw/ColorScheme.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The radios sit inside the group box (8..118 across, 28..68 down in template units), and the find
// button and IDCANCEL sit to its right.
constexpr UINT kDialog = 9401, kGroup = 100, kUp = 2710, kDown = 2711, kFind = 2712;

const DialogItemResource kItems[] = {
    {2741, "edit", "", 8, 8, 150, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {kGroup, "group", "検索する方向", 8, 28, 110, 40, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
    {kUp, "radio", "上へ", 16, 44, 40, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {kDown, "radio", "下へ", 64, 44, 40, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {kFind, "button", "次を検索", 130, 30, 60, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {IDCANCEL, "button", "終了", 130, 52, 60, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
const DialogResource kDialogs[] = {{kDialog, "コメント検索", 200, 76, WS_CAPTION | WS_SYSMENU, kItems}};
const ResourceModule kModule{{}, {}, {}, {}, kDialogs};

// The 150 ms wait lets the server show the latest paint. The grab covers the widget's own screen
// rectangle, so image coordinates match widget coordinates.
QImage ScreenOf(QWidget* w)
{
    QTest::qWait(150);
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

QRgb At(const QImage& image, QPoint p)
{
    return image.pixel(p) | 0xFF000000;
}

TEST(DialogExOnX, LabelFramesAndOwnerDrawnButtonsAsTheServerShowsThem)
{
    CWinApp app{"VelostraPI", VelostraPIResources()};
    RegisterResourceModule(&kModule);
    // The default colour is set before Create, because a dialog takes it only when it is created.
    CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE));
    {
        CDialogEx dialog(kDialog);
        int finds = 0;
        // The command is registered before Create and counts how many times it runs.
        dialog.AddCommand(kFind, [&] { ++finds; });
        dialog.Create();
        // Subclassing needs the items, which exist only after Create.
        CButtonEx* find = CButtonEx::SubclassDlgItem(kFind, &dialog);
        ASSERT_NE(CButtonEx::SubclassDlgItem(IDCANCEL, &dialog), nullptr);
        ASSERT_NE(find, nullptr);
        dialog.move(60, 60);
        ASSERT_TRUE(WaitUntilShown(&dialog));
        SaveScreenScreenshot(&dialog, "dialogex_search_dialog");

        const QImage screen = ScreenOf(&dialog);
        const QRect box = dialog.GetDlgItem(kGroup)->geometry();
        const QRgb bk = qRgb(166, 202, 240), label = qRgb(255, 251, 240), black = qRgb(0, 0, 0);
        EXPECT_EQ(At(screen, {box.left(), box.center().y()}), black);
        EXPECT_EQ(At(screen, {box.center().x(), box.bottom()}), black);
        EXPECT_EQ(At(screen, {box.left() - 1, box.center().y()}), bk);
        EXPECT_EQ(At(screen, box.topLeft()), bk);
        // Two pixels in from the bottom-left of the box lie inside the outline and show the label
        // colour.
        EXPECT_EQ(At(screen, {box.left() + 2, box.bottom() - 2}), label);
        const QRect radio = dialog.GetDlgItem(kDown)->geometry();
        // The down radio's right end, past its text, shows the label colour it fills itself with.
        EXPECT_EQ(At(screen, {radio.right() - 1, radio.center().y()}), label);
        // The text button's face and edge.
        const QRect f = find->geometry();
        // The owner-drawn button shows a grey edge at its left, and its face, two pixels in, shows
        // the label colour.
        EXPECT_EQ(At(screen, {f.left(), f.center().y()}), qRgb(160, 160, 164));
        EXPECT_EQ(At(screen, {f.left() + 2, f.top() + 2}), label);

        const QPoint centre = find->mapToGlobal(find->rect().center());
        // Moves the pointer and presses button 1 without releasing it, so the pressed state can be
        // checked on the next lines.
        ASSERT_EQ(RunXdoTool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "mousedown", "1"}), 0);
        QTest::qWait(100);
        EXPECT_TRUE(find->isDown());
        SaveScreenScreenshot(&dialog, "dialogex_search_dialog_pressed");
        ASSERT_EQ(RunXdoTool({"mouseup", "1"}), 0);
        // The click command arrives asynchronously, so this polls for at most 50 × 20 ms = 1 s.
        for (int i = 0; i < 50 && finds == 0; ++i)
            QTest::qWait(20);
        EXPECT_EQ(finds, 1);
    }
    // There is no fixture, so cleanup happens here. The dialog's scope has already closed, so it
    // is destroyed before the colour is reset and the module unregistered.
    CDialogEx::SetDefaultBkColor(kNoColor);
    UnregisterResourceModule(&kModule);
}

} // namespace
