// Each editor once in a real window on the X server, driven with the server's pointer and
// keyboard: text typed and added, a picture chosen with its preview, a wave file played and a
// recording made in the recording dialog stored. Screenshots of each are kept.
#include "ui/editors/ImageAnoEditor.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/editors/SoundAnoEditor.h"
#include "ui/editors/TextAnoEditor.h"

#include "media/draw/ColorScheme.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "ui/dialogs/RecDlog.h"
#include "ui/editors/FileListCtrl.h"
#include "ui/editors/tests/EditorTestSupport.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace editortest;
namespace fs = std::filesystem;

namespace {

bool XClickAt(QWidget* widget, QPoint local, const char* clicks = "1")
{
    const QPoint p = widget->mapToGlobal(local);
    return RunXdoTool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "--repeat", clicks,
                       "--delay", "80", "1"}) == 0;
}

bool XClick(QWidget* widget)
{
    // Clicks once at the widget's centre, in the widget's own coordinates.
    return XClickAt(widget, widget->rect().center());
}

bool XClickItem(CFileListCtrl* list, const std::string& label, const char* clicks = "1")
{
    // The item's centre is given in viewport coordinates, so the viewport, not the list itself,
    // maps it to the screen.
    return XClickAt(list->viewport(), ItemCentre(list, label), clicks);
}

class EditorsOnX : public ::testing::Test {
protected:
    // The default dialog background is set for this fixture's lifetime and reset to kNoColor in
    // the destructor, so tests run afterwards start without it.
    EditorsOnX() { CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE)); }
    ~EditorsOnX() override { CDialogEx::SetDefaultBkColor(kNoColor); }

    template <class Editor>
    Editor* Show(Editor* editor, QSize size)
    {
        owner.setWindowTitle(QStringLiteral("editor"));
        // The owner window is 20 pixels larger than the editor each way, and a fixed position
        // keeps the screenshots alike.
        owner.resize(size + QSize(20, 20));
        owner.move(40, 40);
        owner.Host(editor, size);
        // Pointer clicks need a mapped window; EXPECT rather than ASSERT, so the editor is still
        // returned when the wait fails.
        EXPECT_TRUE(WaitUntilShown(&owner));
        return editor;
    }
    // qobject_cast yields null if the item is not a QPushButton; callers use the result without
    // checking.
    QPushButton* Button(UINT id) { return qobject_cast<QPushButton*>(owner.editor->GetDlgItem(id)); }

    EditorEnvironment env;
    MessageCatcher messages;
    TestOwner owner;
};

TEST_F(EditorsOnX, TextTypedAndAdded)
{
    auto* editor = Show(new CTextAnoEditor(&owner), QSize(480, 120));
    ASSERT_TRUE(XClick(editor->GetEdit()));
    // xdotool types into whichever window has keyboard focus, so typing waits until the edit has
    // it.
    ASSERT_TRUE(WaitUntil([&] { return editor->GetEdit()->hasFocus(); }));
    ASSERT_EQ(RunXdoTool({"type", "--delay", "20", "Harbour at dawn"}), 0);
    ASSERT_EQ(RunXdoTool({"key", "Return"}), 0);
    ASSERT_EQ(RunXdoTool({"type", "--delay", "20", "second line"}), 0);
    // The Return key shows up in the text as a single newline between the two typed lines.
    ASSERT_TRUE(WaitUntil([&] { return editor->GetText() == "Harbour at dawn\nsecond line"; }))
        << editor->GetText();
    ASSERT_TRUE(WaitUntil([&] { return Button(IDC_ANO_ADD)->isEnabled(); }));
    SaveScreenScreenshot(&owner, "editors_text");
    ASSERT_TRUE(XClick(Button(IDC_ANO_ADD)));
    ASSERT_TRUE(WaitUntil([&] { return !owner.received.empty(); }));
    EXPECT_EQ(owner.Take(), std::vector<UINT>{ID_ADDANOTATION});
    // Escape is sent to the focused editor; after a 100 ms pause the editor must still be visible.
    EXPECT_EQ(RunXdoTool({"key", "Escape"}), 0);
    QTest::qWait(100);
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(EditorsOnX, PictureChosenWithItsPreview)
{
    const std::string folder = env.Folder("pictures");
    fs::create_directories(folder + "/holiday");
    ASSERT_EQ(RunPythonOracle("import sys\nfrom PIL import Image, ImageDraw\n"
                              "im = Image.new('RGB', (320, 240), (40, 90, 160))\n"
                              "d = ImageDraw.Draw(im)\n"
                              "d.ellipse((100, 60, 220, 180), fill=(240, 200, 40))\n"
                              "im.save(sys.argv[1] + '/sunset.jpg', quality=90)\n"
                              "im.transpose(Image.FLIP_TOP_BOTTOM).save(sys.argv[1] + '/lake.tif')\n",
                              {folder})
                  .status,
              0);
    auto* editor = Show(new CImageAnoEditor(&owner), QSize(560, 240));
    editor->SetCurrentFolder(folder);
    CFileListCtrl* list = editor->GetFileList();
    ASSERT_TRUE(XClickItem(list, "sunset.jpg"));
    // Building the preview may take up to 5000 ms here, longer than the other waits allow.
    ASSERT_TRUE(WaitUntil([&] { return editor->GetPreview().IsValid(); }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return Button(IDC_ANO_ADD)->isEnabled(); }));
    SaveScreenScreenshot(&owner, "editors_image");
    ASSERT_TRUE(XClick(Button(IDC_ANO_ADD)));
    ASSERT_TRUE(WaitUntil([&] { return !owner.received.empty(); }));
    EXPECT_EQ(owner.Take(), std::vector<UINT>{ID_ADDANOTATION});
    // Into a folder by double-click, and back up.
    ASSERT_TRUE(XClickItem(list, "holiday", "2"));
    ASSERT_TRUE(WaitUntil([&] { return editor->GetCurrentFolder() == folder + "/holiday"; }));
    ASSERT_TRUE(XClick(Button(IDC_ANO_UP)));
    ASSERT_TRUE(WaitUntil([&] { return editor->GetCurrentFolder() == folder; }));
    // Going up to another folder leaves no preview behind.
    EXPECT_FALSE(editor->GetPreview().IsValid());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(EditorsOnX, WaveFilePlayedAndRecordingStored)
{
    // The test is skipped if the server offers no output or no input device, since both playing
    // and recording need one.
    if (const SoundServerOffer offer = AskSoundServerDevices(); !offer.output || !offer.input)
        GTEST_SKIP() << "no sound server (the test script starts one)";
    InstallSoundServerDevices();
    const std::string folder = env.Folder("sounds");
    // Four seconds of a 440 Hz sine, 11025 Hz, 8-bit mono: one second is 11025 samples of one
    // byte, 11025 bytes.
    ASSERT_EQ(RunCommand({"sox", "-V1", "-r", "11025", "-n", "-b", "8", "-c", "1", folder + "/gulls.wav", "synth", "4", "sine", "440"})
                  .status,
              0);
    auto* editor = Show(new CSoundAnoEditor(&owner), QSize(560, 250));
    editor->SetCurrentFolder(folder);
    CFileListCtrl* list = editor->GetFileList();
    ASSERT_TRUE(XClickItem(list, "gulls.wav"));
    ASSERT_TRUE(WaitUntil([&] { return Button(IDC_ANO_PLAY)->isEnabled(); }));
    ASSERT_TRUE(XClick(Button(IDC_ANO_PLAY)));
    ASSERT_TRUE(WaitUntil([&] { return editor->GetSound().IsPlaying(); }));
    ASSERT_TRUE(WaitUntil([&] { return Button(IDC_ANO_STOP)->isEnabled(); }));
    SaveScreenScreenshot(&owner, "editors_sound_playing");
    ASSERT_TRUE(XClick(Button(IDC_ANO_STOP)));
    ASSERT_TRUE(WaitUntil([&] { return !editor->GetSound().IsPlaying(); }));

    // The recording dialog, driven with the server's pointer from inside its modal loop:
    // record, stop once a second of sound came in, OK.
    int step = 0;
    // The callback is set up before the record click, because that click opens the modal dialog
    // and does not return until it closes; it returns true once it has pressed OK. Step 0 presses
    // record, step 1 waits for 11025 bytes (one second at this format) and presses stop, and the
    // last step waits for recording to end before OK. Stop and OK therefore never come in the same
    // call.
    EveryFewMs([&] {
        auto* dialog = ModalDialog<CRecDlog>();
        if (!dialog || !dialog->isVisible())
            return false;
        switch (step) {
        case 0: ++step; XClick(dialog->GetDlgItem(IDC_REC_RECORD)); return false;
        case 1:
            if (dialog->GetSound().GetDataSize() < 11025)
                return false;
            SaveScreenScreenshot(dialog, "editors_sound_recording_dialog");
            ++step;
            XClick(dialog->GetDlgItem(IDC_REC_STOP));
            return false;
        default:
            if (dialog->IsRecording())
                return false;
            XClick(dialog->GetDlgItem(IDOK));
            ++step;
            return true;
        }
    });
    ASSERT_TRUE(XClick(Button(IDC_ANO_RECORD)));
    // The recording is stored as New.wav in the shown folder; up to 30000 ms are allowed.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder + "/New.wav"); }, 30000));
    // A step count of 3 shows that all three stages ran, ending with OK.
    EXPECT_EQ(step, 3);
    ASSERT_TRUE(WaitUntil([&] { return editor->GetText() == folder + "/New.wav"; }));
    SaveScreenScreenshot(&owner, "editors_sound_recorded");
    // The editor is deleted before the device factory is reset to null.
    delete editor;
    SetSoundDeviceFactory(nullptr);
}

} // namespace
