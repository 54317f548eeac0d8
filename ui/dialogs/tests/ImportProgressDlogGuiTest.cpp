// Loading pictures under the import progress dialog with the installed importer plug-ins: a
// load reaches the target, a cancel during the load or during the input colour matching leaves
// the target exactly as it was, and the importers' progress callback is the quiet one again.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/AppSettings.h"
#include "media/color/ColorSettings.h"
#include "media/image/Dib.h"
#include "media/image/ImageBuffer.h"
#include "media/util/ProfileSettings.h"
#include "platform/system/ProcessLocks.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/color/ColorMatchingLayer.h"
#include "ui/dialogs/ImportProgressDlog.h"
#include "ui/dialogs/tests/DialogTestSupport.h"

namespace {

// The authoring program's colour matching, installed as VelostraPI installs it.
const ColorMatchingScope g_colorMatching;

using HeldImport = Held<CImportProgressDlog>;

class ImportProgressTest : public ::testing::Test {
protected:
    // Each test runs in a scratch registry. The importers' progress callback is saved before any
    // dialog runs, and a 1600 by 1200 JPEG with an embedded profile is made.
    ImportProgressTest()
        : m_user(registry::kUserDirVariable, m_registry / "user"),
          m_machine(registry::kMachineDirVariable, m_registry / "machine")
    {
        registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
        // The destructor expects this same callback back, so any dialog that installs its own
        // callback must restore it.
        m_quiet = CImporterHost::GetProgressCallback();
        // A photo-sized picture with an embedded colour profile, as a camera writes it.
        m_photo = m_dir / "photo.jpg";
        EXPECT_EQ(RunCommand({"convert", "-size", "1600x1200", "gradient:rgb(250,40,10)-rgb(10,90,240)", "-profile",
                              "/usr/share/color/icc/colord/AppleRGB.icc", "-quality", "92", m_photo})
                      .status,
                  0);
    }
    ~ImportProgressTest() override
    {
        EXPECT_EQ(CImporterHost::GetProgressCallback(), m_quiet) << "callback restored";
        SetColorSettings(ColorSettings{});
    }

    // Builds a request for the test photo through the importer plug-ins into `image`, with input
    // colour matching off unless asked for.
    CImportProgressDlog::Request Request(CImageBuffer* image, bool colorMatch = false)
    {
        CImportProgressDlog::Request r;
        r.path = m_photo;
        r.pattern = MakeImporterPattern();
        r.image = image;
        r.colorMatch = colorMatch;
        return r;
    }

    ScratchFolder m_dir;
    ScratchFolder m_registry;
    ScopedEnv m_user, m_machine;
    ProgramResources m_resources;
    MessageRecorder m_messages;
    ImageProgressProc m_quiet;
    std::string m_photo;
};

} // namespace

TEST_F(ImportProgressTest, APictureLoadsUnderTheDialogAsItLoadsDirectly)
{
    CImageBuffer direct, shown;
    ASSERT_EQ(ImportImageWithProgress(nullptr, m_photo, direct, true, true), 1);
    std::string message;
    // The importer waits for the picture-load lock until the message was seen: the dialog ends
    // as soon as the load is done.
    g_imageLoadLock.acquire();
    QTimer watcher;
    // The watcher reads the message of the first open progress dialog once, then releases the lock
    // so the load can finish.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const auto& open = CProgressDlog::GetOpenDialogs();
        if (!open.empty() && message.empty()) {
            message = open.front()->GetDlgItemText(IDC_PROGRESS_MESSAGE);
            g_imageLoadLock.release();
        }
    });
    watcher.start(1);
    ASSERT_EQ(ImportImageWithProgress(nullptr, m_photo, shown, true, false), 1);
    EXPECT_EQ(message, "画像 \"photo.jpg\" を開いています...");
    EXPECT_EQ(shown.GetSize().cx, 1600);
    EXPECT_EQ(shown.GetSize().cy, 1200);
    EXPECT_TRUE(SamePixels(direct, shown));
    // A missing file returns 0, and shown keeps its width of 1600 from the load before.
    EXPECT_EQ(ImportImageWithProgress(nullptr, m_dir / "missing.jpg", shown, true, false), 0);
    EXPECT_EQ(shown.GetSize().cx, 1600) << "a missing file leaves the target alone";
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(ImportProgressTest, ABitmapTargetGetsThePicture)
{
    CDib bitmap;
    CImportProgressDlog::Request r = Request(nullptr);
    r.bitmap = &bitmap;
    // With no image target, the bitmap alone receives the picture.
    CImportProgressDlog dialog(nullptr, IDD_IMPORT_PROGRESS, r);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(bitmap.GetSize().cx, 1600);
    EXPECT_EQ(bitmap.GetSize().cy, 1200);
}

TEST_F(ImportProgressTest, ACancelDuringTheLoadLeavesTheTargetAsItWas)
{
    CImageBuffer target;
    // A 40 by 30 picture filled with 77 cannot come out of the load, so SamePixels shows that no
    // byte was written.
    ASSERT_TRUE(target.Create(0, SIZE{40, 30}, kImageTypeBgr24));
    target.Fill(77);
    const CImageBuffer before(target);
    // A quarter through the 1200 rows.
    HeldImport dialog([](int position, int range) { return range == 1200 && position > 300; }, nullptr,
                      IDD_IMPORT_PROGRESS, Request(&target));
    EXPECT_EQ(RunAndCancelWhenHeld(dialog), IDCANCEL);
    // heldAt below 1200 shows the hold came before the last row.
    EXPECT_LT(dialog.heldAt.load(), 1200);
    EXPECT_EQ(dialog.GetImportError(), kImportErrCancelled);
    // Cancel stays disabled after the cancel even though the importer keeps reporting.
    EXPECT_FALSE(dialog.GetDlgItem(IDCANCEL)->isEnabled()) << "the importer's later reports leave Cancel greyed";
    EXPECT_FALSE(dialog.IsLoaded());
    EXPECT_TRUE(SamePixels(target, before));
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(ImportProgressTest, InputMatchingFillsTheSecondHalfAndACancelThereDropsTheHalfMatchedPicture)
{
    ColorSettings settings;
    settings.master = 1;
    settings.colorSpaceKind = 7; // a built-in working space
    SetColorSettings(settings);
    CImageBuffer plain, matched;
    ASSERT_EQ(ImportImageWithProgress(nullptr, m_photo, plain, true, true), 1);
    {
        CImportProgressDlog dialog(nullptr, IDD_IMPORT_PROGRESS, Request(&matched, true));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // With matching on, the bar's range is 200; the matching fills the second half.
        EXPECT_EQ(dialog.GetJob().GetTotal(), 200) << "the matching reports 100 steps on half the bar";
        EXPECT_GE(dialog.GetJob().GetPosition(), 200) << "and ends at its end";
    }
    ASSERT_EQ(matched.GetSize().cx, 1600);
    EXPECT_FALSE(SamePixels(plain, matched)) << "the picture was matched into the working space";

    CImageBuffer target;
    ASSERT_TRUE(target.Create(0, SIZE{40, 30}, kImageTypeBgr24));
    target.Fill(5);
    const CImageBuffer before(target);
    // Past the load (its 1200 rows fill half of 2400), inside the matching (100 steps from 100).
    HeldImport dialog([](int position, int range) { return range == 200 && position > 130; }, nullptr,
                      IDD_IMPORT_PROGRESS, Request(&target, true));
    EXPECT_EQ(RunAndCancelWhenHeld(dialog), IDCANCEL);
    // The hold came before the bar's end, so the matching was cut off part way.
    EXPECT_LT(dialog.heldAt.load(), 200);
    EXPECT_FALSE(dialog.IsLoaded());
    // The half-matched picture is dropped, and the target keeps its 5-filled pixels.
    EXPECT_TRUE(SamePixels(target, before));
}
