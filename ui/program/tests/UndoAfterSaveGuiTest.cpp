// An undo after a save, as a user meets it in the real window on a desktop's screen (a window
// manager, keys and clicks through the X server): a picture opened, a second one joined beside
// it from the File menu, Ctrl+S, Ctrl+Z. The window showed the single picture again, and 終了
// ended the program at once: the file kept the joined picture and the undo was gone. The exit
// now asks, and the answer はい saves the single picture. Screenshots:
// test-output/screenshots/managed_screen_undo_*.png.
#include "ui/program/tests/ManagedScreen.h"
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/view/APhotoView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

constexpr UINT kExitButton = 1016;

std::string MakePhoto(const std::string& path, const char* size)
{
    EXPECT_EQ(RunCommand({"convert", "-seed", "5", "-size", size, "plasma:fractal", "-quality", "90", path}).status, 0);
    return path;
}

// The document as the file holds it.
SIZE SavedPictureSize(const std::string& path, int* imageState)
{
    const std::string bytes = ScratchFolder::ReadFile(path);
    CAPhotoContent content;
    content.LoadFromBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    *imageState = content.GetImageState();
    return content.GetMainImage().GetSize();
}

TEST(UndoAfterSave, TheExitAsksAboutAnUndoAfterTheSave)
{
    if (OnManagedScreen())
        GTEST_SKIP() << "the run on the managed screen";
    RunCasesOnManagedScreen("UndoAfterSave.OnTheScreen*");
}

TEST(UndoAfterSave, OnTheScreenTheExitAsksAndSavesThePictureTheUndoGaveBack)
{
    if (!OnManagedScreen())
        GTEST_SKIP() << "runs on the managed screen only";
    ScratchFolder scratch;
    const std::string photo = MakePhoto(scratch / "harbour.jpg", "400x300");
    const std::string beside = MakePhoto(scratch / "pier.jpg", "200x300");
    const std::string document = scratch / "harbour.pvx";
    ProgramSession session(scratch / "session");
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(WaitUntilShown(&session.Frame()));
    ASSERT_TRUE(session.OpenFile(photo));
    ASSERT_TRUE(ActivateOnManagedScreen(&session.Frame()));

    // 親画像の追加 from the File menu, by its keys; the file question is answered with the picture.
    session.AnswerFile(beside);
    ASSERT_TRUE(PressKeys("alt+f"));
    ProgramSession::Pump(300);
    ASSERT_TRUE(PressKeys("i"));
    ASSERT_TRUE(WaitUntil([&] { return session.Doc().GetImageState() == 2; }, 10000)) << "no picture joined";
    const SIZE joined = session.View().GetMainImage().GetSize();
    ASSERT_EQ(joined.cx, 2 * 400 + 40);

    // Ctrl+S: the save question (answered with the document's name) writes the joined picture.
    session.AnswerFile(document);
    ASSERT_TRUE(PressKeys("ctrl+s"));
    ASSERT_TRUE(WaitUntil([&] { return session.Doc().GetPathName() == document && !session.Doc().IsModified(); },
                          10000));
    int state = 0;
    EXPECT_EQ(SavedPictureSize(document, &state).cx, joined.cx);

    // Ctrl+Z: the single picture again.
    ASSERT_TRUE(PressKeys("ctrl+z"));
    ASSERT_TRUE(WaitUntil([&] { return session.View().GetMainImage().GetSize().cx == 400; }, 10000));
    SaveManagedScreen("undo_after_save");

    // 終了 in the comment pane, clicked: the question comes as the real message box.
    const MessageBoxService testBoxes = SetMessageBoxService(nullptr);
    std::string question;
    session.OnNextDialog([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !WaitUntilShown(box))
            return false;
        ProgramSession::Pump(200);
        question = box->text().toStdString();
        SaveManagedScreen("undo_exit_question");
        ClickWidget(box->button(QMessageBox::Yes));
        return true;
    });
    ClickWidget(session.CommentPane().GetDlgItem(kExitButton));
    WaitUntil([&] { return !question.empty() && !session.Frame().isVisible(); }, 25000);
    SetMessageBoxService(testBoxes);
    EXPECT_NE(question.find("harbour"), std::string::npos) << "no question about the document: '" << question << "'";
    EXPECT_FALSE(session.Frame().isVisible()) << "the program did not end";

    // The file holds what the window showed last: the single picture.
    const SIZE saved = SavedPictureSize(document, &state);
    EXPECT_EQ(saved.cx, 400);
    EXPECT_EQ(saved.cy, 300);
    EXPECT_EQ(state, 1);
}

} // namespace
