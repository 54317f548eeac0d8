// The sound editor on the sound server the test script starts (a null sink and a null
// source): a wave file chosen from the list is played and stopped, a recording made in the
// recording dialog is stored as "New.wav" and then "New~1.wav", a take the folder can't hold
// goes to the user's folder, a write that fails there too is reported and can be retried
// without losing the sound, the list of roots stores into the default folder, a file that is
// no wave file adds nothing (message 6290), and wave files of every PCM sample size are added
// as they are.
#include "ui/editors/SoundAnoEditor.h"

#include "core/format/AnoItem.h"
#include "media/sound/WaveRiff.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/tests/SoundTestWait.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/dialogs/RecDlog.h"
#include "ui/editors/FileListCtrl.h"
#include "ui/editors/tests/EditorTestSupport.h"

#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace editortest;
namespace fs = std::filesystem;

namespace {

// Drives the recording dialog the editor opens: record, stop once some sound came in, then OK
// (or Cancel).
void DriveRecorder(bool ok)
{
    auto state = std::make_shared<int>(0);
    EveryFewMs([state, ok] {
        auto* dialog = ModalDialog<CRecDlog>();
        if (!dialog)
            return false;
        auto click = [dialog](UINT id) {
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog->GetDlgItem(id)), Qt::LeftButton);
        };
        switch (*state) {
        case 0: click(IDC_REC_RECORD); *state = 1; return false;
        case 1:
            if (dialog->GetSound().GetDataSize() < 8000)
                return false;
            click(IDC_REC_STOP);
            *state = 2;
            return false;
        default:
            if (dialog->IsRecording())
                return false;
            click(ok ? IDOK : IDCANCEL);
            return true;
        }
    });
}

std::string Soxi(const std::string& option, const std::string& path)
{
    std::string out = RunCommand({"soxi", option, path}, ErrorOutput::Discarded).output;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class SoundEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const SoundServerOffer offer = AskSoundServerDevices(); !offer.output || !offer.input)
            GTEST_SKIP() << "no sound server (the test script starts one)";
        InstallSoundServerDevices();
        folder = env.Folder("sounds");
        ASSERT_EQ(RunCommand({"sox", "-V1", "-r", "11025", "-n", "-b", "8", "-c", "1", folder + "/tone.wav", "synth", "3", "sine", "440"})
                      .status,
                  0);
        ScratchFolder::WriteFile(folder + "/fake.wav", "RIFF but not really a wave file");
        editor = owner.Host(new CSoundAnoEditor(&owner));
        editor->SetCurrentFolder(folder);
        list = editor->GetFileList();
    }
    void TearDown() override
    {
        delete editor;
        SetSoundDeviceFactory(nullptr);
    }

    void Select(const std::string& label) { ClickItem(list, label); }
    QPushButton* Button(UINT id) { return qobject_cast<QPushButton*>(editor->GetDlgItem(id)); }
    bool Playing() const { return editor->GetSound().IsPlaying(); }

    EditorEnvironment env;
    MessageCatcher messages;
    TestOwner owner;
    std::string folder;
    CSoundAnoEditor* editor = nullptr;
    CFileListCtrl* list = nullptr;
};

TEST_F(SoundEditorTest, ChosenFileIsPlayedAndStopped)
{
    EXPECT_FALSE(Button(IDC_ANO_PLAY)->isEnabled()) << "nothing selected";
    EXPECT_TRUE(Button(IDC_ANO_RECORD)->isEnabled());
    EXPECT_FALSE(Button(IDC_ANO_STOP)->isEnabled());
    Select("tone.wav");
    ASSERT_TRUE(Button(IDC_ANO_PLAY)->isEnabled());
    QTest::mouseClick(Button(IDC_ANO_PLAY), Qt::LeftButton);
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(Button(IDC_ANO_STOP)->isEnabled());
    QTest::mouseClick(Button(IDC_ANO_STOP), Qt::LeftButton);
    EXPECT_FALSE(Playing());
    EXPECT_FALSE(Button(IDC_ANO_STOP)->isEnabled());

    // A double-click plays too and puts the focus on the play button; taking the focus away
    // from it (a click into the list) stops the sound.
    DoubleClickItem(list, "tone.wav");
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(Button(IDC_ANO_PLAY)->hasFocus());
    Select("tone.wav");
    EXPECT_FALSE(Playing());

    // Played to its end, the buttons follow by themselves.
    ASSERT_EQ(RunCommand({"sox", "-V1", "-r", "11025", "-n", "-b", "8", "-c", "1", folder + "/short.wav", "synth", "0.3", "sine", "440"})
                  .status,
              0);
    editor->SetCurrentFolder(folder);
    Select("short.wav");
    QTest::mouseClick(Button(IDC_ANO_PLAY), Qt::LeftButton);
    EXPECT_TRUE(Button(IDC_ANO_STOP)->isEnabled());
    ASSERT_TRUE(SoundTestWait([&] { return !Playing(); }, 20000));
    EXPECT_FALSE(Button(IDC_ANO_STOP)->isEnabled());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(SoundEditorTest, FileThatIsNoWaveIsNotPlayedAndNotAdded)
{
    Select("fake.wav");
    QTest::mouseClick(Button(IDC_ANO_PLAY), Qt::LeftButton);
    EXPECT_FALSE(Playing());
    EXPECT_FALSE(Button(IDC_ANO_STOP)->isEnabled());
    QTest::mouseClick(Button(IDC_ANO_ADD), Qt::LeftButton);
    EXPECT_EQ(owner.Take(), std::vector<UINT>{ID_ADDANOTATION}) << "the sound editor posts at once";

    CAnoItem item;
    EXPECT_FALSE(editor->FillAnnotation(item));
    EXPECT_TRUE(messages.Showed(kWaveImportFailedMessage));
    EXPECT_FALSE(item.HasContent());
    // One that went away after it was listed.
    Select("tone.wav");
    fs::rename(folder + "/tone.wav", folder + "/gone.wav");
    messages.texts.clear();
    EXPECT_FALSE(editor->FillAnnotation(item));
    EXPECT_TRUE(messages.Showed(kWaveImportFailedMessage));
}

TEST_F(SoundEditorTest, WaveFileBecomesASoundAnnotation)
{
    Select("tone.wav");
    CAnoItem item;
    ASSERT_TRUE(editor->FillAnnotation(item));
    EXPECT_EQ(item.GetKind(), kAnoKindSound);
    EXPECT_EQ(item.GetText(), "tone");
    const std::string bytes = ScratchFolder::ReadFile(folder + "/tone.wav");
    EXPECT_EQ(std::string(item.GetAttachment().begin(), item.GetAttachment().end()), bytes);
    EXPECT_TRUE(messages.texts.empty());
}

// What recorders write: PCM of 24 and 32 bits, with the plain tag or the extensible header, is
// added as the file is and played; floating point is refused; a rate no device plays is added
// (the document keeps it) but its play fails instead of ending the program.
TEST_F(SoundEditorTest, EveryPcmSampleSizeIsAddedAsItIsAndPlaysAtDeviceRates)
{
    const WAVEFORMATEX slow = MakePcmFormat(1, 8, 1);
    const std::vector<uint8_t> samples(4, 0x80);
    const std::span<const uint8_t> pieces[] = {samples};
    ScratchFolder::WriteFile(folder + "/slow.wav", *BuildRiffWave(slow, pieces));
    struct Case {
        const char* file;
        const char* sox; // empty: written above
        bool added;
        bool plays;
    };
    const Case cases[] = {
        {"pcm24.wav", "-r 44100 -b 24 -c 2 -t wavpcm", true, true},
        {"pcm32.wav", "-r 22050 -b 32 -c 1 -t wavpcm", true, true},
        {"float.wav", "-r 22050 -e floating-point -b 32 -c 1", false, false},
        {"extensible24.wav", "-r 44100 -b 24 -c 2", true, true}, // sox's own form of it
        {"slow.wav", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder + "/" + c.file;
        if (*c.sox) {
            ASSERT_EQ(RunShellCommand(std::string("sox -V1 -n ") + c.sox + " " + ShellQuoted(path) + " synth 1 sine 440").status, 0);
        }
        editor->SetCurrentFolder(folder);
        Select(c.file);
        QTest::mouseClick(Button(IDC_ANO_PLAY), Qt::LeftButton);
        EXPECT_EQ(Playing(), c.plays);
        QTest::mouseClick(Button(IDC_ANO_STOP), Qt::LeftButton);
        EXPECT_FALSE(Playing());

        messages.texts.clear();
        CAnoItem item;
        EXPECT_EQ(editor->FillAnnotation(item), c.added);
        EXPECT_EQ(messages.Showed(kWaveImportFailedMessage), !c.added);
        if (c.added) {
            const std::string bytes = ScratchFolder::ReadFile(path);
            EXPECT_EQ(std::string(item.GetAttachment().begin(), item.GetAttachment().end()), bytes);
        }
    }
}

TEST_F(SoundEditorTest, ReadOnlyDocumentCannotPlayButCanRecord)
{
    Select("tone.wav");
    editor->SetReadOnly(true);
    EXPECT_FALSE(Button(IDC_ANO_PLAY)->isEnabled());
    EXPECT_FALSE(Button(IDC_ANO_ADD)->isEnabled());
    EXPECT_TRUE(Button(IDC_ANO_RECORD)->isEnabled());
    EXPECT_TRUE(Button(IDC_ANO_CLEAR)->isEnabled()) << "the owner's rule, with an area drawn";
    QTest::mouseClick(Button(IDC_ANO_CLEAR), Qt::LeftButton);
    EXPECT_EQ(list->GetSelectedItem(), -1);
    EXPECT_EQ(owner.Take(), std::vector<UINT>{ID_CLEARANOTATION});
}

TEST_F(SoundEditorTest, RecordingsAreStoredAsNewFilesOnce)
{
    for (const char* name : {"New.wav", "New~1.wav"}) {
        SCOPED_TRACE(name);
        DriveRecorder(true);
        QTest::mouseClick(Button(IDC_ANO_RECORD), Qt::LeftButton);
        const std::string path = folder + "/" + name;
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(Soxi("-r", path), "11025");
        EXPECT_EQ(Soxi("-b", path), "8");
        EXPECT_EQ(Soxi("-c", path), "1");
        EXPECT_NE(Soxi("-s", path), "0");
        // The new file is selected, shown and ready to be added.
        EXPECT_EQ(editor->GetText(), path);
        // The window's focus (it becomes active again after the dialog when the platform says so).
        EXPECT_EQ(owner.focusWidget(), list);
        EXPECT_TRUE(Button(IDC_ANO_ADD)->isEnabled());
    }
    // A recording the user cancels leaves no file.
    DriveRecorder(false);
    QTest::mouseClick(Button(IDC_ANO_RECORD), Qt::LeftButton);
    std::vector<std::string> recordings;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("New", 0) == 0)
            recordings.push_back(e.path().filename().string());
    std::sort(recordings.begin(), recordings.end());
    EXPECT_EQ(recordings, (std::vector<std::string>{"New.wav", "New~1.wav"}));
    EXPECT_TRUE(messages.texts.empty());
}

// A folder that can't be written into hands the take to the user's folder, which is shown;
// only when that fails too is the user told, with the choice to retry, and the take is kept.
TEST_F(SoundEditorTest, ATakeTheFolderCannotHoldGoesToTheUsersFolder)
{
    // The folder goes away while it is shown: the write there fails.
    const std::string gone = env.Folder("gone");
    editor->SetCurrentFolder(gone);
    fs::remove(gone);
    const std::string home = QDir::homePath().toStdString();
    DriveRecorder(true);
    QTest::mouseClick(Button(IDC_ANO_RECORD), Qt::LeftButton);
    EXPECT_TRUE(messages.texts.empty());
    ASSERT_TRUE(fs::exists(home + "/New.wav"));
    EXPECT_NE(Soxi("-s", home + "/New.wav"), "0");
    EXPECT_EQ(editor->GetCurrentFolder(), home) << "the folder written to is shown";
    EXPECT_EQ(editor->GetText(), home + "/New.wav");

    // Neither folder takes it: reported, and the recording is kept.
    const std::string lost = env.Folder("lost");
    editor->SetCurrentFolder(lost);
    fs::remove(lost);
    ScopedEnv noHome("HOME", env.Scratch() / "no-home");
    messages.answers = {IDCANCEL};
    DriveRecorder(true);
    QTest::mouseClick(Button(IDC_ANO_RECORD), Qt::LeftButton);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.Showed(CSoundAnoEditor::kWriteFailedMessage));
    EXPECT_EQ(messages.types.back() & 0xF, MB_RETRYCANCEL);
    EXPECT_GT(editor->GetSound().GetDataSize(), 0u) << "the recording is kept";

    // Retried after the folder is back: the kept sound is written there.
    messages.texts.clear();
    messages.answers = {IDRETRY};
    int shown = 0;
    messages.onShow = [&] {
        if (++shown == 1)
            fs::create_directories(lost);
    };
    DriveRecorder(true);
    QTest::mouseClick(Button(IDC_ANO_RECORD), Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(fs::exists(lost + "/New.wav"));
    EXPECT_NE(Soxi("-s", lost + "/New.wav"), "0");
    EXPECT_EQ(editor->GetText(), lost + "/New.wav");
}

TEST_F(SoundEditorTest, RecordingWithTheRootsShownGoesToTheDefaultFolder)
{
    const std::string standard = env.Folder("standard");
    WriteSettingString(7, "SoundAnoDefault", standard);
    editor->SetCurrentFolder("");
    ASSERT_EQ(list->GetFolderCount(), list->GetItemCount());
    DriveRecorder(true);
    QTest::mouseClick(Button(IDC_ANO_RECORD), Qt::LeftButton);
    EXPECT_TRUE(fs::exists(standard + "/New.wav"));
    EXPECT_FALSE(fs::exists("New.wav")) << "nothing lands in the working directory";
    EXPECT_EQ(editor->GetCurrentFolder(), standard) << "the folder written to is shown";
    EXPECT_EQ(editor->GetText(), standard + "/New.wav");
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(SoundEditorTest, LayoutStacksTheButtonsInTheRightColumn)
{
    for (const QSize size : {QSize(600, 260), QSize(400, 240)}) {
        SCOPED_TRACE(size.width());
        editor->resize(size);
        const QRect play = Button(IDC_ANO_PLAY)->geometry();
        const QRect record = Button(IDC_ANO_RECORD)->geometry();
        const QRect up = Button(IDC_ANO_UP)->geometry();
        const QRect add = Button(IDC_ANO_ADD)->geometry();
        EXPECT_EQ(play.bottomRight(), QPoint(size.width() - 6, size.height() - 6));
        EXPECT_EQ(record.left(), play.left());
        EXPECT_EQ(record.bottom(), play.top() - 6);
        EXPECT_EQ(up.right(), play.left() - 6);
        EXPECT_EQ(up.top(), 5);
        EXPECT_EQ(Button(IDC_ANO_STOP)->geometry().topLeft(), QPoint(play.left(), 5));
        EXPECT_EQ(add.topLeft(), QPoint(play.left(), up.bottom() + 6));
        EXPECT_EQ(Button(IDC_ANO_CLEAR)->geometry().top(), add.bottom() + 6);
        EXPECT_EQ(list->geometry(), QRect(5, up.bottom() + 6, up.right() - 4, size.height() - 5 - up.bottom() - 6));
    }
    EXPECT_EQ(editor->GetMinHeight(), 4 * Button(IDC_ANO_PLAY)->height() + Button(IDC_ANO_UP)->height() + 30);
}

} // namespace
