// The flat toolbar in a frame with the program's toolbar strip: layout and grip, images drawn
// with the magenta mask, hot tracking by the pointer, the frame's enable updates reaching the
// disabled and checked looks, the pressed look, separators and the owner's custom drawing.
#include "controls/bars/ToolBarEx.h"

#include "controls/bars/CustomDraw.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SysMetrics.h"
#include "platform/gui/WinApp.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

QRgb Rgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRgb At(const QImage& image, QPoint p)
{
    return image.pixel(p) | 0xFF000000;
}

const QRgb kFace = Rgb(GetSysColor(COLOR_BTNFACE));
const QRgb kHighlight = Rgb(GetSysColor(COLOR_BTNHIGHLIGHT));
const QRgb kShadow = Rgb(GetSysColor(COLOR_BTNSHADOW));

// A frame that lets the test take part in the toolbar's custom drawing.
class Frame : public CFrameWnd {
public:
    using CWndBase::AddNotify;
};

struct Drawn {
    DWORD stage;
    uintptr_t id;
    UINT state;
};

// Buttons: cut, copy, separator, paste, undo (images 0 to 3 of the strip).
const std::vector<UINT> kButtons = {ID_EDIT_CUT, ID_EDIT_COPY, ID_SEPARATOR, ID_EDIT_PASTE, ID_EDIT_UNDO};
constexpr int kCut = 0, kCopy = 1, kSeparator = 2, kPaste = 3, kUndo = 4;

struct ToolBarTest : ::testing::Test {
    CWinApp app{"VelostraPI", VelostraPIResources()};
    Frame frame;
    CToolBarEx* bar = new CToolBarEx;
    QLabel* centre = new QLabel("centre");
    bool pasteEnabled = true;
    bool undoChecked = false;

    void SetUp() override
    {
        for (UINT id : kButtons)
            if (id != ID_SEPARATOR)
                frame.AddCommand(id, [] {});
        frame.AddUpdate(ID_EDIT_PASTE, [this](CCmdUI* ui) { ui->Enable(pasteEnabled); });
        frame.AddUpdate(ID_EDIT_UNDO, [this](CCmdUI* ui) { ui->SetCheck(undoChecked ? 1 : 0); });
        ASSERT_EQ(frame.CreateToolBar(bar, AFX_IDW_TOOLBAR, IDB_TOOLBAR, 24, 24, kButtons), bar);
        bar->SetSizes(QSize(31, 30), QSize(24, 24));
        frame.setCentralWidget(centre);
        frame.resize(400, 200);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.UpdateControlBars();
    }

    QWidget* Button(int index) const { return bar->widgetForAction(bar->Items()[index]); }
    QImage Grab() const { return bar->grab().toImage(); }
    // The bar's image pixels of a button against the strip's image (magenta shows the
    // background: the face, or the light colour of sunken buttons).
    int ImageMismatches(const QImage& shot, int index, int stripImage, QPoint shift = {}, QRgb background = kFace) const
    {
        const QImage strip = LoadImageResource(IDB_TOOLBAR).convertToFormat(QImage::Format_RGB32);
        const QPoint origin = bar->GetItemRect(index).topLeft() + bar->GetImageOffset() + shift;
        int bad = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const QRgb s = strip.pixel(stripImage * 24 + x, y) | 0xFF000000;
                const QRgb want = s == qRgb(255, 0, 255) ? background : s;
                bad += At(shot, origin + QPoint(x, y)) != want;
            }
        return bad;
    }
};

TEST_F(ToolBarTest, ButtonsSitAfterTheGripWithTheirImagesCentredAndMaskedWithMagenta)
{
    EXPECT_EQ(bar->GetImageOffset(), QPoint(3, 3));
    EXPECT_EQ(bar->GetItemRect(kCut).size(), QSize(31, 30));
    EXPECT_GE(bar->GetItemRect(kCut).left(), 10);
    const QImage shot = Grab();
    // The leading strip of face colour, then two raised grip lines of 3 pixels.
    const int y = shot.height() / 2;
    EXPECT_EQ(At(shot, {2, y}), kFace);
    EXPECT_EQ(At(shot, {4, y}), kHighlight);
    EXPECT_EQ(At(shot, {6, y}), kShadow);
    EXPECT_EQ(At(shot, {7, y}), kHighlight);
    EXPECT_EQ(At(shot, {9, y}), kShadow);
    EXPECT_EQ(ImageMismatches(shot, kCut, 0), 0);
    EXPECT_EQ(ImageMismatches(shot, kCopy, 1), 0);
    EXPECT_EQ(ImageMismatches(shot, kPaste, 2), 0);
    // The separator is an etched line in its middle: shadow, then highlight.
    const QRect sep = bar->GetItemRect(kSeparator);
    ASSERT_LE(sep.width(), 8);
    const int sx = sep.left() + sep.width() / 2 - 1;
    EXPECT_EQ(At(shot, {sx, sep.center().y()}), kShadow);
    EXPECT_EQ(At(shot, {sx + 1, sep.center().y()}), kHighlight);
}

TEST_F(ToolBarTest, TheButtonUnderThePointerIsHotUntilThePointerLeavesIt)
{
    const QRect r = bar->GetItemRect(kCopy);
    QTest::mouseMove(Button(kCopy), Button(kCopy)->rect().center());
    EXPECT_EQ(bar->GetHotItem(), kCopy);
    EXPECT_EQ(bar->GetTimerPeriod(CToolBarEx::kHotTimer), 250u);
    QImage shot = Grab();
    EXPECT_EQ(At(shot, {r.left(), r.center().y()}), kHighlight);
    EXPECT_EQ(At(shot, {r.right(), r.center().y()}), kShadow);
    EXPECT_EQ(At(shot, {r.center().x(), r.bottom()}), kShadow);

    QTest::mouseMove(centre, centre->rect().center());
    QTest::qWait(400);
    EXPECT_EQ(bar->GetHotItem(), -1);
    EXPECT_FALSE(bar->HasTimer(CToolBarEx::kHotTimer));
    shot = Grab();
    EXPECT_EQ(At(shot, {r.left(), r.center().y()}), kFace);
    EXPECT_EQ(At(shot, {r.right(), r.center().y()}), kFace);
}

TEST_F(ToolBarTest, DisabledButtonsAreNeverHotAndShowTheEmbossedImage)
{
    pasteEnabled = false;
    QTest::qWait(300); // the frame's own refresh of its toolbars
    ASSERT_FALSE(bar->Items()[kPaste]->isEnabled());
    QTest::mouseMove(Button(kPaste), Button(kPaste)->rect().center());
    EXPECT_EQ(bar->GetHotItem(), -1);
    const QImage shot = Grab();
    const QPoint origin = bar->GetItemRect(kPaste).topLeft() + bar->GetImageOffset();
    std::set<QRgb> colours;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            colours.insert(At(shot, origin + QPoint(x, y)));
    EXPECT_EQ(colours, (std::set<QRgb>{kFace, kHighlight, kShadow}));

    pasteEnabled = true;
    QTest::qWait(300);
    EXPECT_EQ(ImageMismatches(Grab(), kPaste, 2), 0);
}

TEST_F(ToolBarTest, CheckedAndPressedButtonsAreSunken)
{
    undoChecked = true;
    QTest::qWait(300);
    ASSERT_TRUE(bar->Items()[kUndo]->isChecked());
    QImage shot = Grab();
    const QRect u = bar->GetItemRect(kUndo);
    const QRgb light = kHighlight; // the platform's 3-D light equals the face, so highlight stands in
    EXPECT_EQ(At(shot, {u.left(), u.center().y()}), kShadow);
    EXPECT_EQ(At(shot, {u.right(), u.center().y()}), kHighlight);
    EXPECT_EQ(At(shot, {u.left() + 1, u.top() + 1}), light);
    EXPECT_EQ(ImageMismatches(shot, kUndo, 3, {}, light), 0);

    // Held down, a button is sunken and its image moves one pixel right and down.
    const QRect c = bar->GetItemRect(kCut);
    QTest::mousePress(Button(kCut), Qt::LeftButton, {}, Button(kCut)->rect().center());
    shot = Grab();
    EXPECT_EQ(At(shot, {c.left(), c.center().y()}), kShadow);
    EXPECT_EQ(ImageMismatches(shot, kCut, 0, QPoint(1, 1), kHighlight), 0);
    QTest::mouseRelease(Button(kCut), Qt::LeftButton, {}, Button(kCut)->rect().center());
}

TEST_F(ToolBarTest, TheOwnerTakesPartInTheDrawingWhenItAsks)
{
    std::vector<Drawn> drawn;
    LRESULT prepaintAnswer = CDRF_NOTIFYITEMDRAW;
    frame.AddNotify(AFX_IDW_TOOLBAR, NM_CUSTOMDRAW, [&](NMHDR* h) -> LRESULT {
        auto* nm = reinterpret_cast<NMCUSTOMDRAW*>(h);
        drawn.push_back({nm->dwDrawStage, nm->dwItemSpec, nm->uItemState});
        if (nm->dwDrawStage == CDDS_PREPAINT)
            return prepaintAnswer;
        if (nm->dwDrawStage == CDDS_ITEMPREPAINT && nm->dwItemSpec == ID_EDIT_COPY)
            return CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT;
        return CDRF_DODEFAULT;
    });
    pasteEnabled = false;
    QTest::qWait(300);
    drawn.clear();
    const QImage shot = Grab();
    std::vector<DWORD> stages;
    for (const Drawn& d : drawn)
        stages.push_back(d.stage);
    // One item stage per button and separator; the copy button's own post-paint; no final
    // post-paint, since the owner did not ask for it.
    EXPECT_EQ(stages, (std::vector<DWORD>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPOSTPAINT,
                                          CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT}));
    EXPECT_EQ(drawn[1].id, ID_EDIT_CUT);
    EXPECT_EQ(drawn[5].id, ID_EDIT_PASTE);
    EXPECT_EQ(drawn[5].state, CDIS_DISABLED);
    EXPECT_EQ(drawn[1].state, 0u);
    // The skipped button is not drawn at all: only the face shows.
    const QRect copy = bar->GetItemRect(kCopy);
    int notFace = 0;
    for (int y = copy.top(); y <= copy.bottom(); ++y)
        for (int x = copy.left(); x <= copy.right(); ++x)
            notFace += At(shot, {x, y}) != kFace;
    EXPECT_EQ(notFace, 0);

    prepaintAnswer = CDRF_NOTIFYPOSTPAINT;
    drawn.clear();
    Grab();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].stage, CDDS_POSTPAINT);
}

} // namespace
