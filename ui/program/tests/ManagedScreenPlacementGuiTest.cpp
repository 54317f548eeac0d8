// Windows opened for the first time, with no placement stored, on a screen a window manager
// (openbox) looks after, as on a user's desktop: the manager places them and puts a frame
// around each, and the frame with its title bar and borders has to fit on the 1000 pixel high
// screen as well. The cases run on a managed screen of their own (ManagedScreen.h).
// Screenshots: test-output/screenshots/managed_screen_*.png.
#include "ui/program/tests/AnnotationFlow.h"
#include "ui/program/tests/ManagedScreen.h"
#include "ui/program/tests/ProgramSession.h"

#include "platform/gui/CommandIds.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/PaneCommands.h"
#include "ui/viewer/ViewerDocTemplate.h"
#include "ui/viewer/ViewerMainFrame.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The window's frame, once the manager has framed it, lies wholly on the screen.
void ExpectFramedOnScreen(const QString& window, const std::string& what)
{
    QRect frame;
    const bool framed = WaitUntil(
        [&] {
            frame = XWindowFrameGeometry(window);
            return !frame.isEmpty() && frame != XWindowGeometry(window);
        },
        10000);
    EXPECT_TRUE(framed) << what << ": the window manager put no frame around it";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(frame)) << what << " at " << Text(frame) << " on " << Text(screen);
}

TEST(ManagedScreenPlacement, FirstOpensComeUpWhollyOnTheScreen)
{
    if (OnManagedScreen())
        GTEST_SKIP() << "the run on the managed screen";
    RunCasesOnManagedScreen("ManagedScreenPlacement.OnTheScreen*");
}

// The image viewer as a user first opens it: a picture annotation added and played from the
// outline.
TEST(ManagedScreenPlacement, OnTheScreenTheViewerOpensFromTheOutline)
{
    if (!OnManagedScreen())
        GTEST_SKIP() << "runs on the managed screen only";
    ScratchFolder scratch;
    SoundServerDevicesScope sound;
    AnnotatedPhoto photo = MakeFlowFiles(scratch.Path());
    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    CViewerDocTemplate* viewer = ViewerTemplate(session);
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(session.OpenFile(photo.photo));
    session.SelectTool(258);
    session.DragOnPicture({{900, 300}, {1400, 700}});
    session.ChooseImageFile(photo.linked);
    session.ClickAdd();
    ASSERT_EQ(session.CommentPane().GetItemCount(), 1);
    session.CommentPane().GetTree()->SetCurrent(1, true);
    ASSERT_TRUE(session.Command(ID_PLAYANNOTATION));

    auto* frame = dynamic_cast<CViewerMainFrame*>(viewer->GetOpenFrame());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitUntilShown(frame));
    ExpectFramedOnScreen(QString::number(frame->winId()), "the viewer");
    SaveManagedScreen("viewer");

    session.answer = IDNO;
    session.Quit();
}

// Both programs started from the build's bin/ folder for the first time.
TEST(ManagedScreenPlacement, OnTheScreenBothProgramsStartFirstTime)
{
    if (!OnManagedScreen())
        GTEST_SKIP() << "runs on the managed screen only";
    const struct {
        const char* name;
        const char* path;
        QStringList arguments;
    } programs[] = {
        {"authoring", "bin/VelostraPI", {}},
        {"reader", "bin/Reader/VelostraReader", {"--no-splash"}},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        ScratchFolder scratch;
        QProcess run;
        ASSERT_TRUE(StartProgramAfresh(run, scratch.Path(), program.path, program.arguments));
        const QStringList windows = VisibleWindowsOfProcess(run.processId(), 60000);
        EXPECT_FALSE(windows.isEmpty()) << "no window came up";
        for (const QString& window : windows)
            ExpectFramedOnScreen(window, "window " + window.toStdString());
        SaveManagedScreen(program.name);
        run.terminate();
        if (!run.waitForFinished(10000)) {
            run.kill();
            run.waitForFinished();
        }
    }
}

} // namespace
