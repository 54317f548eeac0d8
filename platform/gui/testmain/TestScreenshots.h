// Screenshots kept as test output for a person to look at: <build>/test-output/screenshots;
// and the real input and waiting that tests on the X server share.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QWidget;
class QImage;

// The folder the screenshots go to (created on first use).
std::string TestScreenshotFolder();
// Saves the widget as drawn by itself (QWidget::grab) as <name>.png; returns the file's path.
std::string SaveWidgetScreenshot(QWidget* widget, const std::string& name);
// Saves what the X server shows around the widget's window (frame, cursor-free) as <name>.png.
std::string SaveScreenScreenshot(QWidget* widget, const std::string& name);
// Processes pending events and waits up to `ms` until the widget is exposed on the screen.
bool WaitUntilShown(QWidget* widget, int ms = 5000);
// Real input on the X server: runs xdotool with the arguments; its exit code.
int RunXdoTool(const QStringList& arguments);
// Runs xdotool and gives what it printed; empty when it failed or took longer than `ms`.
QString XdoToolOutput(const QStringList& arguments, int ms = 30000);
// The visible windows of the process (ids as xdotool prints them), waiting up to `ms` for one
// to show; empty when none did.
QStringList VisibleWindowsOfProcess(qint64 pid, int ms);
// Where the X server shows the window (an id as xdotool prints or takes it), its own area
// without a window manager's frame.
QRect XWindowGeometry(const QString& window);
// The same with the window manager's frame around it (title bar and borders), as far as the
// manager announces it; the window's own area where no manager frames it.
QRect XWindowFrameGeometry(const QString& window);
// A real click of the pointer at a point of the screen (button "1" the left, "3" the right);
// a test failure when xdotool fails.
void ClickScreenAt(const QPoint& global, const char* button = "1");
// A real left click on the widget at `local`, or at its centre.
void ClickWidget(QWidget* widget, const QPoint& local = QPoint(-1, -1));
// Processes events until the condition holds, at most `ms`; whether it holds.
bool WaitUntil(const std::function<bool()>& condition, int ms = 3000);
