// A read-only document, saved so with the read-only box or stored so, takes no picture beside
// its own: the File menu greys 親画像の追加, and neither the command posted nor a picture dropped
// on it joins one. A join there could be neither saved nor kept: closing the document, or a
// later start handing over another file, threw it away without a question.
#include "ui/program/tests/ProgramSession.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "core/app/APhotoDoc.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Resources.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/docdialogs/FileSaveDlog.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/view/APhotoView.h"

#include <QMimeData>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

namespace {

std::string MakePhoto(const std::string& path, const char* size)
{
    EXPECT_EQ(RunCommand({"convert", "-seed", "3", "-size", size, "plasma:fractal", path}).status, 0);
    return path;
}

// Save as, with the read-only box of the save question ticked.
bool SaveReadOnly(ProgramSession& session, const std::string& path)
{
    const FileDialogService previous =
        SetFileDialogService([&](const FileDialogRequest& r) -> std::optional<std::string> {
            auto* panel = dynamic_cast<CDialog*>(r.extension);
            if (!panel)
                return std::nullopt;
            panel->CheckDlgButton(IDC_SAVE_READ_ONLY, true);
            return path;
        });
    const bool ran = session.Command(ID_FILE_SAVE_AS);
    SetFileDialogService(previous);
    return ran && session.Doc().GetPathName() == path;
}

void DropOnPicture(ProgramSession& session, const std::string& file)
{
    std::unique_ptr<QMimeData> data(MakeFileListMimeData({file}));
    session.Picture().Drop(data.get(), 1, POINT{10, 10});
    ProgramSession::Pump(50);
}

SIZE PictureSize(ProgramSession& session)
{
    const CImageBuffer& picture = session.View().GetMainImage();
    return SIZE{picture.GetWidth(), picture.GetHeight()};
}

TEST(ReadOnlyDocument, TakesNoPictureBesideItsOwnWhicheverWayItIsAsked)
{
    ScratchFolder scratch;
    ProgramSession session(scratch / "session");
    const std::string photo = MakePhoto(scratch / "harbour.jpg", "400x300");
    const std::string beside = MakePhoto(scratch / "pier.jpg", "200x300");
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.OpenFile(photo));
    ASSERT_EQ(session.Doc().GetImageState(), 1);
    ASSERT_TRUE(session.Frame().IsCommandEnabled(ID_ADD_PARENT_IMAGE)) << "a picture may join a document";

    const std::string document = scratch / "harbour.pvx";
    ASSERT_TRUE(SaveReadOnly(session, document));
    EXPECT_EQ(session.messages, std::vector<std::string>{LoadStringResource(kMsgSaveReadOnly)});
    ASSERT_TRUE(session.Doc().IsReadOnly());
    // Stored read-only with its picture as the document's only one (image state 1).
    const std::string stored = scratch / "stored.pvx";
    fs::copy_file(document, stored);

    auto expectNothingJoins = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_FALSE(session.Command(ID_ADD_PARENT_IMAGE)) << "offered in the File menu";
        // Posted, the command asks no question (the session fails any it did not expect).
        session.Frame().PostMessage(WM_COMMAND, ID_ADD_PARENT_IMAGE, 0);
        ProgramSession::Pump(50);
        DropOnPicture(session, beside);
        EXPECT_EQ(PictureSize(session).cx, 400);
        EXPECT_EQ(PictureSize(session).cy, 300);
        EXPECT_EQ(session.Doc().GetImageState(), 1);
        EXPECT_FALSE(session.Doc().IsModified());
        EXPECT_TRUE(session.Doc().IsReadOnly());
    };
    expectNothingJoins("saved read-only");

    session.messages.clear();
    session.AnswerFile(stored);
    ASSERT_TRUE(session.Command(314));
    ASSERT_EQ(session.Doc().GetPathName(), stored);
    expectNothingJoins("opened read-only");

    // A picture the user opens replaces the read-only document and takes one beside it again.
    ASSERT_TRUE(session.OpenFile(photo));
    ASSERT_TRUE(session.Frame().IsCommandEnabled(ID_ADD_PARENT_IMAGE));
    DropOnPicture(session, beside);
    EXPECT_EQ(session.Doc().GetImageState(), 2);
    EXPECT_GT(PictureSize(session).cx, 400);
    session.Doc().SetModifiedFlag(false);
    session.Quit();
    EXPECT_TRUE(session.messages.empty()) << session.messages.front();
}

} // namespace
