// The save and mail questions of the document: the save dialog's read-only box and the rule for
// names the dialog completed (the question about replacing a different file, read-only files
// refused first), in the document, in the framework's document and in the picture save dialog;
// and the mail options through the mail path to a stand-in mail program, whose message Python's
// email package reads back.
#include "ui/docdialogs/DocumentDialogs.h"

#include "core/AppSettings.h"
#include "core/MailLibrary.h"
#include "core/app/APhotoDoc.h"
#include "core/app/APhotoDocView.h"
#include "media/image/ImageBuffer.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/Resources.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/LongFileNames.h"
#include "ui/docdialogs/FileSaveDlog.h"
#include "ui/docdialogs/SendMailDlog.h"
#include "ui/docdialogs/tests/DocDialogsTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSlider>
#include <QTimer>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The view of the document: a picture and no annotations.
class PictureView : public IAPhotoDocView {
public:
    PictureView() { MakePicture(picture, 64, 48); }
    bool LoadMainPicture(const std::string&, int32_t) override { return false; }
    bool LoadPicture(const std::string&, int32_t, CImageBuffer&) override { return false; }
    bool LoadParentImage(const std::string&) override { return false; }
    void SetMainPictureName(const std::string&) override {}
    void TakeContent(CAPhotoContent&) override {}
    void FillContent(CAPhotoContent& content) override
    {
        content.GetMainImage().Create(0, picture.GetSize(), picture.GetImageType(), picture.GetBottomUp(),
                                      picture.GetBits());
    }
    void AppendTopLevelItem(const CAnoItem&) override {}
    void SetReadOnlyDisplay(int32_t) override {}
    void ClearContent() override {}
    bool CanCloseView() override { return true; }
    std::string GetViewTitle() const override { return "港の朝"; }
    CImageBuffer picture;
};

class DocumentDialogsTest : public ::testing::Test {
protected:
    DocumentDialogsTest()
    {
        RegisterFrameworkStrings();
        doc.SetPhotoView(&view);
        InstallDocumentDialogs(doc);
    }
    ~DocumentDialogsTest() override { SetFileDialogService(previousFiles); }

    // The file question answers `path`, ticking the read-only box first when asked to; it keeps
    // what it was asked.
    void AnswerFiles(std::optional<std::string> path, bool readOnly = false)
    {
        SetFileDialogService([this, path, readOnly](const FileDialogRequest& r) {
            requests.push_back(r);
            if (readOnly && r.extension) {
                auto* box = r.extension->findChild<QAbstractButton*>();
                if (box)
                    box->click();
            }
            return path;
        });
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages.shown)
            texts.push_back(m.text);
        return texts;
    }

    ScratchFolder scratch;
    ProgramSettings settings;
    ProgramResources resources;
    MessageRecorder messages;
    PictureView view;
    CAPhotoDoc doc;
    std::vector<FileDialogRequest> requests;
    // The service before the test, put back when it ends (the answers capture the test).
    FileDialogService previousFiles{SetFileDialogService({})};
};

// The replace question names the file.
std::string Replace(const std::string& path)
{
    std::string text = LoadStringResource(AFX_IDP_ASK_TO_REPLACE);
    return text.replace(text.find("%s"), 2, fs::path(path).filename().string());
}

} // namespace

TEST_F(DocumentDialogsTest, SaveAsAsksAboutTheCompletedNameAndTakesTheReadOnlyBox)
{
    const std::string typed = scratch / "港", saved = typed + ".pvx";
    ScratchFolder::WriteFile(saved, "older document");
    AnswerFiles(typed);

    // "港" was typed; "港.pvx" exists: the question comes, and No keeps the file.
    messages.answers = {IDNO};
    EXPECT_FALSE(doc.DoSave(std::string()));
    EXPECT_EQ(Texts(), std::vector<std::string>{Replace(saved)});
    EXPECT_EQ(ScratchFolder::ReadFile(saved), "older document");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].extension, nullptr); // the dialog's own controls came along
    EXPECT_EQ(requests[0].title, LoadStringResource(kStrSaveAsTitle));

    messages.shown.clear();
    messages.answers = {IDYES};
    EXPECT_TRUE(doc.DoSave(std::string()));
    EXPECT_EQ(Texts(), std::vector<std::string>{Replace(saved)});
    EXPECT_NE(ScratchFolder::ReadFile(saved), "older document");
    EXPECT_EQ(doc.GetPathName(), saved);
    EXPECT_FALSE(doc.IsReadOnly());

    // The name the dialog confirmed itself is not asked about again; the read-only box asks
    // its own question and the document is saved read-only.
    messages.shown.clear();
    messages.answers = {IDOK};
    AnswerFiles(saved, true);
    EXPECT_TRUE(doc.DoSave(std::string()));
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadStringResource(kMsgSaveReadOnly)});
    EXPECT_TRUE(doc.IsReadOnly());

    // A read-only file under the completed name is refused before any question.
    messages.shown.clear();
    ASSERT_EQ(::chmod(saved.c_str(), 0444), 0);
    const std::string before = ScratchFolder::ReadFile(saved);
    AnswerFiles(typed);
    EXPECT_FALSE(doc.DoSave(std::string()));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.substr(0, saved.size() + 1), saved + "\n");
    EXPECT_NE(messages.shown[0].text, Replace(saved));
    EXPECT_EQ(ScratchFolder::ReadFile(saved), before);
}

TEST_F(DocumentDialogsTest, TheFrameworksDocumentAsksAboutTheCompletedNameToo)
{
    // A plain framework document whose template gives ".txt" to bare names.
    class Notes : public CDocument {
    public:
        bool OnSaveDocument(const std::string& path) override
        {
            ScratchFolder::WriteFile(path, "notes");
            return true;
        }
    };
    static const StringResource strings[] = {{4711, "Notes\n\nNotes\nNotes (*.txt)\n.txt\n"}};
    static const ResourceModule module{strings, {}, {}, {}, {}};
    RegisterResourceModule(&module);
    CDocTemplate notesTemplate(4711, nullptr, nullptr, nullptr);
    auto notes = std::make_unique<Notes>();
    notes->SetDocTemplate(&notesTemplate);
    const std::string typed = scratch / "memo", saved = typed + ".txt";
    ScratchFolder::WriteFile(saved, "keep");
    AnswerFiles(typed);
    messages.answers = {IDNO};
    EXPECT_FALSE(notes->DoSave(std::string()));
    EXPECT_EQ(Texts(), std::vector<std::string>{Replace(saved)});
    EXPECT_EQ(ScratchFolder::ReadFile(saved), "keep");
    messages.answers = {IDYES};
    EXPECT_TRUE(notes->DoSave(std::string()));
    EXPECT_EQ(ScratchFolder::ReadFile(saved), "notes");
    UnregisterResourceModule(&module);
}

TEST_F(DocumentDialogsTest, ThePictureSaveDialogCompletesNamesAndFollowsTheSelectedType)
{
    const std::string filter = "JPEG (*.JPG;*.JPEG)|*.JPG;*.JPEG|TIFF (*.TIF;*.TIFF)|*.TIF;*.TIFF||";
    int quality = 90;
    CFileSaveDlog dialog(&quality, 48, "tif", scratch / "港.tif", filter);
    auto enabled = [&](UINT id) { return dialog.GetPanel()->GetDlgItem(id)->isEnabled(); };
    std::vector<std::string> seen;
    const std::string typed = scratch / "港";
    ScratchFolder::WriteFile(typed + ".JPG", "older picture");
    SetFileDialogService([&](const FileDialogRequest& r) -> std::optional<std::string> {
        EXPECT_EQ(r.filter, "JPEG (*.JPG *.jpg *.JPEG *.jpeg);;TIFF (*.TIF *.tif *.TIFF *.tiff)");
        CDialog* panel = dialog.GetPanel();
        if (!seen.empty()) { // asked again: the type chosen before
            EXPECT_EQ(r.filterIndex, 0);
            *r.chosenFilter = 0;
            return typed;
        }
        EXPECT_EQ(r.filterIndex, 1); // the source's type
        // A 48-bit TIFF source saved as TIFF: the depth is offered (48 bits at first).
        seen.push_back(std::string(enabled(IDC_SAVE_BITS48) ? "bits" : "-") +
                       (panel->IsDlgButtonChecked(IDC_SAVE_BITS48) ? "48" : "24") +
                       (enabled(IDC_SAVE_QUALITY) ? "q" : "-"));
        r.filterChanged(0);
        seen.push_back(std::string(enabled(IDC_SAVE_BITS48) ? "bits" : "-") +
                       (panel->IsDlgButtonChecked(IDC_SAVE_BITS48) ? "48" : "24") +
                       (enabled(IDC_SAVE_QUALITY) ? "q" : "-"));
        r.filterChanged(1);
        seen.push_back(std::string(enabled(IDC_SAVE_BITS48) ? "bits" : "-") +
                       (panel->IsDlgButtonChecked(IDC_SAVE_BITS48) ? "48" : "24") +
                       (enabled(IDC_SAVE_QUALITY) ? "q" : "-"));
        r.filterChanged(0);
        // The slider sets the caller's quality as it moves.
        qobject_cast<QSlider*>(panel->GetDlgItem(IDC_SAVE_QUALITY))->setValue(26);
        EXPECT_EQ(quality, 75);
        EXPECT_EQ(panel->GetDlgItemText(IDC_SAVE_QUALITY_VALUE), "26");
        *r.chosenFilter = 0;
        return typed;
    });
    messages.answers = {IDNO};
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // JPEG leaves the depth to 24 bits; back on TIFF it is offered with 24 bits chosen.
    EXPECT_EQ(seen, (std::vector<std::string>{"bits48-", "-24q", "bits24-"}));
    EXPECT_EQ(Texts(), std::vector<std::string>{Replace(typed + ".JPG")});
    messages.answers = {IDYES};
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), typed + ".JPG");

    EXPECT_EQ(dialog.CompleteName("/a/b.jpeg", 0), "/a/b.jpeg");
    EXPECT_EQ(dialog.CompleteName("/a/b.tif", 0), "/a/b.tif.JPG");
    EXPECT_EQ(dialog.CompleteName("/a.d/b", 1), "/a.d/b.TIF");
    // A typed name too long for the extension is cut to make room for it.
    for (const ChosenName& c : ChosenNames(".TIF"))
        if (c.bare) {
            const std::string completed = dialog.CompleteName("/a.d/" + c.chosen, 1);
            EXPECT_TRUE(completed.starts_with("/a.d/") && IsSavedNameOf(completed.substr(5), c, ".TIF")) << completed;
        }
    // A camera raw source starts on the TIFF entry, whatever its patterns.
    for (const std::string& f : {filter, std::string("JPEG (*.JPG)|*.JPG|TIFF (*.TIF)|*.TIF||")}) {
        CFileSaveDlog raw(&quality, 48, "ZRW", "x", f);
        SetFileDialogService([&](const FileDialogRequest& r) -> std::optional<std::string> {
            EXPECT_EQ(r.filterIndex, 1) << f;
            return std::nullopt;
        });
        EXPECT_EQ(raw.DoModal(), IDCANCEL);
    }
}

namespace {

// A stand-in mail program that keeps the attachments it is handed and then finds no mail account
// (so the program writes a complete message and opens it), and a stand-in opener that keeps that
// message.
class MailStandIn {
public:
    explicit MailStandIn(const ScratchFolder& scratch)
        : m_bin(scratch / "bin"), m_path("PATH", m_bin), m_tmp("TMPDIR", scratch / "tmp")
    {
        fs::create_directories(m_bin);
        fs::create_directories(scratch / "tmp");
        // The attachments are copied while they exist (the mail program reads them later).
        fs::create_directories(scratch / "received");
        Script("xdg-email", "printf '%s\\n' \"$@\" > '" + (scratch / "email-args") +
                                "'\nwhile [ $# -gt 0 ]; do if [ \"$1\" = --attach ]; then /bin/cp \"$2\" '" +
                                (scratch / "received") + "/'; shift; fi; shift; done\nexit 3");
        Script("xdg-open", "/bin/cp \"$1\" '" + (scratch / "sent.eml") + "'");
    }
    ~MailStandIn() { RemoveMailFolders(); }

private:
    void Script(const std::string& name, const std::string& body)
    {
        ScratchFolder::WriteFile(m_bin + "/" + name, "#!/bin/sh\n" + body + "\n");
        ::chmod((m_bin + "/" + name).c_str(), 0755);
    }
    std::string m_bin;
    ScopedEnv m_path;
    ScopedEnv m_tmp;
};

// Answers the mail options dialog when it shows: the attach box set as asked, then the button.
void AnswerMailOptions(QTimer& timer, bool attach, UINT button, std::vector<bool>* shownWith)
{
    QObject::connect(&timer, &QTimer::timeout, [=] {
        auto* options = dynamic_cast<CSendMailDlog*>(QApplication::activeModalWidget());
        if (!options || !options->isVisible())
            return;
        shownWith->push_back(options->IsDlgButtonChecked(IDC_MAIL_ATTACH_READER));
        shownWith->push_back(options->IsDlgButtonChecked(IDC_MAIL_RESIZE));
        if (options->IsDlgButtonChecked(IDC_MAIL_ATTACH_READER) != attach)
            QTest::mouseClick(options->GetDlgItem(IDC_MAIL_ATTACH_READER), Qt::LeftButton);
        QTest::mouseClick(options->GetDlgItem(button), Qt::LeftButton);
    });
    timer.start(5);
}

} // namespace

TEST_F(DocumentDialogsTest, MailOptionsReachTheMailProgramThroughTheMailPath)
{
    MailStandIn mail(scratch);
    const std::string home = scratch / "home";
    fs::create_directories(home + "/Reader");
    ScratchFolder::WriteFile(home + "/Reader/EULA.txt", "使用許諾\r\n");
    settings.SetHome(home);
    const std::string path = scratch / "港の朝.pvx";
    ASSERT_TRUE(doc.DoSave(path));
    GetAppSettings().attachPlayer = 0;
    GetAppSettings().resizeMailImage = 0;

    // Cancel: nothing is sent and the settings stay.
    std::vector<bool> shownWith;
    {
        QTimer timer;
        AnswerMailOptions(timer, true, IDCANCEL, &shownWith);
        doc.OnFileSendMail();
    }
    EXPECT_EQ(shownWith, (std::vector<bool>{false, false}));
    EXPECT_FALSE(fs::exists(scratch / "email-args"));
    EXPECT_EQ(GetAppSettings().attachPlayer, 0);

    // OK with the reader attached: the settings keep the choice, the message carries the
    // document under its name and the reader's licence text.
    shownWith.clear();
    {
        QTimer timer;
        AnswerMailOptions(timer, true, IDOK, &shownWith);
        doc.OnFileSendMail();
    }
    EXPECT_EQ(shownWith, (std::vector<bool>{false, false}));
    EXPECT_EQ(GetAppSettings().attachPlayer, 1);
    EXPECT_EQ(GetAppSettings().resizeMailImage, 0);
    ASSERT_TRUE(fs::exists(scratch / "sent.eml"));
    const std::string parts = scratch / "parts";
    fs::create_directories(parts);
    const std::string out = PythonOracleOutput(
        "import email, email.policy\nmsg = email.message_from_binary_file(open(" + PyString(scratch / "sent.eml") +
        ", 'rb'), policy=email.policy.default)\nprint(msg['Subject'])\nn = 0\nfor part in msg.walk():\n"
        "  if part.get_filename():\n    open(" +
        PyString(parts + "/") + " + str(n), 'wb').write(part.get_payload(decode=True))\n"
                                "    print(part.get_filename()); n += 1\n");
    EXPECT_EQ(out, "港の朝\n港の朝.pvx\nEULA.txt\n");
    EXPECT_EQ(ScratchFolder::ReadFile(parts + "/0"), ScratchFolder::ReadFile(path));
    EXPECT_EQ(ScratchFolder::ReadFile(parts + "/1"), "使用許諾\r\n");
    // The mail program was handed the same files under their names.
    EXPECT_EQ(ScratchFolder::ReadFile(scratch / "received/港の朝.pvx"), ScratchFolder::ReadFile(path));
    EXPECT_EQ(ScratchFolder::ReadFile(scratch / "received/EULA.txt"), "使用許諾\r\n");

    // The next time the dialog opens with the last choices.
    shownWith.clear();
    {
        QTimer timer;
        AnswerMailOptions(timer, true, IDCANCEL, &shownWith);
        doc.OnFileSendMail();
    }
    EXPECT_EQ(shownWith, (std::vector<bool>{true, false}));
}
