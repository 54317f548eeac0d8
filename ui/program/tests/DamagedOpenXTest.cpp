// Opening a damaged document over one the user worked on, in the real window on the X server:
// nothing of the old document may stay on screen. Its annotation text stayed in the text tab
// (and went into the next annotation added), and the save, export, print-screen, print and mail
// buttons looked pressable over a document without a picture, whose commands the File menu
// greyed: pressed, they did nothing. Screenshots: test-output/screenshots/damaged_open_*.png.
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/Resources.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/editors/TextAnoEditor.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/PaneCommands.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr UINT kCutShort = 6298; // the rest of the file could not be read, opened read-only

std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DamagedOpenOnX, NothingOfTheOldDocumentStaysOnScreen)
{
    ScratchFolder scratch;
    const std::string photo = scratch / "harbour.jpg";
    ASSERT_EQ(RunCommand({"convert", "-seed", "7", "-size", "1600x1200", "plasma:fractal", "-quality", "95", photo}).status, 0);
    ProgramSession session(scratch / "session");
    ASSERT_TRUE(session.Start());
    WaitUntilShown(&session.Frame());
    ASSERT_TRUE(session.OpenFile(photo));
    session.TypeTitle("夕暮れの港");
    const std::string document = scratch / "harbour.pvx";
    ASSERT_TRUE(session.SaveAs(document));
    const std::vector<char> whole = Bytes(document);
    ASSERT_GT(whole.size(), 400u * 1024) << "the cut must fall inside the picture";

    // Cut inside the picture, the document opens read-only without picture and outline, with the
    // title it stores; cut inside its header, it does not open, and the window is left empty.
    struct Case {
        const char* name;
        size_t size;
        UINT message;
        const char* title;
        bool opens;
    };
    const Case cases[] = {
        {"400k", 400 * 1024, kCutShort, "夕暮れの港", true},
        {"100", 100, kCutShort, "夕暮れの港", true},
        {"60", 60, AFX_IDP_FAILED_TO_OPEN_DOC, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = scratch / (std::string("damaged-") + c.name + ".pvx");
        std::ofstream(damaged, std::ios::binary).write(whole.data(), std::streamsize(c.size));

        // The saved document again, with a changed title and an annotation's text typed.
        session.messages.clear();
        session.AnswerFile(document);
        ASSERT_TRUE(session.Command(ID_FILE_OPEN_IMAGE));
        ASSERT_EQ(session.Doc().GetPathName(), document);
        session.TypeTitle("夕暮れの港（下書き）");
        session.TypeAnnotationText("波止場の灯り");
        ASSERT_TRUE(session.Doc().IsModified());

        // 開く with the pointer; the save question answered No, the damaged document chosen.
        session.answer = IDNO;
        session.AnswerFile(damaged);
        session.Frame().activateWindow();
        ClickWidget(session.CommentPane().GetDlgItem(1008));
        const std::string told = LoadStringResource(c.message);
        ASSERT_TRUE(WaitUntil([&] { return !session.messages.empty() && session.messages.back() == told; }, 20000));
        ProgramSession::Pump(100);
        session.answer = IDOK;
        EXPECT_EQ(session.messages.size(), 2u) << "the save question, then one message";
        SaveScreenScreenshot(&session.Frame(), std::string("damaged_open_") + c.name);

        EXPECT_EQ(session.Doc().GetPathName(), c.opens ? damaged : std::string());
        EXPECT_FALSE(session.Doc().GetContent().GetMainImage().IsValid());
        EXPECT_EQ(session.CommentPane().GetItemCount(), 0);
        auto* title = qobject_cast<QLineEdit*>(session.CommentPane().GetDlgItem(APhotoCommentPane::kTitleEditId));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text().toStdString(), c.title);
        auto* text = dynamic_cast<CTextAnoEditor*>(session.ImgPane().GetEditor(APhotoImgPane::kTextTab));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetEdit()->toPlainText().toStdString(), "");

        // Each button looks as its command is, as the File menu shows it: without a picture
        // nothing is saved, exported, printed or mailed. Pressed, they do nothing.
        const std::pair<UINT, UINT> buttons[] = {{2256, ID_FILE_SAVE},        {2257, ID_SAVECONTENTS},
                                                 {2258, ID_SAVEPRINTSCREEN}, {1011, ID_FILE_PRINT_PREVIEW},
                                                 {1012, ID_FILE_SEND_MAIL}};
        session.messages.clear();
        for (auto [control, command] : buttons) {
            SCOPED_TRACE(control);
            EXPECT_FALSE(session.Frame().IsCommandEnabled(command));
            QWidget* button = session.CommentPane().GetDlgItem(control);
            EXPECT_FALSE(button->isEnabled());
            ClickWidget(button);
        }
        ProgramSession::Pump(200);
        EXPECT_TRUE(session.messages.empty());
        EXPECT_EQ(Bytes(damaged), std::vector<char>(whole.begin(), whole.begin() + std::ptrdiff_t(c.size)));
        for (UINT id : {1008u, 1013u, 1016u})
            EXPECT_TRUE(session.CommentPane().GetDlgItem(id)->isEnabled()) << id;
    }
    session.Doc().SetModifiedFlag(false);
    session.Quit();
}

} // namespace
