// The reader's image viewer: the reader's tables, a ten-button toolbar without save and print
// whose buttons keep their own images, nothing written and no drops taken, and pictures
// loaded at once without the progress dialog, a failure told once with 6049.
#include "controls/bars/ToolBarEx.h"
#include "controls/imagectrl/ImageCtrl.h"
#include "core/format/AnoItem.h"
#include "media/color/ColorSettings.h"
#include "media/image/Dib.h"
#include "media/image/ImageBuffer.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/color/ColorMatchingLayer.h"
#include "ui/dialogs/ProgressDlog.h"
#include "ui/viewer/ViewerDoc.h"
#include "ui/viewer/ViewerDocTemplate.h"
#include "ui/viewer/ViewerImages.h"
#include "ui/viewer/ViewerMainFrame.h"
#include "ui/viewer/ViewerView.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The authoring program's colour matching in the process: the reader must still match nothing.
const ColorMatchingScope g_colorMatching;

// Asks the frame's command-update routing whether a command is enabled: a throwaway QAction is
// bound to a CActionCmdUI for the id, DoUpdate lets the frame set its state, and the action's
// enabled flag is read back.
bool Enabled(CFrameWnd* frame, UINT id)
{
    QAction action;
    CActionCmdUI ui(id, &action);
    ui.DoUpdate(frame, true);
    return action.isEnabled();
}

// Each test gets a fresh scratch folder holding the user and machine registry roots, an app built
// on the reader's resources, a viewer template with the Reader profile, and a message box service
// that records every text.
class ReaderViewerTest : public ::testing::Test {
protected:
    // The initialisers use m_scratch, so it must stay declared before m_user and m_machine;
    // members are built in declaration order.
    ReaderViewerTest()
        : m_user(registry::kUserDirVariable, m_scratch / "user"),
          m_machine(registry::kMachineDirVariable, m_scratch / "machine"),
          app("VelostraReader", VelostraReaderResources())
    {
        // The reader's HomePath goes into the redirected machine hive and points at the build's
        // bin folder.
        registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVReader", "HomePath",
                              std::string(PVX_BINARY_DIR) + "/bin");
        // Settings are kept under the current user's reader key, which m_user places inside the
        // scratch folder.
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVReader");
        app.SetMainWnd(&mainWindow);
        // The frame and view factories are left empty.
        auto t = std::make_unique<CViewerDocTemplate>(&mainWindow, CDocTemplate::FrameFactory{},
                                                      CDocTemplate::ViewFactory{}, ProgramProfile::Reader);
        // The app owns the template after the move; this raw pointer stays valid for as long as
        // app lives.
        viewer = t.get();
        app.AddDocTemplate(std::move(t));
        // Each message box is logged into messages and answered IDOK at once, so no test waits on
        // a dialog.
        m_previous = SetMessageBoxService([this](const MessageBoxRequest& r) {
            messages.push_back(r.text);
            return IDOK;
        });
    }
    // Puts back the service that was in place before, so later tests in the process see it again.
    ~ReaderViewerTest() override { SetMessageBoxService(m_previous); }

    CViewerMainFrame* Frame() const { return dynamic_cast<CViewerMainFrame*>(viewer->GetOpenFrame()); }
    // Yields null when no viewer frame is open.
    CViewerView* View() const { return Frame() ? dynamic_cast<CViewerView*>(Frame()->GetActiveView()) : nullptr; }
    // Opens a blank BGR 24-bit picture of the given size titled "picture", passing empty buffers
    // for the other two images; the result is null if the open fails.
    CViewerDoc* OpenPicture(int width, int height)
    {
        CImageBuffer picture, none;
        picture.Create(0, SIZE{width, height}, kImageTypeBgr24);
        return viewer->OpenImage("picture", picture, none, none, 0);
    }
    // Writes an uncompressed gradient TIFF into the scratch folder with ImageMagick's convert; a
    // failing command is an expected failure, but the path is still returned.
    std::string MakeTiff(const std::string& name, int width, int height)
    {
        const std::string path = m_scratch / name;
        EXPECT_EQ(RunCommand({"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                              "gradient:#ff2000-#0030ff", "-compress", "none", path})
                      .status,
                  0);
        return path;
    }
    // Runs `work`, noting whether a progress or other modal dialog ever came up meanwhile.
    template <class Work>
    static auto Watching(bool& dialogShown, Work work)
    {
        // A zero-interval timer fires whenever work lets the event loop run, OR-ing in whether any
        // progress dialog is open or any modal widget is active; the reset first keeps an old true
        // from passing.
        QTimer watcher;
        dialogShown = false;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            dialogShown |= !CProgressDlog::GetOpenDialogs().empty() || QApplication::activeModalWidget();
        });
        watcher.start(0);
        return work();
    }
    CDocument* OpenFile(const std::string& path, bool& progressShown)
    {
        return Watching(progressShown, [&] { return viewer->OpenDocumentFile(path); });
    }

    ScratchFolder m_scratch;
    ScopedEnv m_user, m_machine;
    CWinApp app;
    QWidget mainWindow;
    CViewerDocTemplate* viewer = nullptr;
    std::vector<std::string> messages;

private:
    MessageBoxService m_previous;
};

// A picture is opened first so that a viewer frame and its toolbar exist.
TEST_F(ReaderViewerTest, TenButtonsWithTheirOwnImagesAndNothingThatSavesOrPrints)
{
    ASSERT_TRUE(OpenPicture(120, 80));
    CToolBarEx* bar = Frame()->GetToolBar();
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> items = bar->Items();
    const std::vector<UINT> ids = {ID_FILE_CLOSE, 347, 262, 263, 315, 316, 209, 210, 317, 319};
    // Paired with ids by index; strip images 1 and 2 are never used, and the highest index, 11,
    // needs a strip at least 12 × 24 = 288 pixels wide.
    const int images[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    ASSERT_EQ(items.size(), qsizetype(ids.size()));
    const QImage strip = LoadMaskedStrip(CViewerMainFrame::kToolbarBitmap).toImage();
    ASSERT_GE(strip.width(), 12 * 24);
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(items[qsizetype(i)]->data().toUInt(), ids[i]);
        // Both sides are converted to ARGB32, so the comparison is on pixels and not on storage
        // format.
        const QImage icon = items[qsizetype(i)]->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(icon, strip.copy(images[i] * 24, 0, 24, 24).convertToFormat(QImage::Format_ARGB32));
    }

    // A turned picture could be written back in the authoring program; here nothing is.
    ASSERT_TRUE(Frame()->ExecuteCommand(319));
    for (UINT id : {UINT(ID_FILE_SAVE), UINT(ID_FILE_SAVE_AS), ID_VIEWER_SAVE_IMAGE_AS})
        EXPECT_FALSE(Enabled(Frame(), id)) << id;
    EXPECT_FALSE(Frame()->ExecuteCommand(ID_VIEWER_SAVE_IMAGE_AS));
    // Close and 317 stay enabled, which shows the save checks above are not coming from a frame
    // that has everything disabled.
    EXPECT_TRUE(Enabled(Frame(), ID_FILE_CLOSE));
    EXPECT_TRUE(Enabled(Frame(), 317));
    // The viewer's menu (the reader's 130) offers no save, save-as or print either.
    const MenuResource* menu = FindMenuResource(CViewerMainFrame::kMenuId);
    ASSERT_NE(menu, nullptr);
    for (const MenuItemResource& item : menu->items) {
        // Each of the menu's items is checked against each of the save and print commands.
        for (UINT absent : {UINT(ID_FILE_SAVE), UINT(ID_FILE_SAVE_AS), UINT(ID_FILE_PRINT),
                            UINT(ID_FILE_PRINT_PREVIEW), ID_VIEWER_SAVE_IMAGE_AS})
            EXPECT_NE(item.id, absent);
    }
    EXPECT_TRUE(messages.empty());
}

// The reader matches no colours: whatever the settings say, an image annotation opens without
// matched copies and without the matching dialog.
TEST_F(ReaderViewerTest, AnImageAnnotationOpensWithoutColourMatching)
{
    // All three colour switches are turned on, so any matching that was going to happen would
    // happen here.
    ColorSettings on;
    on.master = on.display = on.printer = 1;
    SetColorSettings(on);
    CImageBuffer picture;
    picture.Create(0, SIZE{320, 240}, kImageTypeBgr24);
    CAnoItem item;
    ASSERT_TRUE(item.SetImage("/photos/beach.jpg", picture));
    // It starts true so the test can see Watching reset it.
    bool dialog = true;
    EXPECT_TRUE(Watching(dialog, [&] { return OpenImageAnnotation(&mainWindow, viewer, item); }));
    // The settings are reset before the ASSERT below, which could leave the test early with
    // matching still switched on.
    SetColorSettings(ColorSettings{});
    EXPECT_FALSE(dialog);
    CViewerDoc* doc = viewer->GetViewerDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "beach");
    EXPECT_EQ(doc->GetMainImage().GetSize(), (SIZE{320, 240}));
    // Neither a display copy nor a print copy was made from the main image.
    EXPECT_FALSE(doc->GetDisplayImage().IsValid());
    EXPECT_FALSE(doc->GetPrintImage().IsValid());
}

TEST_F(ReaderViewerTest, DroppedPicturesAreIgnored)
{
    ASSERT_TRUE(OpenPicture(50, 40));
    const std::string one = MakeTiff("one.tif", 30, 20);
    CImageCtrl* ctrl = View()->GetImageCtrl();
    std::unique_ptr<QMimeData> data(MakeFileListMimeData({one}));
    // The 30x20 TIFF is dropped straight onto the control; if it were accepted, the title or the
    // 50x40 size would change.
    ctrl->Drop(data.get(), 1, POINT{5, 5});
    // Lets any open that was queued by the drop run before the checks.
    QApplication::processEvents();
    EXPECT_EQ(viewer->GetViewerDocument()->GetTitle(), "picture");
    EXPECT_EQ(ctrl->GetImage()->GetSize(), (SIZE{50, 40}));
}

TEST_F(ReaderViewerTest, FilesLoadAtOnceAndAFailureIsToldOnceWithoutProgress)
{
    // It starts true so the test can see it reset.
    bool progress = true;
    const std::string good = MakeTiff("good.tif", 90, 60);
    ASSERT_NE(OpenFile(good, progress), nullptr);
    EXPECT_FALSE(progress);
    EXPECT_EQ(View()->GetImageCtrl()->GetImage()->GetSize(), (SIZE{90, 60}));
    EXPECT_TRUE(messages.empty());

    // A picture cut short: the importer fails; the viewer keeps no half picture.
    const std::string cut = m_scratch / "cut.tif";
    // Pillow writes a 300x200 RGB picture, about 180000 bytes of pixels; cutting the file to 2000
    // bytes leaves the header and only a little of the pixel data.
    ASSERT_EQ(RunPythonOracle("import sys; from PIL import Image; Image.new('RGB', (300, 200), (10, 200, 30)).save(sys.argv[1])",
                              {cut})
                  .status,
              0);
    ASSERT_EQ(RunCommand({"truncate", "-s", "2000", cut}).status, 0);
    EXPECT_EQ(OpenFile(cut, progress), nullptr);
    EXPECT_FALSE(progress);
    // Exactly one message is expected, and it must be the viewer's cannot-open text.
    EXPECT_EQ(messages, std::vector<std::string>{LoadStringResource(kViewerCannotOpenString)});
    EXPECT_FALSE(viewer->GetViewerDocument()->GetMainImage().IsValid());
}

} // namespace
