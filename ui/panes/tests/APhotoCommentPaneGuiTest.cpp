// The comment pane inside a window that stands in for the view: its template and layout, the
// buttons and what they post, the title limit, the enable rules with the outline's limits and
// their refusal reasons, deleting, the edit commands, areas, hover, editing and playing.
#include "ui/panes/APhotoCommentPane.h"

#include "core/format/APhotoContent.h"
#include "core/AppSettings.h"
#include "controls/bars/ButtonEx.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/PaneCommands.h"
#include "ui/panes/tests/PaneTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Each test gets a fresh pane as a child of an owner window that records the commands it receives.
// Items are numbered from 1, both in the pane and in the tree.
class PaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Entries edited through the pane are stamped with this user name, which the area and edit
        // tests expect as the author.
        GetAppSettings().userName = "Kanako";
        GetAppSettings().showDateTime = 0;
        pane = new APhotoCommentPane(&owner, profile);
        pane->setGeometry(0, 0, 560, 620);
        // The owner needs the pane before the pane is given the owner, so that the commands the
        // owner offers back reach this pane.
        owner.pane = pane;
        pane->SetOwner(&owner);
        // Marked as loaded so that the enable rules start from the loaded state.
        pane->SetContentLoaded(true);
        tree = pane->GetTree();
        owner.show();
        QApplication::setActiveWindow(&owner);
        // Clicks and key presses only land once the owner is the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    }

    // A 1, A1 2, A1a 3, A2 4, B 5 (shares A's area), C 6.
    void LoadOutline()
    {
        CAnoEntryArray entries;
        // A and B share this rectangle, so a new area given to A also spreads to B.
        const RECT shared{100, 100, 300, 200};
        entries.emplace_back(0, MakeTextItem("A", shared));
        entries.emplace_back(1, MakeTextItem("A1", RECT{0, 0, 10, 10}));
        entries.emplace_back(2, MakeTextItem("A1a", RECT{5, 5, 20, 20}));
        entries.emplace_back(1, MakeTextItem("A2", RECT{400, 10, 450, 60}));
        entries.emplace_back(0, MakeTextItem("B", shared));
        entries.emplace_back(0, MakeTextItem("C", RECT{1, 2, 3, 4}));
        // Pump delivers the notices that loading posts, and Clear drops them. Each test then
        // counts only its own commands.
        ASSERT_TRUE(pane->SetContent(entries));
        Pump();
        owner.Clear();
    }

    QWidget* Item(UINT id) const { return pane->GetDlgItem(id); }
    QLineEdit* Title() const { return qobject_cast<QLineEdit*>(Item(APhotoCommentPane::kTitleEditId)); }
    void ClickButton(UINT id)
    {
        auto* button = qobject_cast<QPushButton*>(Item(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks the label of the row at the given 1-based index, not its check box (BoxPoint hits the
    // box).
    void ClickRow(int index, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(tree->viewport(), button, {}, TextPoint(tree, index));
    }
    // Adds entries at the top level until the tree holds n.
    void FillTo(int n)
    {
        // SetContent replaces whatever the tree held, and its result is not checked. Every entry
        // sits at level 0, so the depth limit plays no part.
        CAnoEntryArray entries;
        for (int i = 0; i < n; ++i)
            entries.emplace_back(0, MakeTextItem("entry " + std::to_string(i)));
        pane->SetContent(entries);
    }

    // SetUp reads this, so a derived fixture must set it in its constructor, as ReaderPaneTest
    // does.
    ProgramProfile profile = ProgramProfile::Authoring;
    ProgramResources resources;
    PaneTestOwner owner;
    APhotoCommentPane* pane = nullptr;
    CAPhotoTree* tree = nullptr;
};

TEST_F(PaneTest, TemplateControlsLaidOutAlongTheRightEdge)
{
    EXPECT_EQ(pane->GetTemplateId(), 908u);
    EXPECT_FALSE(pane->isWindow()) << "a child of its owner";
    EXPECT_EQ(CWndBase::GetControlId(tree), APhotoCommentPane::kTreeId);
    EXPECT_EQ(qobject_cast<QLabel*>(Item(2735))->text(), "タイトル");
    const std::vector<std::pair<UINT, const char*>> buttons = {
        {1008, "開く"}, {2256, "保存"}, {2257, "コンテンツの保存"}, {2258, "プリント画面の保存"}, {1055, "削除"},
        {1011, "印刷"}, {1012, "メール作成"}, {1013, "Info Link"}, {1016, "終了"}, {1056, "編集"}};
    for (auto [id, text] : buttons) {
        SCOPED_TRACE(id);
        auto* button = dynamic_cast<CButtonEx*>(Item(id));
        ASSERT_NE(button, nullptr) << "owner-drawn";
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
    }
    // At both widths each right-column button ends 10 pixels from the right edge. The title and
    // the tree fill the left column up to 10 pixels short of the buttons, so widening the pane by
    // 160 widens them by 160. Qt's right() is one less than the edge, hence the +1.
    for (int width : {560, 720}) {
        pane->resize(width, 600);
        for (UINT id : {1008u, 2256u, 2257u, 2258u, 1055u, 1011u, 1012u, 1013u, 1016u})
            EXPECT_EQ(Item(id)->geometry().right() + 1, width - 10) << id;
        const QRect exit = Item(1016)->geometry();
        const QRect title = Title()->geometry();
        EXPECT_EQ(title.left(), 10);
        EXPECT_EQ(title.right() + 1, exit.left() - 10);
        const QRect edit = Item(1056)->geometry();
        EXPECT_EQ(edit.topLeft(), QPoint(10, title.bottom() + 1 + 10));
        const QRect treeRect = tree->geometry();
        EXPECT_EQ(treeRect.top(), edit.bottom() + 1 + 10);
        EXPECT_EQ(treeRect.left(), 10);
        EXPECT_EQ(treeRect.right() + 1, exit.left() - 10);
        EXPECT_EQ(treeRect.bottom() + 1, 600 - 10);
    }
    // The minimum width is the title group (the label united with the title box's dialog-unit
    // rectangle), plus button 2257's width, plus 40. The minimum height is the exit button's
    // bottom plus a 10-pixel margin.
    const int titleGroup = Item(2735)->geometry().united(CDialog::MapDialogRect(7, 19, 120, 13)).width();
    EXPECT_EQ(pane->GetMinimumSize().width(), titleGroup + Item(2257)->width() + 40);
    EXPECT_EQ(pane->GetMinimumSize().height(), Item(1016)->geometry().bottom() + 1 + 10);
}

TEST_F(PaneTest, ButtonsPostTheWindowsCommands)
{
    LoadOutline();
    // A checked entry enables the delete button, so its click posts as well.
    tree->SetCheckState(2, 1, false);
    pane->UpdateControls();
    MessageBoxCapture boxes(IDCANCEL); // the owner offers 308 to the pane, which asks first
    const std::vector<std::pair<UINT, UINT>> cases = {
        {1008, ID_OPENFILE},       {2256, ID_FILE_SAVE},        {2257, ID_SAVECONTENTS},
        {2258, ID_SAVEPRINTSCREEN}, {1055, ID_DELETEANNOTATION}, {1011, ID_FILE_PRINT_PREVIEW},
        {1012, ID_FILE_SEND_MAIL}, {1016, ID_APP_EXIT},
    };
    for (auto [control, command] : cases) {
        SCOPED_TRACE(control);
        // Clearing on each round keeps the expectation to exactly the one command of this button.
        owner.Clear();
        ClickButton(control);
        EXPECT_EQ(owner.Count(command), 0) << "posted, not sent";
        Pump();
        EXPECT_EQ(owner.commands, std::vector<UINT>{command});
    }
}

TEST_F(PaneTest, InfoLinkOpensTheWebSiteWithTheUsersProgram)
{
    ScratchFolder folder;
    const std::string log = folder / "opened.txt";
    ScratchFolder::WriteFile(folder / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + log + "'\n");
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    // A script named xdg-open, placed first on PATH, writes its first argument to the log. The URL
    // can then be read back without starting a browser.
    ScopedEnv path("PATH", folder.Path() + ":" + std::getenv("PATH"));
    ClickButton(1013);
    // The opener runs apart from the test, so the log is polled for up to 200 × 10 ms = 2 s.
    for (int i = 0; i < 200 && ScratchFolder::ReadFile(log).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ScratchFolder::ReadFile(log), GetWebSiteURL());
    Pump();
    // Info Link is handled by the pane itself, and nothing reaches the owner.
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(PaneTest, TitleIsCutTo64CharactersAndEditsAreReported)
{
    pane->SetTitleText("港の朝");
    Pump();
    EXPECT_EQ(owner.Count(ID_TITLECHANGED), 0) << "setting the title is no edit";
    EXPECT_EQ(pane->GetTitleText(), "港の朝");
    Title()->setFocus();
    Title()->end(false);
    // There are 70 presses after the 3-character title: 61 fit under the 64-character limit and 9
    // are refused. The limit counts characters, not UTF-8 bytes, yet each of the 70 presses yields
    // a notice.
    QTest::keyClicks(Title(), QString(70, QChar('x')));
    EXPECT_EQ(Title()->text().size(), 64);
    EXPECT_EQ(pane->GetTitleText(), "港の朝" + std::string(61, 'x'));
    Pump();
    EXPECT_EQ(owner.Count(ID_TITLECHANGED), 70);
    pane->SetReadOnly(true);
    EXPECT_TRUE(Title()->isReadOnly());
    pane->SetReadOnly(false);
    EXPECT_FALSE(Title()->isReadOnly());
    pane->SetOpenReadOnly(true);
    EXPECT_TRUE(Title()->isReadOnly());
    EXPECT_TRUE(pane->IsReadOnly()) << "open read-only implies read-only";
    // Setting the owner again empties the title.
    pane->SetOwner(&owner);
    EXPECT_TRUE(Title()->text().isEmpty());
}

// The print column covers ID_SAVEPRINTSCREEN and ID_SAVECONTENTS. The remove column covers both
// delete ids and ID_STARTCOMMENTEDIT, save covers save and save as, and other is checked on id
// 252.
struct EnableCase {
    const char* name;
    bool loaded, readOnly, openReadOnly, checked;
    // 271/300, 307, 308/32787/313, 57603/57604, 57612, other
    bool print, add, remove, save, mail, other;
};

TEST_F(PaneTest, EnableRulesFollowTheReadOnlyStates)
{
    // Read-only turns off add, remove and save but keeps print and mail. Opened read-only also
    // turns off print, mail and even the unrelated command.
    const EnableCase cases[] = {
        {"not loaded", false, false, false, true, false, false, false, false, false, true},
        {"loaded", true, false, false, false, true, true, false, true, true, true},
        {"loaded, checked", true, false, false, true, true, true, true, true, true, true},
        {"read-only", true, true, false, true, true, false, false, false, true, true},
        {"opened read-only", true, false, true, true, false, false, false, false, false, false},
    };
    for (const EnableCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadOutline();
        // Open read-only is cleared first so that the previous case's state does not carry into
        // SetReadOnly.
        pane->SetOpenReadOnly(false);
        pane->SetReadOnly(c.readOnly);
        pane->SetOpenReadOnly(c.openReadOnly);
        pane->SetContentLoaded(c.loaded);
        if (c.checked)
            tree->SetCheckState(3, 1, false);
        pane->UpdateControls();
        EXPECT_EQ(pane->IsCommandEnabled(ID_SAVEPRINTSCREEN), c.print);
        EXPECT_EQ(pane->IsCommandEnabled(ID_SAVECONTENTS), c.print);
        EXPECT_EQ(pane->IsCommandEnabled(ID_ADDANNOTATION), c.add);
        for (UINT id : {ID_DELETEANNOTATION, ID_DELETEANNOTATION_ALT, ID_STARTCOMMENTEDIT})
            EXPECT_EQ(pane->IsCommandEnabled(id), c.remove) << id;
        EXPECT_EQ(pane->IsCommandEnabled(ID_FILE_SAVE), c.save);
        EXPECT_EQ(pane->IsCommandEnabled(ID_FILE_SAVE_AS), c.save);
        EXPECT_EQ(pane->IsCommandEnabled(ID_FILE_SEND_MAIL), c.mail);
        EXPECT_EQ(pane->IsCommandEnabled(252), c.other);
        // The buttons follow the rules.
        EXPECT_EQ(Item(2256)->isEnabled(), c.save);
        EXPECT_EQ(Item(1055)->isEnabled(), c.remove);
        EXPECT_EQ(Item(1056)->isEnabled(), c.remove);
        EXPECT_EQ(Item(2257)->isEnabled(), c.print);
        EXPECT_EQ(Item(2258)->isEnabled(), c.print);
        EXPECT_EQ(Item(1012)->isEnabled(), c.mail);
        // The print button follows the loaded flag alone, so it stays on for both read-only rows.
        EXPECT_EQ(Item(1011)->isEnabled(), c.loaded);
        for (UINT id : {1008u, 1013u, 1016u})
            EXPECT_TRUE(Item(id)->isEnabled());
    }
}

// A button whose command the owner's routing refuses (a document without a picture is neither
// saved, printed nor mailed) is greyed, however the pane's own rules read.
TEST_F(PaneTest, CommandButtonsFollowTheOwnersCommandState)
{
    LoadOutline();
    pane->SetContentLoaded(true);
    const std::pair<UINT, UINT> buttons[] = {{2256, ID_FILE_SAVE},        {2257, ID_SAVECONTENTS},
                                             {2258, ID_SAVEPRINTSCREEN}, {1011, ID_FILE_PRINT_PREVIEW},
                                             {1012, ID_FILE_SEND_MAIL}};
    for (auto [control, command] : buttons) {
        SCOPED_TRACE(control);
        // Refusing one command at a time shows that each button is tied to its own command only:
        // exactly that button greys out.
        owner.refused = {command};
        pane->UpdateControls();
        for (const auto& other : buttons)
            EXPECT_EQ(Item(other.first)->isEnabled(), other.first != control) << other.first;
        for (UINT id : {1008u, 1013u, 1016u})
            EXPECT_TRUE(Item(id)->isEnabled());
    }
}

TEST_F(PaneTest, The256thAnnotationCanBeAddedTheNextNot)
{
    // With 255 entries there is room for one more. The 256th goes in at index 256, after which
    // both the enable check and InsertItem (returning 0) refuse.
    FillTo(255);
    // Starting at 99 shows that the enabled case writes 0 into the reason.
    UINT reason = 99;
    EXPECT_TRUE(pane->IsCommandEnabled(ID_ADDANNOTATION, &reason));
    EXPECT_EQ(reason, 0u);
    EXPECT_EQ(pane->InsertItem(MakeTextItem("256th")), 256);
    EXPECT_FALSE(pane->IsCommandEnabled(ID_ADDANNOTATION, &reason));
    EXPECT_EQ(reason, APhotoCommentPane::kReasonTooMany);
    EXPECT_EQ(LoadStringResource(reason), "これ以上コンテンツを追加できません");
    EXPECT_EQ(pane->InsertItem(MakeTextItem("257th")), 0) << "refused whoever asks";
    EXPECT_EQ(pane->GetItemCount(), 256);
}

TEST_F(PaneTest, NewEntriesGoBelowLevelSixAtMost)
{
    pane->SetContent({});
    // A chain of levels 0..6 built through the pane, each below the one checked.
    for (int level = 0; level <= 7; ++level) {
        UINT reason = 0;
        ASSERT_TRUE(pane->IsCommandEnabled(ID_ADDANNOTATION, &reason)) << level;
        const int index = pane->InsertItem(MakeTextItem("level " + std::to_string(level)));
        ASSERT_EQ(tree->GetLevel(index), level);
        tree->CheckAll(false);
        tree->SetCheckState(index, 1, false);
    }
    UINT reason = 0;
    EXPECT_FALSE(pane->IsCommandEnabled(ID_ADDANNOTATION, &reason)) << "the checked entry is at level 7";
    EXPECT_EQ(reason, APhotoCommentPane::kReasonTooDeep);
    EXPECT_EQ(LoadStringResource(reason), "これより下層にコンテンツ追加できません");
    EXPECT_EQ(pane->InsertItem(MakeTextItem("level 8")), 0);
    // Two checked entries: the new one goes to the end of the top level.
    tree->SetCheckState(1, 1, false);
    tree->SetCheckState(8, 0, false);
    tree->SetCheckState(2, 1, false);
    EXPECT_EQ(pane->InsertItem(MakeTextItem("top")), 9);
    EXPECT_EQ(tree->GetLevel(9), 0);
}

TEST_F(PaneTest, DeletingAsksFirstAndCancelLeavesTheTreeFocused)
{
    LoadOutline();
    // With nothing checked the command returns false.
    EXPECT_FALSE(pane->DoEditCommand(ID_DELETEANNOTATION)) << "nothing checked";
    tree->SetCheckState(2, 1, false); // A1 with A1a below
    {
        MessageBoxCapture boxes(IDCANCEL);
        Title()->setFocus();
        // The view's delete id goes down the same path. Cancel keeps all 6 entries and moves the
        // focus from the title to the tree.
        EXPECT_FALSE(pane->DoEditCommand(ID_DELETEANNOTATION_ALT));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "下層のコンテンツも削除しますがよろしいですか？");
        // Only the low four bits, the button set, are compared, so icon flags do not matter.
        EXPECT_EQ(boxes.shown[0].type & 0xF, MB_OKCANCEL);
        EXPECT_EQ(pane->GetItemCount(), 6);
        EXPECT_TRUE(tree->hasFocus());
    }
    {
        MessageBoxCapture boxes(IDOK);
        // OK removes A1 together with A1a below it. That leaves 6 - 2 = 4 entries, with A2 moving
        // up to index 2.
        EXPECT_TRUE(pane->DoEditCommand(ID_DELETEANNOTATION));
        EXPECT_EQ(pane->GetItemCount(), 4);
        EXPECT_EQ(pane->GetItemAt(2).GetText(), "A2");
    }
    // After the delete the order is A, A2, B, C, so C is index 4.
    tree->SetCheckState(4, 1, false); // C: no lower entries
    {
        MessageBoxCapture boxes(IDOK);
        EXPECT_TRUE(pane->DoEditCommand(ID_DELETEANNOTATION));
        EXPECT_EQ(boxes.shown.at(0).text, "選択されたコンテンツを削除してよろしいですか？");
    }
    // A later checked entry with lower entries is warned about too: B gets a child, then the
    // childless A2 and B are checked.
    tree->SetCheckState(3, 1, false);
    // Inserting below the single checked B puts B1 right after it, at index 4.
    ASSERT_EQ(pane->InsertItem(MakeTextItem("B1")), 4);
    tree->SetCheckState(2, 1, false);
    {
        MessageBoxCapture boxes(IDCANCEL);
        pane->DoEditCommand(ID_DELETEANNOTATION);
        EXPECT_EQ(boxes.shown.at(0).text, "下層のコンテンツも削除しますがよろしいですか？");
    }
}

TEST_F(PaneTest, TheDeleteButtonRemovesTheCheckedEntriesThroughTheOwner)
{
    LoadOutline();
    // Clicks on the check boxes of A2 (row 4) and C (row 6) check both.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, BoxPoint(tree, 4));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, BoxPoint(tree, 6));
    ASSERT_TRUE(Item(1055)->isEnabled());
    MessageBoxCapture boxes(IDOK);
    ClickButton(1055);
    Pump(); // the owner gets 308 and offers it to the pane, as the view does
    EXPECT_EQ(owner.Count(ID_DELETEANNOTATION), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    std::string order;
    for (int i = 1; i <= pane->GetItemCount(); ++i)
        order += pane->GetItemAt(i).GetText() + " ";
    // A2 and C are gone, and neither had lower entries, so the rest keep their order.
    EXPECT_EQ(order, "A A1 A1a B ");
    EXPECT_FALSE(Item(1055)->isEnabled()) << "nothing checked any more";
}

TEST_F(PaneTest, EditCommandsWorkOnTheFocusedEdit)
{
    LoadOutline();
    // An empty clipboard is what makes paste disabled below.
    QApplication::clipboard()->clear();
    Title()->setFocus();
    QTest::keyClicks(Title(), "harbour");
    Title()->selectAll();
    EXPECT_TRUE(pane->IsCommandEnabled(ID_EDIT_COPY));
    EXPECT_TRUE(pane->IsCommandEnabled(ID_EDIT_UNDO));
    EXPECT_FALSE(pane->IsCommandEnabled(ID_EDIT_PASTE)) << "nothing to paste";
    // The accelerator reaches the owner, which offers the command to the pane as the view does.
    QTest::keyClick(Title(), Qt::Key_C, Qt::ControlModifier);
    // The clipboard already holds the text when the owner has counted the copy. The pane therefore
    // carried out the copy the owner offered it.
    EXPECT_EQ(owner.Count(ID_EDIT_COPY), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), "harbour");
    Pump();
    owner.Clear();
    // Cut empties the selected title, two pastes double the text, and undo takes back the last
    // paste.
    EXPECT_TRUE(pane->DoEditCommand(ID_EDIT_CUT));
    EXPECT_TRUE(Title()->text().isEmpty());
    EXPECT_TRUE(pane->DoEditCommand(ID_EDIT_PASTE));
    EXPECT_TRUE(pane->DoEditCommand(ID_EDIT_PASTE));
    EXPECT_EQ(Title()->text(), "harbourharbour");
    EXPECT_TRUE(pane->DoEditCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Title()->text(), "harbour");
    Pump();
    // The 4 notices are the cut, the two pastes and the undo. The typing before was dropped by
    // Clear.
    EXPECT_EQ(owner.Count(ID_TITLECHANGED), 4) << "cut, paste and undo are edits of the title";

    // The tree's label edit takes them as well.
    tree->SetCheckState(5, 1, false);
    ASSERT_TRUE(tree->StartEdit());
    tree->GetEditControl()->selectAll();
    EXPECT_TRUE(pane->DoEditCommand(ID_EDIT_COPY));
    EXPECT_EQ(QApplication::clipboard()->text(), "B");
    // With the focus outside the pane the view keeps the command.
    tree->EndEdit();
    owner.setFocus();
    // Once the focus has left the pane, it neither enables nor handles edit commands, and it does
    // not handle ID_FILE_SAVE either.
    EXPECT_FALSE(pane->IsCommandEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(pane->DoEditCommand(ID_EDIT_COPY));
    EXPECT_FALSE(pane->DoEditCommand(ID_FILE_SAVE));
}

TEST_F(PaneTest, ANewAreaGoesToTheCurrentEntryAndThoseSharingItsArea)
{
    LoadOutline();
    CAnoArea polygon;
    // A triangle whose bounds run from 10 to 90 across and from 10 to 80 down.
    polygon.SetPolygon(CAnoPointArray({{10, 10}, {90, 20}, {40, 80}}));
    pane->SetItemArea(polygon);
    EXPECT_EQ(pane->GetItemAt(1).GetArea().GetShape(), kAnoShapeRect) << "no current entry: nothing";
    tree->SetCurrent(1, false);
    // B's time before the change, compared byte for byte below to show that B was not stamped.
    const SYSTEMTIME before = pane->GetItemAt(5).GetTime();
    pane->SetItemArea(polygon);
    EXPECT_EQ(pane->GetItemAt(1).GetArea(), polygon) << "shape and points too";
    EXPECT_EQ(pane->GetItemAt(5).GetArea(), polygon) << "B shared A's area";
    EXPECT_EQ(pane->GetItemAt(2).GetArea().GetRect(), (RECT{0, 0, 10, 10}));
    EXPECT_EQ(pane->GetItemAt(1).GetAuthor(), "Kanako") << "stamped";
    EXPECT_EQ(pane->GetItemAt(5).GetAuthor(), "tester") << "only the current entry is stamped";
    EXPECT_EQ(std::memcmp(&pane->GetItemAt(5).GetTime(), &before, sizeof before), 0);
    std::vector<int> hits;
    // (40, 30) lies inside the triangle, so A and B, which now carry it, both hit. (85, 75) is
    // within the bounds but outside the triangle.
    pane->HitTestItems(POINT{40, 30}, hits);
    EXPECT_EQ(hits, (std::vector<int>{1, 5}));
    pane->HitTestItems(POINT{85, 75}, hits);
    EXPECT_TRUE(hits.empty()) << "inside the bounds, outside the polygon";
    // Marks use check state 2 and do not count as checks.
    pane->MarkItems({1, 5});
    EXPECT_EQ(tree->GetCheckState(5), 2);
    EXPECT_EQ(tree->GetCheckedCount(), 0) << "marks are no checks";
    pane->ClearMarks();
    EXPECT_EQ(tree->GetCheckState(5), 0);
}

TEST_F(PaneTest, AreasFollowThePictureThroughScaleOffsetRotateAndRestore)
{
    LoadOutline();
    std::vector<CAnoArea> saved;
    pane->SaveAreas(saved);
    ASSERT_EQ(saved.size(), 6u);
    // Origin and size are scaled separately with integer division: 100 × 1828 / 2000 = 91, and the
    // width 200 → 182, so right = 91 + 182 = 273. The height 100 → 91 gives bottom 182.
    pane->ScaleAreas(2000, 1828);
    EXPECT_EQ(pane->GetItemAt(1).GetArea().GetRect(), (RECT{91, 91, 273, 182}));
    // A zero old size, and equal sizes, leave the areas unchanged, as the unchanged rectangle
    // shows.
    pane->ScaleAreas(0, 500);
    pane->ScaleAreas(500, 500);
    EXPECT_EQ(pane->GetItemAt(1).GetArea().GetRect(), (RECT{91, 91, 273, 182}));
    // Offsetting by (9, -1) gives 91 + 9 = 100, 91 - 1 = 90, 273 + 9 = 282 and 182 - 1 = 181.
    pane->OffsetAreas(9, -1);
    EXPECT_EQ(pane->GetItemAt(1).GetArea().GetRect(), (RECT{100, 90, 282, 181}));
    // RestoreAreas puts back the areas saved before scaling, in item order.
    pane->RestoreAreas(saved);
    EXPECT_EQ(pane->GetItemAt(1).GetArea().GetRect(), (RECT{100, 100, 300, 200}));
    // A quarter turn right of a 640 x 480 picture and back.
    pane->RotateAreas(90, 640, 480);
    // A quarter turn right maps x to 480 - y and y to x. A2's 10..60 down becomes 420..470 across,
    // and its 400..450 across becomes 400..450 down.
    EXPECT_EQ(pane->GetItemAt(4).GetArea().GetRect(), (RECT{480 - 60, 400, 480 - 10, 450}));
    // The turned picture is 480 × 640, so turning back by 270 with those sizes returns every area
    // to its saved copy.
    pane->RotateAreas(270, 480, 640);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(pane->GetItemAt(i).GetArea(), saved[size_t(i - 1)]) << i;
}

TEST_F(PaneTest, TheHoveredEntryIsTheCurrentAnnotationWhileThePointerRestsOnIt)
{
    LoadOutline();
    // With no entry hovered or current, the pane returns a default annotation with empty text.
    EXPECT_EQ(pane->GetCurrentItem().GetText(), "") << "the default annotation";
    // Resting on A2's label posts one notice and makes A2 the current annotation.
    QTest::mouseMove(tree->viewport(), TextPoint(tree, 4));
    EXPECT_EQ(owner.Count(ID_MOUSEONCOMMENT), 1);
    EXPECT_EQ(pane->GetCurrentItem().GetText(), "A2");
    EXPECT_EQ(pane->GetCurrentItem().GetArea().GetRect(), (RECT{400, 10, 450, 60})) << "what 244 shows";
    QEvent leave(QEvent::Leave);
    // A Leave event on the viewport ends the hover and restores the default.
    QApplication::sendEvent(tree->viewport(), &leave);
    EXPECT_EQ(owner.Count(ID_MOUSELEAVECOMMENT), 1);
    EXPECT_EQ(pane->GetCurrentItem().GetText(), "");
    // This makes C current, so hovering A2 afterwards still yields C.
    ClickRow(6);
    QTest::mouseMove(tree->viewport(), TextPoint(tree, 4));
    EXPECT_EQ(pane->GetCurrentItem().GetText(), "C") << "a current entry wins";
    // With tracking off and the selection cleared, hovering A1 gives the default again.
    pane->SetHoverTracking(false);
    pane->ClearSelection(false);
    QTest::mouseMove(tree->viewport(), TextPoint(tree, 2));
    EXPECT_EQ(pane->GetCurrentItem().GetText(), "");
}

TEST_F(PaneTest, ClicksInTheTreeReachTheOwner)
{
    LoadOutline();
    // The click's notices are queued and arrive only on Pump.
    ClickRow(5);
    EXPECT_TRUE(owner.commands.empty()) << "posted";
    Pump();
    EXPECT_EQ(owner.Count(ID_COMMENTSELCHANGED), 1);
    EXPECT_EQ(owner.Count(ID_UPDATE_UI), 1);
    EXPECT_EQ(pane->GetSelectedItem().GetText(), "B");
    EXPECT_TRUE(Item(1055)->isEnabled()) << "the delete button follows the check";
    owner.Clear();
    // A click on the pane's background clears the selection, with notice.
    QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(pane->width() - 60, pane->height() - 5));
    EXPECT_EQ(tree->GetCurrent(), 0);
    EXPECT_EQ(tree->GetCheckedCount(), 0);
    Pump();
    EXPECT_EQ(owner.Count(ID_COMMENTSELCHANGED), 1);
    EXPECT_FALSE(Item(1055)->isEnabled());
    owner.Clear();
    ClickRow(2);
    pane->ClearSelection(false);
    Pump();
    // ClearSelection(false) posts no notice of its own.
    EXPECT_EQ(owner.Count(ID_COMMENTSELCHANGED), 1) << "only the click's";
}

TEST_F(PaneTest, EditingThroughTheEditButtonAndByRightClick)
{
    LoadOutline();
    ClickRow(5);
    // B, clicked at row 5, is the entry the edit button opens.
    ClickButton(APhotoCommentPane::kEditButtonId);
    EXPECT_TRUE(pane->IsEditing());
    EXPECT_EQ(owner.Count(ID_STARTCOMMENTEDIT), 1) << "sent at once";
    EXPECT_EQ(qobject_cast<QPushButton*>(Item(1056))->text(), "編集終了");
    QPlainTextEdit* edit = tree->GetEditControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, " side");
    // Tab moves to the title; Enter reaches the edit as a new line; Escape closes nothing.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(pane->isVisible());
    // The typed text follows B's label, and Return adds a new line instead of ending the edit.
    EXPECT_EQ(edit->toPlainText(), "B side\n");
    ClickButton(APhotoCommentPane::kEditButtonId);
    EXPECT_FALSE(pane->IsEditing()) << "the second press ends the edit and starts none";
    EXPECT_EQ(owner.Count(ID_STARTCOMMENTEDIT), 1);
    // Ending the edit posts one change notice and one end notice, and the text is kept with its
    // new line.
    EXPECT_EQ(owner.Count(ID_COMMENTCHANGED), 1);
    EXPECT_EQ(owner.Count(ID_ENDCOMMENTEDIT), 1);
    EXPECT_EQ(pane->GetItemAt(5).GetText(), "B side\n");
    EXPECT_EQ(pane->GetItemAt(5).GetAuthor(), "Kanako") << "stamped";
    EXPECT_EQ(qobject_cast<QPushButton*>(Item(1056))->text(), "編集");

    owner.Clear();
    // A is checked, but the right click on row 4 edits A2, the clicked row.
    tree->SetCheckState(1, 1, false);
    ClickRow(4, Qt::RightButton);
    EXPECT_EQ(tree->GetEditedIndex(), 4);
    ASSERT_NE(tree->GetEditControl(), nullptr);
    QTest::keyClick(tree->GetEditControl(), Qt::Key_Tab);
    EXPECT_TRUE(Title()->hasFocus());
    EXPECT_FALSE(pane->IsEditing()) << "the focus went elsewhere";
    Pump();
    // The right click also posts a zoom onto the row's area.
    EXPECT_EQ(owner.Count(ID_ZOOMTOAREA), 1);
    pane->SetReadOnly(true);
    // In read-only mode a right click opens no edit.
    ClickRow(4, Qt::RightButton);
    EXPECT_FALSE(pane->IsEditing());
}

TEST_F(PaneTest, EditingASoundEndsWhenTheEditButtonLosesTheFocus)
{
    ScratchFolder folder;
    CAnoEntryArray entries;
    entries.emplace_back(0, MakeSoundItem(folder.Path()));
    pane->SetContent(entries);
    tree->SetCheckState(1, 1, false);
    pane->UpdateControls();
    ClickButton(APhotoCommentPane::kEditButtonId);
    EXPECT_TRUE(pane->IsEditing());
    // For a sound the edit button itself keeps the focus.
    EXPECT_TRUE(Item(1056)->hasFocus());
    Title()->setFocus();
    // Moving the focus elsewhere ends the edit, and CanClose then agrees.
    EXPECT_FALSE(pane->IsEditing());
    EXPECT_TRUE(pane->CanClose());
}

TEST_F(PaneTest, DoubleClickPlaysSoundsAndAsksForImages)
{
    ScratchFolder folder;
    CAnoEntryArray entries;
    entries.emplace_back(0, MakeSoundItem(folder.Path(), "0.4"));
    entries.emplace_back(0, MakeImageItem("harbour"));
    pane->SetContent(entries);
    // The image entry asks the owner to open it, which needs no sound server.
    DoubleClick(tree->viewport(), TextPoint(tree, 2));
    EXPECT_EQ(owner.Count(ID_OPENIMAGEANO), 1) << "the frame shows the picture";
    if (!AskSoundServerDevices().output)
        GTEST_SKIP() << "no sound server (the test script starts one)";
    SoundServerDevicesScope devices;
    DoubleClick(tree->viewport(), TextPoint(tree, 1));
    EXPECT_TRUE(pane->IsPlaying());
    // Another entry taking the caret stops it.
    ClickRow(2);
    EXPECT_FALSE(pane->IsPlaying());
    // For an image, PlayCurrent posts the open notice again.
    pane->PlayCurrent();
    EXPECT_EQ(owner.Count(ID_OPENIMAGEANO), 2);
    tree->SetCurrent(1, false);
    pane->PlayCurrent();
    EXPECT_TRUE(pane->IsPlaying());
    // Waits up to 5000 ms for the sound to stop by itself.
    EXPECT_TRUE(WaitUntil([this] { return !pane->IsPlaying(); }, 5000)) << "plays to its end";
}

TEST_F(PaneTest, SearchingWithoutAHitSaysSo)
{
    LoadOutline();
    MessageBoxCapture boxes;
    // The lower-case "a1" finds A1 with these flags and makes it current at index 2.
    EXPECT_TRUE(pane->FindNext("a1", true, false, false));
    EXPECT_EQ(tree->GetCurrent(), 2);
    // A miss returns false and shows exactly one box.
    EXPECT_FALSE(pane->FindNext("harbour", true, false, false));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "検索を完了しましたが何も見つかりませんでした");
}

TEST_F(PaneTest, ContentGoesBackWithFontsAndOrder)
{
    LoadOutline();
    // Row 3 is A1a, the entry ApplyFont changes.
    tree->SetCurrent(3, false);
    CAnoItem font = MakeTextItem("font");
    LOGFONTA lf = font.GetFont();
    lf.lfHeight = -24;
    font.SetFont(lf);
    font.SetColor(RGB(200, 0, 0));
    // The row is 24 high in the default font. lfHeight -24 asks for a 24-pixel character height,
    // so the row grows.
    EXPECT_EQ(tree->GetItemRect(3).Height(), 24);
    pane->ApplyFont(font);
    EXPECT_GT(tree->GetItemRect(3).Height(), 24) << "laid out in the larger font";
    CAPhotoContent content;
    // FillContent writes the entries back in tree order. Entry [2] is A1a at level 2 with the new
    // font and colour, and [4] is B.
    pane->FillContent(content);
    ASSERT_EQ(content.GetEntries().size(), 6u);
    EXPECT_EQ(content.GetEntries()[2].GetItem().GetFont().lfHeight, -24);
    EXPECT_EQ(content.GetEntries()[2].GetItem().GetColor(), RGB(200, 0, 0));
    EXPECT_EQ(content.GetEntries()[2].GetLevel(), 2);
    EXPECT_EQ(content.GetEntries()[4].GetItem().GetText(), "B");
}

class ReaderPaneTest : public PaneTest {
protected:
    // Only the profile differs from PaneTest, and SetUp picks it up.
    ReaderPaneTest() { profile = ProgramProfile::Reader; }
};

// The reader's pane has every control but edits nothing: open, print, Info Link and exit post
// as before; the save, mail, delete and edit buttons and the title send nothing, and entries
// are neither edited nor stamped, whatever the document's read-only state.
TEST_F(ReaderPaneTest, OpensPrintsAndExitsButEditsNothing)
{
    LoadOutline();
    pane->SetReadOnly(false);
    tree->SetCheckState(2, 1, false);
    pane->UpdateControls();
    // Each disabled button also gets its WM_COMMAND sent straight to the pane. The owner's list
    // checked below shows that none of them passed anything on.
    for (UINT id : {2256u, 2257u, 2258u, 1055u, 1012u, 1056u}) {
        SCOPED_TRACE(id);
        ASSERT_NE(Item(id), nullptr) << "shown";
        EXPECT_FALSE(Item(id)->isEnabled());
        pane->SendMessage(WM_COMMAND, id, 0);
    }
    for (auto [control, command] : {std::pair{1008u, UINT(ID_OPENFILE)}, std::pair{1011u, UINT(ID_FILE_PRINT_PREVIEW)},
                                    std::pair{1016u, UINT(ID_APP_EXIT)}}) {
        EXPECT_TRUE(Item(control)->isEnabled()) << control;
        ClickButton(control);
    }
    Pump();
    // Only the three clicked commands arrive, in click order.
    EXPECT_EQ(owner.commands, (std::vector<UINT>{ID_OPENFILE, ID_FILE_PRINT_PREVIEW, ID_APP_EXIT}));

    pane->SetTitleText("港の朝");
    // Even a title set by code stays read-only for the reader.
    EXPECT_TRUE(Title()->isReadOnly());
    Title()->setFocus();
    QTest::keyClicks(Title(), "x");
    Pump();
    EXPECT_EQ(pane->GetTitleText(), "港の朝");
    EXPECT_EQ(owner.Count(ID_TITLECHANGED), 0);

    owner.Clear();
    ClickRow(4, Qt::RightButton);
    EXPECT_EQ(tree->GetEditControl(), nullptr) << "no label edit";
    // A direct StartEdit on row 4 is refused as well.
    EXPECT_FALSE(tree->StartEdit(4));
    // The tree's edit notices go unanswered: nothing stamped, nothing passed on.
    pane->SendMessage(WM_COMMAND, ID_STARTCOMMENTEDIT, 0);
    pane->SendMessage(WM_COMMAND, ID_COMMENTCHANGED, 0);
    pane->SendMessage(WM_COMMAND, ID_ENDCOMMENTEDIT, 0);
    Pump();
    EXPECT_FALSE(pane->IsEditing());
    // The author is still the one MakeTextItem gives, so no stamp was applied.
    EXPECT_EQ(pane->GetItemAt(4).GetAuthor(), MakeTextItem("A2").GetAuthor());
    EXPECT_EQ(owner.Count(ID_STARTCOMMENTEDIT) + owner.Count(ID_COMMENTCHANGED) + owner.Count(ID_ENDCOMMENTEDIT), 0);
    EXPECT_EQ(owner.Count(ID_ZOOMTOAREA), 1) << "a right click still zooms onto the entry";
}

} // namespace
