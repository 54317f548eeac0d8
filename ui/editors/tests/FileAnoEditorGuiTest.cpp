// What the image and sound editors share, driven through the file list: folders first, only
// the editor's file types, double-click into a folder, "up" down to the list of roots, the
// add command only for a selected file, the Delete key swallowed, and the current folder kept
// in the settings from one editor to the next.
#include "ui/editors/FileListCtrl.h"
#include "ui/editors/ImageAnoEditor.h"
#include "ui/editors/SoundAnoEditor.h"

#include "platform/gui/CommandIds.h"
#include "ui/editors/tests/EditorTestSupport.h"

#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace editortest;
namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path)
{
    ScratchFolder::WriteFile(path, "x");
}

std::vector<std::string> Labels(const CFileListCtrl* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->GetItemCount(); ++i)
        out.push_back(list->GetItemLabel(i));
    return out;
}

class FileEditorTest : public ::testing::Test {
public:
    FileEditorTest()
    {
        folder = env.Folder("pictures");
        fs::create_directories(folder + "/Trips");
        fs::create_directories(folder + "/archive");
        fs::create_directories(folder + "/.hidden");
        for (const char* name : {"b.jpg", "A.JPEG", "scan.tif", "shot.Bmp", "notes.txt", "song.wav", ".secret.jpg"})
            Touch(folder + "/" + name);
        Touch(folder + "/Trips/sea.jpg");
    }

    template <class Editor>
    Editor* Open()
    {
        Editor* e = owner.Host(new Editor(&owner));
        e->SetCurrentFolder(folder);
        return e;
    }
    QPushButton* Button(UINT id) { return qobject_cast<QPushButton*>(owner.editor->GetDlgItem(id)); }

    EditorEnvironment env;
    MessageCatcher messages;
    TestOwner owner;
    std::string folder;
};

TEST_F(FileEditorTest, ListShowsFoldersFirstThenTheEditorsFileTypes)
{
    struct Case {
        const char* name;
        std::function<CFileAnoEditor*(FileEditorTest&)> open;
        std::vector<std::string> labels;
    } cases[] = {
        {"image", [](FileEditorTest& t) { return static_cast<CFileAnoEditor*>(t.Open<CImageAnoEditor>()); },
         {"Trips", "archive", "A.JPEG", "b.jpg", "scan.tif", "shot.Bmp"}},
        {"sound", [](FileEditorTest& t) { return static_cast<CFileAnoEditor*>(t.Open<CSoundAnoEditor>()); },
         {"Trips", "archive", "song.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFileAnoEditor* editor = c.open(*this);
        CFileListCtrl* list = editor->GetFileList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Labels(list), c.labels);
        EXPECT_EQ(list->GetFolderCount(), 2);
        EXPECT_EQ(list->GetItemPath(0), folder + "/Trips");
        EXPECT_EQ(list->GetItemPath(2), folder + "/" + c.labels[2]);
        delete editor;
    }
}

TEST_F(FileEditorTest, DoubleClickEntersAFolderAndUpGoesBackDownToTheRoots)
{
    auto* editor = Open<CImageAnoEditor>();
    CFileListCtrl* list = editor->GetFileList();
    DoubleClickItem(list, "Trips");
    EXPECT_EQ(editor->GetCurrentFolder(), folder + "/Trips");
    EXPECT_EQ(Labels(list), std::vector<std::string>{"sea.jpg"});

    QTest::mouseClick(Button(IDC_ANO_UP), Qt::LeftButton);
    EXPECT_EQ(editor->GetCurrentFolder(), folder);
    // Up and up again, to "/", then to the roots: "/" and the home folder, whole, no files.
    while (editor->GetCurrentFolder() != "/" && !editor->GetCurrentFolder().empty())
        QTest::mouseClick(Button(IDC_ANO_UP), Qt::LeftButton);
    EXPECT_EQ(editor->GetCurrentFolder(), "/") << "a folder right below the root goes up to the root";
    QTest::mouseClick(Button(IDC_ANO_UP), Qt::LeftButton);
    EXPECT_EQ(editor->GetCurrentFolder(), "");
    const std::string home = QDir::homePath().toStdString();
    std::vector<std::string> roots{"/"};
    if (home != "/")
        roots.push_back(home);
    EXPECT_EQ(Labels(list), roots);
    EXPECT_EQ(list->GetFolderCount(), static_cast<int>(roots.size()));
    // Up from the roots stays there; a root double-clicked is entered as it is.
    QTest::mouseClick(Button(IDC_ANO_UP), Qt::LeftButton);
    EXPECT_EQ(editor->GetCurrentFolder(), "");
    DoubleClickItem(list, "/");
    EXPECT_EQ(editor->GetCurrentFolder(), "/");
    EXPECT_GT(list->GetFolderCount(), 0);
}

TEST_F(FileEditorTest, CurrentFolderLosesOneTrailingSeparatorButTheRootStays)
{
    auto* editor = Open<CSoundAnoEditor>();
    const struct {
        std::string given;
        std::string current;
    } cases[] = {{folder + "/", folder}, {"/", "/"}, {"", ""}, {folder + "/Trips", folder + "/Trips"}};
    for (const auto& c : cases) {
        editor->SetCurrentFolder(c.given);
        EXPECT_EQ(editor->GetCurrentFolder(), c.current) << c.given;
    }
}

TEST_F(FileEditorTest, AddFollowsTheSelectedFileAndTheReadOnlyFlag)
{
    auto* editor = Open<CImageAnoEditor>();
    CFileListCtrl* list = editor->GetFileList();
    EXPECT_FALSE(Button(IDC_ANO_ADD)->isEnabled());
    ClickItem(list, "archive");
    EXPECT_FALSE(editor->IsCommandEnabled(ID_ADDANOTATION)) << "a folder is no file";
    EXPECT_FALSE(Button(IDC_ANO_ADD)->isEnabled());
    EXPECT_EQ(editor->GetText(), "");
    ClickItem(list, "b.jpg");
    EXPECT_TRUE(editor->IsCommandEnabled(ID_ADDANOTATION));
    EXPECT_TRUE(Button(IDC_ANO_ADD)->isEnabled());
    EXPECT_EQ(editor->GetText(), folder + "/b.jpg");
    for (UINT other : {ID_CLEARANOTATION, ID_EDIT_COPY, ID_EDIT_DELETE})
        EXPECT_FALSE(editor->IsCommandEnabled(other)) << other;
    editor->SetReadOnly(true);
    EXPECT_FALSE(editor->IsCommandEnabled(ID_ADDANOTATION));
    EXPECT_FALSE(Button(IDC_ANO_ADD)->isEnabled());
    // The pane's clear rule: with an area drawn it is on, read-only or not.
    EXPECT_TRUE(Button(IDC_ANO_CLEAR)->isEnabled());
}

TEST_F(FileEditorTest, DeleteAndEscapeInTheListDoNothing)
{
    auto* editor = Open<CImageAnoEditor>();
    CFileListCtrl* list = editor->GetFileList();
    ClickItem(list, "b.jpg");
    ASSERT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(fs::exists(folder + "/b.jpg"));
    EXPECT_EQ(list->GetItemCount(), 6);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->DeleteSelectedFile()) << "taken, and nothing deleted";
    EXPECT_TRUE(fs::exists(folder + "/b.jpg"));
    EXPECT_TRUE(owner.Take().empty());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(FileEditorTest, CurrentFolderIsKeptForTheNextEditor)
{
    {
        auto* editor = Open<CImageAnoEditor>();
        editor->SetCurrentFolder(folder + "/Trips");
        delete editor;
    }
    auto* image = owner.Host(new CImageAnoEditor(&owner));
    EXPECT_EQ(image->GetCurrentFolder(), folder + "/Trips");
    delete image;
    // Each editor keeps its own: the sound editor never moved, so it starts in the user's
    // folder; so does one whose folder has gone meanwhile.
    const std::string home = QDir::homePath().toStdString();
    auto* sound = owner.Host(new CSoundAnoEditor(&owner));
    EXPECT_EQ(sound->GetCurrentFolder(), home);
    sound->SetCurrentFolder(folder + "/archive");
    delete sound;
    fs::remove(folder + "/archive");
    sound = owner.Host(new CSoundAnoEditor(&owner));
    EXPECT_EQ(sound->GetCurrentFolder(), home);
    delete sound;
}

// With nothing remembered an editor starts in the user's folder of its kind as the desktop
// names it (XDG user dirs), else in the home folder; never in the program's folder.
TEST_F(FileEditorTest, NothingRememberedStartsInTheUsersFolders)
{
    const std::string home = QDir::homePath().toStdString();
    const std::string config = env.Folder("config");
    ScopedEnv configHome("XDG_CONFIG_HOME", config);
    ScratchFolder::WriteFile(config + "/user-dirs.dirs",
                             "XDG_MUSIC_DIR=\"$HOME/Klaenge\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    const struct {
        const char* name;
        std::vector<const char*> made; // the folders of the home folder that exist
        std::string sound, image;
    } cases[] = {
        {"both folders", {"Klaenge", "Bilder"}, home + "/Klaenge", home + "/Bilder"},
        {"no pictures folder", {"Klaenge"}, home + "/Klaenge", home},
        {"neither", {}, home, home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home + "/Klaenge");
        fs::remove_all(home + "/Bilder");
        for (const char* made : c.made)
            fs::create_directories(home + "/" + made);
        auto* sound = owner.Host(new CSoundAnoEditor(&owner));
        EXPECT_EQ(sound->GetCurrentFolder(), c.sound);
        // Closing it remembers the folder: forgotten again for the next case.
        delete sound;
        auto* image = owner.Host(new CImageAnoEditor(&owner));
        EXPECT_EQ(image->GetCurrentFolder(), c.image);
        delete image;
        WriteSettingString(7, "SoundAnoDefault", "");
        WriteSettingString(7, "ImageAnoDefault", "");
    }
}

TEST_F(FileEditorTest, ShowingTheEditorFocusesTheList)
{
    auto* editor = Open<CSoundAnoEditor>();
    editor->hide();
    Button(IDC_ANO_ADD)->setFocus();
    editor->show();
    EXPECT_TRUE(editor->GetFileList()->hasFocus());
}

} // namespace
