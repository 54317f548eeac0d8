// The image viewer as the authoring program opens it: an image annotation with its date and
// status line, the size test, one frame reused and let go, files opened through the importers
// (each failure reported once), zoom through every step, and a turned picture written back over
// its file through the exporters — or, when anything fails, the file left exactly as it was.
#include "ui/viewer/tests/ViewerTestSupport.h"

#include "controls/bars/ToolBarEx.h"
#include "controls/imagectrl/ImageCtrl.h"
#include "core/format/AnoItem.h"
#include "media/image/Dib.h"
#include "media/color/ColorEngine.h"
#include "media/color/ColorMatcher.h"
#include "media/color/tests/DeviceMatchingSettings.h"
#include "media/image/ImageBuffer.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FrameworkStrings.h"
#include "media/plugins/tests/plugins/TestPluginControl.h"
#include "platform/system/Module.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/PictureLoadHold.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/color/CMProgressDlog.h"
#include "ui/color/ColorMatchingLayer.h"
#include "ui/dialogs/ProgressDlog.h"
#include "ui/docdialogs/FileSaveDlog.h"
#include "ui/viewer/ViewerImages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The authoring program's colour matching, installed as VelostraPI installs it.
const ColorMatchingScope g_colorMatching;

// SYSTEMTIME fields in their standard order: year, month, day of week, day, hour, minute, second,
// millisecond. The day-of-week field stays 0 because the status line shows only year, month and
// day.
constexpr SYSTEMTIME kTaken{2005, 6, 0, 7, 13, 45, 10, 0};

// Whether the frame's routing enables and checks the command, as its menu shows it.
struct CommandState {
    // True when the frame's update handler leaves the command enabled; a disabled zoom-in or
    // zoom-out command ends the step loops of the zoom test.
    bool enabled;
    bool checked;
};
// Asks the frame's command routing about one command the way a menu update does, through a new
// action for each call, so no state carries over from an earlier query.
CommandState StateOf(CFrameWnd* frame, UINT id)
{
    QAction action;
    // Qt ignores setChecked on an action that is not checkable, so without this the check mark
    // would always read false.
    action.setCheckable(true);
    CActionCmdUI ui(id, &action);
    ui.DoUpdate(frame, true);
    return {action.isEnabled(), action.isChecked()};
}

// The tool's error output is discarded, so the TIFF tag dump that Contains searches is the only
// text returned.
std::string TiffInfo(const std::string& path)
{
    return RunCommand({"tiffinfo", path}, ErrorOutput::Discarded).output;
}

void Contains(const std::string& text, const std::string& part)
{
    // A non-fatal check that prints the whole text, so a missing tag shows what the file holds
    // instead.
    EXPECT_NE(text.find(part), std::string::npos) << "'" << part << "' missing in:\n" << text;
}

std::string StatusPane(CViewerMainFrame* frame)
{
    // The bars are refreshed first so the pane holds the current status text and not an earlier
    // one.
    frame->UpdateControlBars();
    QLabel* pane = frame->GetStatusPane(0);
    // A missing pane gives an empty string, so the comparison fails instead of dereferencing null.
    return pane ? pane->text().toStdString() : std::string();
}

// Equal when size, image type and the used bytes of every row match. Bytes after a row's pixels,
// up to the stride, are not compared, so copies with different row padding still count as the same
// pixels.
bool SamePixels(const CImageBuffer& a, const CImageBuffer& b)
{
    if (a.GetSize() != b.GetSize() || a.GetImageType() != b.GetImageType())
        return false;
    // Cast to size_t before the product. Example: a 600-pixel row of 3 channels at 16 bits gives
    // 600 * 3 * 16 / 8 = 3600 bytes compared per row.
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * a.GetChannels() * a.GetBitsPerSample() / 8;
    for (int y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetRowPointer(y), b.GetRowPointer(y), bytes) != 0)
            return false;
    return true;
}

// Pixels of `image` that differ from `other` by more than `fuzz` percent (ImageMagick's count).
long DifferingPixels(const std::string& image, const std::string& other, int fuzz)
{
    // ImageMagick's compare writes its metric to the error stream, so that stream is merged into
    // the output. The null: target discards the difference image it would otherwise write.
    const std::string out =
        RunCommand({"compare", "-metric", "AE", "-fuzz", std::to_string(fuzz) + "%", image, other, "null:"}, ErrorOutput::Merged)
            .output;
    // An empty output, when compare printed nothing, gives -1, which no count of pixels can equal.
    return out.empty() ? -1 : std::atol(out.c_str());
}

// Uses the fixture's helpers (mainWindow, viewer, shown, Doc, Frame, View). No colour matching is
// set up in this test, so only the main image exists.
TEST_F(ViewerTest, AnImageAnnotationOpensWithItsTitleDateAndSize)
{
    CImageBuffer picture;
    MakeGradient(picture, 320, 240);
    CAnoItem item;
    ASSERT_TRUE(item.SetImage("/photos/beach.jpg", picture));
    item.SetTime(kTaken);
    ASSERT_TRUE(OpenImageAnnotation(&mainWindow, viewer, item));
    ASSERT_TRUE(Doc() && Frame() && View());
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(Doc()->GetTitle(), "beach");
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetMainImage().GetSize(), (SIZE{320, 240}));
    // Without device matching, opening an annotation creates no display or print copy.
    EXPECT_FALSE(Doc()->GetDisplayImage().IsValid()) << "no colour matching: no matched copies";
    EXPECT_EQ(Doc()->GetDate(), ViewerDateFromTime(kTaken));
    // The title, the annotation's time as a date, then width x height of the picture as shown.
    EXPECT_EQ(View()->GetStatusText(), "beach 2005/06/07 320x240");
    EXPECT_EQ(StatusPane(Frame()), "beach 2005/06/07 320x240");
    EXPECT_EQ(Frame()->windowTitle().toStdString(), "イメージビューア");
    // Turning shows the turned size; nothing can be written back without a file.
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_ROTATE_RIGHT));
    // A quarter turn swaps the shown size from 320x240 to 240x320. The document has no file, so
    // CanWriteBack is false, the turn does not modify it, and Save stays disabled.
    EXPECT_EQ(View()->GetStatusText(), "beach 2005/06/07 240x320");
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_FALSE(StateOf(Frame(), ID_FILE_SAVE).enabled);

    // A time stamp before 1900 is no date.
    CAnoItem old = item;
    // A time stamp earlier than 1900, which the viewer stores as date 0.
    old.SetTime(SYSTEMTIME{1899, 12, 0, 31, 0, 0, 0, 0});
    ASSERT_TRUE(OpenImageAnnotation(&mainWindow, viewer, old));
    EXPECT_EQ(Doc()->GetDate(), 0);
    EXPECT_EQ(View()->GetStatusText(), "beach 2003/01/01 320x240");
    // shown records every message box; an empty record means nothing was reported during the test.
    EXPECT_TRUE(shown.empty());
}

TEST_F(ViewerTest, ColourMatchingGivesTheViewerItsDisplayAndPrintCopiesUnlessCancelled)
{
    // Device matching stays on for this scope, so PrepareViewerImages produces both matched
    // copies.
    ScopedDeviceMatching matching;
    CImageBuffer picture;
    MakeGradient(picture, 600, 400);
    CAnoItem item;
    ASSERT_TRUE(item.SetImage("/photos/dusk.jpg", picture));

    ViewerImages images;
    ASSERT_TRUE(PrepareViewerImages(&mainWindow, item, images));
    ASSERT_TRUE(images.display.IsValid() && images.print.IsValid());
    // Each copy is the main image matched for its own device, as the colour matcher does it.
    CColorEngine engine;
    // The reference copies are matched with an empty profile blob; the asserts require 1 from both
    // calls.
    CColorMatcher matcher(&engine);
    CImageBuffer forDisplay(images.main), forPrinter(images.main);
    ASSERT_EQ(matcher.MatchForDisplay(CByteBlob(), forDisplay.GetImageType(), forDisplay.GetBits(),
                                      forDisplay.GetWidth(), forDisplay.GetHeight(), forDisplay.GetStride()), 1);
    ASSERT_EQ(matcher.MatchForPrinter(CByteBlob(), forPrinter.GetImageType(), forPrinter.GetBits(),
                                      forPrinter.GetWidth(), forPrinter.GetHeight(), forPrinter.GetStride()), 1);
    // The matching has to change pixels, or the equality checks below would pass even if no
    // matching had run.
    EXPECT_FALSE(SamePixels(forDisplay, images.main));
    // The display and printer copies differ, so the checks can tell which copy went where.
    EXPECT_FALSE(SamePixels(forDisplay, forPrinter));
    EXPECT_TRUE(SamePixels(images.display, forDisplay));
    EXPECT_TRUE(SamePixels(images.print, forPrinter));
    // Opened from the annotation, the viewer holds both and its screen shows the display copy.
    ASSERT_TRUE(OpenImageAnnotation(&mainWindow, viewer, item));
    EXPECT_TRUE(SamePixels(Doc()->GetDisplayImage(), forDisplay));
    EXPECT_TRUE(SamePixels(Doc()->GetPrintImage(), forPrinter));
    // The image control holds the display copy as its second image and the print copy as its
    // third, next to the main image.
    EXPECT_TRUE(View()->GetImageCtrl()->GetSecondImage());
    EXPECT_TRUE(View()->GetImageCtrl()->GetThirdImage());

    // Cancelled: the picture still opens, without copies.
    QTimer presser;
    bool pressed = false;
    // Fires every millisecond, but only while an event loop runs, which is inside
    // PrepareViewerImages while its progress dialog is shown. It presses Escape once, on the first
    // visible colour-matching dialog; `pressed` stops any further presses.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        const auto& open = CProgressDlog::GetOpenDialogs();
        if (pressed || open.empty() || !dynamic_cast<CCMProgressDlog*>(open.front()) || !open.front()->isVisible())
            return;
        QTest::keyClick(open.front(), Qt::Key_Escape);
        pressed = true;
    });
    presser.start(1);
    // A cancelled match still returns true, with the main image and no matched copies.
    ASSERT_TRUE(PrepareViewerImages(&mainWindow, item, images));
    presser.stop();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(images.main.IsValid());
    EXPECT_FALSE(images.display.IsValid());
    EXPECT_FALSE(images.print.IsValid());
    EXPECT_TRUE(shown.empty()) << "a cancel is no failure";
}

TEST_F(ViewerTest, OnlySupportedSizesOpenAndOneFrameServesUntilItIsClosed)
{
    // 3841 pixels wide is refused with the size message, and no frame is made.
    EXPECT_EQ(OpenPicture(3841, 10), nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"サポート範囲外の画像サイズです"});
    EXPECT_EQ(viewer->GetOpenFrame(), nullptr);
    // Cleared so the later check counts only the messages from the replacement step.
    shown.clear();

    ASSERT_TRUE(OpenPicture(8, 8, "small"));
    QPointer<CFrameWnd> first = viewer->GetOpenFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(View()->GetImageCtrl()->GetImage()->GetSize(), (SIZE{8, 8}));
    CViewerDoc* doc = Doc();
    ASSERT_TRUE(OpenPicture(64, 32, "wide"));
    // A second picture goes into the same frame and document; only the title and the image change.
    EXPECT_EQ(viewer->GetOpenFrame(), first.data()) << "the frame is reused";
    EXPECT_EQ(Doc(), doc);
    EXPECT_EQ(Doc()->GetTitle(), "wide");
    EXPECT_EQ(View()->GetImageCtrl()->GetImage()->GetSize(), (SIZE{64, 32}));

    // A document with changes must agree to be replaced.
    Doc()->SetModifiedFlag(true);
    // answers queues the replies to the next message boxes. Cancel to the save question keeps the
    // modified document, and the open returns null.
    answers = {IDCANCEL};
    EXPECT_EQ(OpenPicture(16, 16, "third"), nullptr);
    EXPECT_EQ(Doc()->GetTitle(), "wide");
    // Cleared so the later opens and the fixture's teardown are not stopped by a save question.
    Doc()->SetModifiedFlag(false);
    // Only the save question was shown.
    EXPECT_TRUE(shown.size() == 1);

    // Closing lets frame and document go; the next picture gets a new frame.
    EXPECT_TRUE(first->close());
    EXPECT_EQ(viewer->GetDocument(), nullptr);
    EXPECT_EQ(viewer->GetOpenFrame(), nullptr);
    // The closed frame is deleted later; processing the deferred deletes lets the QPointer see it
    // gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(OpenPicture(8, 8, "again"));
    EXPECT_NE(viewer->GetOpenFrame(), nullptr);
    EXPECT_EQ(Doc()->GetTitle(), "again");
}

TEST_F(ViewerTest, ZoomGoesThroughEveryStepAndTheLoupeFollowsThem)
{
    // In the zoom values here, 10000 is 100 %, the size at which the picture opens.
    ASSERT_TRUE(OpenPicture(640, 480));
    CViewerMainFrame* frame = Frame();
    frame->resize(640, 480);
    frame->show();
    QApplication::processEvents();
    CViewerView* view = View();
    EXPECT_EQ(view->GetZoom(), 10000);
    EXPECT_TRUE(StateOf(frame, 322).checked) << "100 % carries the check mark";

    std::vector<int64_t> seen{view->GetZoom()};
    // Zooms in until the command is disabled at 40000, then out until it is disabled at 2500. With
    // these steps, 10000 goes up to 20000 and 40000, then down through 20000, 10000, 7500 and 5000
    // to 2500.
    while (StateOf(frame, ID_VIEWER_ZOOM_IN).enabled) {
        ASSERT_TRUE(frame->ExecuteCommand(ID_VIEWER_ZOOM_IN));
        seen.push_back(view->GetZoom());
    }
    while (StateOf(frame, ID_VIEWER_ZOOM_OUT).enabled) {
        ASSERT_TRUE(frame->ExecuteCommand(ID_VIEWER_ZOOM_OUT));
        seen.push_back(view->GetZoom());
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{10000, 20000, 40000, 20000, 10000, 7500, 5000, 2500}));

    // The fixed steps, each with its check mark.
    const int64_t fixed[] = {40000, 20000, 10000, 5000, 7500, 2500};
    // Commands 320 to 325 set the fixed zooms in the order of `fixed`: 400, 200, 100, 50, 75 and
    // 25 %. Only the command just run carries the check mark among them.
    for (UINT id = 320; id <= 325; ++id) {
        ASSERT_TRUE(frame->ExecuteCommand(id));
        EXPECT_EQ(view->GetZoom(), fixed[id - 320]);
        for (UINT other = 320; other <= 325; ++other)
            EXPECT_EQ(StateOf(frame, other).checked, other == id) << id << " " << other;
    }

    // Fitted into the window, the next steps go from the fitted zoom.
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEWER_FIT));
    // Fitting leaves zoom mode, and the fitted zoom need not be one of the steps. ZoomIn then goes
    // to the next step above it and returns to zoom mode.
    const int64_t fit = view->GetZoom();
    EXPECT_FALSE(view->GetImageCtrl()->IsZoomMode());
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEWER_ZOOM_IN));
    EXPECT_EQ(view->GetZoom(), CViewerView::NextZoomStep(fit));
    EXPECT_TRUE(view->GetImageCtrl()->IsZoomMode());
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEWER_ACTUAL_SIZE));
    EXPECT_EQ(view->GetZoom(), 10000);

    // The loupe: a click zooms in a step, with the control key out.
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEWER_LOUPE));
    EXPECT_TRUE(StateOf(frame, ID_VIEWER_LOUPE).checked);
    EXPECT_FALSE(StateOf(frame, ID_VIEWER_RANGE).checked);
    CImageCtrl* ctrl = view->GetImageCtrl();
    // The loupe button puts the control into step zoom. A plain click goes one step up (10000 to
    // 20000); each Ctrl click goes one step down (20000 to 10000, then to 7500).
    EXPECT_EQ(ctrl->GetMouseMode(), kMouseModeZoomStep);
    const QPoint at = ctrl->rect().center();
    QTest::mouseClick(ctrl, Qt::LeftButton, {}, at);
    EXPECT_EQ(view->GetZoom(), 20000);
    QTest::mouseClick(ctrl, Qt::LeftButton, Qt::ControlModifier, at);
    QTest::mouseClick(ctrl, Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(view->GetZoom(), 7500);
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEWER_HAND));
    EXPECT_EQ(ctrl->GetMouseMode(), kMouseModeHand);
}

TEST_F(ViewerTest, CopyTakesTheSelectionOrTheWholePicture)
{
    ASSERT_TRUE(OpenPicture(200, 100));
    CViewerMainFrame* frame = Frame();
    // Copy is disabled until there is a selection; select-all then copies the whole 200 x 100
    // picture.
    EXPECT_FALSE(StateOf(frame, ID_EDIT_COPY).enabled) << "no selection yet";
    ASSERT_TRUE(frame->ExecuteCommand(ID_EDIT_SELECT_ALL));
    ASSERT_TRUE(frame->ExecuteCommand(ID_EDIT_COPY));
    QImage copied = GetMimeImage(GetClipboardMimeData());
    EXPECT_EQ(copied.size(), QSize(200, 100));

    // The selection runs from (50, 20) to (150, 60), so the copied image is 100 x 40 and its pixel
    // (0, 0) is the picture's pixel (50, 20).
    View()->GetImageCtrl()->SetSelection(CCornerRect(RECT{50, 20, 150, 60}));
    ASSERT_TRUE(frame->ExecuteCommand(ID_EDIT_COPY));
    copied = GetMimeImage(GetClipboardMimeData());
    ASSERT_EQ(copied.size(), QSize(100, 40));
    // Picture pixel (50, 20): blue 50 * 255 / 199, green 20 * 255 / 99.
    const QRgb corner = copied.pixel(0, 0);
    // Integer division in the gradient: 50 * 255 / 199 = 64 and 20 * 255 / 99 = 51.
    EXPECT_EQ(qBlue(corner), 50 * 255 / 199);
    EXPECT_EQ(qGreen(corner), 20 * 255 / 99);
}

// --- Files -------------------------------------------------------------------------------------

class ViewerFileTest : public ViewerTest {
protected:
    // A 16-bit RGB TIFF at 300 dpi, as a scanner or a raw development writes it.
    std::string MakeTiff(const std::string& name, int width, int height, int depth = 16)
    {
        const std::string path = Path(name);
        // Uncompressed, at 300 pixels per inch, with the given sample depth. ImageMagick's
        // gradient runs from the first colour at the top to the second at the bottom.
        const int code = RunCommand({"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                                     "gradient:#ff2000-#0030ff", "-depth", std::to_string(depth), "-density", "300",
                                     "-units", "PixelsPerInch", "-compress", "none", path})
                             .status;
        // A failed convert is reported without stopping the test, and the path is returned all the
        // same.
        EXPECT_EQ(code, 0);
        return path;
    }
    // Names in the scratch folder that start with "Exp" or contain ".tmp". rfind(..., 0) == 0
    // tests for the prefix, and an empty list means a write left no temporary file behind.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> others;
        for (const std::string& name : FolderNames(m_dir.Path()))
            if (name.rfind("Exp", 0) == 0 || name.find(".tmp") != std::string::npos)
                others.push_back(name);
        return others;
    }
};

TEST_F(ViewerFileTest, ATurnedTiffIsWrittenBackOnCloseKeepingItsTypeAndResolution)
{
    const std::string path = MakeTiff("scan.tif", 120, 80);
    // The reference picture: ImageMagick's -rotate 90 turns clockwise, matching the viewer's turn
    // to the right.
    ASSERT_EQ(RunCommand({"convert", path, "-rotate", "90", Path("expected.tif")}).status, 0);
    ASSERT_TRUE(viewer->OpenDocumentFile(path));
    ASSERT_TRUE(Frame());
    EXPECT_EQ(Doc()->GetTitle(), "scan.tif");
    // Three 16-bit samples per pixel: 48 bits.
    EXPECT_EQ(Doc()->GetBitsPerPixel(), 48);
    EXPECT_TRUE(View()->CanWriteBack());
    EXPECT_TRUE(StateOf(Frame(), ID_FILE_SAVE).enabled);
    // The inode shows whether the file was rewritten in place or replaced by another file.
    const unsigned long long before = InodeOf(path);

    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_ROTATE_RIGHT));
    EXPECT_TRUE(Doc()->IsModified()) << "a turn that can be written back is a change";
    EXPECT_TRUE(Frame()->close());
    // Closing asks whether to save the change, then asks before writing over the file; the
    // fixture's replies let the write go ahead.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"scan.tif への変更を保存しますか?", Text(kViewerOverwriteString)}));
    EXPECT_EQ(viewer->GetDocument(), nullptr);

    EXPECT_NE(InodeOf(path), before) << "replaced through a new file renamed over it";
    EXPECT_TRUE(Leftovers().empty());
    const std::string info = TiffInfo(path);
    // The 120 x 80 file turned a quarter becomes 80 wide and 120 long.
    Contains(info, "Image Width: 80 Image Length: 120");
    Contains(info, "Bits/Sample: 16");
    Contains(info, "Resolution: 300, 300");
    const std::string differing =
        RunCommand({"compare", "-metric", "AE", path, Path("expected.tif"), "null:"}, ErrorOutput::Merged).output;
    EXPECT_EQ(differing, "0") << "the picture turned right, every sample kept";
}

TEST_F(ViewerFileTest, SaveAsWritesTheTurnedMainImageAtTheChosenDepth)
{
    const std::string path = MakeTiff("deep.tif", 120, 80);
    ASSERT_TRUE(viewer->OpenDocumentFile(path));
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_ROTATE_RIGHT));
    // The save question answered as the user would: the TIFF entry is preselected for a TIFF
    // source, and the depth buttons are the panel's.
    struct Answer {
        std::string name;
        UINT depthButton;
    };
    // Each save takes the next answer in turn. A bare name keeps 48 bits; a name with .tif reduces
    // to 24 bits.
    std::vector<Answer> answersToGive = {{"kept48", IDC_SAVE_BITS48}, {"reduced24.tif", IDC_SAVE_BITS24}};
    std::vector<std::string> proposed;
    // Replaces the file dialog. It records the proposed path, takes the next answer, and clicks
    // that answer's depth button in the dialog's extension panel when there is one.
    const FileDialogService previous = SetFileDialogService([&](const FileDialogRequest& request) {
        proposed.push_back(request.initialPath);
        const Answer answer = answersToGive.front();
        answersToGive.erase(answersToGive.begin());
        if (auto* button = request.extension ? qobject_cast<QAbstractButton*>(
                                                   CWndBase::FromWidget(request.extension)->GetDlgItem(answer.depthButton))
                                             : nullptr)
            button->click();
        return std::optional<std::string>(Path(answer.name));
    });
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_SAVE_IMAGE_AS));
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_SAVE_IMAGE_AS));
    // The previous service is restored before any check can end the test.
    SetFileDialogService(previous);
    EXPECT_EQ(proposed, (std::vector<std::string>{path, path})) << "the source's name in its folder";
    EXPECT_TRUE(Messages().empty());

    // A bare name gets the chosen entry's first extension as the exporter lists it; both files
    // hold the picture turned right, at the source's resolution, from the main image.
    const std::string deep = TiffInfo(Path("kept48.TIF"));
    Contains(deep, "Image Width: 80 Image Length: 120");
    Contains(deep, "Bits/Sample: 16");
    Contains(deep, "Resolution: 300, 300");
    const std::string reduced = TiffInfo(Path("reduced24.tif"));
    Contains(reduced, "Image Width: 80 Image Length: 120");
    // The 24-bit choice writes 8 bits per sample; the resolution stays 300.
    Contains(reduced, "Bits/Sample: 8");
    Contains(reduced, "Resolution: 300, 300");
    ASSERT_EQ(RunCommand({"convert", path, "-rotate", "90", Path("expected.tif")}).status, 0);
    const std::string differing =
        RunCommand({"compare", "-metric", "AE", Path("kept48.TIF"), Path("expected.tif"), "null:"}, ErrorOutput::Merged).output;
    EXPECT_EQ(differing, "0") << "every 16-bit sample kept";
    EXPECT_TRUE(Doc()->IsModified()) << "saving a copy elsewhere leaves the turn unsaved in the file";
    // The turn is still unsaved, so the teardown's close is answered No and leaves the file as it
    // is.
    answers = {IDNO};
}

TEST_F(ViewerFileTest, TheScreenShowsTheDisplayCopyButSaveAsAndWriteBackTakeTheMainImage)
{
    const std::string path = MakeTiff("scan.tif", 120, 80, 8);
    ASSERT_EQ(RunCommand({"convert", path, "-rotate", "90", Path("expected.tif")}).status, 0);
    ASSERT_TRUE(viewer->OpenDocumentFile(path));
    // Matched copies far from every colour of the file's red to blue: green for the screen,
    // yellow for the printer.
    const CImageBuffer main(Doc()->GetMainImage());
    CImageBuffer display, print;
    MakeSolid(display, main.GetSize(), 0, 220, 0);
    MakeSolid(print, main.GetSize(), 230, 230, 0);
    Doc()->SetImage("scan.tif", main, display, print, 0);
    ASSERT_TRUE(View()->CanWriteBack());
    Frame()->show();
    QApplication::processEvents();
    CImageCtrl* ctrl = View()->GetImageCtrl();
    // The centre pixel on the screen is the green display copy and not the main image.
    const QRgb onScreen = ctrl->grab().toImage().pixel(ctrl->rect().center());
    EXPECT_EQ(qRed(onScreen), 0);
    EXPECT_EQ(qGreen(onScreen), 220);
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_ROTATE_RIGHT));
    ASSERT_TRUE(Doc()->IsModified());

    // Saved as JPEG with the quality the user set on the slider (position 64: quality 37).
    const FileDialogService previous = SetFileDialogService([&](const FileDialogRequest& request) {
        // The filter string lists its entries separated by ";;". The first entry containing "JPG"
        // is the JPEG one.
        const QStringList entries = QString::fromStdString(request.filter).split(";;");
        int jpeg = 0;
        while (jpeg < entries.size() && !entries[jpeg].contains("JPG", Qt::CaseInsensitive))
            ++jpeg;
        EXPECT_LT(jpeg, entries.size()) << request.filter;
        // Announcing the filter change swaps the extension panel to the JPEG options, so the
        // quality slider exists before it is set.
        request.filterChanged(jpeg);
        CWndBase* panel = CWndBase::FromWidget(request.extension);
        if (auto* slider = panel ? qobject_cast<QSlider*>(panel->GetDlgItem(IDC_SAVE_QUALITY)) : nullptr)
            slider->setValue(64);
        *request.chosenFilter = jpeg;
        return std::optional<std::string>(Path("copy.jpg"));
    });
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_SAVE_IMAGE_AS));
    SetFileDialogService(previous);
    // identify prints the JPEG quality and the size: quality 37 from slider position 64, and the
    // turned 80x120.
    const std::string quality = RunCommand({"identify", "-format", "%Q %wx%h", Path("copy.jpg")}).output;
    EXPECT_EQ(quality, "37 80x120");
    // Below 1 % of 80 * 120 = 9600 pixels, that is 96, may differ by more than 10 %, which allows
    // JPEG loss but rules out the green or yellow copies.
    EXPECT_LT(DifferingPixels(Path("copy.jpg"), Path("expected.tif"), 10), 80 * 120 / 100)
        << "the file's own colours, turned right";

    // Written back: every sample of the main image, turned.
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_FILE_SAVE));
    EXPECT_EQ(Messages(), std::vector<std::string>{Text(kViewerOverwriteString)});
    EXPECT_FALSE(Doc()->IsModified());
    // Fuzz 0: the written-back file equals the reference in every pixel, so the main image was
    // used and not the display copy.
    EXPECT_EQ(DifferingPixels(path, Path("expected.tif"), 0), 0);
}

TEST_F(ViewerFileTest, ADeclinedOrRefusedWriteBackKeepsTheFileAndTheChange)
{
    const std::string path = MakeTiff("keep.tif", 600, 400, 8);
    const std::string original = ScratchFolder::ReadFile(path);
    ASSERT_TRUE(viewer->OpenDocumentFile(path));
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_ROTATE_LEFT));
    ASSERT_TRUE(Doc()->IsModified());

    // Declined: nothing happens.
    answers = {IDCANCEL};
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_FILE_SAVE));
    EXPECT_EQ(Messages(), std::vector<std::string>{Text(kViewerOverwriteString)});
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(ScratchFolder::ReadFile(path), original);

    // A file the user cannot write is refused before the question.
    shown.clear();
    // Read-only mode. The check happens before the overwrite question, so the only message is the
    // path with the read-only text.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_FILE_SAVE));
    EXPECT_EQ(Messages(), std::vector<std::string>{path + "\nこのファイルは読み取り専用です"});
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(ScratchFolder::ReadFile(path), original);

    // Closing asks, fails the same way and stays open with the change.
    shown.clear();
    // close returns false and the frame stays open: the save question plus the read-only message
    // make two messages.
    EXPECT_FALSE(Frame()->close());
    EXPECT_NE(viewer->GetOpenFrame(), nullptr);
    EXPECT_EQ(Messages().size(), 2u);
    ::chmod(path.c_str(), 0644);
    answers = {IDNO};
    EXPECT_TRUE(Frame()->close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), original);
}

TEST_F(ViewerFileTest, AFailingExporterKeepsTheFileAndTheChange)
{
    // A home whose only exporter takes ".jpeg" files and fails as it writes.
    const std::string home = Path("home");
    // A home folder whose Exporter folder holds only the test plugin. The importers are linked
    // from the build, so the JPEG still opens.
    fs::create_directories(home + "/Exporter");
    fs::create_directory_symlink(std::string(PVX_BINARY_DIR) + "/bin/Importer", home + "/Importer");
    const std::string exporter = std::string(PVX_BINARY_DIR) + "/tests/plugins/Exporter/TestX.gex";
    fs::create_symlink(exporter, home + "/Exporter/TestX.gex");
    registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath", home + "/");
    // The test reaches the plugin's control block through its exported TestControl symbol. The
    // count of calls checked below shows that the exporter used the same block.
    HMODULE module = LoadModule(exporter);
    ASSERT_TRUE(module);
    auto* control = static_cast<TestExporterControl*>(GetModuleSymbol(module, "TestControl"));
    ASSERT_TRUE(control);
    // Every export now fails with a write error, which the exporter reports itself.
    control->status = kImageErrWrite;

    const std::string path = Path("photo.jpeg");
    ASSERT_EQ(RunCommand({"convert", "-size", "64x48", "gradient:red-blue", path}).status, 0);
    const std::string original = ScratchFolder::ReadFile(path);
    ASSERT_TRUE(viewer->OpenDocumentFile(path));
    ASSERT_TRUE(View()->CanWriteBack());
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_ROTATE_RIGHT));
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_FILE_SAVE));
    // One call: the exporter was tried once and not retried.
    EXPECT_EQ(control->calls, 1);
    // The question, then the export's own report: no second message after it.
    EXPECT_EQ(Messages(), (std::vector<std::string>{Text(kViewerOverwriteString), "ディスクがいっぱいです"}));
    EXPECT_TRUE(Doc()->IsModified());
    // The failed export left the original bytes and no temporary file.
    EXPECT_EQ(ScratchFolder::ReadFile(path), original);
    EXPECT_TRUE(Leftovers().empty());
    answers = {IDNO};
    EXPECT_TRUE(Frame()->close());
    // Freed only after the close, so the plugin is not in use any longer.
    FreeModule(module);
}

TEST_F(ViewerFileTest, OpeningAFileReplacesEverythingOfTheEarlierPictureAndReportsFailuresOnce)
{
    // An annotation with matched copies and a date, then a file: none of them may remain.
    CImageBuffer picture, display, print;
    MakeGradient(picture, 64, 48);
    MakeGradient(display, 64, 48);
    MakeGradient(print, 64, 48);
    // An annotation with matched copies and a date, so each of them has a value that the file has
    // to clear.
    ASSERT_TRUE(viewer->OpenImage("annotation", picture, display, print, ViewerDateFromTime(kTaken)));
    ASSERT_TRUE(View()->GetImageCtrl()->GetSecondImage());
    const std::string path = MakeTiff("next.tif", 90, 60, 8);
    ASSERT_TRUE(viewer->OpenDocumentFile(path));
    EXPECT_FALSE(Doc()->GetDisplayImage().IsValid());
    EXPECT_FALSE(Doc()->GetPrintImage().IsValid());
    EXPECT_EQ(Doc()->GetDate(), 0);
    // The image control dropped its second image along with the document's copies.
    EXPECT_EQ(View()->GetImageCtrl()->GetSecondImage(), nullptr);
    EXPECT_EQ(View()->GetImageCtrl()->GetImage()->GetSize(), (SIZE{90, 60}));
    EXPECT_TRUE(shown.empty());

    // A JPEG's status line carries the moment it was taken.
    const std::string jpeg = Path("taken.jpg");
    ASSERT_EQ(RunCommand({"convert", "-size", "40x30", "xc:gray", jpeg}).status, 0);
    // The JFIF segment is removed and an EXIF original date is written; the status line takes its
    // date from that.
    ASSERT_EQ(RunCommand({"exiftool", "-q", "-overwrite_original", "-JFIF:all=", "-DateTimeOriginal=2004:02:29 10:20:30", jpeg})
                  .status,
              0);
    ASSERT_TRUE(viewer->OpenDocumentFile(jpeg));
    EXPECT_EQ(View()->GetStatusText(), "taken.jpg 2004/02/29 40x30");

    // Not a picture: refused as unsupported; a picture that does not load: 6049, once.
    const std::string text = Path("notes.jpg");
    ScratchFolder::WriteFile(text, "not a picture at all");
    // Text named .jpg is refused with the unsupported-size message; the document and its picture
    // stay.
    EXPECT_EQ(viewer->OpenDocumentFile(text), nullptr);
    ASSERT_EQ(Messages(), std::vector<std::string>{"サポート範囲外の画像サイズです"});
    EXPECT_EQ(Doc()->GetTitle(), "taken.jpg") << "the viewer keeps its picture";

    shown.clear();
    const std::string cut = Path("cut.tif");
    // An uncompressed 300 x 200 RGB TIFF, 180000 bytes of pixels. Truncated to 2000 bytes, its
    // header still reads but the pixels are cut.
    ASSERT_EQ(RunPythonOracle("import sys; from PIL import Image; Image.new('RGB', (300, 200), (10, 200, 30)).save(sys.argv[1])",
                              {cut})
                  .status,
              0);
    ASSERT_EQ(RunCommand({"truncate", "-s", "2000", cut}).status, 0);
    EXPECT_EQ(viewer->OpenDocumentFile(cut), nullptr);
    // One cannot-open message, and the main image is left invalid rather than partly loaded.
    EXPECT_EQ(Messages(), std::vector<std::string>{Text(kViewerCannotOpenString)});
    EXPECT_FALSE(Doc()->GetMainImage().IsValid()) << "no half-loaded picture";
    EXPECT_NE(viewer->GetOpenFrame(), nullptr);
}

TEST_F(ViewerFileTest, AFileThatCannotBeReadGivesTheSameOneMessage)
{
    // The file is a picture when the viewer looks at it and becomes unreadable (mode 000) while
    // the user answers the question about the shown picture's change.
    const std::string shownPath = MakeTiff("shown.tif", 40, 30, 8);
    const std::string locked = MakeTiff("locked.tif", 40, 30, 8);
    // The folder is opened to other users, so under the unprivileged id the open fails on the
    // file's own mode and not on the folder.
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    ASSERT_TRUE(viewer->OpenDocumentFile(shownPath));
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEWER_ROTATE_RIGHT));
    ASSERT_TRUE(Doc()->IsModified());

    // Root reads any file whatever its mode: while the open runs, this thread reads as an
    // ordinary user does.
    struct ReadAsUser {
        const bool root = ::geteuid() == 0;
        ReadAsUser()
        {
            // setfsuid changes only the id used for file access checks, for this thread alone, so
            // the viewer's read runs as an ordinary user would.
            if (root)
                ::setfsuid(65534);
        }
        ~ReadAsUser()
        {
            if (root)
                ::setfsuid(0);
        }
    };
    // Emplaced inside the message hook and reset after the open, so the unprivileged id lasts
    // exactly while the open runs.
    std::optional<ReadAsUser> reader;
    bool unreadable = false;
    MessageBoxService recorder;
    // recorder is given the previous service before any call, so the hook adds its step and then
    // records the message as usual.
    recorder = SetMessageBoxService([&](const MessageBoxRequest& r) {
        // Masking the low four bits leaves the button set. The first yes/no/cancel box is the save
        // question for shown.tif; at that moment the file is locked and found unreadable.
        if ((r.type & 0xF) == MB_YESNOCANCEL && !reader) {
            ::chmod(locked.c_str(), 0);
            reader.emplace();
            const int fd = ::open(locked.c_str(), O_RDONLY);
            unreadable = fd < 0;
            if (fd >= 0)
                ::close(fd);
        }
        return recorder(r);
    });
    // No to the save question, so the open goes on to read the locked file.
    answers = {IDNO};
    EXPECT_EQ(viewer->OpenDocumentFile(locked), nullptr);
    // The thread goes back to root before the service and the mode are restored.
    reader.reset();
    SetMessageBoxService(recorder);
    ::chmod(locked.c_str(), 0644);
    EXPECT_TRUE(unreadable);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"shown.tif への変更を保存しますか?", Text(kViewerCannotOpenString)}));
    // The failed open kept both the earlier picture and its unsaved turn.
    EXPECT_EQ(Doc()->GetTitle(), "shown.tif") << "the viewer keeps its picture";
    EXPECT_TRUE(Doc()->IsModified()) << "and its change";
    answers = {IDNO};
}

TEST_F(ViewerFileTest, ACancelledLoadSaysNothing)
{
    // Cancel pressed half-way through a large picture, and Escape on a small one whose load has
    // run through while the dialog still shows: either way the user cancelled.
    struct Case {
        const char* name;
        int width, height;
        bool afterLoad;
    };
    // A large 16-bit file is cancelled with the button once loading has started. A small one gets
    // Escape after its load has finished but while the dialog still shows.
    for (const Case& c : {Case{"large.tif", 3840, 2880, false}, Case{"small.tif", 64, 48, true}}) {
        shown.clear();
        const std::string path = MakeTiff(c.name, c.width, c.height, 16);
        // The small picture's load waits until the dialog is seen, so it cannot run through
        // before the dialog shows.
        std::optional<PictureLoadHold> hold;
        // The hold keeps the small load waiting until Release, so the dialog is visible before the
        // load can end.
        if (c.afterLoad)
            hold.emplace();
        QTimer watcher;
        bool cancelled = false;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            const auto& open = CProgressDlog::GetOpenDialogs();
            if (cancelled || open.empty() || !open.front()->isVisible())
                return;
            if (c.afterLoad) {
                // The load runs through while this thread waits, so the dialog's poll and the
                // job's done notice, which would end it, wait behind the Escape.
                hold->Release();
                CWorkerJob& job = open.front()->GetJob();
                // Waits at most 20000 one-millisecond sleeps for the job to finish, then presses
                // Escape on a dialog whose job is already done.
                for (int i = 0; i < 20000 && !job.IsDone(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                EXPECT_TRUE(job.IsDone());
                QTest::keyClick(open.front(), Qt::Key_Escape);
                cancelled = true;
                return;
            }
            QWidget* cancel = open.front()->GetDlgItem(IDCANCEL);
            // Clicks only once the job reports progress and Cancel is enabled, so the cancel falls
            // in the middle of the load.
            if (open.front()->GetJob().GetPosition() <= 0 || !cancel->isEnabled())
                return;
            QTest::mouseClick(cancel, Qt::LeftButton);
            cancelled = true;
        });
        watcher.start(1);
        EXPECT_EQ(viewer->OpenDocumentFile(path), nullptr) << c.name;
        EXPECT_TRUE(cancelled) << c.name;
        EXPECT_EQ(Messages(), std::vector<std::string>{}) << c.name;
        // Each cancel, in either case, leaves no message and no frame.
        EXPECT_EQ(viewer->GetOpenFrame(), nullptr) << c.name << ": the frame made for the file went again";
    }
}

TEST_F(ViewerFileTest, TheOpenCommandOpensTheChosenPictureInTheViewer)
{
    ASSERT_TRUE(OpenPicture(50, 40));
    const std::string path = MakeTiff("chosen.tif", 30, 20, 8);
    std::vector<std::string> asked;
    // The first request returns no path, as if Cancel had been pressed; the second returns the
    // chosen TIFF. Each request records its filter, or "save" for a save request.
    const FileDialogService previous = SetFileDialogService([&](const FileDialogRequest& request) {
        asked.push_back(request.save ? "save" : request.filter);
        return asked.size() == 1 ? std::optional<std::string>() : std::optional<std::string>(path);
    });
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_FILE_OPEN));
    // A cancelled open dialog leaves the current picture.
    EXPECT_EQ(Doc()->GetTitle(), "picture") << "cancelled: nothing opens";
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_FILE_OPEN));
    SetFileDialogService(previous);
    ASSERT_EQ(asked.size(), 2u);
    Contains(asked[0], "*.tif");
    EXPECT_EQ(Doc()->GetTitle(), "chosen.tif");
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_EQ(View()->GetImageCtrl()->GetImage()->GetSize(), (SIZE{30, 20}));
    EXPECT_TRUE(shown.empty());
}

TEST_F(ViewerFileTest, MatchDocTypeClaimsTheImportersTypes)
{
    // Extensions are matched without regard to case. A file already open is reported as open, not
    // as native.
    EXPECT_EQ(viewer->MatchDocType("/x/a.JPG"), CDocTemplate::Confidence::Native);
    EXPECT_EQ(viewer->MatchDocType("/x/a.tif"), CDocTemplate::Confidence::Native);
    EXPECT_EQ(viewer->MatchDocType("/x/a.txt"), CDocTemplate::Confidence::NoAttempt);
    EXPECT_EQ(viewer->MatchDocType("/x/noextension"), CDocTemplate::Confidence::NoAttempt);
    const std::string path = MakeTiff("open.tif", 30, 20, 8);
    ASSERT_TRUE(viewer->OpenDocumentFile(path));
    EXPECT_EQ(viewer->MatchDocType(path), CDocTemplate::Confidence::AlreadyOpen);
}

TEST_F(ViewerFileTest, OneDroppedPictureOpens)
{
    ASSERT_TRUE(OpenPicture(50, 40));
    const std::string one = MakeTiff("one.tif", 30, 20, 8);
    const std::string two = MakeTiff("two.tif", 20, 30, 8);
    CImageCtrl* ctrl = View()->GetImageCtrl();
    // Drops a file list on the control at (5, 5) and returns what Drop returns.
    auto drop = [ctrl](const std::vector<std::string>& files) {
        std::unique_ptr<QMimeData> data(MakeFileListMimeData(files));
        return ctrl->Drop(data.get(), 1, POINT{5, 5});
    };
    // Two pictures are accepted by the drop but neither opens.
    EXPECT_TRUE(drop({one, two}));
    EXPECT_EQ(Doc()->GetTitle(), "picture") << "two pictures: which one? none";
    ScratchFolder::WriteFile(Path("readme.txt"), "text");
    // The text file is not counted, so the one picture among the files opens.
    EXPECT_TRUE(drop({Path("readme.txt"), two}));
    EXPECT_EQ(Doc()->GetTitle(), "two.tif");
    EXPECT_EQ(View()->GetImageCtrl()->GetImage()->GetSize(), (SIZE{20, 30}));
}

// --- The frame ---------------------------------------------------------------------------------

TEST_F(ViewerTest, TheFrameKeepsItsPlaceAndBarsBetweenOpenings)
{
    // The default frame is 640 x 480, with twelve toolbar buttons and one status pane.
    ASSERT_TRUE(OpenPicture(100, 80));
    CViewerMainFrame* frame = Frame();
    EXPECT_EQ(frame->size(), QSize(640, 480)) << "no placement stored yet";
    ASSERT_TRUE(frame->GetToolBar());
    EXPECT_EQ(frame->GetToolBar()->GetItemCount(), 12) << "twelve buttons";
    EXPECT_EQ(frame->GetStatusPaneCount(), 1);
    EXPECT_TRUE(frame->IsToolBarShown());
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(frame->IsToolBarShown());
    // The geometry and the hidden toolbar are stored on close and read again by the next frame.
    frame->setGeometry(120, 90, 500, 400);
    EXPECT_TRUE(frame->close());
    // The closed frame is deleted first, so the next open makes a new one that reads the stored
    // settings.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(OpenPicture(100, 80));
    EXPECT_FALSE(Frame()->IsToolBarShown()) << "hidden stays hidden";
    EXPECT_EQ(Frame()->geometry(), QRect(120, 90, 500, 400));
    ASSERT_TRUE(Frame()->ExecuteCommand(ID_VIEW_TOOLBAR));
    // A placement wholly off the display is not used.
    Frame()->setGeometry(-5000, -5000, 300, 200);
    EXPECT_TRUE(Frame()->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(OpenPicture(100, 80));
    EXPECT_EQ(Frame()->size(), QSize(640, 480));
    EXPECT_TRUE(Frame()->IsToolBarShown());
    // One no screen here could show (a damaged settings file's) comes back inside the screen.
    EXPECT_TRUE(Frame()->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A stored rectangle with the largest int for right and bottom is brought back to the size of
    // the screen's available area.
    WriteSettingRect("Preference", "ViewerFrame", RECT{100, 100, 0x7fffffff, 0x7fffffff});
    ASSERT_TRUE(OpenPicture(100, 80));
    EXPECT_EQ(Frame()->size(), QGuiApplication::primaryScreen()->availableVirtualGeometry().size());
}

} // namespace
