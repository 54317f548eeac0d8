// Windows opened for the first time, with no placement stored, on a screen a window manager
// (openbox) looks after, as on a user's desktop: the manager places them and puts a frame
// around each, and the frame with its title bar and borders has to fit on the 1000 pixel high
// screen as well. The test server of the other X tests has no manager, so this test starts a
// private X server with one and runs its cases there in a second run of this program.
// Screenshots: test-output/screenshots/managed_screen_*.png.
#include "ui/program/tests/AnnotationFlow.h"
#include "ui/program/tests/ProgramSession.h"

#include "platform/gui/CommandIds.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/PaneCommands.h"
#include "ui/viewer/ViewerDocTemplate.h"
#include "ui/viewer/ViewerMainFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

// Set in the second run, which shows its windows on the managed screen.
constexpr char kOnManagedScreen[] = "PVX_TEST_MANAGED_SCREEN";

bool OnManagedScreen()
{
    return qEnvironmentVariableIsSet(kOnManagedScreen);
}

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

void SaveScreen(const std::string& name)
{
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(TestScreenshotFolder() + "/managed_screen_" + name + ".png"));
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
    ScratchFolder scratch;
    const CommandResult server = RunCommand({PVX_SOURCE_DIR "/scripts/start-xvfb.sh", "1600x1000"});
    ASSERT_EQ(server.status, 0);
    const QStringList started = QString::fromStdString(server.output).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(started.size(), 2) << server.output;
    const QString display = started[0];
    struct ServerEnd {
        pid_t pid;
        ~ServerEnd() { ::kill(pid, SIGTERM); }
    } serverEnd{pid_t(started[1].trimmed().toInt())};

    // The manager with its installed settings: a home of its own holds none.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("HOME", QString::fromStdString(scratch.Path()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(scratch / "config"));
    QProcess manager;
    manager.setProcessEnvironment(env);
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.start("openbox", {});
    ASSERT_TRUE(manager.waitForStarted(10000));
    const bool managing = WaitUntil(
        [&] {
            return RunCommand({"xprop", "-display", display.toStdString(), "-root", "_NET_SUPPORTING_WM_CHECK"},
                              ErrorOutput::Discarded)
                       .output.find("window id") != std::string::npos;
        },
        20000);
    EXPECT_TRUE(managing) << "openbox did not take the screen";

    if (managing) {
        QProcess run;
        QProcessEnvironment runEnv = QProcessEnvironment::systemEnvironment();
        runEnv.insert("DISPLAY", display);
        runEnv.insert("QT_QPA_PLATFORM", "xcb");
        runEnv.insert(kOnManagedScreen, "1");
        run.setProcessEnvironment(runEnv);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ManagedScreenPlacement.OnTheScreen*"});
        ASSERT_TRUE(run.waitForStarted(10000));
        if (!run.waitForFinished(300000)) {
            run.kill();
            run.waitForFinished();
            ADD_FAILURE() << "the run on the managed screen did not end";
        } else {
            EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(run.exitCode(), 0) << "a case on the managed screen failed (its report is above)";
        }
    }
    manager.terminate();
    if (!manager.waitForFinished(10000)) {
        manager.kill();
        manager.waitForFinished();
    }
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
    SaveScreen("viewer");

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
        SaveScreen(program.name);
        run.terminate();
        if (!run.waitForFinished(10000)) {
            run.kill();
            run.waitForFinished();
        }
    }
}

} // namespace
