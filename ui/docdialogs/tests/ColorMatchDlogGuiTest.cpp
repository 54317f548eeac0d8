// The colour-matching settings dialog: what a new run shows, the enable rule, the missing
// profile message, the commands told to the main window, and the profile question's filter,
// which the real file dialog matches in either letter case.
#include "ui/color/ColorMatchDlog.h"

#include "core/AppSettings.h"
#include "media/color/ColorSettings.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Resources.h"
#include "ui/docdialogs/tests/DocDialogsTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>
#include <filesystem>

namespace fs = std::filesystem;

namespace {


// Each test starts and ends on default colour settings. The file question is emptied for the
// test's length and the previous service is put back at the end.
class ColorMatchTest : public ::testing::Test {
protected:
    // Accepted settings persist across Open calls within one test, so the reopen checks rely on
    // them. Resetting here keeps one test's OK from reaching the next.
    ColorMatchTest() { SetColorSettings(ColorSettings{}); }
    ~ColorMatchTest() override
    {
        SetColorSettings(ColorSettings{});
        // The destructor body runs before the members go. The recorder lambdas installed by
        // AnswerFiles capture this, so they are replaced while `requests` still exists.
        SetFileDialogService(m_previousFiles);
    }

    // The notify window is set before Create, so the commands posted on OK reach `main`.
    // processEvents lets the new dialog finish laying out and showing before a test touches it.
    std::unique_ptr<CColorMatchDlog> Open()
    {
        auto dialog = std::make_unique<CColorMatchDlog>();
        dialog->SetNotifyWindow(&main);
        dialog->Create();
        QApplication::processEvents();
        return dialog;
    }
    // Posted commands arrive through the event queue, so events are processed first. std::exchange
    // empties the list, so each call returns only the commands since the last one.
    std::vector<UINT> Posted()
    {
        QApplication::processEvents();
        return std::exchange(main.commands, {});
    }
    // A real mouse click, so the button's own signal handlers run as they would for a user.
    static void Click(CDialog& d, UINT id) { QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton); }
    // Enabled states of the space list, display check and browse, printer check and browse.
    static std::string States(CDialog& d)
    {
        // One character per control, in the loop's order. For example, "11010" is the space list
        // on, the display check on, the display browse off, the printer check on and the printer
        // browse off.
        std::string s;
        for (UINT id : {IDC_CM_SPACE, IDC_CM_DISPLAY, IDC_CM_DISPLAY_BROWSE, IDC_CM_PRINTER, IDC_CM_PRINTER_BROWSE})
            s += d.GetDlgItem(id)->isEnabled() ? '1' : '0';
        return s;
    }
    void AnswerFiles(std::optional<std::string> path)
    {
        // Each question is kept in `requests` and answered with `path`. The service stays
        // installed until replaced.
        SetFileDialogService([this, path](const FileDialogRequest& r) {
            requests.push_back(r);
            return path;
        });
    }

    ScratchFolder scratch;
    ProgramSettings settings;
    ProgramResources resources;
    MessageRecorder messages;
    CommandRecorder main;
    std::vector<FileDialogRequest> requests;
    // Declared last, so it is initialised after the other members. Installing an empty service
    // here is what captures the previous one.
    FileDialogService m_previousFiles{SetFileDialogService({})};
};

} // namespace

// Three colour spaces are listed, none is selected and the master switch is off, so all five
// controls are disabled. OK then stores a default ColorSettings and posts only ID_PREFCHANGED.
TEST_F(ColorMatchTest, ANewRunShowsEverythingOffAndOkStoresKindZeroTellingOnlyThePreferences)
{
    auto dialog = Open();
    auto* spaces = qobject_cast<QComboBox*>(dialog->GetDlgItem(IDC_CM_SPACE));
    ASSERT_NE(spaces, nullptr);
    EXPECT_EQ(spaces->count(), 3);
    EXPECT_EQ(spaces->currentIndex(), -1);
    EXPECT_FALSE(dialog->IsDlgButtonChecked(IDC_CM_MASTER));
    EXPECT_EQ(States(*dialog), "00000");
    Click(*dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    ColorSettings stored;
    GetColorSettings(stored);
    EXPECT_EQ(stored, ColorSettings{});
    EXPECT_EQ(Posted(), std::vector<UINT>{ID_PREFCHANGED});
}

TEST_F(ColorMatchTest, TheSwitchesEnableTheirControlsAndAProfileMustBeChosen)
{
    auto dialog = Open();
    Click(*dialog, IDC_CM_MASTER);
    // The master switch enables the space list and both checks. Each browse button waits for its
    // own check, as the next two steps show ("11110", then "11111").
    EXPECT_EQ(States(*dialog), "11010");
    Click(*dialog, IDC_CM_DISPLAY);
    EXPECT_EQ(States(*dialog), "11110");
    Click(*dialog, IDC_CM_PRINTER);
    EXPECT_EQ(States(*dialog), "11111");

    // Display matching without a display profile: the message, and the dialog stays.
    dialog->OnOK();
    // A result of 0 means the dialog was not ended. The missing display profile is checked before
    // the colour space.
    EXPECT_EQ(dialog->GetResult(), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, LoadStringResource(6245));

    // The display profile has an upper-case extension. The name fields show only the file name, in
    // the case it was chosen.
    const std::string display = scratch / "monitor.ICM", printer = scratch / "printer.icc";
    AnswerFiles(display);
    Click(*dialog, IDC_CM_DISPLAY_BROWSE);
    AnswerFiles(printer);
    Click(*dialog, IDC_CM_PRINTER_BROWSE);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CM_DISPLAY_NAME), "monitor.ICM");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CM_PRINTER_NAME), "printer.icc");
    ASSERT_EQ(requests.size(), 2u);
    // The file question lists each profile extension in both letter cases.
    EXPECT_EQ(requests[0].filter, "カラーマネジメントプロファイル (*.ICM *.icm *.ICC *.icc)");
    // The question opens in the profiles folder and is an open question, not a save.
    EXPECT_EQ(requests[0].initialPath, GetProfilesFolder());
    EXPECT_FALSE(requests[0].save);

    // A new run has no colour space chosen: no matching could run, so OK says so and stays.
    auto* spaces = qobject_cast<QComboBox*>(dialog->GetDlgItem(IDC_CM_SPACE));
    EXPECT_EQ(spaces->currentIndex(), -1);
    Click(*dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), 0);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, LoadStringResource(6246));
    EXPECT_TRUE(Posted().empty());
    // Index 2 is kind 7, as KindsAndListIndexes pins.
    spaces->setCurrentIndex(2);
    Click(*dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    ColorSettings stored;
    GetColorSettings(stored);
    EXPECT_EQ(stored.master, 1);
    EXPECT_EQ(stored.display, 1);
    EXPECT_EQ(stored.printer, 1);
    EXPECT_EQ(stored.colorSpaceKind, 7);
    EXPECT_EQ(stored.displayProfilePath, display);
    EXPECT_EQ(stored.printerProfilePath, printer);
    EXPECT_EQ(stored.colorSpacePath, "");
    // A full accept posts ID_CMCHANGED after ID_PREFCHANGED, unlike the all-off run.
    EXPECT_EQ(Posted(), (std::vector<UINT>{ID_PREFCHANGED, ID_CMCHANGED}));

    // Reopened: the last accepted settings; Cancel changes nothing and tells nothing.
    auto again = Open();
    EXPECT_EQ(qobject_cast<QComboBox*>(again->GetDlgItem(IDC_CM_SPACE))->currentIndex(), 2);
    EXPECT_TRUE(again->IsDlgButtonChecked(IDC_CM_PRINTER));
    EXPECT_EQ(again->GetDlgItemText(IDC_CM_PRINTER_NAME), "printer.icc");
    // Unticking the master and then cancelling must leave the stored master at 1 and post nothing.
    Click(*again, IDC_CM_MASTER);
    Click(*again, IDCANCEL);
    GetColorSettings(stored);
    EXPECT_EQ(stored.master, 1);
    EXPECT_TRUE(Posted().empty());

    // With the master switch off anything goes, and the switches and paths stay as shown.
    auto off = Open();
    // With the master off, OK passes without the profile and space checks. The sub-switches and
    // paths are stored unchanged.
    Click(*off, IDC_CM_MASTER);
    Click(*off, IDOK);
    GetColorSettings(stored);
    EXPECT_EQ(stored.master, 0);
    EXPECT_EQ(stored.display, 1);
    EXPECT_EQ(stored.printerProfilePath, printer);
}

TEST_F(ColorMatchTest, KindsAndListIndexes)
{
    // The mapping is checked both ways for every list entry.
    for (const auto& [index, kind] : {std::pair{0, 17}, {1, 14}, {2, 7}}) {
        EXPECT_EQ(CColorMatchDlog::KindOfIndex(index), kind);
        EXPECT_EQ(CColorMatchDlog::IndexOfKind(kind), index);
    }
    // No selection maps to kind 0. Kind 0 and unlisted kinds map to no index.
    EXPECT_EQ(CColorMatchDlog::KindOfIndex(-1), 0);
    EXPECT_EQ(CColorMatchDlog::IndexOfKind(0), -1);
    EXPECT_EQ(CColorMatchDlog::IndexOfKind(5), -1);
}

TEST_F(ColorMatchTest, TheRealFileDialogListsProfilesInEitherLetterCase)
{
    // The home is changed before the profiles folder is read, so that folder lies under the
    // scratch home.
    settings.SetHome(scratch.Path());
    const std::string profiles = GetProfilesFolder();
    fs::create_directories(profiles);
    // Four profile names mix letter cases. e.txt and f.icc.bak must stay hidden, so the pattern
    // has to match the whole extension.
    for (const char* name : {"a.icc", "B.ICC", "c.Icm", "d.ICM", "e.txt", "f.icc.bak"})
        ScratchFolder::WriteFile(profiles + "/" + name, "x");
    std::vector<std::string> listed;
    int ticks = 0;
    QTimer timer;
    // Polls every 20 ms for the modal file dialog. Its model may still be reading the folder and
    // report no rows. After 250 ticks (about 5 s) the loop reads whatever is there. reject() then
    // ends the modal run so the browse click returns.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* model = files ? files->findChild<QFileSystemModel*>() : nullptr;
        if (!model)
            return;
        const QModelIndex folder = model->index(QString::fromStdString(profiles));
        if (model->rowCount(folder) == 0 && ++ticks < 250)
            return; // still reading the folder
        for (int i = 0; i < model->rowCount(folder); ++i) {
            const QModelIndex item = model->index(i, 0, folder);
            // Names the filter leaves out are not listed, or listed greyed.
            if (model->flags(item) & Qt::ItemIsEnabled)
                listed.push_back(model->fileName(item).toStdString());
        }
        files->reject();
    });
    // The timer starts before the click, because the click blocks inside the modal file dialog
    // until it is rejected.
    timer.start(20);
    auto dialog = Open();
    Click(*dialog, IDC_CM_MASTER);
    Click(*dialog, IDC_CM_DISPLAY);
    // No service installed: the question is the real file dialog.
    Click(*dialog, IDC_CM_DISPLAY_BROWSE);
    // The model's order is not fixed, so the names are sorted. Byte order puts "B.ICC" before
    // "a.icc".
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"B.ICC", "a.icc", "c.Icm", "d.ICM"}));
}
