// The image viewer on a real X server, driven with real input: the window with a photo-like
// picture, a zoom step through its toolbar, a range drawn with the pointer, its context menu, and
// its print dialog opened from the toolbar and closed with its own button; save as through the
// real file dialog; screenshots kept
// (test-output/screenshots/viewer_*.png) for a person to look at.
#include "ui/viewer/tests/ViewerTestSupport.h"

#include "controls/bars/ToolBarEx.h"
#include "controls/imagectrl/ImageCtrl.h"
#include "core/format/AnoItem.h"
#include "media/image/ImageBuffer.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/Printing.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/viewer/ViewPrintDlog.h"
#include "ui/viewer/ViewerImages.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QScreen>
#include <QTimer>
#include <filesystem>

namespace {

QString Num(int v)
{
    return QString::number(v);
}

// The viewer comes up wholly inside the screen, as the X server shows it: a placement kept
// partly below the screen moves up, and one smaller than the viewer can be grows without
// leaving the screen.
TEST_F(ViewerTest, TheViewerComesUpInsideTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const LONG h = screen.bottom() + 1;
    const struct {
        const char* name;
        RECT stored;
    } cases[] = {
        {"partly_below", {100, h - 300, 740, h + 180}},
        {"smaller_than_the_viewer", {100, h - 40, 300, h}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettingRect("Preference", "ViewerFrame", c.stored);
        ASSERT_TRUE(OpenPicture(300, 200));
        CViewerMainFrame* frame = Frame();
        ASSERT_TRUE(WaitUntilShown(frame));
        const QRect shown = XWindowGeometry(QString::number(frame->winId()));
        EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                            << shown.height();
        EXPECT_EQ(shown.left(), 100);
        EXPECT_EQ(shown.bottom() + 1, h) << "moved up no further than needed";
        SaveScreenScreenshot(frame, std::string("viewer_placement_") + c.name);
        EXPECT_TRUE(frame->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ViewerTest, TheViewerAndItsPrintDialogOnTheScreen)
{
    const std::string pdf = Path("x.pdf");
    const PrinterFactory previous = SetPrinterFactory([&](bool) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        printer->setResolution(300);
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                           QPageLayout::Millimeter));
        return printer;
    });
    const std::string photo = Path("garden.jpg");
    ASSERT_EQ(RunCommand({"convert", "-seed", "7", "-size", "800x600", "plasma:fractal", "-blur", "0x2", photo}).status, 0);
    ASSERT_TRUE(viewer->OpenDocumentFile(photo));
    CViewerMainFrame* frame = Frame();
    ASSERT_TRUE(frame);
    frame->setGeometry(60, 60, 720, 540);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(WaitUntilShown(frame));
    CImageCtrl* ctrl = View()->GetImageCtrl();
    ASSERT_TRUE(WaitUntil([&] {
        frame->UpdateControlBars();
        return frame->GetStatusPane(0)->text().startsWith("garden.jpg ");
    }));
    SaveScreenScreenshot(frame, "viewer_start");

    // The zoom-in button (the eighth) with the pointer.
    CToolBarEx* toolbar = frame->GetToolBar();
    ClickScreenAt(toolbar->mapToGlobal(toolbar->GetItemRect(7).center()));
    EXPECT_TRUE(WaitUntil([&] { return View()->GetZoom() == 20000; }));
    SaveScreenScreenshot(frame, "viewer_zoomed");
    ClickScreenAt(toolbar->mapToGlobal(toolbar->GetItemRect(6).center()));
    ClickScreenAt(toolbar->mapToGlobal(toolbar->GetItemRect(6).center()));
    EXPECT_TRUE(WaitUntil([&] { return View()->GetZoom() == 7500; }));

    // A range drawn with the pointer.
    const QPoint from = ctrl->mapToGlobal(QPoint(100, 80));
    const QPoint to = ctrl->mapToGlobal(QPoint(300, 220));
    RunXdoTool({"mousemove", Num(from.x()), Num(from.y()), "mousedown", "1", "mousemove", Num(from.x() + 50),
                Num(from.y() + 40), "mousemove", Num(to.x()), Num(to.y()), "mouseup", "1"});
    EXPECT_TRUE(WaitUntil([&] { return ctrl->GetActiveIndex() >= 0 && !ctrl->GetActiveArea().IsEmpty(); }));
    SaveScreenScreenshot(frame, "viewer_range");

    // The context menu at the pointer (it runs its own loop until it closes); Escape closes it.
    bool menuSeen = false;
    QTimer menuTimer;
    QObject::connect(&menuTimer, &QTimer::timeout, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menuSeen || !popup || !popup->isVisible())
            return;
        menuSeen = true;
        menuTimer.stop();
        WaitUntil([] { return false; }, 200);
        SaveScreenScreenshot(frame, "viewer_context_menu");
        RunXdoTool({"key", "Escape"});
        WaitUntil([] { return QApplication::activePopupWidget() == nullptr; });
        if (QApplication::activePopupWidget())
            popup->close();
    });
    menuTimer.start(20);
    ClickScreenAt(ctrl->mapToGlobal(QPoint(200, 150)), "3");
    EXPECT_TRUE(WaitUntil([&] { return menuSeen && QApplication::activePopupWidget() == nullptr; }));

    // The print button opens the print dialog; its close button ends it.
    bool seen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CViewPrintDlog*>(QApplication::activeModalWidget());
        if (seen || !dialog || !dialog->isVisible())
            return;
        seen = true;
        timer.stop();
        dialog->resize(760, 480);
        WaitUntilShown(dialog);
        WaitUntil([] { return false; }, 300);
        SaveScreenScreenshot(dialog, "viewer_print_dialog");
        QWidget* close = dialog->GetDlgItem(IDC_VPRINT_CLOSE);
        ClickWidget(close);
        WaitUntil([&] { return !dialog->isVisible(); });
        if (dialog->isVisible())
            dialog->EndDialog(IDCANCEL);
    });
    timer.start(20);
    ClickScreenAt(toolbar->mapToGlobal(toolbar->GetItemRect(2).center()));
    EXPECT_TRUE(WaitUntil([&] { return seen && !QApplication::activeModalWidget(); }, 10000));
    EXPECT_TRUE(shown.empty());
    frame->close();
    SetPrinterFactory(previous);
}

// 名前をつけて保存 through the real save dialog, answered at the keyboard: `typed` replaces the
// proposed name (empty: the proposed name is taken). What the dialog showed at its start.
struct SaveAsStart {
    bool seen = false;
    QString filter, directory, name;
};

SaveAsStart SaveAsWithTheKeyboard(CViewerMainFrame* frame, const QString& typed, const std::string& shot)
{
    SaveAsStart start;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (start.seen || !files || !files->isVisible())
            return;
        start.seen = true;
        timer.stop();
        files->move(40, 40);
        WaitUntilShown(files);
        auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
        start.filter = files->selectedNameFilter();
        start.directory = files->directory().absolutePath();
        start.name = edit ? edit->text() : QString();
        SaveScreenScreenshot(files, shot);
        if (edit) {
            ClickWidget(edit);
            if (!typed.isEmpty()) {
                RunXdoTool({"key", "ctrl+a", "BackSpace"});
                RunXdoTool({"type", "--delay", "30", typed});
            }
            RunXdoTool({"key", "Return"});
        }
        if (!WaitUntil([&] { return !files->isVisible(); }, 5000))
            files->reject();
    });
    timer.start(20);
    EXPECT_TRUE(frame->ExecuteCommand(ID_VIEWER_SAVE_IMAGE_AS));
    return start;
}

// The save dialog starts in the source's folder on the entry of the source's type, with the
// source's name: for a TIFF opened from its folder its own name and type; for an annotation's
// picture (a name without extension, held as a JPEG) the message document's folder and JPEG.
TEST_F(ViewerTest, SaveAsStartsInTheSourcesFolderOnItsType)
{
    const std::string folder = Path("photos");
    std::filesystem::create_directories(folder);
    const std::string tiff = folder + "/scan.tif";
    ASSERT_EQ(RunCommand({"convert", "-size", "120x80", "gradient:#ff2000-#0030ff", "-depth", "8", tiff}).status, 0);

    ASSERT_TRUE(viewer->OpenDocumentFile(tiff));
    CViewerMainFrame* frame = Frame();
    ASSERT_TRUE(frame);
    frame->setGeometry(60, 60, 720, 540);
    frame->show();
    ASSERT_TRUE(WaitUntilShown(frame));
    SaveAsStart start = SaveAsWithTheKeyboard(frame, "copy", "viewer_save_as_file");
    ASSERT_TRUE(start.seen);
    EXPECT_TRUE(start.filter.startsWith("TIFF")) << start.filter.toStdString();
    EXPECT_EQ(start.directory.toStdString(), folder);
    EXPECT_EQ(start.name.toStdString(), "scan.tif");
    std::string format = RunCommand({"identify", "-format", "%m", folder + "/copy.TIF"}, ErrorOutput::Merged).output;
    EXPECT_EQ(format, "TIFF") << "the name typed gets the TIFF entry's extension";

    const std::string documents = Path("documents");
    std::filesystem::create_directories(documents);
    CImageBuffer picture;
    MakeGradient(picture, 120, 80);
    CAnoItem item;
    ASSERT_TRUE(item.SetImage(tiff, picture));
    ASSERT_TRUE(OpenImageAnnotation(&mainWindow, viewer, item, documents));
    ASSERT_EQ(Frame(), frame);
    start = SaveAsWithTheKeyboard(frame, "", "viewer_save_as_annotation");
    ASSERT_TRUE(start.seen);
    EXPECT_TRUE(start.filter.startsWith("JPEG")) << start.filter.toStdString();
    EXPECT_EQ(start.directory.toStdString(), documents);
    EXPECT_EQ(start.name.toStdString(), "scan");
    format = RunCommand({"identify", "-format", "%m", documents + "/scan.JPG"}, ErrorOutput::Merged).output;
    EXPECT_EQ(format, "JPEG");
    EXPECT_TRUE(shown.empty());
    frame->close();
}

} // namespace
