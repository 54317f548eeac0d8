// The text editor driven as a user would: typing up to the 512-character limit, Enter and
// Escape, the add and clear buttons through the owner's enable rules, the edit commands.
#include "ui/editors/TextAnoEditor.h"

#include "core/format/AnoItem.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/CommandIds.h"
#include "ui/editors/tests/EditorTestSupport.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

// Each test gets a fresh editor with the focus in its edit, so key clicks land in the edit and the
// edit commands count as the editor's, since those commands are refused while the focus is
// elsewhere.
class TextEditorTest : public ::testing::Test {
protected:
    TextEditorTest()
    {
        // The editor is built with the owner and passed to owner.Host. The fixture keeps only raw
        // pointers to it and to its edit, and nothing here deletes them.
        editor = owner.Host(new CTextAnoEditor(&owner));
        edit = editor->GetEdit();
        edit->setFocus();
    }
    // qobject_cast yields nullptr when the dialog item is not a QPushButton, and the tests call
    // through the result without checking.
    QPushButton* Button(UINT id) { return qobject_cast<QPushButton*>(editor->GetDlgItem(id)); }
    std::string Text() const { return edit->toPlainText().toStdString(); }
    // The position counts characters of the edit's document, so "写" moves it by one, the same as
    // "a".
    int Caret() const { return edit->textCursor().position(); }
    // setPosition with the default move mode moves the anchor too, so any selection is dropped
    // along with the caret move.
    void PutCaret(int position)
    {
        QTextCursor c = edit->textCursor();
        c.setPosition(position);
        edit->setTextCursor(c);
    }

    // Members are built in declaration order, so the environment and the message catcher exist
    // before the owner and the editor are made, and they are destroyed after them.
    EditorEnvironment env;
    MessageCatcher messages;
    TestOwner owner;
    CTextAnoEditor* editor = nullptr;
    QPlainTextEdit* edit = nullptr;
};

// The add button waits for text. One click posts exactly one ID_ADDANOTATION to the owner, and
// FillAnnotation then copies the typed text into the item without any message being shown.
TEST_F(TextEditorTest, TypedTextIsAddedThroughTheOwner)
{
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(editor->GetAnoKind(), kAnoKindText);
    EXPECT_FALSE(Button(IDC_ANO_ADD)->isEnabled()) << "nothing typed yet";
    QTest::keyClicks(edit, "Harbour at dawn");
    EXPECT_TRUE(Button(IDC_ANO_ADD)->isEnabled());
    QTest::mouseClick(Button(IDC_ANO_ADD), Qt::LeftButton);
    EXPECT_EQ(owner.Take(), std::vector<UINT>{ID_ADDANOTATION});

    CAnoItem item;
    ASSERT_TRUE(editor->FillAnnotation(item));
    EXPECT_EQ(item.GetKind(), kAnoKindText);
    EXPECT_EQ(item.GetText(), "Harbour at dawn");
    EXPECT_TRUE(messages.texts.empty());
}

// Enter becomes a newline in the edit. Escape in the edit or on the panel, and Enter on the
// focused add button, change nothing and post nothing.
TEST_F(TextEditorTest, EnterBreaksTheLineAndEscapeEndsNothing)
{
    QTest::keyClicks(edit, "one");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "two");
    QTest::keyClick(edit, Qt::Key_Escape);
    // Enter on a focused button presses nothing either.
    Button(IDC_ANO_ADD)->setFocus();
    QTest::keyClick(Button(IDC_ANO_ADD), Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Text(), "one\ntwo");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->GetResult(), 0) << "the panel never ends";
    EXPECT_TRUE(owner.Take().empty());
}

// Each unit fills 511 characters and the caret goes to 100. Typing X makes 512, so X lands at
// index 100. Y would make 513, so it is dropped, and the original character moves to 101 with the
// caret left just after X.
TEST_F(TextEditorTest, TextStopsAt512CharactersWithTheCaretKept)
{
    // ASCII and double-byte characters count one each.
    for (const std::string unit : {"a", "写"}) {
        SCOPED_TRACE(unit);
        std::string start;
        // For "写" the std::string holds several UTF-8 bytes per character, yet the length check
        // counts characters, so the limit is not in bytes.
        for (int i = 0; i < 511; ++i)
            start += unit;
        editor->SetText(start);
        editor->ClearText(); // empties the edit
        EXPECT_EQ(Text(), "");
        // The text is put straight into the edit rather than through SetText, so the caret can be
        // placed before typing.
        edit->setPlainText(QString::fromStdString(start));
        PutCaret(100);
        QTest::keyClicks(edit, "XY"); // the 512th fits, the 513th does not
        const QString text = edit->toPlainText();
        EXPECT_EQ(text.size(), 512);
        EXPECT_EQ(text.mid(100, 1), "X");
        EXPECT_EQ(text.mid(101, 1), QString::fromStdString(unit)) << "the character over the limit is dropped";
        EXPECT_EQ(Caret(), 101) << "the caret stays after what was kept";
    }
}

// The old text "ab" leaves 510 characters for the paste, so the edit holds "a", then 510 "z", then
// "b". That is 512 characters, with the caret after the last pasted character at 1 + 510 = 511.
TEST_F(TextEditorTest, PastedTextIsCutToTheLimit)
{
    QTest::keyClicks(edit, "ab");
    PutCaret(1);
    QApplication::clipboard()->setText(QString(600, QChar('z')));
    ASSERT_TRUE(editor->IsCommandEnabled(ID_EDIT_PASTE));
    ASSERT_TRUE(editor->DoCommand(ID_EDIT_PASTE));
    const std::string text = Text();
    ASSERT_EQ(text.size(), 512u);
    EXPECT_EQ(text.front(), 'a');
    EXPECT_EQ(text.back(), 'b') << "the end of the old text survives; the paste lost its own tail";
    EXPECT_EQ(Caret(), 511);
    // The cut text is the edit's new start: no undo brings the text back over the limit.
    EXPECT_FALSE(editor->IsCommandEnabled(ID_EDIT_UNDO));
}

// Delete, copy and cut need a selection. Paste needs clipboard text, and it was just cleared. Undo
// is on either way because text was typed.
TEST_F(TextEditorTest, EditCommandsFollowTheSelectionAndTheFocus)
{
    QTest::keyClicks(edit, "copy me");
    QApplication::clipboard()->clear();
    struct Case {
        UINT id;
        bool withoutSelection;
        bool withSelection;
    } cases[] = {
        {ID_EDIT_DELETE, false, true}, {ID_EDIT_COPY, false, true}, {ID_EDIT_CUT, false, true},
        {ID_EDIT_PASTE, false, false}, {ID_EDIT_UNDO, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Moving to the end collapses the selection, so the first check sees none.
        edit->moveCursor(QTextCursor::End);
        EXPECT_EQ(editor->IsCommandEnabled(c.id), c.withoutSelection);
        edit->selectAll();
        EXPECT_EQ(editor->IsCommandEnabled(c.id), c.withSelection);
    }
    // The whole text is still selected from the last case, so the copy takes all of it and paste
    // turns on.
    ASSERT_TRUE(editor->DoCommand(ID_EDIT_COPY));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "copy me");
    EXPECT_TRUE(editor->IsCommandEnabled(ID_EDIT_PASTE));
    EXPECT_FALSE(editor->DoCommand(ID_EDIT_DELETE)) << "Delete is the edit's own key";
    // Without the focus in the edit no edit command is the editor's.
    Button(IDC_ANO_CLEAR)->setFocus();
    for (const Case& c : cases)
        EXPECT_FALSE(editor->IsCommandEnabled(c.id)) << c.id;
    // A read-only document may copy but not cut.
    edit->setFocus();
    edit->selectAll();
    // With the selection kept, read-only allows copy but refuses cut both as a state and when run,
    // and the text stays whole.
    editor->SetReadOnly(true);
    EXPECT_TRUE(editor->IsCommandEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(editor->IsCommandEnabled(ID_EDIT_CUT));
    EXPECT_FALSE(editor->DoCommand(ID_EDIT_CUT));
    EXPECT_EQ(Text(), "copy me");
}

// Add needs a writable editor and a drawn area. Clear is off only when the editor is read-only and
// no area is drawn as well.
TEST_F(TextEditorTest, ButtonsFollowTheOwnersEnableRules)
{
    QTest::keyClicks(edit, "x");
    struct Case {
        const char* name;
        bool readOnly;
        bool areaDrawn;
        bool add;
        bool clear;
    } cases[] = {
        {"writable with an area", false, true, true, true},
        {"no area: add needs one, clear asks the editor", false, false, false, true},
        {"read-only with an area", true, true, false, true},
        {"read-only without an area", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.areaDrawn = c.areaDrawn;
        // SetReadOnly refreshes the buttons, so the new areaDrawn flag is read here.
        editor->SetReadOnly(c.readOnly); // updates the buttons
        EXPECT_EQ(Button(IDC_ANO_ADD)->isEnabled(), c.add);
        EXPECT_EQ(Button(IDC_ANO_CLEAR)->isEnabled(), c.clear);
    }
    // Without an owner (and no main window) nothing can be asked: both off.
    editor->SetReadOnly(false);
    // With no notify window, UpdateCommandUI has no owner to ask and turns both buttons off.
    editor->SetNotifyWnd(nullptr);
    editor->UpdateCommandUI();
    EXPECT_FALSE(Button(IDC_ANO_ADD)->isEnabled());
    EXPECT_FALSE(Button(IDC_ANO_CLEAR)->isEnabled());
}

// The clear button empties the text before the owner gets ID_CLEARANOTATION, and the now empty
// text turns add off.
TEST_F(TextEditorTest, ClearEmptiesTheTextAndTellsTheOwner)
{
    QTest::keyClicks(edit, "to be cleared");
    QTest::mouseClick(Button(IDC_ANO_CLEAR), Qt::LeftButton);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(owner.Take(), std::vector<UINT>{ID_CLEARANOTATION});
    EXPECT_FALSE(Button(IDC_ANO_ADD)->isEnabled());
}

// For 600x200, add's right edge is 594, a 5-pixel gap because QRect::right is left + width - 1.
// Clear sits 5 pixels under add. The edit keeps a 5-pixel margin on each side and stands 190
// pixels high.
TEST_F(TextEditorTest, LayoutKeepsTheButtonsAtTheRightAndFillsTheRest)
{
    for (const QSize size : {QSize(600, 200), QSize(300, 60)}) {
        editor->resize(size);
        const QRect add = Button(IDC_ANO_ADD)->geometry();
        const QRect clear = Button(IDC_ANO_CLEAR)->geometry();
        EXPECT_EQ(add.right(), size.width() - 6);
        EXPECT_EQ(add.top(), 5);
        EXPECT_EQ(clear.top(), add.bottom() + 6);
        EXPECT_EQ(clear.left(), add.left());
        EXPECT_EQ(edit->geometry(), QRect(5, 5, add.left() - 10, size.height() - 10));
    }
    // The minimum height is one button plus the 5-pixel top and bottom margins.
    EXPECT_EQ(editor->GetMinHeight(), Button(IDC_ANO_ADD)->height() + 10);
}

} // namespace
