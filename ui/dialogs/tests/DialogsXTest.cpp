// The progress and recording dialogs on a real X server, driven with real input: each one
// shown while it works, cancelled or stopped with the pointer, and kept as screenshots
// (test-output/screenshots/dialogs_*.png) for a person to look at.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/AppSettings.h"
#include "media/color/ColorEngine.h"
#include "media/color/ColorSettings.h"
#include "media/util/ProfileSettings.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/color/CMProgressDlog.h"
#include "ui/dialogs/ExportProgressDlog.h"
#include "ui/dialogs/ImportProgressDlog.h"
#include "ui/dialogs/RecDlog.h"
#include "ui/dialogs/tests/DialogTestSupport.h"

namespace {

// A pointer click in the middle of a control, as a person makes it.

class DialogsOnX : public ::testing::Test {
protected:
    // The user and machine registry folders are pointed into a scratch folder through environment
    // variables, so nothing written here reaches the real settings; m_registry is declared before
    // m_user and m_machine, so it already exists when they are built.
    DialogsOnX()
        : m_user(registry::kUserDirVariable, m_registry / "user"),
          m_machine(registry::kMachineDirVariable, m_registry / "machine")
    {
        // The home path points at the build tree's bin folder, and the settings are rooted under
        // the current user at the same key, before any dialog reads them.
        registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
        // As the program's start-up sets it.
        CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE));
    }
    // Colour settings are reset so one test's settings do not reach the next test.
    ~DialogsOnX() override { SetColorSettings(ColorSettings{}); }

    // Runs a held progress dialog: a screenshot while it is held mid-way, Cancel clicked with
    // the pointer, a screenshot of the cancel message.
    template <class Dialog>
    int ShowAndCancel(Dialog& dialog, const std::string& name)
    {
        // Phase 0 waits for the hold, takes the mid-way screenshot and clicks Cancel. Phase 1
        // waits until the dialog has taken the cancel, then takes the second screenshot and stops
        // the timer.
        int phase = 0;
        return RunModalWith(dialog, [&] {
            if (phase == 0) {
                if (!dialog.held)
                    return false;
                // A fixed place puts every screenshot at the same spot on the screen.
                dialog.move(80, 80);
                WaitUntilShown(&dialog);
                // The bar follows at the next poll.
                QTest::qWait(2 * CProgressDlog::kPollMs);
                SaveScreenScreenshot(&dialog, name);
                // The worker is still held inside its progress report when this click lands, so
                // the cancel always arrives mid-way, and Held's wait loop ends on IsCancelled.
                ClickWidget(dialog.GetDlgItem(IDCANCEL));
                phase = 1;
                return false;
            }
            if (!dialog.IsCancelled())
                return false;
            SaveScreenScreenshot(&dialog, name + "_cancelled");
            // Returning true only stops the timer; DoModal returns when the dialog ends itself.
            return true;
        });
    }

    ScratchFolder m_dir;
    ScratchFolder m_registry;
    ScopedEnv m_user, m_machine;
    ProgramResources m_resources;
    MessageRecorder m_messages;
};

} // namespace

TEST_F(DialogsOnX, ImportProgressHeldMidwayAndCancelledWithThePointer)
{
    const std::string photo = m_dir / "harbour.jpg";
    // A 1600 by 1200 gradient JPEG made with convert; the range of 1200 tested below matches its
    // height.
    ASSERT_EQ(RunCommand({"convert", "-size", "1600x1200", "gradient:rgb(250,40,10)-rgb(10,90,240)", photo}).status, 0);
    CImageBuffer target;
    CImportProgressDlog::Request r;
    r.path = photo;
    r.pattern = MakeImporterPattern();
    r.image = &target;
    // The hold comes past position 500 of 1200, well inside the load.
    Held<CImportProgressDlog> dialog([](int position, int range) { return range == 1200 && position > 500; }, nullptr,
                                     IDD_IMPORT_PROGRESS, r);
    EXPECT_EQ(ShowAndCancel(dialog, "dialogs_import_progress"), IDCANCEL);
    // The cancel text is still on the message line when DoModal returns, and the target stays
    // empty.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_PROGRESS_MESSAGE), "キャンセルを受け付けました\n処理を中断します");
    EXPECT_FALSE(target.IsValid());
}

TEST_F(DialogsOnX, ColorMatchingProgressHeldMidwayAndCancelledWithThePointer)
{
    ColorSettings s;
    s.master = s.display = 1;
    s.colorSpaceKind = 7;
    s.displayProfilePath = "/usr/share/color/icc/colord/AppleRGB.icc";
    SetColorSettings(s);
    CImageBuffer picture, shown;
    picture.Create(0, SIZE{800, 600}, kImageTypeBgr24);
    picture.Fill(128);
    std::ifstream in("/usr/share/color/icc/colord/AdobeRGB1998.icc", std::ios::binary);
    CMPictureRecord input, display;
    input.source.SetBytes(CByteBlob(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})));
    input.image = &picture;
    display.image = &shown;
    CColorEngine engine;
    CColorMatcher matcher(&engine);
    int starts = 0;
    Held<CCMProgressDlog> dialog(
        [&](int position, int range) {
            // The bool adds 1 for each report at position 20 of range 120, which opens a matching
            // step. With the input and display pictures and no printer, the second start is the
            // display step, and the hold falls between 60 and 110 within it.
            starts += range == 120 && position == 20;
            return starts == 2 && position > 60 && position < 110;
        },
        nullptr, matcher, &input, &display, nullptr);
    EXPECT_EQ(ShowAndCancel(dialog, "dialogs_colour_matching_progress"), IDCANCEL);
    // The display picture is not handed over after the cancel.
    EXPECT_FALSE(shown.IsValid());
}

TEST_F(DialogsOnX, ExportProgressCancelledWithThePointer)
{
    CImageBuffer picture;
    picture.Create(0, SIZE{4000, 3000}, kImageTypeBgr24);
    picture.Fill(200);
    CExportProgressDlog::Request r;
    r.pattern = GetExporterSearchPath();
    r.target = m_dir / "harbour.tif";
    r.index = 2;
    r.count = 5;
    // The hold comes past 1500 on a range of 3600.
    Held<CExportProgressDlog> dialog([](int position, int range) { return range == 3600 && position > 1500; }, nullptr,
                                     picture, r);
    EXPECT_EQ(ShowAndCancel(dialog, "dialogs_export_progress"), IDCANCEL);
    // The cancelled export counts as failed, yet no message box is shown for it.
    EXPECT_TRUE(dialog.HasFailed());
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(DialogsOnX, RecordingDialogRecordsAndStopsWithThePointer)
{
    // The test is skipped unless the sound server offers both an input and an output device.
    if (const SoundServerOffer offer = AskSoundServerDevices(); !offer.output || !offer.input)
        GTEST_SKIP() << "no sound server (the test script starts one)";
    SoundServerDevicesScope sound;
    CWave caller;
    caller.SetFormat(11025, 8, 0);
    CRecDlog dialog(nullptr, &caller);
    // Phase 0 takes the idle screenshot and clicks Record. Phase 1 waits for 2.3 seconds of
    // recording, takes a screenshot and clicks Stop. Phase 2 waits until recording has stopped and
    // OK is enabled, then takes a screenshot and clicks OK. Phase 3 only waits for the dialog to
    // end.
    int phase = 0;
    QElapsedTimer clock;
    const int result = RunModalWith(dialog, [&] {
        switch (phase) {
        case 0:
            dialog.move(80, 80);
            WaitUntilShown(&dialog);
            SaveScreenScreenshot(&dialog, "dialogs_recording_idle");
            ClickWidget(dialog.GetDlgItem(IDC_REC_RECORD));
            clock.start();
            phase = 1;
            return false;
        case 1:
            if (!dialog.IsRecording() || clock.elapsed() < 2300)
                return false;
            SaveScreenScreenshot(&dialog, "dialogs_recording_recording");
            ClickWidget(dialog.GetDlgItem(IDC_REC_STOP));
            phase = 2;
            return false;
        case 2:
            if (dialog.IsRecording() || !dialog.GetDlgItem(IDOK)->isEnabled())
                return false;
            // Two status periods (2 × 100 ms) give the status timer time to redraw after the stop.
            QTest::qWait(2 * CRecDlog::kStatusMs);
            SaveScreenScreenshot(&dialog, "dialogs_recording_stopped");
            ClickWidget(dialog.GetDlgItem(IDOK));
            phase = 3;
            return false;
        }
        return false;
    });
    EXPECT_EQ(result, IDOK);
    // At 11025 samples a second of one byte each, more than 11025 bytes means more than a second
    // of the 2.3 seconds reached the caller's sound.
    EXPECT_GT(caller.GetDataSize(), 11025u);
}
