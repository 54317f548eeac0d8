// Tab in the program's multi-line fields, typed through the X server in the real window on a
// desktop's screen (a window manager looks after it). Tab typed a tab into the text annotation
// editor: "a", Tab, Tab, "b" stored 'a\t\tb', Ctrl+Tab did nothing, and a keyboard user heading
// for 追加 stored invisible tabs. Now Tab and Shift+Tab move the focus on and back and Ctrl+Tab
// types a tab, in the editor, the outline's label edit and the print preview's header and
// footer alike. Screenshots: test-output/screenshots/managed_screen_tab_*.png.
#include "ui/program/tests/ManagedScreen.h"
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/testsupport/RunCommand.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/editors/TextAnoEditor.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/print/APhotoPrintDlog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Waits until the widget has the keyboard focus.
bool FocusOn(QWidget* widget)
{
    return widget && WaitUntil([widget] { return QApplication::focusWidget() == widget; }, 5000);
}

std::string Text(const QPlainTextEdit* edit)
{
    return edit->toPlainText().toStdString();
}

std::string FocusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->metaObject()->className() + std::string(" ") +
                       std::to_string(CWndBase::GetControlId(focus))
                 : std::string("nothing");
}

TEST(EditTabKeys, TabMovesTheFocusAndCtrlTabTypesATab)
{
    if (OnManagedScreen())
        GTEST_SKIP() << "the run on the managed screen";
    RunCasesOnManagedScreen("EditTabKeys.OnTheScreen*");
}

TEST(EditTabKeys, OnTheScreenTabMovesOnAndBackAndCtrlTabTypesATab)
{
    if (!OnManagedScreen())
        GTEST_SKIP() << "runs on the managed screen only";
    ScratchFolder scratch;
    const std::string photo = scratch / "harbour.jpg";
    ASSERT_EQ(RunCommand({"convert", "-seed", "9", "-size", "400x300", "plasma:fractal", photo}).status, 0);
    ProgramSession session(scratch / "session");
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(WaitUntilShown(&session.Frame()));
    ASSERT_TRUE(session.OpenFile(photo));
    ASSERT_TRUE(ActivateOnManagedScreen(&session.Frame()));

    auto* editor = dynamic_cast<CTextAnoEditor*>(session.ImgPane().GetEditor(APhotoImgPane::kTextTab));
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(session.ImgPane().GetCurrentEditor(), editor);
    QPlainTextEdit* text = editor->GetEdit();
    QWidget* add = editor->GetDlgItem(IDC_ANO_ADD);
    QWidget* clear = editor->GetDlgItem(IDC_ANO_CLEAR);

    // An area drawn, "a", Tab, Tab, "b": the focus goes to 追加, then to クリア, where "b"
    // types nothing.
    session.DragOnPicture({{40, 40}, {160, 120}});
    ClickWidget(text);
    ASSERT_TRUE(FocusOn(text));
    ASSERT_TRUE(TypeKeys("a"));
    ASSERT_TRUE(PressKeys("Tab"));
    EXPECT_TRUE(FocusOn(add)) << "Tab left the focus on " << FocusName();
    ASSERT_TRUE(PressKeys("Tab"));
    EXPECT_TRUE(FocusOn(clear)) << "the second Tab left the focus on " << FocusName();
    ASSERT_TRUE(TypeKeys("b"));
    ProgramSession::Pump(300);
    EXPECT_EQ(Text(text), "a");
    // Shift+Tab twice: back in the text, where "b" follows "a"; Tab and Space press 追加.
    ASSERT_TRUE(PressKeys("shift+Tab"));
    EXPECT_TRUE(FocusOn(add)) << "Shift+Tab left the focus on " << FocusName();
    ASSERT_TRUE(PressKeys("shift+Tab"));
    ASSERT_TRUE(FocusOn(text)) << "the second Shift+Tab left the focus on " << FocusName();
    ASSERT_TRUE(TypeKeys("b"));
    ASSERT_TRUE(WaitUntil([&] { return Text(text) == "ab"; })) << Text(text);
    SaveManagedScreen("tab_text_typed");
    ASSERT_TRUE(PressKeys("Tab"));
    ASSERT_TRUE(FocusOn(add));
    ASSERT_TRUE(PressKeys("space"));
    ASSERT_TRUE(WaitUntil([&] { return session.CommentPane().GetItemCount() == 1; }, 5000));
    EXPECT_EQ(session.CommentPane().GetItemAt(1).GetText(), "ab");

    // Ctrl+Tab types a tab into the text.
    session.DragOnPicture({{200, 100}, {300, 200}});
    ClickWidget(text);
    ASSERT_TRUE(FocusOn(text));
    ASSERT_TRUE(TypeKeys("c"));
    ASSERT_TRUE(PressKeys("ctrl+Tab"));
    ASSERT_TRUE(TypeKeys("d"));
    EXPECT_TRUE(WaitUntil([&] { return Text(text) == "c\td"; })) << Text(text);
    EXPECT_TRUE(FocusOn(text));
    ASSERT_TRUE(PressKeys("Tab"));
    ASSERT_TRUE(FocusOn(add));
    ASSERT_TRUE(PressKeys("space"));
    ASSERT_TRUE(WaitUntil([&] { return session.CommentPane().GetItemCount() == 2; }, 5000));
    EXPECT_EQ(session.CommentPane().GetItemAt(2).GetText(), "c\td");

    // The outline's label edit: Ctrl+Tab types a tab, Tab goes on to the title.
    CAPhotoTree* tree = session.CommentPane().GetTree();
    const RECT box = tree->GetCheckBoxRect(1);
    ClickWidget(tree->viewport(), QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    ASSERT_TRUE(WaitUntil([&] { return tree->GetFirstChecked() == 1; }));
    ClickWidget(session.CommentPane().GetDlgItem(APhotoCommentPane::kEditButtonId));
    ASSERT_TRUE(WaitUntil([&] { return tree->GetEditControl() != nullptr; }));
    QPlainTextEdit* label = tree->GetEditControl();
    ASSERT_TRUE(FocusOn(label));
    ASSERT_TRUE(PressKeys("ctrl+Tab"));
    ASSERT_TRUE(TypeKeys("e"));
    EXPECT_TRUE(WaitUntil([&] { return Text(label) == "ab\te"; })) << Text(label);
    SaveManagedScreen("tab_label_edit");
    ASSERT_TRUE(PressKeys("Tab"));
    EXPECT_TRUE(FocusOn(session.CommentPane().GetDlgItem(APhotoCommentPane::kTitleEditId))) << FocusName();
    EXPECT_TRUE(WaitUntil([&] { return session.CommentPane().GetItemAt(1).GetText() == "ab\te"; }))
        << session.CommentPane().GetItemAt(1).GetText();

    // The print preview's header and footer.
    std::string header, footer;
    bool previewSeen = false;
    session.OnNextDialog([&](QWidget* modal) {
        auto* preview = dynamic_cast<CAPhotoPrintDlog*>(modal);
        if (!preview || !WaitUntilShown(preview))
            return false;
        previewSeen = true;
        auto* headerEdit = qobject_cast<QPlainTextEdit*>(preview->GetDlgItem(CAPhotoPrintDlog::kHeaderEdit));
        auto* footerEdit = qobject_cast<QPlainTextEdit*>(preview->GetDlgItem(CAPhotoPrintDlog::kFooterEdit));
        if (headerEdit && footerEdit) {
            ClickWidget(headerEdit);
            FocusOn(headerEdit);
            TypeKeys("h");
            PressKeys("ctrl+Tab");
            TypeKeys("i");
            PressKeys("Tab");
            EXPECT_TRUE(FocusOn(footerEdit)) << "Tab in the header left the focus on " << FocusName();
            TypeKeys("f");
            PressKeys("shift+Tab");
            EXPECT_TRUE(FocusOn(headerEdit)) << "Shift+Tab in the footer left the focus on " << FocusName();
            WaitUntil([&] { return Text(footerEdit) == "f"; });
            header = Text(headerEdit);
            footer = Text(footerEdit);
            SaveManagedScreen("tab_print_preview");
        }
        ClickWidget(preview->GetDlgItem(CAPhotoPrintDlog::kClose));
        return true;
    });
    ASSERT_TRUE(session.Command(ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(previewSeen);
    EXPECT_EQ(header, "h\ti");
    EXPECT_EQ(footer, "f");

    session.Doc().SetModifiedFlag(false);
    session.Quit();
}

} // namespace
