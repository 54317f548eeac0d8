// The sound tab of VelostraPI in a real window on the X server, used with the server's own
// pointer and keyboard as a person does: an area drawn on the photo, a recording made in the
// recording dialog and the dialog closed by a click on OK, by Enter or by Cancel, the add
// button following the drawn area, and recordings written where the user's files belong.
// Needs the test script's sound server and X server.
#include "ui/program/tests/AnnotationFlow.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/program/tests/ProgramSession.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "controls/tabctrl/TabCtrlEx.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/AnoCommandIds.h"
#include "ui/dialogs/RecDlog.h"
#include "ui/editors/FileListCtrl.h"
#include "ui/editors/SoundAnoEditor.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

QStringList MoveTo(QPoint global)
{
    return {"mousemove", QString::number(global.x()), QString::number(global.y())};
}

// Clicks with the server's pointer at a point of the widget (its centre by default).
void XClick(QWidget* widget, QPoint at = QPoint(-1, -1), const char* clicks = "1")
{
    ASSERT_NE(widget, nullptr);
    const QPoint local = at.x() < 0 ? widget->rect().center() : at;
    ASSERT_EQ(RunXdoTool(MoveTo(widget->mapToGlobal(local)) << "click" << "--repeat" << clicks << "--delay" << "80" << "1"), 0);
}

class SoundTabOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AskSoundServerDevices().input)
            GTEST_SKIP() << "no sound server (the test script starts one)";
        files = MakeFlowFiles(scratch.Path());
        ASSERT_TRUE(session.Start({files.photo}));
        ASSERT_TRUE(WaitUntilShown(&session.Frame()));
    }

    // A picture point on the screen.
    QPoint Screen(POINT picture)
    {
        CImageCtrl& ctrl = session.Picture();
        const POINT client = ctrl.ImageToClient(picture);
        return ctrl.mapToGlobal(QPoint(client.x, client.y) + ctrl.GetClientOrigin());
    }
    // The pointer moved over the picture in steps apart in time, as a hand moves it.
    void Wander(std::initializer_list<POINT> points)
    {
        for (const POINT p : points) {
            ASSERT_EQ(RunXdoTool(MoveTo(Screen(p))), 0);
            QTest::qWait(40);
        }
    }
    // Drags a rectangle on the picture with the rectangle tool.
    void DrawArea(POINT from, POINT to)
    {
        ASSERT_EQ(RunXdoTool(MoveTo(Screen(from)) << "mousedown" << "1"), 0);
        for (int i = 1; i <= 5; ++i) {
            ASSERT_EQ(RunXdoTool(MoveTo(Screen(POINT{from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5}))), 0);
            QTest::qWait(40);
        }
        ASSERT_EQ(RunXdoTool({"mouseup", "1"}), 0);
        ASSERT_TRUE(WaitUntil([&] {
            return !session.Picture().IsDragging() && !session.ImgPane().GetFirstArea().GetRect().IsEmpty();
        }));
    }
    void ClickSoundTab()
    {
        CTabCtrlEx* tabs = session.ImgPane().GetTabCtrl();
        RECT r{};
        ASSERT_TRUE(tabs->GetItemRect(APhotoImgPane::kSoundTab, &r));
        XClick(tabs, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        ASSERT_TRUE(WaitUntil([&] { return Editor()->isVisible(); }));
    }
    CSoundAnoEditor* Editor()
    {
        return dynamic_cast<CSoundAnoEditor*>(session.ImgPane().GetEditor(APhotoImgPane::kSoundTab));
    }
    QAbstractButton* EditorButton(UINT id) { return qobject_cast<QAbstractButton*>(Editor()->GetDlgItem(id)); }
    // Clicks (or double-clicks) an entry of the sound tab's list.
    void ClickFile(const std::string& name, const char* clicks = "1")
    {
        CFileListCtrl* list = Editor()->GetFileList();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().toStdString() == name)
                return XClick(list->viewport(), list->visualItemRect(list->item(i)).center(), clicks);
        ADD_FAILURE() << name << " is not listed";
    }
    bool AddEnabled() { return EditorButton(IDC_ANO_ADD)->isEnabled(); }

    enum class Close { OkByMouse, OkByEnter, CancelByMouse };
    // Record, a second of sound, Stop, the pointer across the dialog and the picture, then the
    // dialog closed as asked; each step with the server's pointer or keyboard.
    void Record(Close close, const std::string& shot)
    {
        int phase = 0;
        session.OnNextDialog([&](QWidget* modal) {
            auto* dialog = dynamic_cast<CRecDlog*>(modal);
            if (!dialog || !dialog->isVisible())
                return false;
            auto button = [dialog](UINT id) { return dialog->GetDlgItem(id); };
            switch (phase) {
            case 0:
                if (!button(IDC_REC_RECORD)->isEnabled())
                    return false;
                XClick(button(IDC_REC_RECORD));
                ++phase;
                return false;
            case 1:
                if (dialog->GetSound().GetDataSize() < 11025)
                    return false;
                XClick(button(IDC_REC_STOP));
                ++phase;
                return false;
            default:
                if (dialog->IsRecording() || !button(IDOK)->isEnabled())
                    return false;
                for (QWidget* over : {button(IDC_REC_PLAY), button(IDC_REC_STATUS), button(IDCANCEL), button(IDOK)})
                    if (over)
                        RunXdoTool(MoveTo(over->mapToGlobal(over->rect().center())));
                Wander({POINT{900, 500}, POINT{1300, 900}, POINT{200, 1000}});
                SaveScreenScreenshot(dialog, shot + "_dialog");
                if (close == Close::OkByEnter)
                    RunXdoTool({"key", "Return"});
                else
                    XClick(button(close == Close::OkByMouse ? IDOK : IDCANCEL));
                ++phase;
                return true;
            }
        }, 30000);
        XClick(EditorButton(IDC_ANO_RECORD));
        ASSERT_TRUE(WaitUntil([&] { return phase == 3 && !QApplication::activeModalWidget(); }, 40000));
        ProgramSession::Pump(200);
    }

    ScratchFolder scratch;
    AnnotatedPhoto files;
    ProgramSession session{scratch.Path()};
};

// However the recording dialog closes, the area drawn before stays while the pointer goes on
// across the picture and the outline, and a recording taken with OK is added to that area.
TEST_F(SoundTabOnX, TheDrawnAreaOutlivesTheRecordingDialog)
{
    const struct {
        Close close;
        const char* name;
    } cases[] = {{Close::OkByMouse, "ok_by_mouse"}, {Close::OkByEnter, "ok_by_enter"}, {Close::CancelByMouse, "cancel"}};
    size_t added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shot = std::string("soundtab_") + c.name;
        Wander({POINT{300, 300}, POINT{700, 500}, POINT{1100, 800}});
        DrawArea(POINT{400, 300}, POINT{900, 700});
        const CAnoArea drawn = session.ImgPane().GetFirstArea();
        ClickSoundTab();
        Wander({POINT{500, 400}, POINT{1400, 1100}, POINT{100, 100}});
        Record(c.close, shot);
        // On to the add button, through the outline and over the picture.
        QWidget* outline = session.CommentPane().GetTree()->viewport();
        for (const QPoint at : {QPoint(40, 10), QPoint(outline->width() / 2, outline->height() / 2),
                                QPoint(outline->width() - 10, outline->height() - 10)}) {
            ASSERT_EQ(RunXdoTool(MoveTo(outline->mapToGlobal(at))), 0);
            QTest::qWait(40);
        }
        Wander({POINT{1500, 100}, POINT{800, 600}});
        ASSERT_EQ(RunXdoTool(MoveTo(EditorButton(IDC_ANO_CLEAR)->mapToGlobal(QPoint(5, 5)))), 0);
        ProgramSession::Pump(400); // the outline's and the picture's leave checks
        SaveScreenScreenshot(&session.Frame(), shot + "_after");
        EXPECT_EQ(session.ImgPane().GetFirstArea(), drawn);
        // The add button as the rule has it: an area and a chosen file.
        const bool chosen = !Editor()->GetSelectedFile().empty();
        EXPECT_TRUE(chosen || c.close == Close::CancelByMouse);
        EXPECT_EQ(EditorButton(IDC_ANO_ADD)->isEnabled(), chosen);
        if (c.close == Close::CancelByMouse)
            continue;
        XClick(EditorButton(IDC_ANO_ADD));
        if (!WaitUntil([&] { return session.Outline().size() == added + 1; })) {
            ADD_FAILURE() << "nothing was added";
            continue;
        }
        EXPECT_EQ(session.Outline()[added].GetItem().GetArea(), drawn);
        EXPECT_EQ(session.Outline()[added].GetItem().GetKind(), kAnoKindSound);
        ++added;
    }
    EXPECT_EQ(added, 2u);
    EXPECT_TRUE(session.messages.empty());
}

// The add button is pressable exactly when pressing it adds, on every step: with an area on
// the picture and a chosen file. It follows the area as it is drawn, cleared with クリア,
// shown by the pointer over an annotation and taken away again when the pointer leaves.
TEST_F(SoundTabOnX, AddIsEnabledOnlyWithAnArea)
{
    ClickSoundTab();
    const std::string folder = Editor()->GetCurrentFolder();
    for (const char* name : {"gulls", "waves"})
        ASSERT_EQ(RunCommand({"sox", "-V1", "-r", "11025", "-n", "-b", "8", "-c", "1", folder + "/" + name + ".wav", "synth", "1", "sine", "440"})
                      .status,
                  0);
    Editor()->SetCurrentFolder(folder);
    auto expectRule = [&](const char* step) {
        ProgramSession::Pump(100);
        const bool area = !session.ImgPane().GetFirstArea().GetRect().IsEmpty();
        const bool chosen = !Editor()->GetSelectedFile().empty();
        EXPECT_EQ(AddEnabled(), area && chosen) << step << ": area " << area << ", file " << chosen;
    };

    ClickFile("gulls.wav");
    ASSERT_TRUE(WaitUntil([&] { return !Editor()->GetSelectedFile().empty(); }));
    expectRule("a file without an area");
    SaveScreenScreenshot(&session.Frame(), "soundtab_add_without_area");
    DrawArea(POINT{200, 200}, POINT{700, 600});
    expectRule("an area drawn");
    const CAnoArea drawn = session.ImgPane().GetFirstArea();
    XClick(EditorButton(IDC_ANO_ADD));
    ASSERT_TRUE(WaitUntil([&] { return session.Outline().size() == 1; }));

    XClick(EditorButton(IDC_ANO_CLEAR));
    ASSERT_TRUE(WaitUntil([&] { return session.ImgPane().GetFirstArea().GetRect().IsEmpty(); }));
    expectRule("cleared");
    ClickFile("gulls.wav");
    ASSERT_TRUE(WaitUntil([&] { return !Editor()->GetSelectedFile().empty(); }));
    expectRule("a file chosen again");

    // The pointer over the annotation shows its area; the next file is chosen with the keyboard.
    Wander({POINT{400, 400}, POINT{420, 410}, POINT{440, 420}});
    ASSERT_TRUE(WaitUntil([&] { return session.ImgPane().GetFirstArea() == drawn; }));
    expectRule("the pointer over an annotation");
    ASSERT_EQ(RunXdoTool({"key", "Down"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return Editor()->GetSelectedFile() == folder + "/waves.wav"; }));
    expectRule("the next file chosen by key");
    SaveScreenScreenshot(&session.Frame(), "soundtab_add_over_annotation");

    // On to the add button: the area goes with the pointer, and so does the button.
    ASSERT_EQ(RunXdoTool(MoveTo(EditorButton(IDC_ANO_ADD)->mapToGlobal(QPoint(5, 5)))), 0);
    ASSERT_TRUE(WaitUntil([&] { return session.ImgPane().GetFirstArea().GetRect().IsEmpty(); }));
    expectRule("the pointer left the picture");
    SaveScreenScreenshot(&session.Frame(), "soundtab_add_after_leaving");
    XClick(EditorButton(IDC_ANO_ADD));
    ProgramSession::Pump(200);
    EXPECT_EQ(session.Outline().size(), 1u);
    EXPECT_TRUE(session.messages.empty());
}

// With nothing remembered the sound tab shows the user's music folder. A recording made while
// it shows a folder nobody may write into (a system folder, as the program's own is once
// installed) is written into the music folder, which is then shown with the take selected.
TEST_F(SoundTabOnX, ARecordingTheFolderCannotTakeGoesToTheMusicFolder)
{
    const std::string music = scratch.Path() + "/home/Music";
    ClickSoundTab();
    EXPECT_EQ(Editor()->GetCurrentFolder(), music);
    SaveScreenScreenshot(&session.Frame(), "soundtab_music_folder");
    // Up to the root with the up button, and into /proc, which takes no file.
    while (Editor()->GetCurrentFolder() != "/") {
        const std::string before = Editor()->GetCurrentFolder();
        XClick(EditorButton(IDC_ANO_UP));
        ASSERT_TRUE(WaitUntil([&] { return Editor()->GetCurrentFolder() != before; }));
    }
    ClickFile("proc", "2");
    ASSERT_TRUE(WaitUntil([&] { return Editor()->GetCurrentFolder() == "/proc"; }));

    DrawArea(POINT{400, 300}, POINT{900, 700});
    Record(Close::OkByMouse, "soundtab_unwritable");
    EXPECT_TRUE(session.messages.empty());
    EXPECT_TRUE(fs::exists(music + "/New.wav"));
    EXPECT_EQ(Editor()->GetCurrentFolder(), music) << "the folder written to is shown";
    EXPECT_EQ(Editor()->GetSelectedFile(), music + "/New.wav");
    SaveScreenScreenshot(&session.Frame(), "soundtab_unwritable_after");
    XClick(EditorButton(IDC_ANO_ADD));
    EXPECT_TRUE(WaitUntil([&] { return session.Outline().size() == 1; }));
}

// While a sound plays, the first click on another button stops it (the focus leaves what
// played it) and still does what the button does: 録音 opens the recording dialog on every
// try, whether the sound tab's list or an outline entry was playing.
TEST_F(SoundTabOnX, AClickThatStopsASoundStillPressesItsButton)
{
    ClickSoundTab();
    const std::string folder = Editor()->GetCurrentFolder();
    ASSERT_EQ(RunCommand({"sox", "-V1", "-r", "11025", "-n", "-b", "8", "-c", "1", folder + "/long.wav", "synth", "5", "sine", "440"})
                  .status,
              0);
    Editor()->SetCurrentFolder(folder);
    auto recordOpensItsDialog = [&](const std::string& what) {
        bool opened = false;
        session.OnNextDialog([&](QWidget* modal) {
            auto* dialog = dynamic_cast<CRecDlog*>(modal);
            if (!dialog || !dialog->isVisible())
                return false;
            opened = true;
            dialog->EndDialog(IDCANCEL);
            return true;
        }, 4000);
        XClick(EditorButton(IDC_ANO_RECORD));
        EXPECT_TRUE(WaitUntil([&] { return opened && !QApplication::activeModalWidget(); }, 6000))
            << what << ": the click that stopped the sound did not open the recording dialog";
    };

    recordOpensItsDialog("nothing playing");
    constexpr int kTries = 4;
    for (int i = 0; i < kTries; ++i) {
        ClickFile("long.wav", "2");
        ASSERT_TRUE(WaitUntil([&] { return EditorButton(IDC_ANO_STOP)->isEnabled(); }, 5000)) << "the file plays";
        recordOpensItsDialog("the list's file playing, try " + std::to_string(i + 1));
        EXPECT_FALSE(EditorButton(IDC_ANO_STOP)->isEnabled()) << "the sound stopped";
    }

    DrawArea(POINT{200, 200}, POINT{700, 600});
    ClickFile("long.wav");
    ASSERT_TRUE(WaitUntil([&] { return AddEnabled(); }));
    XClick(EditorButton(IDC_ANO_ADD));
    ASSERT_TRUE(WaitUntil([&] { return session.Outline().size() == 1; }));
    CAPhotoTree* tree = session.CommentPane().GetTree();
    for (int i = 0; i < kTries; ++i) {
        const RECT row = tree->GetTextRect(1);
        XClick(tree->viewport(), QPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2), "2");
        ASSERT_TRUE(WaitUntil([&] { return session.CommentPane().IsPlaying(); }, 5000)) << "the entry plays";
        recordOpensItsDialog("the outline's entry playing, try " + std::to_string(i + 1));
        EXPECT_FALSE(session.CommentPane().IsPlaying()) << "the sound stopped";
    }
    EXPECT_TRUE(session.messages.empty());

    // 終了 while the entry plays: one click ends the program (the new entry is not kept).
    const RECT row = tree->GetTextRect(1);
    XClick(tree->viewport(), QPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2), "2");
    ASSERT_TRUE(WaitUntil([&] { return session.CommentPane().IsPlaying(); }, 5000)) << "the entry plays";
    session.answer = IDNO;
    QPointer<QWidget> frame = &session.Frame();
    XClick(session.CommentPane().GetDlgItem(1016));
    EXPECT_TRUE(WaitUntil([&] { return !frame || !frame->isVisible(); }, 5000)) << "one click on 終了 ends the program";
    EXPECT_EQ(session.messages.size(), 1u) << "the question to save the changed document";
}

// The help page the program shows says what the add button does.
TEST(SoundTabHelp, TheHelpPageSaysAnAnnotationNeedsAnArea)
{
    const std::span<const uint8_t> page = VelostraPIHelpPage();
    const std::string text(page.begin(), page.end());
    EXPECT_EQ(text.find("画像全体が関連領域"), std::string::npos);
    EXPECT_NE(text.find("領域を描くまで［追加］は選べません"), std::string::npos);
}

} // namespace
