// On a real X server: the status help follows the real pointer, and a picture copied through the
// DIB data source is read back from the X clipboard by another program (xclip).
#include "controls/bars/StatusBarEx.h"
#include "controls/statushelp/DibDataSource.h"
#include "controls/statushelp/StatusBarHelp.h"

#include "media/image/Dib.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(StatusHelpOnX, HelpFollowsThePointerAndACopiedPictureReachesOtherPrograms)
{
    CWinApp app{"VelostraPI", VelostraPIResources()};
    CFrameWnd frame;
    auto* statusBar = new CStatusBarEx;
    frame.setStatusBar(statusBar);
    // Pane 0, the first of the three, is the one the help writes into.
    frame.CreateStatusPanes({{32790, 0}, {32852, 40}, {32852, 80}});
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    auto* open = new QPushButton("開く");
    // 57601 is a command id, so the expected help is its prompt up to the first line break.
    CWndBase::SetControlId(open, 57601);
    auto* readOnly = new QLabel("読み込み専用の印");
    // A string-resource id: the whole string is shown.
    CWndBase::SetControlId(readOnly, IDS_READONLY);
    layout->addWidget(open);
    layout->addWidget(readOnly);
    frame.setCentralWidget(panel);
    frame.resize(420, 220);
    frame.move(40, 40);
    frame.show();
    ASSERT_TRUE(WaitUntilShown(&frame));
    // The frame's timer drives the help.
    CStatusBarHelp help(statusBar, 0);
    help.Enable();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { help.Update(); });
    timer.start(300);

    // The centre of the button in screen coordinates, where xdotool moves the real pointer.
    const QPoint o = open->mapToGlobal(open->rect().center());
    ASSERT_EQ(RunXdoTool({"mousemove", QString::number(o.x()), QString::number(o.y())}), 0);
    // The help only changes on a timer tick, so the test polls the pane instead of reading it
    // once.
    ASSERT_TRUE(WaitUntil([&] { return frame.GetStatusPane(0)->text() == "ファイルを開きます"; }));
    SaveScreenScreenshot(&frame, "statushelp_command");
    const QPoint r = readOnly->mapToGlobal(readOnly->rect().center());
    ASSERT_EQ(RunXdoTool({"mousemove", QString::number(r.x()), QString::number(r.y())}), 0);
    EXPECT_TRUE(WaitUntil([&] { return frame.GetStatusPane(0)->text() == "読み込み専用"; }));
    // Stopped so that Update no longer runs during the clipboard part.
    timer.stop();

    // A 24-bit picture on the clipboard, fetched by xclip as PNG while this program serves it.
    CDib dib;
    ASSERT_TRUE(dib.Create(SIZE{9, 6}, 24));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            // Three bytes per pixel; x = 4, y = 2 gives 100, 80 and 160.
            uint8_t* p = dib.GetRow(y) + x * 3;
            p[0] = static_cast<uint8_t>(x * 25);
            p[1] = static_cast<uint8_t>(y * 40);
            p[2] = static_cast<uint8_t>(200 - x * 10);
        }
    CDibDataSource source;
    ASSERT_TRUE(source.CacheDib(dib));
    // The clipboard now holds the picture and the source holds nothing.
    ASSERT_TRUE(source.SetClipboard());
    QProcess xclip;
    // xclip writes the clipboard contents, converted to PNG, to its standard output.
    xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
    // Output is read only after xclip has exited, so it is complete.
    ASSERT_TRUE(WaitUntil([&] { return xclip.state() == QProcess::NotRunning; }));
    // On failure the message carries xclip's error output.
    ASSERT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
    const QImage read = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
    ASSERT_EQ(read.size(), QSize(9, 6));
    int mismatches = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            const COLORREF c = dib.GetPixel(x, y);
            // Only red, green and blue are compared; the alpha byte is masked off on both sides.
            mismatches += (read.pixel(x, y) & 0xFFFFFF) != (qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF);
        }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
