// VelostraPI end to end in a real window on the X server: the annotation flow of the headless
// test with a screenshot of the main window after each step (test-output/screenshots/
// e2e_<nn>_<step>.png), then the saved document opened again and its print preview, kept for
// a person to look at. Needs the test script's sound server and X server.
#include "ui/program/tests/AnnotationFlow.h"
#include "ui/program/tests/ProgramSession.h"

#include "platform/gui/CommandIds.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/print/APhotoPrintDlog.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(EndToEndOnX, EveryStepOfTheFlowAndThePrintPreviewAreShown)
{
    ScratchFolder scratch;
    AnnotatedPhoto photo = MakeFlowFiles(scratch.Path());
    int shot = 0;
    std::vector<std::string> shots;
    ProgramSession* current = nullptr;
    auto screenshot = [&](const std::string& step) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "e2e_%02d_", ++shot);
        std::string name = prefix + step;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        WaitUntilShown(&current->Frame());
        shots.push_back(SaveScreenScreenshot(&current->Frame(), name));
    };
    ProgramSession session(scratch.Path());
    session.onStep = screenshot;
    current = &session;
    ASSERT_TRUE(session.Start());
    AnnotatePhoto(session, photo);
    ASSERT_FALSE(HasFailure());
    session.Quit();

    ProgramSession again(scratch.Path());
    again.onStep = screenshot;
    current = &again;
    ASSERT_TRUE(again.Start({photo.document}));
    ASSERT_EQ(again.CommentPane().GetItemCount(), 4);

    // The print preview over the main window, as the print command shows it.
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
        shots.push_back(SaveScreenScreenshot(dialog, "e2e_print_preview"));
        dialog->EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(again.Command(ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(previewSeen);
    for (const std::string& path : shots)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

} // namespace
