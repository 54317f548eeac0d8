// The reader in real windows on the X server, kept as screenshots for a person to look at
// (test-output/screenshots/reader_*.png): its start-up picture, a document the authoring
// program wrote, the picture annotation in the reader's viewer and the print preview. Needs
// the test script's sound server and X server.
#include "ui/program/tests/AnnotationFlow.h"
#include "ui/program/tests/ProgramSession.h"

#include "platform/gui/CommandIds.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/Registry.h"
#include "reader/ReaderApp.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/docdialogs/AboutDlog.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/print/APhotoPrintDlog.h"
#include "ui/program/ProgramWindows.h"
#include "ui/view/APhotoView.h"
#include "ui/viewer/ViewerDocTemplate.h"

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(ReaderOnX, SplashDocumentViewerAndPrintPreviewAreShown)
{
    ScratchFolder scratch;
    SoundServerDevicesScope sound;
    AnnotatedPhoto photo = MakeFlowFiles(scratch.Path());
    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    AnnotatePhoto(session, photo);
    ASSERT_FALSE(HasFailure());
    session.Quit();

    registry::WriteString(HKEY_LOCAL_MACHINE, kReaderRegistryKey, "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
    std::vector<std::string> shots;
    CReaderApp reader(VelostraReaderResources(), MakeProgramWindows(ProgramProfile::Reader), {photo.document});
    reader.SetShowSplash(true);
    ASSERT_TRUE(reader.InitInstance());
    auto* frame = dynamic_cast<CAnoMainFrame*>(reader.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(20, 20, 1100, 780);
    CAboutDlog* splash = reader.GetSplash();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(WaitUntilShown(splash));
    shots.push_back(SaveScreenScreenshot(splash, "reader_1_splash"));
    // The start-up picture goes by itself once its time is out.
    EXPECT_TRUE(WaitUntil([&] { return !splash->isVisible(); }, 6000));

    ASSERT_TRUE(WaitUntilShown(frame));
    auto& view = *dynamic_cast<CAPhotoView*>(frame->GetView());
    view.GetCommentPane()->GetTree()->SetCurrent(1, true);
    WaitUntil([] { return false; }, 300);
    shots.push_back(SaveScreenScreenshot(frame, "reader_2_document"));

    // The picture annotation in the reader's viewer.
    view.GetCommentPane()->GetTree()->SetCurrent(3, true);
    ProgramSession::Pump();
    frame->ExecuteCommand(32811);
    auto* viewer = dynamic_cast<CViewerDocTemplate*>(reader.GetPhotoTemplate()->GetViewerTemplate());
    ASSERT_TRUE(viewer && viewer->GetOpenFrame());
    ASSERT_TRUE(WaitUntilShown(viewer->GetOpenFrame()));
    WaitUntil([] { return false; }, 300);
    shots.push_back(SaveScreenScreenshot(viewer->GetOpenFrame(), "reader_3_viewer"));
    viewer->GetOpenFrame()->close();
    ProgramSession::Pump();

    bool previewSeen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CAPhotoPrintDlog*>(QApplication::activeModalWidget());
        if (!dialog || !WaitUntilShown(dialog)) {
            if (dialog)
                dialog->EndDialog(IDCANCEL);
            return;
        }
        previewSeen = true;
        WaitUntil([] { return false; }, 300); // the page is drawn after the dialog shows
        shots.push_back(SaveScreenScreenshot(dialog, "reader_4_print_preview"));
        dialog->EndDialog(IDCANCEL);
    });
    frame->ExecuteCommand(ID_FILE_PRINT_PREVIEW);
    ProgramSession::Pump();
    EXPECT_TRUE(previewSeen);

    frame->ExecuteCommand(ID_APP_EXIT);
    ProgramSession::Pump();
    reader.ExitInstance();
    for (const std::string& path : shots)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

} // namespace
