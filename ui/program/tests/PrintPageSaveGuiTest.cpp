// プリント画面の保存 as a user runs it: the preview in save mode, then the file question. The
// question starts in the document's folder (for a picture opened as the document, the picture's),
// and for a document without a file in the folder a page was saved to last; it started in the
// program's working folder, where nobody looks.
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "platform/gui/CommandIds.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/print/APhotoPrintDlog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr UINT kSavePrintScreen = 271;

// The folder the file question starts in when the page is saved as `target`.
std::string SavePageAs(ProgramSession& session, const std::string& target)
{
    std::string started;
    const FileDialogService previous = SetFileDialogService([&](const FileDialogRequest& r) {
        started = fs::path(r.initialPath).parent_path().string();
        return std::optional<std::string>(target);
    });
    session.OnNextDialog([](QWidget* modal) {
        auto* preview = dynamic_cast<CAPhotoPrintDlog*>(modal);
        if (!preview || !preview->isVisible())
            return false;
        ProgramSession::ClickButton(preview->GetDlgItem(CAPhotoPrintDlog::kAction));
        return true;
    });
    EXPECT_TRUE(session.Command(kSavePrintScreen));
    ProgramSession::Pump(50);
    SetFileDialogService(previous);
    EXPECT_TRUE(fs::exists(target)) << target;
    return started;
}

TEST(PrintPageSave, TheFileQuestionStartsWhereTheDocumentOrTheLastPageIs)
{
    ScratchFolder scratch;
    ProgramSession session(scratch / "session");
    for (const char* folder : {"photos", "documents", "pages", "other"})
        fs::create_directories(scratch / folder);
    const std::string photo = scratch / "photos/harbour.jpg";
    ASSERT_EQ(RunCommand({"convert", "-seed", "5", "-size", "320x240", "plasma:fractal", photo}).status, 0);
    ASSERT_TRUE(session.Start());

    ASSERT_TRUE(session.OpenFile(photo));
    EXPECT_EQ(SavePageAs(session, scratch / "pages/1.pdf"), scratch / "photos") << "the picture's folder";

    ASSERT_TRUE(session.SaveAs(scratch / "documents/harbour.pvx"));
    EXPECT_EQ(SavePageAs(session, scratch / "other/2.pdf"), scratch / "documents") << "the document's folder";

    // A pasted picture is a document without a file: the folder of the last page saved.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(picture);
    ASSERT_TRUE(session.Command(ID_EDIT_PASTE));
    ASSERT_TRUE(session.Doc().GetPathName().empty());
    EXPECT_EQ(SavePageAs(session, scratch / "pages/3.pdf"), scratch / "other") << "the last page's folder";
    EXPECT_EQ(SavePageAs(session, scratch / "pages/4.pdf"), scratch / "pages");

    session.Doc().SetModifiedFlag(false);
    session.Quit();
    EXPECT_TRUE(session.messages.empty());
}

} // namespace
