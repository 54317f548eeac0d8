// The owner-drawn button: its faces pixel by pixel along the rounded frame's edges, the pressed
// and disabled looks, clicks and the focus notification to the parent, and taking the place of a
// template's button.
#include "controls/bars/ButtonEx.h"

#include "media/draw/ColorScheme.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// The id under which the parent's command and notify handlers are registered; the template in the
// dialog test gives its first button the same id.
constexpr UINT kButtonId = 1073;
// An opaque colour unlike the face and edge colours, so a pixel the button leaves unpainted is
// recognisable in a grab.
constexpr QRgb kParentBackground = 0xFF102030;

// Splits a COLORREF into channels and rebuilds it as an opaque QRgb, so the platform's colours
// compare directly with grabbed pixels.
QRgb Rgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRgb At(const QImage& image, int x, int y)
{
    // Forces the alpha byte to 255, because qRgb values are always opaque and a grab may carry
    // other alpha.
    return image.pixel(x, y) | 0xFF000000;
}

// The window the buttons stand on: it logs commands and notifications.
class Parent : public CWnd {
public:
    Parent()
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor::fromRgb(kParentBackground));
        setPalette(p);
        AddCommand(kButtonId, [this] { ++clicks; });
        // The header is copied into the vector because the test reads it after the handler has
        // returned.
        AddNotify(kButtonId, kNotifyKillFocus, [this](NMHDR* h) -> LRESULT {
            notified.push_back(*h);
            return 0;
        });
    }
    int clicks = 0;
    std::vector<NMHDR> notified;
};

// One flat colour, so every pixel of the drawn icon is exactly that colour and the icon's bounds
// can be located by pixel.
QIcon SolidIcon(QColor colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

struct ButtonExTest : ::testing::Test {
    CWinApp app{"VelostraPI", VelostraPIResources()};
    Parent parent;
    CButtonEx* button = new CButtonEx;

    void SetUp() override
    {
        parent.resize(200, 100);
        // QRect takes x, y, width and height, so the button is 80 x 40 at (10, 10), the size
        // EdgePixels assumes.
        ASSERT_TRUE(button->Create("追加(&A)", 0, QRect(10, 10, 80, 40), &parent, kButtonId));
        parent.show();
        // Grabs taken before the window is exposed need not show the painted button.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    // The button as it appears on its parent.
    QImage Shot() { return parent.grab(button->geometry()).toImage(); }
};

// Pixels of the rounded frame's edges for a 80 x 40 rectangle: the outer top-left stroke runs
// down the left side and along the top, the outer bottom-right one along the bottom and up the
// right side; the inner ones one pixel inside.
struct EdgePixels {
    // The midpoints of each side of an 80 x 40 rectangle: x runs 0 to 79 and y 0 to 39, so the
    // sides meet their middles at x 40 and y 20, away from the rounded corners.
    QPoint outerLeft{0, 20}, outerTop{40, 0}, outerBottom{40, 39}, outerRight{79, 20};
    QPoint innerLeft{1, 20}, innerTop{40, 1}, innerBottom{40, 38}, innerRight{78, 20};
};

TEST_F(ButtonExTest, ATextButtonIsALightFaceWithAGreyEdgeAndUnpaintedCorners)
{
    const QImage shot = Shot();
    const EdgePixels e;
    // The text button's face is the dialog background colour, not a scheme colour.
    const QRgb edge = Rgb(CButtonEx::kTextEdgeColor), face = Rgb(GetDialogBkColor());
    for (QPoint p : {e.outerLeft, e.outerTop, e.outerBottom, e.outerRight})
        EXPECT_EQ(At(shot, p.x(), p.y()), edge) << p.x() << "," << p.y();
    // (3, 3) lies past the corner's rounding, inside the face.
    for (QPoint p : {e.innerLeft, e.innerTop, e.innerBottom, e.innerRight, QPoint(3, 3)})
        EXPECT_EQ(At(shot, p.x(), p.y()), face) << p.x() << "," << p.y();
    // The corners belong to the frame style: with none, the parent shows through.
    EXPECT_EQ(At(shot, 0, 0), kParentBackground);
    EXPECT_EQ(At(shot, 79, 39), kParentBackground);
    // An unusual colour, so a corner pixel in it can only come from the frame style.
    button->SetFrameStyle(RGB(1, 2, 3));
    const QImage styled = Shot();
    EXPECT_EQ(At(styled, 0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(At(styled, 79, 39), qRgb(1, 2, 3));
}

TEST_F(ButtonExTest, TextIsBlackOrGreyWhenDisabledAndMovesWhenPressed)
{
    auto textPixels = [](const QImage& shot, QRgb colour) {
        std::set<std::pair<int, int>> at;
        // Scanning skips a 3-pixel margin so the edge strokes are never counted as text.
        for (int y = 3; y < shot.height() - 3; ++y)
            for (int x = 3; x < shot.width() - 3; ++x)
                if (At(shot, x, y) == colour)
                    at.insert({x, y});
        return at;
    };
    const auto black = textPixels(Shot(), qRgb(0, 0, 0));
    // Requires more than 20 pixels, so the pressed comparison below is not made on an empty set.
    EXPECT_GT(black.size(), 20u);
    // The shot is taken between press and release so it shows the pressed look.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(40, 20));
    auto pressed = textPixels(Shot(), qRgb(0, 0, 0));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 20));
    std::set<std::pair<int, int>> shifted;
    for (auto [x, y] : black)
        shifted.insert({x + 1, y + 1});
    // Set equality means every black pixel moved by exactly (1, 1) and none appeared or vanished.
    EXPECT_EQ(pressed, shifted);
    // Release inside the button counts as one click, delivered to the parent as a command.
    EXPECT_EQ(parent.clicks, 1);

    button->setEnabled(false);
    const QImage disabled = Shot();
    EXPECT_TRUE(textPixels(disabled, qRgb(0, 0, 0)).empty());
    // Disabled text keeps the unpressed positions but is drawn in the edge colour.
    EXPECT_EQ(textPixels(disabled, Rgb(CButtonEx::kTextEdgeColor)), black);
}

TEST_F(ButtonExTest, AnIconButtonIsBevelledAndItsInnerEdgesSwapWhenPressed)
{
    button->setIcon(SolidIcon(Qt::red));
    const EdgePixels e;
    // Outer edges are dark; the inner top-left stroke is white and the inner bottom-right one is
    // the icon edge colour.
    const QRgb dark = Rgb(GetSchemeDarkColor()), mid = Rgb(CButtonEx::kIconEdgeColor), white = qRgb(255, 255, 255);
    QImage shot = Shot();
    for (QPoint p : {e.outerLeft, e.outerTop, e.outerBottom, e.outerRight})
        EXPECT_EQ(At(shot, p.x(), p.y()), dark);
    EXPECT_EQ(At(shot, e.innerLeft.x(), e.innerLeft.y()), white);
    EXPECT_EQ(At(shot, e.innerTop.x(), e.innerTop.y()), white);
    EXPECT_EQ(At(shot, e.innerRight.x(), e.innerRight.y()), mid);
    EXPECT_EQ(At(shot, e.innerBottom.x(), e.innerBottom.y()), mid);
    // The icon is centred on the scheme's button face.
    EXPECT_EQ(At(shot, 3, 3), Rgb(GetSchemeSysColor(COLOR_BTNFACE)));
    // A 32 x 32 icon centred in 80 x 40 starts at ((80 - 32) / 2, (40 - 32) / 2) = (24, 4) and
    // ends at (55, 35); (23, 4) is one pixel left of it.
    EXPECT_EQ(At(shot, 24, 4), qRgb(255, 0, 0));
    EXPECT_EQ(At(shot, 55, 35), qRgb(255, 0, 0));
    EXPECT_EQ(At(shot, 23, 4), Rgb(GetSchemeSysColor(COLOR_BTNFACE)));

    // Pressed, the inner strokes swap colours and the icon moves by one pixel, so (24, 4) becomes
    // face and (56, 36) becomes red.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(40, 20));
    shot = Shot();
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(At(shot, e.innerLeft.x(), e.innerLeft.y()), mid);
    EXPECT_EQ(At(shot, e.innerRight.x(), e.innerRight.y()), white);
    EXPECT_EQ(At(shot, 24, 4), Rgb(GetSchemeSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(At(shot, 56, 36), qRgb(255, 0, 0));

    // Disabled, the icon is embossed: only the face, highlight and shadow colours remain.
    button->setEnabled(false);
    shot = Shot();
    std::set<QRgb> colours;
    // The scan covers exactly the unpressed icon area, x 24 to 55 and y 4 to 35.
    for (int y = 4; y < 36; ++y)
        for (int x = 24; x < 56; ++x)
            colours.insert(At(shot, x, y));
    EXPECT_EQ(colours.count(qRgb(255, 0, 0)), 0u);
    EXPECT_TRUE(colours.count(Rgb(GetSysColor(COLOR_BTNSHADOW))));
}

TEST_F(ButtonExTest, LosingTheFocusNotifiesTheParentWithCode8)
{
    // A second focusable child gives the button somewhere to lose the focus to.
    auto* other = new QLineEdit(&parent);
    other->show();
    // hasFocus is true only in the active window, so the parent is activated first.
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    other->setFocus();
    // Exactly one notification: taking the focus sends none, losing it sends one.
    ASSERT_EQ(parent.notified.size(), 1u);
    EXPECT_EQ(parent.notified[0].code, kNotifyKillFocus);
    EXPECT_EQ(parent.notified[0].idFrom, kButtonId);
    // hwndFrom carries the button itself, and idFrom carries its control id.
    EXPECT_EQ(parent.notified[0].hwndFrom, button);
}

TEST(ButtonExDialog, TakesThePlaceOfATemplatesButton)
{
    // The button sits between two other items, so the template order gives a tab order to check
    // after replacement.
    const DialogItemResource items[] = {
        {2701, "edit", "", 4, 4, 60, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        {kButtonId, "button", "追加", 4, 20, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        {2703, "button", "次", 50, 20, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    };
    const DialogResource dialogs[] = {{9301, "テスト", 100, 40, 0, items}};
    const ResourceModule module{{}, {}, {}, {}, dialogs};
    // The dialog constructor finds its template through the registered module; the inner scope
    // destroys the dialog before the module is unregistered.
    RegisterResourceModule(&module);
    {
        CDialog dialog(9301);
        int clicks = 0;
        bool enabled = true;
        // The update handler reads enabled by reference, so changing it later takes effect at the
        // next update.
        dialog.AddCommand(kButtonId, [&] { ++clicks; }, [&](CCmdUI* ui) { ui->Enable(enabled); });
        // The geometry is captured before replacement so it can be compared with the new button's
        // geometry.
        const QRect place = dialog.GetDlgItem(kButtonId)->geometry();
        CButtonEx* button = CButtonEx::SubclassDlgItem(kButtonId, &dialog, GetSchemeSysColor(COLOR_BTNFACE));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(dialog.GetDlgItem(kButtonId), button);
        EXPECT_EQ(button->geometry(), place);
        EXPECT_EQ(button->text(), "追加");
        EXPECT_EQ(button->GetFrameStyle(), GetSchemeSysColor(COLOR_BTNFACE));
        EXPECT_TRUE(CWndBase::GetStyleWord(button) & BS_OWNERDRAW);
        EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 2);
        // Tab order as in the template: edit, this button, the next one.
        EXPECT_EQ(dialog.GetDlgItem(2701)->nextInFocusChain(), button);
        EXPECT_EQ(button->nextInFocusChain(), dialog.GetDlgItem(2703));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
        enabled = false;
        // Running the update handlers applies enabled = false to the button.
        dialog.UpdateDialogControls(&dialog, true);
        EXPECT_FALSE(button->isEnabled());
        // An id with no control in the dialog gives null instead of a button.
        EXPECT_EQ(CButtonEx::SubclassDlgItem(4711, &dialog), nullptr);
    }
    UnregisterResourceModule(&module);
}

} // namespace
