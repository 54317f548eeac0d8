// The folder dialog over a private home folder: choosing a folder, making new ones, renaming in
// place with the rules for names, the narrow form of the content export, and the options'
// enable rules and the start number's digits.
#include "ui/docdialogs/FolderSelectDlog.h"

#include "controls/shelltree/ShellTreeCtrl.h"
#include "platform/gui/Resources.h"
#include "ui/docdialogs/tests/DocDialogsTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class FolderSelectTest : public ::testing::Test {
protected:
    FolderSelectTest()
    {
        CFolderSelectDlog::ResetRemembered();
        for (const char* dir : {"Photo/2026", "docs"})
            fs::create_directories(home + "/" + dir);
    }
    ~FolderSelectTest() override { CFolderSelectDlog::ResetRemembered(); }

    // Shown without a modal loop; the test ends it.
    std::unique_ptr<CFolderSelectDlog> Open(std::string* folder, bool options = false,
                                            std::vector<std::string> types = {"JPEG"}, int sourceBits = 24,
                                            bool renameForced = false)
    {
        auto dialog = std::make_unique<CFolderSelectDlog>(std::move(types), 0, &quality, sourceBits, folder,
                                                          renameForced, options);
        dialog->Create();
        QApplication::processEvents();
        return dialog;
    }
    static bool Enabled(CDialog& d, UINT id) { return d.GetDlgItem(id)->isEnabled(); }

    // Renames the selected folder in place, as typing a new label and Enter does.
    static void RenameSelected(CFolderSelectDlog& d, const std::string& name)
    {
        CShellTreeCtrl* tree = d.GetTree();
        ASSERT_TRUE(tree->EditLabel(tree->GetSelectedItem()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* editor = tree->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromStdString(name));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    ScratchFolder scratch;
    std::string home = scratch / "home";
    ScopedEnv homeEnv{"HOME", home};
    ProgramResources resources;
    MessageRecorder messages;
    int quality = 80;
};

} // namespace

TEST_F(FolderSelectTest, ChoosingAFolderSetsTheCallersFolderAndTheNextDialogStartsThere)
{
    std::string folder = home + "/Photo";
    auto dialog = Open(&folder);
    EXPECT_EQ(dialog->GetSelectedFolder(), home + "/Photo");
    EXPECT_TRUE(Enabled(*dialog, IDOK));
    EXPECT_TRUE(Enabled(*dialog, IDC_FOLDER_NEW));
    // The desktop holds no files: nothing can be chosen there.
    dialog->GetTree()->SelectItem(dialog->GetTree()->GetRootItem());
    EXPECT_FALSE(Enabled(*dialog, IDOK));
    EXPECT_FALSE(Enabled(*dialog, IDC_FOLDER_NEW));
    ASSERT_TRUE(dialog->GetTree()->SelectPath(home + "/docs"));
    EXPECT_TRUE(Enabled(*dialog, IDOK));
    dialog->OnOK();
    EXPECT_EQ(dialog->GetResult(), IDOK);
    EXPECT_EQ(folder, home + "/docs");
    EXPECT_EQ(quality, 80);

    std::string empty;
    auto next = Open(&empty);
    EXPECT_EQ(next->GetSelectedFolder(), home + "/docs");
    next->OnCancel();
    EXPECT_EQ(empty, "");
}

TEST_F(FolderSelectTest, NewFoldersTakeTheNextFreeNameAndAreSelected)
{
    std::string folder = home + "/Photo";
    auto dialog = Open(&folder);
    const std::string base = LoadStringResource(6167);
    ScratchFolder::WriteFile(home + "/Photo/" + base + "(1)", "a file of that name");
    dialog->OnNewFolder();
    EXPECT_TRUE(fs::is_directory(home + "/Photo/" + base));
    EXPECT_EQ(dialog->GetSelectedFolder(), home + "/Photo/" + base);
    ASSERT_TRUE(dialog->GetTree()->SelectPath(home + "/Photo"));
    dialog->OnNewFolder();
    EXPECT_TRUE(fs::is_directory(home + "/Photo/" + base + "(2)"));
    EXPECT_EQ(dialog->GetSelectedFolder(), home + "/Photo/" + base + "(2)");
    EXPECT_TRUE(messages.shown.empty());

    // A folder that cannot take a new one: the system's reason.
    ASSERT_EQ(::chmod((home + "/docs").c_str(), 0555), 0);
    ASSERT_TRUE(dialog->GetTree()->SelectPath(home + "/docs"));
    dialog->OnNewFolder();
    ::chmod((home + "/docs").c_str(), 0755);
    if (::geteuid() != 0) {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_FALSE(messages.shown[0].text.empty());
    }
}

TEST_F(FolderSelectTest, RenamingInPlaceKeepsToTheRulesForNames)
{
    std::string folder = home + "/docs";
    auto dialog = Open(&folder);
    // Trailing dots go.
    RenameSelected(*dialog, "letters...");
    EXPECT_TRUE(fs::is_directory(home + "/letters"));
    EXPECT_FALSE(fs::exists(home + "/docs"));
    EXPECT_EQ(dialog->GetSelectedFolder(), home + "/letters");
    EXPECT_TRUE(messages.shown.empty());
    // A character names may not hold, and a name that is taken: refused with their messages.
    RenameSelected(*dialog, "a:b");
    RenameSelected(*dialog, "Photo");
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, LoadStringResource(6001));
    EXPECT_EQ(messages.shown[1].text, LoadStringResource(6139));
    EXPECT_TRUE(fs::is_directory(home + "/letters"));
    EXPECT_TRUE(fs::is_directory(home + "/Photo/2026"));
    // The desktop is no folder to rename.
    EXPECT_FALSE(dialog->GetTree()->EditLabel(dialog->GetTree()->GetRootItem()));
}

TEST_F(FolderSelectTest, TheNarrowFormShowsTheTreeAndItsButtonsOnly)
{
    std::string folder;
    auto narrow = Open(&folder);
    const QRect tree = narrow->GetTree()->geometry();
    const QRect ok = narrow->GetDlgItem(IDOK)->geometry();
    const QRect cancel = narrow->GetDlgItem(IDCANCEL)->geometry();
    EXPECT_EQ(cancel.right(), tree.right());
    EXPECT_EQ(ok.right() + 1 + CFolderSelectDlog::kButtonGap, cancel.left());
    EXPECT_EQ(narrow->width(), tree.right() + 1 + tree.left());
    for (UINT id : {IDC_FOLDER_TYPE, IDC_FOLDER_QUALITY, IDC_FOLDER_BITS48, IDC_FOLDER_RENAME, IDC_FOLDER_START})
        EXPECT_FALSE(narrow->GetDlgItem(id)->isVisible()) << id;

    auto wide = Open(&folder, true);
    EXPECT_GT(wide->width(), narrow->width());
    EXPECT_TRUE(wide->GetDlgItem(IDC_FOLDER_TYPE)->isVisible());
}

TEST_F(FolderSelectTest, OptionsFollowTheTypeAndTheRenameBox)
{
    std::string folder = home;
    auto dialog = Open(&folder, true, {"JPEG (*.jpg)", "TIFF (*.tif)", "BMP (*.bmp)"}, 48);
    auto* types = qobject_cast<QComboBox*>(dialog->GetDlgItem(IDC_FOLDER_TYPE));
    ASSERT_NE(types, nullptr);
    struct Expect {
        int type;
        bool quality, bits;
    };
    for (const Expect e : {Expect{0, true, false}, Expect{1, false, true}, Expect{2, false, false}}) {
        SCOPED_TRACE(e.type);
        types->setCurrentIndex(e.type);
        emit types->activated(e.type);
        for (UINT id : {IDC_FOLDER_QUALITY_LABEL, IDC_FOLDER_QUALITY, IDC_FOLDER_QUALITY_VALUE})
            EXPECT_EQ(Enabled(*dialog, id), e.quality);
        for (UINT id : {IDC_FOLDER_BITS_LABEL, IDC_FOLDER_BITS24, IDC_FOLDER_BITS48})
            EXPECT_EQ(Enabled(*dialog, id), e.bits);
    }
    EXPECT_FALSE(Enabled(*dialog, IDC_FOLDER_BASE));
    QTest::mouseClick(dialog->GetDlgItem(IDC_FOLDER_RENAME), Qt::LeftButton);
    for (UINT id : {IDC_FOLDER_BASE_LABEL, IDC_FOLDER_BASE, IDC_FOLDER_SERIAL_LABEL, IDC_FOLDER_START})
        EXPECT_TRUE(Enabled(*dialog, id)) << id;

    // The start number keeps its digits, the caret where it was.
    auto* start = qobject_cast<QLineEdit*>(dialog->GetDlgItem(IDC_FOLDER_START));
    start->setFocus();
    QTest::keyClicks(start, "12");
    QTest::keyClick(start, Qt::Key_Left);
    QTest::keyClicks(start, "x3");
    EXPECT_EQ(start->text(), "132");
    EXPECT_EQ(start->cursorPosition(), 2);

    // The slider sets the quality on OK (position 1 is the least compression).
    qobject_cast<QSlider*>(dialog->GetDlgItem(IDC_FOLDER_QUALITY))->setValue(31);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_FOLDER_QUALITY_VALUE), "31");
    // A base name with a character names may not hold keeps the dialog open.
    dialog->SetDlgItemText(IDC_FOLDER_BASE, "a*b");
    dialog->OnOK();
    EXPECT_EQ(dialog->GetResult(), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, LoadStringResource(6001));
    dialog->SetDlgItemText(IDC_FOLDER_BASE, "trip");
    dialog->OnOK();
    EXPECT_EQ(dialog->GetResult(), IDOK);
    EXPECT_EQ(quality, 70);
    EXPECT_EQ(dialog->GetStartNumber(), "132");

    // The next dialog starts with the names of this one; a forced rename cannot be unticked.
    auto forced = Open(&folder, true, {"JPEG"}, 24, true);
    EXPECT_EQ(forced->GetDlgItemText(IDC_FOLDER_BASE), "trip");
    EXPECT_EQ(forced->GetDlgItemText(IDC_FOLDER_START), "132");
    EXPECT_TRUE(forced->IsDlgButtonChecked(IDC_FOLDER_RENAME));
    EXPECT_FALSE(Enabled(*forced, IDC_FOLDER_RENAME));
    EXPECT_TRUE(Enabled(*forced, IDC_FOLDER_BASE));
}
