// The splitter driven by real mouse and key events: bars dragged (with the owner's veto and
// adjustments), a column hidden and shown again, the kept column and row on resize, the
// notifications it passes on, and its drawing pixel by pixel.
#include "controls/splitter/Splitter.h"

#include "platform/gui/Dialog.h"
#include "platform/gui/SysMetrics.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The id given to CreateStatic; the first test reads it back through GetDlgCtrlID.
constexpr UINT kSplitterId = 1079;

// The window that holds the splitter and hears what it passes on.
class Host : public CWnd {
public:
    Host()
    {
        resize(900, 500);
    }
    // Each notification that reaches the host, as its id and code, in the order they arrive.
    std::vector<std::pair<UINT, int>> notices;

protected:
    bool OnNotify(WPARAM id, NMHDR* header, LRESULT* result) override
    {
        // Every notification is answered with 77, so a test can tell that the result came back
        // from the host through the splitter.
        notices.emplace_back(UINT(id), header->code);
        *result = 77;
        return true;
    }
};

class Owner : public CSplitterOwner {
public:
    // Agrees by default; a test swaps in its own answer, and asked counts every call whatever the
    // answer.
    std::function<BOOL(CSplitter*)> check = [](CSplitter*) { return TRUE; };
    int asked = 0;
    BOOL CanRecalcLayout(CSplitter* splitter) override
    {
        ++asked;
        return check(splitter);
    }
};

struct SplitterTest : ::testing::Test {
    Host host;
    CSplitter* splitter = nullptr;

    // Builds a rows x cols grid whose pane in row r and column c starts with ideal width widths[c]
    // and height heights[r]; each pane is named after the cell it was created in, so Named can
    // find it after columns move.
    void Make(int rows, int cols, std::vector<int> widths, std::vector<int> heights, QSize size)
    {
        splitter = new CSplitter(&host);
        ASSERT_TRUE(splitter->CreateStatic(&host, rows, cols, WS_CHILD | WS_VISIBLE, kSplitterId));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                auto* pane = new CWnd;
                pane->setObjectName(QStringLiteral("pane%1%2").arg(r).arg(c));
                ASSERT_TRUE(splitter->CreateView(r, c, pane, SIZE{widths[size_t(c)], heights[size_t(r)]}));
            }
        }
        // The host is shown before the splitter gets its size, and pending events are processed so
        // that the resize and its layout are done before any test reads geometry.
        host.show();
        splitter->setGeometry(QRect(QPoint(0, 0), size));
        QApplication::processEvents();
    }
    QWidget* Pane(int r, int c) const { return splitter->GetPane(r, c); }
    // Finds a pane by the cell it was created in, while Pane asks for whatever pane now has the
    // cell's id; the two differ while a column is hidden.
    QWidget* Named(int r, int c) const
    {
        return splitter->findChild<QWidget*>(QStringLiteral("pane%1%2").arg(r).arg(c));
    }
    // The middle of the bar to the right of the column.
    QPoint ColumnBar(int col, int y = 100) const
    {
        // For a 300-wide first pane at x 2, right() is 301, so the bar's middle is 302 + 7 / 2 =
        // 305.
        const QRect g = Pane(0, col)->geometry();
        return QPoint(g.right() + 1 + CSplitter::kGap / 2, y);
    }
    // Presses, moves through the midpoint to the target and releases there; the splitter applies
    // the drag only on release.
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(splitter, Qt::LeftButton, {}, from);
        QTest::mouseMove(splitter, (from + to) / 2);
        QTest::mouseMove(splitter, to);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, to);
    }
};

TEST_F(SplitterTest, PanesFollowIdealSizesAndTheLastTakesTheRest)
{
    Make(1, 2, {300, 100}, {400}, QSize(800, 400));
    EXPECT_TRUE(splitter->IsReady());
    EXPECT_EQ(splitter->GetDlgCtrlID(), kSplitterId);
    // 0xE901 is the id of row 0, column 1: AFX_IDW_PANE_FIRST + 0 x 16 + 1.
    EXPECT_EQ(CWndBase::GetControlId(Pane(0, 1)), 0xE901u);
    EXPECT_EQ(Pane(0, 0)->geometry(), QRect(2, 2, 300, 396));
    // The right pane starts after the left one and the 7-pixel gap (309) and runs to the right
    // frame, 800 - 2 - 309 = 489 wide; both heights are 400 - 2 x 2 = 396.
    EXPECT_EQ(Pane(0, 1)->geometry(), QRect(2 + 300 + 7, 2, 800 - 2 - 309, 396));
    EXPECT_EQ(splitter->GetIdealSize(0), 300);

    // Shrinking keeps the first column at its ideal 300; only the last column gives up the 200
    // pixels.
    splitter->resize(600, 300);
    QApplication::processEvents();
    EXPECT_EQ(Pane(0, 0)->geometry(), QRect(2, 2, 300, 296));
    EXPECT_EQ(Pane(0, 1)->width(), 600 - 2 - 309);
    int current = 0, min = 0;
    splitter->GetColumnInfo(1, current, min);
    // The current size reported is the laid-out width: 600 - 2 - 309 = 289.
    EXPECT_EQ(current, 289);

    // A window narrower than the ideal width gives the first column what there is.
    splitter->resize(200, 300);
    QApplication::processEvents();
    // 200 - 2 - 7 - 2 = 189 for the first column, which leaves nothing for the second.
    EXPECT_EQ(Pane(0, 0)->width(), 200 - 2 - 7 - 2);
    EXPECT_EQ(Pane(0, 1)->width(), 0);
}

TEST_F(SplitterTest, DraggingABarMovesItOnlyWhenReleased)
{
    Make(1, 2, {300, 100}, {400}, QSize(800, 400));
    const QPoint bar = ColumnBar(0);
    QTest::mousePress(splitter, Qt::LeftButton, {}, bar);
    EXPECT_TRUE(splitter->IsTracking());
    QTest::mouseMove(splitter, bar + QPoint(60, 0));
    QTest::mouseMove(splitter, bar + QPoint(120, 30));
    EXPECT_EQ(Pane(0, 0)->width(), 300) << "the panes wait for the release";
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, bar + QPoint(120, 30));
    EXPECT_FALSE(splitter->IsTracking());
    // The bar keeps its offset from the pointer, so moving 120 pixels right turns the 300-wide
    // column into 420, which also becomes its ideal size.
    EXPECT_EQ(Pane(0, 0)->width(), 420);
    EXPECT_EQ(Pane(0, 1)->geometry().left(), 2 + 420 + 7);
    EXPECT_EQ(splitter->GetIdealSize(0), 420);

    // Dragged beyond the window the bar stops at its edge: the last column shrinks to nothing.
    Drag(ColumnBar(0), QPoint(2000, 100));
    EXPECT_EQ(Pane(0, 1)->width(), 0);
    // The first column gets all the room the frames and the gap leave: 800 - 2 - 7 - 2 = 789.
    EXPECT_EQ(Pane(0, 0)->width(), 800 - 2 - 7 - 2);
}

TEST_F(SplitterTest, EscapeCancelsADrag)
{
    Make(1, 2, {300, 100}, {400}, QSize(800, 400));
    const QPoint bar = ColumnBar(0);
    QTest::mousePress(splitter, Qt::LeftButton, {}, bar);
    QTest::mouseMove(splitter, bar + QPoint(100, 0));
    // Escape ends tracking without applying anything, so the later release finds no drag and moves
    // nothing.
    QTest::keyClick(splitter, Qt::Key_Escape);
    EXPECT_FALSE(splitter->IsTracking());
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, bar + QPoint(100, 0));
    EXPECT_EQ(Pane(0, 0)->width(), 300);
    EXPECT_EQ(splitter->GetIdealSize(0), 300);
}

TEST_F(SplitterTest, AnOwnerThatRefusesTheLayoutKeepsEveryPaneInPlace)
{
    Owner owner;
    Make(1, 2, {300, 100}, {400}, QSize(800, 400));
    splitter->SetSplitterOwner(&owner);
    owner.check = [](CSplitter*) { return FALSE; };
    const QRect left = Pane(0, 0)->geometry(), right = Pane(0, 1)->geometry();

    // Both the release and the resize ask the owner, hence at least two calls; each refusal leaves
    // the geometries captured above.
    Drag(ColumnBar(0), ColumnBar(0) + QPoint(100, 0));
    splitter->resize(650, 350);
    QApplication::processEvents();
    EXPECT_GE(owner.asked, 2);
    EXPECT_EQ(Pane(0, 0)->geometry(), left);
    EXPECT_EQ(Pane(0, 1)->geometry(), right);

    // Once the owner agrees, the layout takes the dragged width and the new size.
    owner.check = [](CSplitter*) { return TRUE; };
    // The refused drag still set column 0's ideal width to 400, so the accepted layout uses it at
    // the new 650 x 350 size: the right pane starts at 2 + 400 + 7 = 409.
    splitter->RecalcLayout();
    EXPECT_EQ(Pane(0, 0)->geometry(), QRect(2, 2, 400, 346));
    EXPECT_EQ(Pane(0, 1)->geometry(), QRect(409, 2, 650 - 2 - 409, 346));
}

TEST_F(SplitterTest, TheOwnerMayAdjustColumnsBeforeItAgrees)
{
    // As the annotation view does: the right pane never gets narrower than 200 pixels, and the
    // left one never narrower than 160.
    Owner owner;
    // Traced for the drag below: the bar at 305 goes to 760, making the ideal 300 + 455 = 755;
    // current widths 300 and 489 leave 789 - 755 = 34 for the right pane, under 200, so the ideal
    // is cut to max(160, 755 - 166) = 589.
    owner.check = [](CSplitter* s) {
        int left = 0, right = 0, min = 0;
        s->GetColumnInfo(0, left, min);
        s->GetColumnInfo(1, right, min);
        const int ideal = s->GetIdealSize(0);
        const int rightAfter = left + right - ideal;
        if (rightAfter < 200)
            s->SetColumnInfo(0, std::max(160, ideal - (200 - rightAfter)), 0);
        return TRUE;
    };
    Make(1, 2, {300, 100}, {400}, QSize(800, 400));
    splitter->SetSplitterOwner(&owner);
    Drag(ColumnBar(0), QPoint(760, 100));
    // 789 - 589 leaves the right pane exactly 200.
    EXPECT_EQ(Pane(0, 1)->width(), 200);
    EXPECT_EQ(Pane(0, 0)->width(), 800 - 2 - 7 - 2 - 200);
}

TEST_F(SplitterTest, AHiddenColumnComesBackWithItsPanesAndWidth)
{
    Make(2, 3, {100, 150, 80}, {120, 80}, QSize(700, 400));
    // The panes of the column to hide are held by pointer to check that the same objects come
    // back.
    QWidget* const hidden0 = Named(0, 1);
    QWidget* const hidden1 = Named(1, 1);
    ASSERT_TRUE(splitter->HideColumn(1));
    EXPECT_EQ(splitter->GetHiddenColumn(), 1);
    EXPECT_EQ(splitter->GetColumnCount(), 2);
    for (int r = 0; r < 2; ++r) {
        // The panes to the right move one column down; the hidden one waits beyond the last.
        EXPECT_EQ(Pane(r, 0), Named(r, 0));
        EXPECT_EQ(Pane(r, 1), Named(r, 2));
        EXPECT_EQ(Pane(r, 2), Named(r, 1));
        EXPECT_FALSE(Named(r, 1)->isVisible());
    }
    // With column 1 gone, the former third column starts right after the first at 2 + 100 + 7 =
    // 109 and, as the last, takes 700 - 2 - 109 = 589.
    EXPECT_EQ(Named(0, 2)->geometry().left(), 2 + 100 + 7);
    EXPECT_EQ(Named(0, 2)->width(), 700 - 2 - 109);
    EXPECT_FALSE(splitter->HideColumn(0)) << "only one column hides at a time";

    splitter->ShowColumn();
    EXPECT_EQ(splitter->GetHiddenColumn(), -1);
    EXPECT_EQ(splitter->GetColumnCount(), 3);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Pane(r, c), Named(r, c)) << r << "," << c;
    }
    EXPECT_TRUE(hidden0->isVisible());
    EXPECT_TRUE(hidden1->isVisible());
    // The returned pane regains its 150-pixel width and row 0's 120-pixel height at x 109.
    EXPECT_EQ(hidden0->geometry(), QRect(109, 2, 150, 120));
    EXPECT_EQ(Named(0, 2)->geometry().left(), 109 + 150 + 7);
}

TEST_F(SplitterTest, ShowingWithoutAHiddenColumnChangesNothing)
{
    Make(1, 2, {300, 100}, {400}, QSize(800, 400));
    Owner owner;
    splitter->SetSplitterOwner(&owner);
    const QRect before = Pane(0, 1)->geometry();
    splitter->ShowColumn();
    EXPECT_EQ(splitter->GetColumnCount(), 2);
    EXPECT_EQ(Pane(0, 1)->geometry(), before);
    // With nothing hidden, ShowColumn returns before any layout, so the owner is never asked.
    EXPECT_EQ(owner.asked, 0);

    // The last visible column cannot be hidden, nor one that does not exist.
    EXPECT_FALSE(splitter->HideColumn(2));
    ASSERT_TRUE(splitter->HideColumn(1));
    EXPECT_FALSE(splitter->HideColumn(0));
    // The single visible column spans the splitter less its two 2-pixel frame sides: 800 - 4 =
    // 796.
    EXPECT_EQ(Pane(0, 0)->width(), 800 - 4);
}

struct KeptCase {
    const char* name;
    bool rows; // keep a row of a 3 x 1 grid instead of a column of a 1 x 3 grid
    int kept;
    int grow;                 // change of the splitter's width (height)
    std::vector<int> expected; // sizes after the resize
};

TEST_F(SplitterTest, TheKeptColumnOrRowKeepsItsSizeOnResize)
{
    // Sizes before: 100, 150 and the rest (600 - 4 - 14 - 250 = 332).
    const std::vector<KeptCase> cases = {
        {"none: the last takes the change", false, -1, 200, {100, 150, 532}},
        {"last kept: its neighbour takes it", false, 2, 200, {100, 350, 332}},
        {"last kept while shrinking", false, 2, -100, {100, 50, 332}},
        {"no size below zero", false, 2, -300, {100, 0, 182}},
        {"first kept has no neighbour", false, 0, 200, {100, 150, 532}},
        {"middle kept", false, 1, 200, {100, 150, 532}},
        {"row kept", true, 2, 120, {100, 270, 332}},
        {"first row kept", true, 0, 120, {100, 150, 452}},
    };
    // Each case builds its own host and splitter, so the sizes and kept index of one case cannot
    // reach the next.
    for (const KeptCase& k : cases) {
        SCOPED_TRACE(k.name);
        Host local;
        auto* s = new CSplitter(&local);
        const int rows = k.rows ? 3 : 1, cols = k.rows ? 1 : 3;
        ASSERT_TRUE(s->CreateStatic(&local, rows, cols, WS_CHILD | WS_VISIBLE, kSplitterId));
        // The third size never shows: the last column (row) takes the rest, 332 in a 600-pixel
        // splitter.
        const int sizes[] = {100, 150, 50};
        for (int i = 0; i < 3; ++i) {
            auto* pane = new CWnd;
            if (k.rows)
                s->CreateView(i, 0, pane, SIZE{50, sizes[i]});
            else
                s->CreateView(0, i, pane, SIZE{sizes[i], 50});
        }
        local.show();
        // The kept index is set only after this first layout. With the last kept and a change of
        // -300, the neighbour would fall to -150, is held at 0, and the kept column gives up the
        // rest: 300 - 4 - 14 - 100 = 182.
        s->resize(600, 600);
        QApplication::processEvents();
        if (k.rows)
            s->SetKeptRow(k.kept);
        else
            s->SetKeptColumn(k.kept);
        // Only the splitter's width (for rows, its height) changes; a kept middle column stays at
        // 150 because the last one absorbs the change, and a kept first one has no left neighbour,
        // so both end up as if none were kept.
        s->resize(k.rows ? 600 : 600 + k.grow, k.rows ? 600 + k.grow : 600);
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            int current = 0, min = 0;
            if (k.rows)
                s->GetRowInfo(i, current, min);
            else
                s->GetColumnInfo(i, current, min);
            // Both the stored current size and the pane's real size must match.
            EXPECT_EQ(current, k.expected[size_t(i)]) << "index " << i;
            const QWidget* pane = k.rows ? s->GetPane(i, 0) : s->GetPane(0, i);
            EXPECT_EQ(k.rows ? pane->height() : pane->width(), k.expected[size_t(i)]);
        }
    }
}

TEST_F(SplitterTest, NotificationsItDoesNotHandleGoToItsParent)
{
    Make(1, 2, {300, 100}, {400}, QSize(800, 400));
    auto* pane = CWndBase::FromWidget(Pane(0, 1));
    ASSERT_NE(pane, nullptr);
    // The splitter does not handle the pane's notification and passes it on to the host, whose 77
    // comes back as the result; the host records the pane's id 0xE901 with code -5.
    EXPECT_EQ(pane->NotifyOwner(-5), 77);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], std::make_pair(0xE901u, -5));
}

TEST_F(SplitterTest, BarsCursorsFollowThePointer)
{
    Make(2, 2, {300, 100}, {150, 100}, QSize(800, 400));
    int col = -1, row = -1;
    // At y 60 the point lies inside the first row's pane (y 2 to 151), so no row bar is hit.
    splitter->HitTest(ColumnBar(0, 60), &col, &row);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, -1);
    QTest::mouseMove(splitter, ColumnBar(0, 60));
    EXPECT_EQ(splitter->cursor().shape(), Qt::SplitHCursor);
    // y = 2 + 150 + 3 = 155 is the middle of the row bar below the 150-high first row, so both
    // bars are under the pointer.
    const QPoint cross(ColumnBar(0).x(), 2 + 150 + 3);
    QTest::mouseMove(splitter, cross);
    EXPECT_EQ(splitter->cursor().shape(), Qt::SizeAllCursor);

    // Dragging the crossing moves both bars.
    Drag(cross, cross + QPoint(-100, 40));
    // Both bars follow the drag: 300 - 100 = 200 wide and 150 + 40 = 190 high.
    EXPECT_EQ(Pane(0, 0)->size(), QSize(200, 190));
}

TEST_F(SplitterTest, FramesAndBarsArePaintedInTheGivenColours)
{
    Make(1, 2, {100, 100}, {100}, QSize(300, 120));
    const COLORREF face = RGB(10, 20, 30), highlight = RGB(200, 210, 220), shadow = RGB(90, 80, 70);
    splitter->SetColors(face, highlight, shadow);
    // Panes that paint nothing let the frames be seen around them.
    for (int c = 0; c < 2; ++c)
        Pane(0, c)->hide();
    // grab renders the splitter itself, so the pixels checked are what its paintEvent draws.
    const QImage image = splitter->grab().toImage();
    auto at = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    };
    // The inner ring on the top and left sides is in the system's window-frame colour, which
    // SetColors does not change.
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // Left pane occupies x 2..101, its frame 0..103; the bar 104..106; the right frame from 107.
    EXPECT_EQ(at(0, 50), shadow);
    EXPECT_EQ(at(50, 0), shadow);
    EXPECT_EQ(at(103, 50), highlight);
    EXPECT_EQ(at(50, 119), highlight);
    EXPECT_EQ(at(1, 50), frame);
    EXPECT_EQ(at(50, 1), frame);
    EXPECT_EQ(at(102, 50), face);
    EXPECT_EQ(at(50, 118), face);
    // The three bar pixels between the frames, x 104 to 106, all take the face colour.
    for (int x = 104; x <= 106; ++x)
        EXPECT_EQ(at(x, 60), face) << x;
    // The right pane's frame repeats the pattern from x 107: shadow, then the window-frame colour.
    EXPECT_EQ(at(107, 50), shadow);
    EXPECT_EQ(at(108, 50), frame);

    // Without colours of its own the splitter takes the system's.
    splitter->SetColors(CLR_INVALID, CLR_INVALID, CLR_INVALID);
    const QImage plain = splitter->grab().toImage();
    // x 105 lies in the bar and x 0 on the outer frame ring, so they show the system's button face
    // and shadow.
    const QRgb p = plain.pixel(105, 60);
    EXPECT_EQ(RGB(qRed(p), qGreen(p), qBlue(p)), GetSysColor(COLOR_BTNFACE));
    const QRgb s = plain.pixel(0, 60);
    EXPECT_EQ(RGB(qRed(s), qGreen(s), qBlue(s)), GetSysColor(COLOR_BTNSHADOW));
}

} // namespace
