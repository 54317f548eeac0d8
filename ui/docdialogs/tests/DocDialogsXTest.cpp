// The document dialogs on a real X server, driven with real input and kept as screenshots
// (test-output/screenshots/docdialogs_*.png) for a person to look at: the content export held
// mid-way and cancelled, the folder dialog in both forms making a folder, the colour matching,
// the About box, the comment search, the mail options and both save dialogs with their own
// controls below the file dialog's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "controls/shelltree/ShellTreeCtrl.h"
#include "media/draw/ColorScheme.h"
#include "media/image/ImageBuffer.h"
#include "platform/gui/Messages.h"
#include "platform/gui/SysMetrics.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "ui/docdialogs/AboutDlog.h"
#include "ui/docdialogs/AnoSearchDlog.h"
#include "ui/color/ColorMatchDlog.h"
#include "ui/docdialogs/FileSaveDlog.h"
#include "ui/docdialogs/FolderSelectDlog.h"
#include "ui/docdialogs/SaveContentsDlog.h"
#include "ui/docdialogs/SendMailDlog.h"
#include "ui/docdialogs/tests/DocDialogsTestSupport.h"

namespace fs = std::filesystem;

namespace {

class DocDialogsOnX : public ::testing::Test {
protected:
    // Dialog backgrounds take the scheme's button-face colour so screenshots match the screen. The
    // folder dialog's remembered folder is cleared so each test starts from the folder it passes.
    // The home subfolders, one with a non-ASCII name, give the folder tree something to show.
    DocDialogsOnX()
    {
        CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE));
        CFolderSelectDlog::ResetRemembered();
        for (const char* dir : {"Photo/2026", "Photo/旅行", "docs"})
            fs::create_directories(home + "/" + dir);
    }

    // Runs a modal dialog: `step(phase)` is called while it shows until it answers true.
    template <class Dialog>
    int Drive(Dialog& dialog, std::function<bool(int phase)> step)
    {
        // `phase` counts the calls to step and grows after each one. On the first call only, the
        // dialog is moved to a fixed place and waited on until shown, so screenshots and clicks
        // land at known positions. Returning true from step ends the polling.
        int phase = 0;
        return RunModalWith(dialog, [&] {
            if (phase == 0) {
                dialog.move(60, 60);
                WaitUntilShown(&dialog);
            }
            return step(phase++);
        });
    }

    ScratchFolder scratch;
    std::string home = scratch / "home";
    ScopedEnv homeEnv{"HOME", home};
    ProgramSettings settings;
    ProgramResources resources;
    MessageRecorder messages;
};

} // namespace

TEST_F(DocDialogsOnX, ContentExportHeldMidwayAndCancelledWithThePointer)
{
    CImageBuffer picture;
    // A large 2400×1800 picture and six overlapping comments make the export run long enough to be
    // seen in progress.
    MakePicture(picture, 2400, 1800);
    CAnoEntryArray entries;
    for (int i = 0; i < 6; ++i)
        entries.emplace_back(0, MakeAnnotation(kAnoKindText, {i * 300, 0, i * 300 + 600, 1200}, "コメント"));
    const std::string folder = scratch / "out";
    fs::create_directories(folder);
    // The predicate is true at position 3, and the steps do nothing until dialog.held is set.
    Held<CSaveContentsDlog> dialog([](int position, int) { return position == 3; }, nullptr, picture, "港", entries,
                                   folder);
    bool cancelled = false;
    const int result = Drive(dialog, [&](int) {
        if (!dialog.held)
            return false;
        if (!cancelled) {
            // Waits two poll periods so the progress display has refreshed before the screenshot.
            QTest::qWait(2 * CProgressDlog::kPollMs);
            SaveScreenScreenshot(&dialog, "docdialogs_content_export");
            ClickWidget(dialog.GetDlgItem(IDCANCEL));
            cancelled = true;
            return false;
        }
        // After the one Cancel click, the steps keep answering false until the dialog reports the
        // cancel. Then the second screenshot is taken.
        if (!dialog.IsCancelled())
            return false;
        SaveScreenScreenshot(&dialog, "docdialogs_content_export_cancelled");
        return true;
    });
    EXPECT_EQ(result, IDCANCEL);
    // The page file under the picture's name exists even though the export was cancelled, and no
    // message was shown.
    EXPECT_TRUE(fs::exists(folder + "/港.htm"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DocDialogsOnX, FolderDialogMakesAFolderAndChoosesIt)
{
    std::string folder = home + "/Photo";
    int quality = 100;
    CFolderSelectDlog dialog({"JPEG"}, 0, &quality, 24, &folder, false, false);
    // The new folder is made under the start folder with the name from string resource 6167.
    const std::string made = home + "/Photo/" + LoadStringResource(6167);
    const int result = Drive(dialog, [&](int phase) {
        switch (phase) {
        case 0:
            SaveScreenScreenshot(&dialog, "docdialogs_folder_select");
            ClickWidget(dialog.GetDlgItem(IDC_FOLDER_NEW));
            return false;
        case 1:
            // A failed wait ends the polling early, and the expectations below then report it.
            if (!WaitUntil([&] { return dialog.GetSelectedFolder() == made; }))
                return true;
            SaveScreenScreenshot(&dialog, "docdialogs_folder_select_new");
            ClickWidget(dialog.GetDlgItem(IDOK));
            return true;
        }
        return true;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(folder, made);
    EXPECT_TRUE(fs::is_directory(made));
}

TEST_F(DocDialogsOnX, FolderDialogWithItsOptions)
{
    std::string folder = home + "/docs";
    int quality = 80;
    CFolderSelectDlog dialog({"JPEG (*.jpg)", "TIFF (*.tif)"}, 0, &quality, 48, &folder, false, true);
    const int result = Drive(dialog, [&](int phase) {
        if (phase == 0) {
            ClickWidget(dialog.GetDlgItem(IDC_FOLDER_RENAME));
            return false;
        }
        // Phase 0 clicks rename. Later phases wait for the base field to become enabled before the
        // screenshot and Cancel.
        if (!WaitUntil([&] { return dialog.GetDlgItem(IDC_FOLDER_BASE)->isEnabled(); }))
            return true;
        SaveScreenScreenshot(&dialog, "docdialogs_folder_select_options");
        ClickWidget(dialog.GetDlgItem(IDCANCEL));
        return true;
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DocDialogsOnX, ColourMatchingSwitchedOnWithThePointer)
{
    CColorMatchDlog dialog;
    CommandRecorder main;
    dialog.SetNotifyWindow(&main);
    // Each phase waits for the control the previous click should have enabled. The master click
    // enables the display check, whose click enables its browse button.
    const int result = Drive(dialog, [&](int phase) {
        switch (phase) {
        case 0:
            SaveScreenScreenshot(&dialog, "docdialogs_colour_matching_off");
            ClickWidget(dialog.GetDlgItem(IDC_CM_MASTER));
            return false;
        case 1:
            if (!WaitUntil([&] { return dialog.GetDlgItem(IDC_CM_DISPLAY)->isEnabled(); }))
                return true;
            ClickWidget(dialog.GetDlgItem(IDC_CM_DISPLAY));
            return false;
        default:
            if (!WaitUntil([&] { return dialog.GetDlgItem(IDC_CM_DISPLAY_BROWSE)->isEnabled(); }))
                return true;
            SaveScreenScreenshot(&dialog, "docdialogs_colour_matching_on");
            ClickWidget(dialog.GetDlgItem(IDCANCEL));
            return true;
        }
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DocDialogsOnX, AboutBoxClosedByAClick)
{
    CAboutDlog box(nullptr, 3000, "Version 1.0");
    // The clock starts just before the click. Staying under 2000 ms shows the click itself closed
    // the box.
    QElapsedTimer clock;
    const int result = RunModalWith(box, [&] {
        WaitUntilShown(&box);
        SaveScreenScreenshot(&box, "docdialogs_about");
        clock.start();
        ClickWidget(&box);
        return true;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(box.IsClosedByClick());
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(DocDialogsOnX, CommentSearchTypedAndSent)
{
    CommandRecorder view;
    view.resize(300, 200);
    // The search box is modeless: Show returns at once, and waits replace a modal loop.
    CAnoSearchDlog search(&view, &view);
    search.Show();
    search.move(60, 60);
    ASSERT_TRUE(WaitUntilShown(&search));
    ClickWidget(search.GetDlgItem(IDC_SEARCH_TEXT));
    // xdotool types real keystrokes, 30 ms apart, into the focused search field.
    RunXdoTool({"type", "--delay", "30", "harbour"});
    ClickWidget(search.GetDlgItem(IDC_SEARCH_DOWN));
    ASSERT_TRUE(WaitUntil([&] { return search.IsDlgButtonChecked(IDC_SEARCH_DOWN); }));
    SaveScreenScreenshot(&search, "docdialogs_comment_search");
    ClickWidget(search.GetDlgItem(IDC_SEARCH_NEXT));
    // Next posts a command to the view. Only after it arrives are the text and direction read
    // back.
    ASSERT_TRUE(WaitUntil([&] { return !view.commands.empty(); }));
    EXPECT_EQ(search.GetSearchText(), "harbour");
    EXPECT_TRUE(search.IsSearchDown());
    ClickWidget(search.GetDlgItem(IDCANCEL));
    EXPECT_TRUE(WaitUntil([&] { return !search.isVisible(); }));
}

TEST_F(DocDialogsOnX, MailOptionsTickedAndAccepted)
{
    // Attach starts off and resize on. The one click turns attach on, and OK must keep both
    // ticked.
    CSendMailDlog dialog(nullptr, false, true);
    const int result = Drive(dialog, [&](int phase) {
        if (phase == 0) {
            ClickWidget(dialog.GetDlgItem(IDC_MAIL_ATTACH_READER));
            return false;
        }
        if (!WaitUntil([&] { return dialog.IsDlgButtonChecked(IDC_MAIL_ATTACH_READER); }))
            return true;
        SaveScreenScreenshot(&dialog, "docdialogs_mail_options");
        ClickWidget(dialog.GetDlgItem(IDOK));
        return true;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dialog.GetAttachReader());
    EXPECT_TRUE(dialog.GetResizeImages());
}

namespace {

// Runs `ask` while a timer waits for the file dialog it opens and calls `act` on it once.
template <class Ask>
auto WithFileDialog(Ask ask, std::function<void(QFileDialog*)> act)
{
    // `done` is set before WaitUntilShown. The wait may process events, and the timer could fire
    // again inside it and run `act` a second time.
    bool done = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (done || !files || !files->isVisible())
            return;
        done = true;
        files->move(40, 40);
        WaitUntilShown(files);
        act(files);
    });
    // The timer starts before `ask`, which blocks in the modal file dialog until `act` closes it.
    timer.start(20);
    return ask();
}

} // namespace

TEST_F(DocDialogsOnX, PictureSaveDialogShowsCompressionBelowTheFileDialog)
{
    int quality = 85;
    // The filter is in the pipe-separated form ending in "||". The dialog is only looked at and
    // rejected, so the result is IDCANCEL.
    CFileSaveDlog dialog(&quality, 24, "jpg", home + "/港.jpg",
                         "JPEG (*.JPG;*.JPEG)|*.JPG;*.JPEG|TIFF (*.TIF;*.TIFF)|*.TIF;*.TIFF||");
    const int result = WithFileDialog([&] { return dialog.DoModal(); },
                                      [&](QFileDialog* files) {
                                          SaveScreenScreenshot(files, "docdialogs_picture_save");
                                          files->reject();
                                      });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DocDialogsOnX, DocumentSaveDialogWithItsReadOnlyBox)
{
    CAPhotoSaveDlog dialog("名前を付けて保存", home + "/港.pvx", "Pelora Velostra (*.pvx)");
    const int result = WithFileDialog([&] { return dialog.DoModal(); },
                                      [&](QFileDialog* files) {
                                          // The read-only box sits in the panel below the file
                                          // dialog's controls and is ticked before the screenshot.
                                          ClickWidget(dialog.GetPanel()->GetDlgItem(IDC_SAVE_READ_ONLY));
                                          WaitUntil([&] {
                                              return dialog.GetPanel()->IsDlgButtonChecked(IDC_SAVE_READ_ONLY);
                                          });
                                          SaveScreenScreenshot(files, "docdialogs_document_save");
                                          auto* buttons = files->findChild<QDialogButtonBox*>();
                                          // The file dialog's own Save button accepts the proposed
                                          // name, so the path and read-only choice come back with
                                          // IDOK.
                                          ClickWidget(buttons->button(QDialogButtonBox::Save));
                                      });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetPathName(), home + "/港.pvx");
    EXPECT_TRUE(dialog.GetSaveReadOnly());
}
