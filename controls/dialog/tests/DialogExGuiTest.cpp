// The dialog base: the scheme background, group boxes turned into label frames (drawn where the
// box was, with the controls inside on the label colour), the close box following the
// template, and the current dialog.
#include "controls/dialog/DialogEx.h"

#include "media/draw/ColorScheme.h"
#include "platform/gui/Resources.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// IDs for the dialog templates and their items. The three group boxes differ only in style: kGroup
// has the plain group-box style, kTabGroup adds WS_TABSTOP, and kDefaultGroup is given no style
// word.
constexpr UINT kDialog = 9201;
constexpr UINT kPlainDialog = 9202;
constexpr UINT kGroup = 100, kTabGroup = 101, kDefaultGroup = 102, kInside = 110, kOutside = 111, kLabelInside = 112;

// In template units, kInside and kLabelInside lie within kGroup's box (8..128 across, 8..68 down),
// while kOutside, at x 140, lies to its right.
const DialogItemResource kItems[] = {
    {kGroup, "group", "方向", 8, 8, 120, 60, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
    {kInside, "check", "上へ", 16, 24, 60, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {kLabelInside, "static", "下", 16, 44, 40, 10, WS_CHILD | WS_VISIBLE},
    {kOutside, "check", "外", 140, 24, 60, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {kTabGroup, "group", "残る", 8, 80, 120, 40, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_GROUPBOX},
    {kDefaultGroup, "group", "既定", 140, 80, 100, 40},
};
// kPlainDialog has no WS_SYSMENU and no items. It serves the close-box test and acts as the second
// dialog in the current-dialog test.
const DialogResource kDialogs[] = {
    {kDialog, "テスト", 260, 140, WS_CAPTION | WS_SYSMENU, kItems},
    {kPlainDialog, "なし", 100, 60, WS_CAPTION, {}},
};
// Only the dialog table is filled in. SetUp registers it and TearDown unregisters it.
const ResourceModule kModule{{}, {}, {}, {}, kDialogs};

// Converts a COLORREF to an opaque QRgb so it can be compared with grabbed pixels.
QRgb Rgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Forces full alpha so comparisons depend only on the colour channels, whatever alpha the grab
// holds.
QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000;
}

struct DialogExTest : ::testing::Test {
    void SetUp() override { RegisterResourceModule(&kModule); }
    void TearDown() override
    {
        // The default colour is static state shared by every dialog, so it is reset to kNoColor;
        // otherwise later tests would start with the scheme background.
        CDialogEx::SetDefaultBkColor(kNoColor);
        UnregisterResourceModule(&kModule);
    }
    // A dialog of the template, initialised and shown.
    std::unique_ptr<CDialogEx> Show(UINT id = kDialog)
    {
        auto d = std::make_unique<CDialogEx>(id);
        // The wait until exposed makes grab() return painted pixels rather than an empty window.
        d->Create();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
};

TEST_F(DialogExTest, PlainGroupBoxesBecomeLabelFramesAndOthersStay)
{
    auto d = Show();
    // Only the plain-styled and the style-less group boxes become labels, listed in template
    // order.
    ASSERT_EQ(d->GetLabels().size(), 2u);
    EXPECT_EQ(d->GetLabels()[0], d->GetDlgItem(kGroup));
    EXPECT_EQ(d->GetLabels()[1], d->GetDlgItem(kDefaultGroup));
    // The replaced group boxes stay as hidden items, so their geometry still marks where the frame
    // is painted.
    EXPECT_FALSE(d->GetDlgItem(kGroup)->isVisible());
    EXPECT_FALSE(d->GetDlgItem(kDefaultGroup)->isVisible());
    // A group box with any other style bit is left as it is.
    EXPECT_TRUE(d->GetDlgItem(kTabGroup)->isVisible());
}

TEST_F(DialogExTest, ADialogMadeBeforeTheDefaultColourKeepsThePlatformsBackground)
{
    auto before = Show();
    EXPECT_EQ(before->GetBkColor(), kNoColor);
    const QImage plain = before->grab().toImage();
    // With no colour set, a pixel near the corner shows the palette's Window colour.
    EXPECT_EQ(At(plain, 2, 2), before->palette().color(QPalette::Window).rgb() | 0xFF000000);

    CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE));
    auto after = Show();
    // The default colour is taken when a dialog is created: the new dialog gets it, and the older
    // one still reports kNoColor on the next line.
    EXPECT_EQ(after->GetBkColor(), RGB(166, 202, 240));
    EXPECT_EQ(At(after->grab().toImage(), 2, 2), qRgb(166, 202, 240));
    EXPECT_EQ(before->GetBkColor(), kNoColor);
}

TEST_F(DialogExTest, LabelFramesArePaintedWhereTheGroupBoxWas)
{
    CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE));
    auto d = Show();
    const QImage image = d->grab().toImage();
    const QRect box = d->GetDlgItem(kGroup)->geometry();
    // The label colour comes from GetDialogBkColor and differs from the dialog's own colour, which
    // is the value this test expects the scheme's button face to give.
    const QRgb bk = qRgb(166, 202, 240), label = Rgb(GetDialogBkColor()), black = qRgb(0, 0, 0);
    const int midY = box.top() + box.height() / 2, midX = box.left() + box.width() / 2;
    // The outline in the black pen along the middle of each side, the label colour inside,
    // the dialog's colour outside and at the rounded corners.
    EXPECT_EQ(At(image, box.left(), midY), black);
    EXPECT_EQ(At(image, box.right(), midY), black);
    EXPECT_EQ(At(image, midX, box.bottom()), black);
    EXPECT_EQ(At(image, box.left() + 3, box.bottom() - 3), label);
    EXPECT_EQ(At(image, box.left() - 1, midY), bk);
    // The outline's corners are rounded, so the box's exact corner pixels still show the dialog
    // colour.
    EXPECT_EQ(At(image, box.left(), box.top()), bk);
    EXPECT_EQ(At(image, box.right(), box.bottom()), bk);
    // The group box's text sits at the top left, 4 and 2 pixels in, on the label colour.
    int textPixels = 0, textLeft = image.width(), textTop = image.height();
    // Any pixel that is not the label colour in the top-left strip just inside the box counts as
    // text.
    for (int y = box.top() + 1; y < box.top() + 20; ++y)
        for (int x = box.left() + 1; x < box.left() + 60; ++x)
            if (At(image, x, y) != label) {
                ++textPixels;
                textLeft = std::min(textLeft, x);
                textTop = std::min(textTop, y);
            }
    // More than 10 such pixels shows that the caption was drawn.
    EXPECT_GT(textPixels, 10);
    EXPECT_GE(textLeft, box.left() + 4);
    EXPECT_GE(textTop, box.top() + 2);
}

TEST_F(DialogExTest, ControlsInsideALabelFrameStandOnTheLabelColour)
{
    CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE));
    auto d = Show();
    for (UINT id : {kInside, kLabelInside}) {
        QWidget* w = d->GetDlgItem(id);
        // These controls fill their own background, so they cover the frame with the label colour
        // instead of the dialog colour.
        EXPECT_TRUE(w->autoFillBackground()) << id;
        EXPECT_EQ(w->palette().color(QPalette::Window).rgb(), Rgb(GetDialogBkColor())) << id;
    }
    QWidget* outside = d->GetDlgItem(kOutside);
    // A control outside every frame keeps the dialog's colour and does not fill its background.
    EXPECT_FALSE(outside->autoFillBackground());
    EXPECT_EQ(outside->palette().color(QPalette::Window).rgb(), qRgb(166, 202, 240));
    // As painted: the check box's right end (beyond its text) inside the frame.
    const QImage image = d->grab().toImage();
    const QRect inside = d->GetDlgItem(kInside)->geometry();
    // One pixel in from the right end lies past the check box's short text, so it shows the
    // background the control painted.
    EXPECT_EQ(At(image, inside.right() - 1, inside.center().y()), Rgb(GetDialogBkColor()));
}

TEST_F(DialogExTest, TheCloseBoxFollowsTheTemplatesSystemMenu)
{
    auto with = std::make_unique<CDialogEx>(kDialog);
    auto without = std::make_unique<CDialogEx>(kPlainDialog);
    // Neither dialog is shown: the close-button flag is already decided by Create.
    with->Create();
    without->Create();
    EXPECT_TRUE(with->HasOwnCloseButton());
    EXPECT_TRUE(with->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(without->HasOwnCloseButton());
    EXPECT_FALSE(without->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(DialogExTest, TheDialogShownLastIsCurrentUntilAnyIsDestroyed)
{
    auto first = Show();
    EXPECT_EQ(CDialogEx::GetCurrentDialog(), first.get());
    auto second = Show(kPlainDialog);
    EXPECT_EQ(CDialogEx::GetCurrentDialog(), second.get());
    // Destroying the first dialog, even though it is not the current one, still clears the current
    // dialog to null.
    first.reset();
    EXPECT_EQ(CDialogEx::GetCurrentDialog(), nullptr);
}

TEST_F(DialogExTest, FrameBorderWidthDependsOnTheSizingFrame)
{
    // A plain QWidget with no style word counts as a fixed frame.
    QWidget fixed, sizeable;
    CWndBase::SetStyleWord(&sizeable, WS_CAPTION | WS_THICKFRAME);
    EXPECT_EQ(CDialogEx::GetFrameBorderWidth(&fixed), GetSystemMetrics(SM_CXFIXEDFRAME));
    EXPECT_EQ(CDialogEx::GetFrameBorderWidth(&sizeable), GetSystemMetrics(SM_CXFRAME));
}

} // namespace
