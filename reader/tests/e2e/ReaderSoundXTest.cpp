// Both programs play a document's sound annotations as a person double-clicks through them
// with the X server's own pointer, on the test script's sound server: sounds of several formats
// faster than they end, round after round, a sound at a rate no device plays, and PCM of 24
// bits. The program keeps answering, the last sound plays, and its stream closes when it ends.
// On a sound server of the test's own, that starts after the reader and ends during a play, a
// play fails while the server is away and plays once it is back. A sound ends with its document
// however another replaces it, the focus left on the outline.
#include "ui/program/tests/ProgramSession.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "media/sound/WaveRiff.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/SoundServerConnection.h"
#include "platform/gui/tests/PrivateSoundServer.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/Registry.h"
#include "platform/system/testsupport/RunCommand.h"
#include "reader/ReaderApp.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/program/ProgramWindows.h"
#include "ui/view/APhotoView.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

struct Sound {
    const char* file;
    const char* sox; // empty: a 1 Hz sound, written here (sox makes no such file)
};

// The rows of the outline, in order: seven formats a camera or a recorder writes, then PCM of
// 24 bits and a rate no device plays.
const Sound kSounds[] = {
    {"u8-11k.wav", "-r 11025 -b 8 -c 1"},     {"s16-16k.wav", "-r 16000 -b 16 -c 1"},
    {"s16-22k.wav", "-r 22050 -b 16 -c 1"},   {"s16-32k.wav", "-r 32000 -b 16 -c 1"},
    {"s16-44k.wav", "-r 44100 -b 16 -c 1"},   {"s16-48k-st.wav", "-r 48000 -b 16 -c 2"},
    {"u8-8k-st.wav", "-r 8000 -b 8 -c 2"},    {"s24-44k-st.wav", "-r 44100 -b 24 -c 2 -t wavpcm"},
    {"u8-1hz.wav", ""},
};
constexpr int kQuickRows = 7;
constexpr int kPcm24Row = 8;
constexpr int kOneHertzRow = 9;

std::string MakeSoundDocument(const std::string& folder, std::span<const Sound> sounds, const char* seconds)
{
    CAPhotoContent content;
    CImageBuffer& picture = content.GetMainImage();
    EXPECT_TRUE(picture.Create(kStorageHeap, SIZE{320, 240}, kImageTypeBgr24));
    picture.Fill(120);
    for (const Sound& s : sounds) {
        const std::string path = folder + "/" + s.file;
        if (*s.sox) {
            EXPECT_EQ(RunShellCommand("sox -V1 -n " + std::string(s.sox) + " " + ShellQuoted(path) + " synth " + seconds + " sine 440")
                          .status,
                      0);
        } else {
            const std::vector<uint8_t> samples(8, 0x80);
            const std::span<const uint8_t> pieces[] = {samples};
            std::ofstream(path, std::ios::binary) << *BuildRiffWave(MakePcmFormat(1, 8, 1), pieces);
        }
        CAnoItem item(kAnoKindSound, "tester", CAnoItem::GetLocalTime(), CAnoArea(RECT{5, 5, 30, 30}, kAnoShapeEllipse));
        EXPECT_TRUE(item.SetSoundFile(path)) << s.file;
        content.GetEntries().emplace_back(0, item);
    }
    const std::string document = folder + "/sounds.pvx";
    content.SaveToFile(document);
    return document;
}

// The streams this process has on the sound server now.
int OwnStreams()
{
    const std::string out = RunCommand({"pactl", "list", "sink-inputs"}, ErrorOutput::Discarded).output;
    const std::string mine = "application.process.id = \"" + std::to_string(::getpid()) + "\"";
    int count = 0;
    for (size_t at = out.find(mine); at != std::string::npos; at = out.find(mine, at + 1))
        ++count;
    return count;
}

// Ends the test program with a message when the user-interface thread stops answering, instead
// of letting it wait for good.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_stop; })) {
                  std::fprintf(stderr, "the program stopped answering\n");
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    std::thread m_thread;
};

// A person's double-click on an outline row.
void DoubleClick(APhotoCommentPane& pane, int row)
{
    CAPhotoTree* tree = pane.GetTree();
    tree->EnsureVisible(row);
    ProgramSession::Pump();
    const RECT r = tree->GetTextRect(row);
    const QPoint at = tree->viewport()->mapToGlobal(QPoint(r.left + 12, r.top + 8));
    EXPECT_EQ(RunXdoTool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2",
                          "--delay", "60", "1"}),
              0);
}

// The reader started on a document in a real window.
class Reader {
public:
    explicit Reader(const std::string& document)
        : m_app(VelostraReaderResources(), MakeProgramWindows(ProgramProfile::Reader), {document})
    {
    }
    ~Reader()
    {
        if (m_started) {
            Frame()->ExecuteCommand(ID_APP_EXIT);
            ProgramSession::Pump();
            m_app.ExitInstance();
        }
    }
    bool Start()
    {
        m_started = m_app.InitInstance();
        if (!m_started || !Frame())
            return false;
        Frame()->setGeometry(20, 20, 1000, 760);
        return WaitUntilShown(Frame());
    }
    CAnoMainFrame* Frame() { return dynamic_cast<CAnoMainFrame*>(m_app.GetMainWnd()); }
    APhotoCommentPane& Pane() { return *dynamic_cast<CAPhotoView*>(Frame()->GetView())->GetCommentPane(); }

private:
    // The reader finds its help and licence in the build's bin/ folder.
    struct Home {
        Home()
        {
            registry::WriteString(HKEY_LOCAL_MACHINE, kReaderRegistryKey, "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
        }
    } m_home;
    CReaderApp m_app;
    bool m_started = false;
};

// Whether a timer still fires on the user-interface thread.
bool Answers()
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    return WaitUntil([&] { return fired; }, 2000);
}

// What a user does in either program with the document of kSounds open.
void PlayThroughQuickly(APhotoCommentPane& pane)
{
    CAPhotoTree* tree = pane.GetTree();
    ASSERT_EQ(tree->GetItemCount(), static_cast<int>(std::size(kSounds)));
    const auto doubleClick = [&](int row) { DoubleClick(pane, row); };
    Watchdog watchdog(std::chrono::seconds(120));

    // A rate no device plays: the play fails, and the program goes on.
    doubleClick(kOneHertzRow);
    ASSERT_TRUE(WaitUntil([&] { return tree->GetCurrent() == kOneHertzRow; }));
    ProgramSession::Pump(300);
    EXPECT_FALSE(pane.IsPlaying());
    EXPECT_EQ(OwnStreams(), 0);
    ASSERT_TRUE(Answers());

    // A third of a second apart, eight rounds through seven formats.
    for (int round = 0; round < 8; ++round)
        for (int row = 1; row <= kQuickRows; ++row) {
            doubleClick(row);
            ProgramSession::Pump(330);
        }
    ASSERT_TRUE(Answers());
    ASSERT_TRUE(WaitUntil([&] { return tree->GetCurrent() == kQuickRows; }));
    EXPECT_TRUE(pane.IsPlaying());
    EXPECT_TRUE(WaitUntil([] { return OwnStreams() == 1; }, 2000)) << "the last sound plays, alone";
    EXPECT_TRUE(WaitUntil([&] { return !pane.IsPlaying(); }, 5000)) << "it ends";
    EXPECT_TRUE(WaitUntil([] { return OwnStreams() == 0; }, 5000)) << "and its stream closes";

    // PCM of 24 bits plays as well.
    doubleClick(kPcm24Row);
    ASSERT_TRUE(WaitUntil([&] { return tree->GetCurrent() == kPcm24Row && pane.IsPlaying(); }));
    EXPECT_TRUE(WaitUntil([] { return OwnStreams() == 1; }, 2000));
    EXPECT_TRUE(WaitUntil([&] { return !pane.IsPlaying(); }, 5000));
    EXPECT_TRUE(WaitUntil([] { return OwnStreams() == 0; }, 5000));
}

TEST(ReaderSoundOnX, SoundsDoubleClickedInQuickSuccessionPlayAndEnd)
{
    ScratchFolder scratch;
    ProgramSession settings(scratch.Path()); // the program's folders; the reader runs alone
    const std::string document = MakeSoundDocument(scratch.Path(), kSounds, "1.2");
    ASSERT_FALSE(HasFailure());
    Reader reader(document);
    ASSERT_TRUE(reader.Start());
    PlayThroughQuickly(reader.Pane());
    SaveScreenScreenshot(reader.Frame(), "reader_sounds");
}

TEST(AuthoringSoundOnX, SoundsDoubleClickedInQuickSuccessionPlayAndEnd)
{
    ScratchFolder scratch;
    ProgramSession session(scratch.Path());
    const std::string document = MakeSoundDocument(scratch.Path(), kSounds, "1.2");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(session.Start({document}));
    ASSERT_TRUE(WaitUntilShown(&session.Frame()));
    PlayThroughQuickly(session.CommentPane());
    EXPECT_FALSE(session.Doc().IsModified()) << "playing changes nothing";
    session.Quit();
    EXPECT_TRUE(session.messages.empty());
}

TEST(ReaderSoundOnX, ASoundServerThatStartsLateAndEndsDuringAPlayLeavesTheReaderPlaying)
{
    ScratchFolder scratch;
    ProgramSession settings(scratch.Path());
    PrivateSoundServer server;
    ScopedEnv pulse("PULSE_SERVER", server.Address());
    ShutdownSoundServerConnection(); // as started with no server: the shared one is forgotten
    const Sound longSound[] = {{"long.wav", "-r 22050 -b 16 -c 1"}};
    const std::string document = MakeSoundDocument(scratch.Path(), longSound, "4");
    ASSERT_FALSE(HasFailure());
    Reader reader(document);
    ASSERT_TRUE(reader.Start());
    APhotoCommentPane& pane = reader.Pane();
    Watchdog watchdog(std::chrono::seconds(120));

    // No server yet: nothing plays, the program goes on.
    DoubleClick(pane, 1);
    ASSERT_TRUE(WaitUntil([&] { return pane.GetTree()->GetCurrent() == 1; }));
    ProgramSession::Pump(300);
    EXPECT_FALSE(pane.IsPlaying());
    ASSERT_TRUE(Answers());

    // The server starts after the program: the next play is heard.
    ASSERT_TRUE(server.Start());
    DoubleClick(pane, 1);
    ASSERT_TRUE(WaitUntil([&] { return pane.IsPlaying(); }));
    EXPECT_TRUE(WaitUntil([] { return OwnStreams() == 1; }, 3000));

    // It ends in the middle of the sound: the play ends, long before the sound would.
    server.Stop();
    EXPECT_TRUE(WaitUntil([&] { return !pane.IsPlaying(); }, 2500));
    ASSERT_TRUE(Answers());
    DoubleClick(pane, 1);
    ProgramSession::Pump(300);
    EXPECT_FALSE(pane.IsPlaying()) << "the server is still away";

    // Back again: played to the end, and the stream goes with it.
    ASSERT_TRUE(server.Start());
    DoubleClick(pane, 1);
    ASSERT_TRUE(WaitUntil([&] { return pane.IsPlaying(); }));
    EXPECT_TRUE(WaitUntil([] { return OwnStreams() == 1; }, 3000));
    EXPECT_TRUE(WaitUntil([&] { return !pane.IsPlaying(); }, 10000));
    EXPECT_TRUE(WaitUntil([] { return OwnStreams() == 0; }, 5000));
    server.Stop();
    ShutdownSoundServerConnection(); // the next test finds the shared server again
}

// A sound long enough to outlast every step below, in a folder of its own.
std::string LongSoundDocument(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    const Sound longSound[] = {{"long.wav", "-r 22050 -b 16 -c 1"}};
    return MakeSoundDocument(folder, longSound, "40");
}

// Double-clicks the sound, so that the focus stays on the outline, and waits until it plays.
bool PlayFirstRow(APhotoCommentPane& pane)
{
    DoubleClick(pane, 1);
    return WaitUntil([&] { return pane.IsPlaying(); }, 3000) && WaitUntil([] { return OwnStreams() == 1; }, 3000);
}

bool Silent(const APhotoCommentPane& pane)
{
    return WaitUntil([&] { return !pane.IsPlaying(); }, 2000) && WaitUntil([] { return OwnStreams() == 0; }, 3000);
}

// A document that goes takes its sound with it, though the focus never left the outline where
// the double-click put it: two documents with a sound each, the program (or the reader's
// folders) over the first.
class SoundOfAReplacedDocument : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(HasFailure()) << "the documents were not made"; }

    ScratchFolder scratch;
    ProgramSession session{scratch / "session"};
    const std::string first = LongSoundDocument(scratch / "first");
    const std::string second = LongSoundDocument(scratch / "second");
};

// A later start handing over another document, and a picture pasted from the keyboard as a new
// document.
TEST_F(SoundOfAReplacedDocument, EndsInTheAuthoringProgramOnAHandOverAndAPaste)
{
    ASSERT_TRUE(session.Start({first}));
    ASSERT_TRUE(WaitUntilShown(&session.Frame()));
    APhotoCommentPane& pane = session.CommentPane();
    Watchdog watchdog(std::chrono::seconds(180));

    ASSERT_TRUE(PlayFirstRow(pane));
    EXPECT_EQ(StartAgain({second}, scratch.Path()), 0);
    ASSERT_TRUE(WaitForDocument(session, second));
    EXPECT_TRUE(Silent(pane)) << "handed over";

    ASSERT_TRUE(PlayFirstRow(pane));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(picture);
    ProgramSession::Pump(100);
    ASSERT_EQ(RunXdoTool({"key", "ctrl+v"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return session.Doc().GetPathName().empty(); }, 5000));
    EXPECT_TRUE(Silent(pane)) << "pasted";

    session.Doc().SetModifiedFlag(false); // the pasted picture is not to be kept
    session.Quit();
    EXPECT_TRUE(session.messages.empty()) << session.messages.front();
}

// The reader's document replaced by a dropped one.
TEST_F(SoundOfAReplacedDocument, EndsInTheReaderOnADrop)
{
    Reader reader(first);
    ASSERT_TRUE(reader.Start());
    APhotoCommentPane& pane = reader.Pane();
    Watchdog watchdog(std::chrono::seconds(120));

    ASSERT_TRUE(PlayFirstRow(pane));
    auto* view = dynamic_cast<CAPhotoView*>(reader.Frame()->GetView());
    std::unique_ptr<QMimeData> data(MakeFileListMimeData({second}));
    view->GetImgPane()->GetImageCtrl()->Drop(data.get(), 1, POINT{10, 10});
    ProgramSession::Pump();
    ASSERT_EQ(view->GetDocument()->GetPathName(), second);
    EXPECT_TRUE(Silent(pane));
}

} // namespace
