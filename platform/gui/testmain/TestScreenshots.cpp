#include "platform/gui/testmain/TestScreenshots.h"

#include "platform/system/testsupport/RunCommand.h"

#include <QApplication>
#include <QDir>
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

QRect XWindowGeometry(const QString& window)
{
    QRect r;
    for (const QString& line : XdoToolOutput({"getwindowgeometry", "--shell", window}).split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X="))
            r.moveLeft(value.toInt());
        else if (line.startsWith("Y="))
            r.moveTop(value.toInt());
        else if (line.startsWith("WIDTH="))
            r.setWidth(value.toInt());
        else if (line.startsWith("HEIGHT="))
            r.setHeight(value.toInt());
    }
    return r;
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
