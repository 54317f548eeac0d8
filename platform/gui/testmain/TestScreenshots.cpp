#include "platform/gui/testmain/TestScreenshots.h"

#include "platform/system/testsupport/RunCommand.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

std::string TestScreenshotFolder()
{
    const QString dir = QStringLiteral(PVX_BINARY_DIR "/test-output/screenshots");
    QDir().mkpath(dir);
    return dir.toStdString();
}

namespace {

std::string PathFor(const std::string& name)
{
    return TestScreenshotFolder() + "/" + name + ".png";
}

} // namespace

std::string SaveWidgetScreenshot(QWidget* widget, const std::string& name)
{
    const std::string path = PathFor(name);
    widget->grab().save(QString::fromStdString(path));
    return path;
}

std::string SaveScreenScreenshot(QWidget* widget, const std::string& name)
{
    const std::string path = PathFor(name);
    // The X server shows a repaint only after the event loop has flushed it.
    QTest::qWait(150);
    QWidget* window = widget->window();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect frame = window->frameGeometry();
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(QString::fromStdString(path));
    return path;
}

bool WaitUntilShown(QWidget* widget, int ms)
{
    const bool exposed = QTest::qWaitForWindowExposed(widget->window(), ms);
    QApplication::processEvents();
    return exposed;
}

int RunXdoTool(const QStringList& arguments)
{
    std::vector<std::string> argv{"xdotool"};
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    return RunCommand(argv).status;
}

QString XdoToolOutput(const QStringList& arguments, int ms)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(ms)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return {};
    }
    return xdotool.exitCode() == 0 ? QString::fromUtf8(xdotool.readAllStandardOutput()) : QString();
}

QStringList VisibleWindowsOfProcess(qint64 pid, int ms)
{
    // Not xdotool's own --sync: its search ends with an error at the first window that goes
    // away while it looks, as the windows of a program that has just ended do under a window
    // manager, and then reports nothing.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QStringList windows =
            XdoToolOutput({"search", "--onlyvisible", "--pid", QString::number(pid)}, ms).split('\n', Qt::SkipEmptyParts);
        if (!windows.isEmpty() || waited.elapsed() >= ms)
            return windows;
        QTest::qWait(50);
    }
}

QRect XWindowGeometry(const QString& window)
{
    // xwininfo, not xdotool's getwindowgeometry: under a window manager that puts the window in
    // a frame of its own, xdotool counts the frame's left and top border twice.
    const CommandResult info = RunCommand({"xwininfo", "-id", window.toStdString()});
    if (info.status != 0)
        return {};
    QRect r;
    for (const QString& line : QString::fromStdString(info.output).split('\n')) {
        const QString value = line.section(':', 1).trimmed();
        if (line.contains("Absolute upper-left X:"))
            r.moveLeft(value.toInt());
        else if (line.contains("Absolute upper-left Y:"))
            r.moveTop(value.toInt());
        else if (line.trimmed().startsWith("Width:"))
            r.setWidth(value.toInt());
        else if (line.trimmed().startsWith("Height:"))
            r.setHeight(value.toInt());
    }
    return r;
}

QRect XWindowFrameGeometry(const QString& window)
{
    const QRect inner = XWindowGeometry(window);
    const CommandResult extents =
        RunCommand({"xprop", "-id", window.toStdString(), "-notype", "_NET_FRAME_EXTENTS"}, ErrorOutput::Discarded);
    // "_NET_FRAME_EXTENTS = left, right, top, bottom"; without a window manager there is none.
    const QStringList edges = QString::fromStdString(extents.output).section('=', 1).split(',', Qt::SkipEmptyParts);
    if (extents.status != 0 || edges.size() != 4)
        return inner;
    return inner.adjusted(-edges[0].trimmed().toInt(), -edges[2].trimmed().toInt(), edges[1].trimmed().toInt(),
                          edges[3].trimmed().toInt());
}

void ClickScreenAt(const QPoint& global, const char* button)
{
    ASSERT_EQ(RunXdoTool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", button}), 0);
}

void ClickWidget(QWidget* widget, const QPoint& local)
{
    ASSERT_NE(widget, nullptr);
    ClickScreenAt(widget->mapToGlobal(local.x() < 0 ? widget->rect().center() : local));
}

bool WaitUntil(const std::function<bool()>& condition, int ms)
{
    for (int waited = 0; waited < ms && !condition(); waited += 20)
        QTest::qWait(20);
    return condition();
}
