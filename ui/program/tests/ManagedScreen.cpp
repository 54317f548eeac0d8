/*
 * Runs chosen test cases a second time, in a child run of this same test program, on a 1600x1000 X
 * server that an openbox window manager manages. The child gets a marker variable, so
 * OnManagedScreen tells its cases where they are. Those cases can then grab the screen and drive
 * windows and keys through xdotool. RunCasesOnManagedScreen owns the server, the manager and the
 * child, and ends all three before it returns.
 */
#include "ui/program/tests/ManagedScreen.h"

#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

// Set in the second run, which shows its windows on the managed screen.
constexpr char kOnManagedScreen[] = "PVX_TEST_MANAGED_SCREEN";

// Asks the process to end with SIGTERM and waits up to ten seconds. Only then does it kill the
// process and wait again.
void EndProcess(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

bool OnManagedScreen()
{
    return qEnvironmentVariableIsSet(kOnManagedScreen);
}

void RunCasesOnManagedScreen(const std::string& filter)
{
    ScratchFolder scratch;
    const CommandResult server = RunCommand({PVX_SOURCE_DIR "/scripts/start-xvfb.sh", "1600x1000"});
    ASSERT_EQ(server.status, 0);
    // The script prints the display and the server's pid, separated by spaces. The pid word is
    // trimmed before it is parsed, since it can carry the line end.
    const QStringList started = QString::fromStdString(server.output).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(started.size(), 2) << server.output;
    const QString display = started[0];
    // The destructor runs on every return, ASSERT early returns included, so the server always
    // gets SIGTERM.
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
    // A manager that has taken the screen sets this property on the root window, and xprop then
    // prints a window id. The check is polled for up to twenty seconds.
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
        // The child runs only the filtered cases and gets five minutes to finish.
        runEnv.insert(kOnManagedScreen, "1");
        run.setProcessEnvironment(runEnv);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QString::fromStdString("--gtest_filter=" + filter)});
        ASSERT_TRUE(run.waitForStarted(10000));
        if (!run.waitForFinished(300000)) {
            EndProcess(run);
            ADD_FAILURE() << "the run on the managed screen did not end";
        } else {
            EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(run.exitCode(), 0) << "a case on the managed screen failed (its report is above)";
        }
    }
    // openbox must still be running, or a manager crash could pass for a case failure.
    EXPECT_EQ(manager.state(), QProcess::Running)
        << "openbox ended during the run (status " << manager.exitCode() << ", " << manager.errorString().toStdString()
        << ")";
    EndProcess(manager);
}

void SaveManagedScreen(const std::string& name)
{
    // Window 0 grabs the whole primary screen.
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(TestScreenshotFolder() + "/managed_screen_" + name + ".png"));
}

bool ActivateOnManagedScreen(QWidget* window)
{
    // This is true only when xdotool succeeds and the window becomes active within ten seconds.
    return RunXdoTool({"windowactivate", "--sync", QString::number(window->winId())}) == 0 &&
           WaitUntil([window] { return window->isActiveWindow(); }, 10000);
}

bool PressKeys(const char* keys)
{
    return RunXdoTool({"key", "--delay", "60", keys}) == 0;
}

bool TypeKeys(const char* text)
{
    return RunXdoTool({"type", "--delay", "60", text}) == 0;
}
