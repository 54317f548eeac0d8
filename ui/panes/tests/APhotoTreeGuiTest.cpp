// The annotation tree driven as a user would: rows at several outline levels, laid out and
// painted; checked and selected by clicks; reordered by dragging; edited in place; searched;
// hovered; and the notices its parent and owner hear.
#include "ui/panes/APhotoTree.h"

#include "media/util/StringUtils.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/SysMetrics.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/panes/PaneCommands.h"
#include "ui/panes/tests/PaneTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The tree is created as a visible child of the test parent, with a border.
constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | CAPhotoTree::WS_BORDER;

// Reads one pixel of a grabbed image as a COLORREF, so painted colours compare directly with RGB()
// and GetSysColor values.
COLORREF At(const QImage& image, QPoint p)
{
    const QRgb c = image.pixel(p);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// Each test gets a fresh parent, owner and tree. The tree is created in the parent with control id
// 1051. Its notices go to parent, and hover commands go to owner.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(420, 560);
        // The tree takes the top 520 px of the 560 px parent, which leaves room below it for sink
        // at y 530.
        ASSERT_TRUE(tree->Create(kStyle, RECT{0, 0, 420, 520}, &parent, 1051));
        sink->setGeometry(0, 530, 200, 24);
        tree->SetOwner(&owner);
        // With date and time hidden, a label is only the entry's text, which keeps a short row 24
        // px high; SearchLooksAtDateAndAuthorWhenShown turns this on.
        tree->SetShowDateTime(false);
        parent.show();
        // The parent must be the active window, or focus changes and the focus-out notices the
        // tests count would not arrive.
        QApplication::setActiveWindow(&parent);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    }

    // A 1, A1 2, A1a 3, A2 4, B 5, C 6, C1 7.
    void LoadOutline()
    {
        CAnoEntryArray entries;
        for (auto [level, text] : std::vector<std::pair<int, const char*>>{
                 {0, "A"}, {1, "A1"}, {2, "A1a"}, {1, "A2"}, {0, "B"}, {0, "C"}, {1, "C1"}})
            entries.emplace_back(level, MakeTextItem(text));
        tree->LoadItems(entries);
        // Pump lets the load's layout settle, and Clear drops the notices the load raised, so each
        // test counts only its own.
        Pump();
        parent.Clear();
    }

    // Lists the rows as text:level by their 1-based index; the fresh outline gives "A:0 A1:1 A1a:2
    // A2:1 B:0 C:0 C1:1".
    std::string Order() const
    {
        std::string s;
        for (int i = 1; i <= tree->GetItemCount(); ++i)
            s += (s.empty() ? "" : " ") + tree->GetAnoItem(i).GetText() + ":" + std::to_string(tree->GetLevel(i));
        return s;
    }
    // GetCheckedItems fills 0-based indices; ClicksCheckAndSelectRows adds 1 to compare them with
    // row numbers.
    std::vector<int> Checked() const
    {
        std::vector<int> list;
        tree->GetCheckedItems(list);
        return list;
    }
    // Clicks, wheel events and grabs go to the viewport, and the rectangles from GetItemRect and
    // GetTextRect are in its coordinates.
    QWidget* Client() const { return tree->viewport(); }
    void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(Client(), button, {}, p); }

    ProgramResources resources;
    // The sink's initializer takes &parent, so parent must stay declared above it.
    TreeTestParent parent;
    PaneTestOwner owner;
    CAPhotoTree* tree = new CAPhotoTree;
    // Takes the focus from the tree, as another window of the program would.
    QLineEdit* sink = new QLineEdit(&parent);
};

TEST_F(TreeTest, OutlineWalksFollowTheLevels)
{
    LoadOutline();
    struct Case {
        int index, parentIndex, firstChild, next, prev, top, subtreeEnd;
        bool children;
    };
    // Each row gives index, parent, first child, next sibling, previous sibling, top-level entry,
    // last row of its subtree and whether it has children; 0 means none. For A (1), the next
    // sibling is B (5) past its whole subtree, which ends at A2 (4).
    const Case cases[] = {
        {1, 0, 2, 5, 0, 1, 4, true},   {2, 1, 3, 4, 0, 1, 3, true},   {3, 2, 0, 0, 0, 1, 3, false},
        {4, 1, 0, 0, 2, 1, 4, false},  {5, 0, 0, 6, 1, 5, 5, false},  {6, 0, 7, 0, 5, 6, 7, true},
        {7, 6, 0, 0, 0, 6, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(tree->GetParentIndex(c.index), c.parentIndex);
        EXPECT_EQ(tree->GetFirstChild(c.index), c.firstChild);
        EXPECT_EQ(tree->GetNextSibling(c.index), c.next);
        EXPECT_EQ(tree->GetPrevSibling(c.index), c.prev);
        EXPECT_EQ(tree->GetTopLevelIndex(c.index), c.top);
        EXPECT_EQ(tree->GetSubtreeEnd(c.index), c.subtreeEnd);
        EXPECT_EQ(tree->HasChildren(c.index), c.children);
    }
    // Indices outside 1..7 give level -1, and GetAnoItem(99) returns an item with empty text
    // instead of failing.
    EXPECT_EQ(tree->GetLevel(0), -1);
    EXPECT_EQ(tree->GetLevel(8), -1);
    EXPECT_EQ(tree->GetAnoItem(99).GetText(), "");
    CAnoEntryArray stored;
    // StoreItems gives the rows back in order as 0-based level/item pairs, so [2] is A1a at level
    // 2.
    tree->StoreItems(stored);
    ASSERT_EQ(stored.size(), 7u);
    EXPECT_EQ(stored[2].GetLevel(), 2);
    EXPECT_EQ(stored[2].GetItem().GetText(), "A1a");
}

TEST_F(TreeTest, InsertedEntriesGoBelowTheWholeSubtreeOfTheirParent)
{
    LoadOutline();
    // The caret is put on B (row 5) so the test can check that it follows B as rows are inserted
    // above it.
    tree->SetCurrent(5, false);
    // A child of the level-2 entry A1a: level 3, right after A1a (its subtree is itself).
    EXPECT_EQ(tree->InsertItem(MakeTextItem("A1a-x"), 3), 4);
    // A child of A goes after A's whole subtree, A2 included.
    EXPECT_EQ(tree->InsertItem(MakeTextItem("A3"), 1), 6);
    // A level-0 entry goes to the very end, after C1, so it is row 10.
    EXPECT_EQ(tree->InsertItem(MakeTextItem("D"), 0), 10);
    EXPECT_EQ(Order(), "A:0 A1:1 A1a:2 A1a-x:3 A2:1 A3:1 B:0 C:0 C1:1 D:0");
    // Two insertions above B moved it from row 5 to row 7.
    EXPECT_EQ(tree->GetCurrent(), 7) << "the caret stays on B";
    // The row's own current flag moves with it.
    EXPECT_EQ(tree->GetItem(7).current, 1);
}

TEST_F(TreeTest, DeletingACheckedEntryTakesItsSubtreeButNotItsSiblings)
{
    LoadOutline();
    // The third argument false sets the state without sending kNotifyCheckChanged.
    tree->SetCheckState(2, 1, false); // A1 with A1a
    tree->SetCheckState(7, 1, false); // C1
    tree->SetCurrent(3, false);       // A1a goes with A1
    // A1 leaves with A1a and C1 leaves, but A2, A1's sibling, stays; the caret was on the deleted
    // A1a, so afterwards there is none (0).
    tree->DeleteChecked();
    EXPECT_EQ(Order(), "A:0 A2:1 B:0 C:0");
    EXPECT_EQ(tree->GetCurrent(), 0);
    EXPECT_TRUE(Checked().empty());
    tree->SetCheckState(1, 2, false); // a mark is not a check
    // DeleteChecked removes only rows in state 1, so the marked A stays and the count stays 4.
    tree->DeleteChecked();
    EXPECT_EQ(tree->GetItemCount(), 4);
}

TEST_F(TreeTest, RowsAreAtLeast24PixelsHighAndNinePixelsApart)
{
    LoadOutline();
    CAnoEntryArray entries;
    tree->StoreItems(entries);
    ScratchFolder folder;
    // Row 8 is a level-1 sound item, and row 9 is three 40-letter words too wide for one line.
    entries.emplace_back(1, MakeSoundItem(folder.Path()));
    entries.emplace_back(0, MakeTextItem(std::string(40, 'w') + " " + std::string(40, 'w') + " " + std::string(40, 'w')));
    tree->LoadItems(entries);
    const RECT first = tree->GetItemRect(1);
    EXPECT_EQ(first.top, CAPhotoTree::kTopMargin);
    EXPECT_EQ(first.Height(), 24) << "one short line";
    EXPECT_EQ(first.right, Client()->width());
    // Every row starts 9 px below the bottom of the row before it.
    for (int i = 2; i <= tree->GetItemCount(); ++i)
        EXPECT_EQ(tree->GetItemRect(i).top, tree->GetItemRect(i - 1).bottom + 9) << i;
    // Text starts after check box and icon, indented by level.
    EXPECT_EQ(tree->GetTextRect(3).left, 2 * 20 + 30);
    // At level 1 a text row would start at 20 + 30; the sound's icon adds 27 more.
    EXPECT_EQ(tree->GetTextRect(8).left, 1 * 20 + 57) << "a sound has an icon";
    EXPECT_GT(tree->GetItemRect(9).Height(), 24) << "a long text wraps";
    // A1a at level 2 has its 14 px box at x 50..64 (2 × 20 + 10), from 9 to 23 px below its row
    // top, inside the 24 px row.
    EXPECT_EQ(tree->GetCheckBoxRect(3), (RECT{50, tree->GetItemRect(3).top + 9, 64, tree->GetItemRect(3).top + 23}));
}

TEST_F(TreeTest, OwnScrollingByWheelAndTheVerticalBarOnlyWhenNeeded)
{
    LoadOutline();
    // Seven short rows fit, so the vertical bar is off.
    EXPECT_EQ(tree->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    CAnoEntryArray entries;
    for (int i = 0; i < 60; ++i)
        entries.emplace_back(0, MakeTextItem("row " + std::to_string(i)));
    tree->LoadItems(entries);
    QScrollBar* bar = tree->verticalScrollBar();
    EXPECT_EQ(tree->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The scroll range plus one viewport height is a whole number of kLineStep steps.
    EXPECT_EQ((bar->maximum() + Client()->height()) % CAPhotoTree::kLineStep, 0);
    EXPECT_EQ(bar->pageStep(), Client()->height());
    EXPECT_EQ(tree->GetItemRect(1).right, Client()->width()) << "rows end where the bar begins";

    // A wheel delta of -120 is one notch down, and it scrolls by a whole viewport height.
    QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(Client(), &down);
    EXPECT_EQ(tree->GetScrollPos(), Client()->height());
    // Row 1 moves up by the same height, so its top is kTopMargin minus the viewport height.
    EXPECT_EQ(tree->GetItemRect(1).top, CAPhotoTree::kTopMargin - Client()->height());
    // Two notches up would go a page above the top; the position stops at 0.
    QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(Client(), &up);
    EXPECT_EQ(tree->GetScrollPos(), 0) << "clamped at the top";
    tree->EnsureVisible(60);
    const RECT last = tree->GetItemRect(60);
    EXPECT_GE(last.top, 0);
    EXPECT_LE(last.bottom, Client()->height());
}

TEST_F(TreeTest, RowsArePaintedWithTheirMarks)
{
    LoadOutline();
    ScratchFolder folder;
    // The sound item is appended at level 0, so it becomes row 8.
    tree->InsertItem(MakeSoundItem(folder.Path()), 0); // 8
    tree->SetCheckState(2, 1, false);
    // State 2 is a mark, which is drawn as a red fill, not a check.
    tree->SetCheckState(5, 2, false);
    // The tree needs the focus for the caret to be drawn in the highlight colour.
    tree->setFocus();
    tree->SetCurrent(6, false);
    Pump();
    const QImage image = Client()->grab().toImage();
    const auto centre = [](const RECT& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    EXPECT_EQ(At(image, centre(tree->GetCheckBoxRect(1))), RGB(255, 255, 255)) << "unchecked: white inside";
    const RECT box = tree->GetCheckBoxRect(1);
    EXPECT_EQ(At(image, QPoint(box.left, box.top)), RGB(0, 0, 0)) << "two black frames";
    EXPECT_EQ(At(image, QPoint(box.left + 1, box.top + 1)), RGB(0, 0, 0));
    EXPECT_EQ(At(image, centre(tree->GetCheckBoxRect(5))), RGB(255, 0, 0)) << "a mark fills the box red";
    int black = 0;
    const RECT checked = tree->GetCheckBoxRect(2);
    // The count skips a 2 px border on each side, where the two frame lines are; more than 10
    // black pixels inside means a check glyph.
    for (int y = checked.top + 2; y < checked.bottom - 2; ++y)
        for (int x = checked.left + 2; x < checked.right - 2; ++x)
            black += At(image, QPoint(x, y)) == RGB(0, 0, 0);
    EXPECT_GT(black, 10) << "the check mark";
    const RECT caret = tree->GetTextRect(6);
    // The caret on row 6 is sampled 3 px left of and 2 px above the bottom-right corner of its
    // text rectangle.
    EXPECT_EQ(At(image, QPoint(caret.right - 3, caret.bottom - 2)), GetSysColor(COLOR_HIGHLIGHT));
    // The sound's icon stands right of its box.
    const RECT soundBox = tree->GetCheckBoxRect(8);
    int coloured = 0;
    // Scans a 24 × 24 square 3 px right of the box and 4 px below the row top; more than 40
    // non-white pixels means an icon.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            coloured += At(image, QPoint(soundBox.right + 3 + x, tree->GetItemRect(8).top + 4 + y)) != RGB(255, 255, 255);
    EXPECT_GT(coloured, 40);
    // A connector runs from A's box down to its children's level.
    const int column = 20 - 3;
    EXPECT_NE(At(image, QPoint(column, tree->GetItemRect(2).top - 2)), RGB(255, 255, 255));
    SaveWidgetScreenshot(Client(), "tree_marks");
}

// One click scenario: the state before it, where the click lands, and what must hold after it.
struct ClickCase {
    const char* name;
    std::vector<int> checkedBefore; // 1-based
    // 0 means no caret before the click.
    int currentBefore;
    bool onBox;
    int clicked; // 0: below the rows
    std::vector<int> checkedAfter;
    int currentAfter;
    // The notice codes the parent must hear for this click, in order.
    std::vector<int> notices;
};

TEST_F(TreeTest, ClicksCheckAndSelectRows)
{
    constexpr int kCheck = CAPhotoTree::kNotifyCheckChanged;
    constexpr int kSel = CAPhotoTree::kNotifySelChanged;
    constexpr int kClick = CAPhotoTree::kNotifyClick;
    // Clicking a row's text replaces the checks with that row unless the row is already checked.
    // Clicking the caret row's text clears the caret, and it also clears the checks unless that
    // row is the first checked one.
    const ClickCase cases[] = {
        {"box checks and selects", {}, 0, true, 2, {2}, 2, {kCheck, kSel, kClick}},
        {"box adds to the checks", {1}, 1, true, 4, {1, 4}, 4, {kCheck, kSel, kClick}},
        {"box unchecks", {1, 4}, 1, true, 4, {1}, 4, {kCheck, kSel, kClick}},
        {"row selects alone", {1, 4}, 4, false, 5, {5}, 5, {kCheck, kSel, kClick}},
        {"checked row keeps the checks", {1, 4}, 4, false, 1, {1, 4}, 1, {kSel, kClick}},
        {"caret row that is first checked keeps the check", {2}, 2, false, 2, {2}, 0, {kSel, kClick}},
        {"caret row below the first checked clears all", {1, 4}, 4, false, 4, {}, 0, {kCheck, kSel, kClick}},
        {"below the rows clears all", {1, 3}, 3, false, 0, {}, 0, {kCheck, kSel, kClick}},
        {"nothing changes, nothing heard", {}, 0, false, 0, {}, 0, {}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reloads the outline, so its checks and caret start from scratch; Clear then
        // drops the notices raised by that setup.
        LoadOutline();
        for (int i : c.checkedBefore)
            tree->SetCheckState(i, 1, false);
        tree->SetCurrent(c.currentBefore, false);
        parent.Clear();
        // A click 30 px below row 7, the last row, lands below every row.
        const QPoint point = c.clicked == 0 ? QPoint(100, tree->GetItemRect(7).bottom + 30)
                             : c.onBox     ? BoxPoint(tree, c.clicked)
                                           : TextPoint(tree, c.clicked);
        Click(point);
        std::vector<int> after;
        for (int i : Checked())
            after.push_back(i + 1);
        EXPECT_EQ(after, c.checkedAfter);
        EXPECT_EQ(tree->GetCurrent(), c.currentAfter);
        EXPECT_EQ(parent.notices, c.notices);
        // After a full click no drag may be left in progress.
        EXPECT_FALSE(tree->IsDragging()) << "released";
    }
}

TEST_F(TreeTest, NoticesOfCheckChangesOnlyWhenAsked)
{
    LoadOutline();
    tree->SetCheckState(3, 1, true);
    // Setting a state the row already has sends no notice, even when asked to.
    tree->SetCheckState(3, 1, true); // no change, no notice
    tree->SetCheckState(4, 1, false);
    EXPECT_EQ(parent.Count(CAPhotoTree::kNotifyCheckChanged), 1);
    EXPECT_EQ(tree->GetCheckedCount(), 2);
    EXPECT_EQ(tree->GetFirstChecked(), 3);
    // As used here, CheckAll leaves no entry checked, and true makes it send one check notice.
    tree->CheckAll(true);
    EXPECT_EQ(parent.Count(CAPhotoTree::kNotifyCheckChanged), 2);
    EXPECT_EQ(tree->GetCheckedCount(), 0);
    tree->SetCurrent(2, true);
    // Setting the same caret again sends no second selection notice.
    tree->SetCurrent(2, true);
    EXPECT_EQ(parent.Count(CAPhotoTree::kNotifySelChanged), 1);
}

TEST_F(TreeTest, RightClickEditsTheEntryClickedEvenBelowACheckedOne)
{
    LoadOutline();
    tree->SetCheckState(1, 1, false); // A above
    // A right click on row 4's text edits that row and checks it, while A keeps its check.
    Click(TextPoint(tree, 4), Qt::RightButton);
    EXPECT_TRUE(tree->IsEditing());
    EXPECT_EQ(tree->GetEditedIndex(), 4) << "the clicked entry, not the first checked";
    EXPECT_EQ(tree->GetCheckState(4), 1);
    EXPECT_EQ(tree->GetCheckState(1), 1) << "the check rule stays";
    EXPECT_EQ(parent.CountCommand(ID_STARTCOMMENTEDIT), 1);
    EXPECT_EQ(parent.Count(CAPhotoTree::kNotifyRClick), 1);
    QPlainTextEdit* edit = tree->GetEditControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), "A2");
    // The edit control carries kEditId and is placed at the top-left of the row's text rectangle.
    EXPECT_EQ(CWndBase::GetControlId(edit), CAPhotoTree::kEditId);
    const RECT text = tree->GetTextRect(4);
    EXPECT_EQ(edit->geometry().topLeft(), QPoint(text.left, text.top));
    // A right click on another row ends this edit first.
    Click(TextPoint(tree, 6), Qt::RightButton);
    // Ending the first edit sends ID_ENDCOMMENTEDIT once before the edit on row 6 opens.
    EXPECT_EQ(parent.CountCommand(ID_ENDCOMMENTEDIT), 1);
    EXPECT_EQ(tree->GetEditedIndex(), 6);
}

TEST_F(TreeTest, DoubleClickSelectsAndAsksToPlay)
{
    LoadOutline();
    // A double click on row text selects and checks the row, then sends kNotifyDblClick.
    DoubleClick(Client(), TextPoint(tree, 5));
    EXPECT_EQ(tree->GetCurrent(), 5);
    EXPECT_EQ(tree->GetCheckState(5), 1);
    EXPECT_EQ(parent.Count(CAPhotoTree::kNotifyDblClick), 1);
    parent.Clear();
    DoubleClick(Client(), BoxPoint(tree, 2));
    EXPECT_EQ(parent.Count(CAPhotoTree::kNotifyDblClick), 0);
    EXPECT_EQ(tree->GetCheckState(2), 0) << "two quick clicks on a box toggle it twice";
}

TEST_F(TreeTest, DraggingMovesATopLevelEntryWithItsSubtree)
{
    LoadOutline();
    // C (with C1) up above A.
    QTest::mousePress(Client(), Qt::LeftButton, {}, TextPoint(tree, 6));
    EXPECT_TRUE(tree->IsDragging());
    // Over A1 (level 1), the drop target is its top-level entry A.
    QTest::mouseMove(Client(), TextPoint(tree, 2));
    EXPECT_EQ(tree->GetDropTarget(), 1) << "the top-level entry under the pointer";
    const QImage during = Client()->grab().toImage();
    const RECT target = tree->GetTextRect(1);
    // The drop bar is drawn 2 px above the target's text, 40 px in.
    EXPECT_EQ(At(during, QPoint(target.left + 40, target.top - 2)), RGB(0, 0, 0)) << "bar above the target";
    // C moves up with C1, the caret follows C to row 1, and one ID_COMMENTCHANGED is sent.
    QTest::mouseRelease(Client(), Qt::LeftButton, {}, TextPoint(tree, 2));
    EXPECT_EQ(Order(), "C:0 C1:1 A:0 A1:1 A1a:2 A2:1 B:0");
    EXPECT_EQ(tree->GetCurrent(), 1);
    EXPECT_EQ(parent.CountCommand(ID_COMMENTCHANGED), 1) << "the order is part of the document";

    // A (with three rows below it) down onto B: it lands after B.
    parent.Clear();
    // A is now row 3. Dropped on B (row 7), which lies below it, A lands after B, and the caret
    // follows A to row 4.
    QTest::mousePress(Client(), Qt::LeftButton, {}, TextPoint(tree, 3));
    QTest::mouseMove(Client(), TextPoint(tree, 7));
    EXPECT_EQ(tree->GetDropTarget(), 7);
    QTest::mouseRelease(Client(), Qt::LeftButton, {}, TextPoint(tree, 7));
    EXPECT_EQ(Order(), "C:0 C1:1 B:0 A:0 A1:1 A1a:2 A2:1");
    EXPECT_EQ(tree->GetCurrent(), 4);

    // Down onto an entry with children: it lands below the whole subtree.
    QTest::mousePress(Client(), Qt::LeftButton, {}, TextPoint(tree, 3)); // B
    // B is row 3 and A is row 4. A's subtree runs from row 4 to row 7 (A2), so B is dropped after
    // A2.
    QTest::mouseMove(Client(), TextPoint(tree, 4));
    EXPECT_EQ(tree->GetDropTarget(), 7) << "the last row of A's subtree";
    QTest::mouseRelease(Client(), Qt::LeftButton, {}, TextPoint(tree, 4));
    EXPECT_EQ(Order(), "C:0 C1:1 A:0 A1:1 A1a:2 A2:1 B:0");
}

TEST_F(TreeTest, OnlyTopLevelEntriesOfAWritableTreeAreDragged)
{
    LoadOutline();
    const std::string before = Order();
    // Pressing on a level-1 entry starts no drag, so the later move and release change nothing.
    QTest::mousePress(Client(), Qt::LeftButton, {}, TextPoint(tree, 2)); // A1, level 1
    EXPECT_FALSE(tree->IsDragging());
    QTest::mouseMove(Client(), TextPoint(tree, 6));
    QTest::mouseRelease(Client(), Qt::LeftButton, {}, TextPoint(tree, 6));
    EXPECT_EQ(Order(), before);
    // Dropped back onto itself or its own children: nothing moves.
    QTest::mousePress(Client(), Qt::LeftButton, {}, TextPoint(tree, 6));
    QTest::mouseMove(Client(), TextPoint(tree, 7));
    QTest::mouseRelease(Client(), Qt::LeftButton, {}, TextPoint(tree, 7));
    EXPECT_EQ(Order(), before);
    // Neither attempt sent ID_COMMENTCHANGED.
    EXPECT_EQ(parent.CountCommand(ID_COMMENTCHANGED), 0);
    // A read-only tree starts no drag even from a top-level entry.
    tree->SetReadOnly(true);
    QTest::mousePress(Client(), Qt::LeftButton, {}, TextPoint(tree, 1));
    EXPECT_FALSE(tree->IsDragging());
    QTest::mouseRelease(Client(), Qt::LeftButton, {}, TextPoint(tree, 1));
}

TEST_F(TreeTest, DraggingPastTheEdgeScrollsTheRows)
{
    CAnoEntryArray entries;
    for (int i = 0; i < 60; ++i)
        entries.emplace_back(0, MakeTextItem("row " + std::to_string(i)));
    tree->LoadItems(entries);
    QTest::mousePress(Client(), Qt::LeftButton, {}, TextPoint(tree, 2));
    // With the button held after pressing row 2, one move to 45 px below the viewport's bottom
    // edge scrolls the rows.
    QTest::mouseMove(Client(), QPoint(100, Client()->height() + 45));
    EXPECT_EQ(tree->GetScrollPos(), 5) << "distance / 10 + 1";
    QTest::mouseRelease(Client(), Qt::LeftButton, {}, QPoint(100, Client()->height() + 45));
}

TEST_F(TreeTest, EditingInPlaceStoresTheTextAndTellsTheParent)
{
    LoadOutline();
    // StartEdit without an index edits the first checked entry, so with none checked it fails.
    EXPECT_FALSE(tree->StartEdit()) << "nothing checked";
    tree->SetCheckState(5, 1, false);
    // A read-only tree refuses to start an edit.
    tree->SetReadOnly(true);
    EXPECT_FALSE(tree->StartEdit());
    tree->SetReadOnly(false);
    ASSERT_TRUE(tree->StartEdit());
    EXPECT_EQ(tree->GetEditedIndex(), 5);
    QPlainTextEdit* edit = tree->GetEditControl();
    ASSERT_NE(edit, nullptr);
    // The edit gets the focus, so the typing below goes into it.
    EXPECT_TRUE(edit->hasFocus());
    const int height = edit->height();
    QTest::keyClicks(edit, " and more");
    // Return adds a line break to the text rather than ending the edit.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "second line");
    EXPECT_GT(edit->height(), height) << "the edit grows with its text";
    // Focus to another window ends the edit.
    sink->setFocus();
    // Pump lets the focus change reach the tree, which ends the edit.
    Pump();
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(tree->GetAnoItem(5).GetText(), "B and more\nsecond line");
    // A changed text sends start, changed and end, in that order.
    EXPECT_EQ(parent.commands, (std::vector<UINT>{ID_STARTCOMMENTEDIT, ID_COMMENTCHANGED, ID_ENDCOMMENTEDIT}));
    EXPECT_GT(tree->GetItemRect(5).Height(), 24) << "laid out again";

    parent.Clear();
    // StartEdit with an index edits that row directly.
    ASSERT_TRUE(tree->StartEdit(5));
    tree->EndEdit();
    EXPECT_EQ(parent.commands, (std::vector<UINT>{ID_STARTCOMMENTEDIT, ID_ENDCOMMENTEDIT})) << "unchanged: no 208";
}

TEST_F(TreeTest, EditedTextIsCutTo512Characters)
{
    LoadOutline();
    tree->SetCheckState(1, 1, false);
    ASSERT_TRUE(tree->StartEdit());
    QPlainTextEdit* edit = tree->GetEditControl();
    edit->selectAll();
    // Six hundred U+3042 characters are pasted over the text; the edit keeps only 512.
    edit->insertPlainText(QString(600, QChar(0x3042)));
    EXPECT_EQ(edit->toPlainText().size(), 512);
    // At the limit, typed letters are dropped.
    QTest::keyClicks(edit, "xyz");
    EXPECT_EQ(edit->toPlainText().size(), 512);
    EXPECT_FALSE(edit->toPlainText().contains('x'));
    tree->EndEdit();
    // GetCharCount is used, so the limit is counted in characters.
    EXPECT_EQ(GetCharCount(tree->GetAnoItem(1).GetText()), 512);
}

TEST_F(TreeTest, SoundsAndImagesAreEditedWithoutAnEditBox)
{
    ScratchFolder folder;
    CAnoEntryArray entries;
    entries.emplace_back(0, MakeSoundItem(folder.Path()));
    entries.emplace_back(0, MakeImageItem("harbour"));
    tree->LoadItems(entries);
    // Row 2 is the image; it is checked so StartEdit picks it.
    tree->SetCheckState(2, 1, false);
    ASSERT_TRUE(tree->StartEdit());
    EXPECT_TRUE(tree->IsEditing());
    // An edit is in progress, but these kinds get no text box, and their text stays as it was.
    EXPECT_EQ(tree->GetEditControl(), nullptr);
    tree->EndEdit();
    EXPECT_EQ(tree->GetAnoItem(2).GetText(), "harbour");
    // The parent hears start and end but no change.
    EXPECT_EQ(parent.commands, (std::vector<UINT>{ID_STARTCOMMENTEDIT, ID_ENDCOMMENTEDIT}));
}

TEST_F(TreeTest, SearchFindsLabelsDownUpAndAroundOnce)
{
    CAnoEntryArray entries;
    for (const char* text : {"red harbour", "Blue sky", "red roof, red door", "green"})
        entries.emplace_back(0, MakeTextItem(text));
    tree->LoadItems(entries);
    // The arguments are the text, direction (true for down) and case match; the first hit also
    // moves the caret and sends one selection notice.
    EXPECT_EQ(tree->FindNext("red", true, false, false), 1);
    // The hit is shown in a read-only control with the found word selected.
    QPlainTextEdit* hit = tree->GetSearchHitControl();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(CWndBase::GetControlId(hit), CAPhotoTree::kSearchHitId);
    EXPECT_TRUE(hit->isReadOnly());
    EXPECT_EQ(hit->textCursor().selectedText(), "red");
    EXPECT_EQ(parent.Count(CAPhotoTree::kNotifySelChanged), 1);
    EXPECT_EQ(tree->FindNext("red", true, false, false), 3);
    EXPECT_EQ(hit->textCursor().selectionStart(), 0);
    EXPECT_EQ(tree->FindNext("red", true, false, false), 3) << "on inside the entry shown";
    // In "red roof, red door" the second "red" starts at 10.
    EXPECT_EQ(hit->textCursor().selectionStart(), 10);
    EXPECT_EQ(tree->FindNext("red", true, false, false), 1) << "around once";
    // With case matching on, "RED" and "blue" find nothing.
    EXPECT_EQ(tree->FindNext("RED", true, true, false), -1);
    EXPECT_EQ(tree->FindNext("blue", true, true, false), -1);
    EXPECT_EQ(tree->FindNext("blue", true, false, false), 2);
    // Up from "Blue sky": the last occurrence in the entry above first.
    EXPECT_EQ(tree->FindNext("red", false, false, false), 1);
    tree->SetCurrent(0, false);
    // With no caret, an upward search starts at the last entry; "green" has no match, so it finds
    // row 3 at its later occurrence, then its earlier one.
    EXPECT_EQ(tree->FindNext("red", false, false, false), 3) << "up from nowhere starts at the last entry";
    EXPECT_EQ(tree->GetSearchHitControl()->textCursor().selectionStart(), 10);
    EXPECT_EQ(tree->FindNext("red", false, false, false), 3);
    EXPECT_EQ(tree->GetSearchHitControl()->textCursor().selectionStart(), 0);
    // Clicking any row removes the hit control.
    Click(TextPoint(tree, 4));
    EXPECT_EQ(tree->GetSearchHitControl(), nullptr) << "a click puts the hit away";
}

TEST_F(TreeTest, SearchLooksAtDateAndAuthorWhenShown)
{
    CAnoEntryArray entries;
    entries.emplace_back(0, MakeTextItem("plain"));
    tree->LoadItems(entries);
    // While date and time are hidden the label is only the text, so the author's name is not
    // searched.
    EXPECT_EQ(tree->FindNext("tester", true, false, false), -1);
    // Shown, the label gains the author and a second line; the search runs on that label.
    tree->SetShowDateTime(true);
    EXPECT_NE(tree->GetLabelText(1).find("( tester "), std::string::npos);
    EXPECT_GT(tree->GetItemRect(1).Height(), 24) << "two lines";
    EXPECT_EQ(tree->FindNext("tester", true, false, false), 1);
}

TEST_F(TreeTest, HoveringTellsTheOwnerWhichEntryThePointerRestsOn)
{
    LoadOutline();
    // Resting on row 3 sets it as the hover entry and sends one ID_MOUSEONCOMMENT to the owner.
    QTest::mouseMove(Client(), TextPoint(tree, 3));
    EXPECT_EQ(tree->GetHoverItem(), 3);
    EXPECT_EQ(owner.Count(ID_MOUSEONCOMMENT), 1);
    QTest::mouseMove(Client(), TextPoint(tree, 3) + QPoint(5, 0));
    EXPECT_EQ(owner.Count(ID_MOUSEONCOMMENT), 1) << "same entry, no new notice";
    const QImage image = Client()->grab().toImage();
    const RECT text = tree->GetTextRect(3);
    // Counts pure blue pixels in the first 30 px of the hovered text.
    int blue = 0;
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.left + 30; ++x)
            blue += At(image, QPoint(x, y)) == RGB(0, 0, 255);
    EXPECT_GT(blue, 3) << "the hovered text is blue";
    // 4 px below row 3 is the 9 px gap between rows, where the hover does not change.
    QTest::mouseMove(Client(), QPoint(100, tree->GetItemRect(3).bottom + 4));
    EXPECT_EQ(tree->GetHoverItem(), 3) << "between two rows it stays";
    QTest::mouseMove(Client(), TextPoint(tree, 5));
    EXPECT_EQ(tree->GetHoverItem(), 5);
    // Leaving the viewport clears the hover and tells the owner once.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Client(), &leave);
    EXPECT_EQ(tree->GetHoverItem(), 0);
    EXPECT_EQ(owner.Count(ID_MOUSELEAVECOMMENT), 1);

    owner.Clear();
    // Checking an entry turns hover tracking off until no entry is checked.
    tree->SetCheckState(1, 1, false);
    QTest::mouseMove(Client(), TextPoint(tree, 2));
    EXPECT_EQ(tree->GetHoverItem(), 0) << "no hover while an entry is checked";
    tree->CheckAll(false);
    // With tracking switched off, no hover is set and the owner hears nothing.
    tree->SetHoverTracking(false);
    QTest::mouseMove(Client(), TextPoint(tree, 4));
    EXPECT_EQ(tree->GetHoverItem(), 0);
    EXPECT_EQ(owner.Count(ID_MOUSEONCOMMENT), 0);
}

TEST_F(TreeTest, LosingTheFocusIsNoticed)
{
    LoadOutline();
    tree->setFocus();
    Pump();
    parent.Clear();
    // Moving the focus to sink makes the tree send one kNotifyKillFocus.
    sink->setFocus();
    Pump();
    EXPECT_EQ(parent.Count(CAPhotoTree::kNotifyKillFocus), 1);
}

} // namespace
