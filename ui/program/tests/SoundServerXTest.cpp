// Recording in VelostraPI while the sound server comes and goes, stalls or never answers, in a
// real window on the X server with the server's pointer: the program starts before any sound
// server, one starts later, ends in the middle of a take and starts again; a server stops
// answering between two takes, or before a take is played back; a socket takes the connection
// and says nothing; a server answers late and then not at all. The window never stands still
// for long, and what the user presses next works. The test runs servers of its own
// (PrivateSoundServer), so the test script's server stays with the tests beside it.
#include "ui/program/tests/AnnotationFlow.h"
#include "ui/program/tests/ProgramSession.h"

#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/gui/tests/PrivateSoundServer.h"
#include "platform/gui/tests/ToneOracle.h"
#include "platform/gui/tests/WindowThreadWatch.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/dialogs/RecDlog.h"
#include "ui/editors/SoundAnoEditor.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoImgPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Far beyond the bound on a wait for the server (two seconds), far below a wait for good or a
// wait for the server's own time-out.
constexpr int64_t kStillAtMostMs = 10000;

// Half a second of the recording format (11025 Hz, 8-bit mono).
constexpr uint32_t kHalfSecond = 5512;

using Step = std::pair<std::string, std::function<bool(CRecDlog&)>>;

// VelostraPI with a photo open and the sound editor in front; the recording dialog is driven
// through a list of steps, each taken once its condition holds.
class RecordingOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v pulseaudio >/dev/null && command -v pactl >/dev/null") != 0)
            GTEST_SKIP() << "no PulseAudio (the test script installs it)";
    }

    // Starts the program with its sound server at `address`.
    void StartProgram(const std::string& address)
    {
        pulse.emplace("PULSE_SERVER", address);
        const AnnotatedPhoto files = MakeFlowFiles(scratch.Path());
        session = std::make_unique<ProgramSession>(scratch.Path());
        ASSERT_TRUE(session->Start({files.photo})) << (session->messages.empty() ? "" : session->messages.front());
        ASSERT_TRUE(WaitUntilShown(&session->Frame()));
        session->ClickEditorTab(APhotoImgPane::kSoundTab);
    }

    // Opens the dialog with the editor's record button and takes the steps; fails with the
    // step it stuck at when they were not all taken.
    void RunSteps(const std::vector<Step>& steps, int ms = 60000)
    {
        size_t step = 0;
        session->OnNextDialog([&](QWidget* modal) {
            auto* dialog = dynamic_cast<CRecDlog*>(modal);
            if (dialog && dialog->isVisible() && step < steps.size() && steps[step].second(*dialog))
                ++step;
            return step == steps.size();
        }, ms);
        ClickWidget(session->ImgPane().GetEditor(APhotoImgPane::kSoundTab)->GetDlgItem(IDC_ANO_RECORD));
        ASSERT_TRUE(WaitUntil([&] { return step == steps.size() && !QApplication::activeModalWidget(); }, ms + 5000))
            << "stuck at: " << (step < steps.size() ? steps[step].first : "the dialog's end");
    }

    static QWidget* Button(CRecDlog& dialog, UINT id) { return dialog.GetDlgItem(id); }
    static bool Idle(CRecDlog& dialog) { return !dialog.IsRecording() && Button(dialog, IDC_REC_RECORD)->isEnabled(); }
    static bool Click(CRecDlog& dialog, UINT id)
    {
        ClickWidget(Button(dialog, id));
        return true;
    }
    std::string Take() const { return scratch.Path() + "/home/Music/New.wav"; }

    ScratchFolder scratch;
    std::optional<ScopedEnv> pulse;
    std::unique_ptr<ProgramSession> session;
};

} // namespace

// No server when the program starts: record says so. A server that starts later is used by
// the next record without restarting the program. When it ends in the middle of a take the
// program stays, the take so far is kept and the dialog is back to idle, and once the server
// is back the next record records again; the take ends up as a file.
TEST_F(RecordingOnX, RecordingFollowsTheServerGoingAndComing)
{
    PrivateSoundServer server;
    ASSERT_NO_FATAL_FAILURE(StartProgram(server.Address()));
    uint32_t beforeTheLoss = 0;
    RunSteps({
        {"record with no server", [&](CRecDlog& d) { return Button(d, IDC_REC_RECORD)->isEnabled() && Click(d, IDC_REC_RECORD); }},
        {"told the device cannot be opened", [&](CRecDlog& d) {
             if (session->messages.size() != 1 || !Idle(d))
                 return false;
             SaveScreenScreenshot(&d, "soundserver_none");
             EXPECT_TRUE(server.Start());
             return Click(d, IDC_REC_RECORD);
         }},
        {"recording", [&](CRecDlog& d) {
             if (d.GetSound().GetDataSize() < kHalfSecond)
                 return false;
             beforeTheLoss = d.GetSound().GetDataSize();
             server.Stop();
             return true;
         }},
        {"the lost server ends the take", [&](CRecDlog& d) {
             if (!Idle(d))
                 return false;
             SaveScreenScreenshot(&d, "soundserver_lost");
             EXPECT_GE(d.GetSound().GetDataSize(), beforeTheLoss) << "what was recorded is kept";
             EXPECT_TRUE(Button(d, IDOK)->isEnabled());
             EXPECT_TRUE(server.Start());
             return Click(d, IDC_REC_RECORD);
         }},
        {"recording again", [&](CRecDlog& d) {
             return d.IsRecording() && d.GetSound().GetDataSize() >= kHalfSecond && Click(d, IDC_REC_STOP);
         }},
        {"stopped", [&](CRecDlog& d) { return Idle(d) && Button(d, IDOK)->isEnabled() && Click(d, IDOK); }},
    });
    ASSERT_EQ(session->messages.size(), 1u) << "only the record with no server failed";
    ASSERT_TRUE(fs::exists(Take()));
    EXPECT_GT(fs::file_size(Take()), 44u + kHalfSecond);
    EXPECT_EQ(server.SourceOutputs(), 0);
}

// A take, then the server stalls (stopped where it is) and the user presses record again: the
// dialog says the device cannot be opened and is back to idle within the bound instead of
// standing still for good. The stalled server is killed and a new one started: the next
// record connects to it and records, and nothing of the program stays on the server.
TEST_F(RecordingOnX, RecordingWithAStalledServerFailsAndTheNextRecordConnectsAnew)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_NO_FATAL_FAILURE(StartProgram(server.Address()));
    WindowThreadWatch watch([&] { server.Kill(); });
    RunSteps({
        {"record", [&](CRecDlog& d) { return Button(d, IDC_REC_RECORD)->isEnabled() && Click(d, IDC_REC_RECORD); }},
        {"recording", [&](CRecDlog& d) { return d.GetSound().GetDataSize() >= kHalfSecond && Click(d, IDC_REC_STOP); }},
        {"recorded", [&](CRecDlog& d) {
             if (!Idle(d) || !Button(d, IDOK)->isEnabled())
                 return false;
             server.Stall();
             return Click(d, IDC_REC_RECORD);
         }},
        {"told the device cannot be opened", [&](CRecDlog& d) {
             if (session->messages.size() != 1 || !Idle(d))
                 return false;
             SaveScreenScreenshot(&d, "soundserver_stalled");
             server.Kill();
             EXPECT_TRUE(server.Start());
             return Click(d, IDC_REC_RECORD);
         }},
        {"recording on the new server", [&](CRecDlog& d) {
             return d.IsRecording() && d.GetSound().GetDataSize() >= kHalfSecond && Click(d, IDC_REC_STOP);
         }},
        {"stopped", [&](CRecDlog& d) { return Idle(d) && Button(d, IDOK)->isEnabled() && Click(d, IDOK); }},
    });
    EXPECT_LT(watch.LongestStillMs(), kStillAtMostMs);
    EXPECT_EQ(session->messages.size(), 1u) << "only the record on the stalled server failed";
    EXPECT_GT(fs::file_size(Take()), 44u + kHalfSecond);
    EXPECT_EQ(server.SourceOutputs(), 0);
}

// A server that takes the connection and never answers: record says the device cannot be
// opened within the bound, and the dialog goes on answering (Cancel ends it) instead of
// standing still again and again.
TEST_F(RecordingOnX, RecordingAgainstAServerThatNeverAnswersFailsAndTheDialogAnswers)
{
    SilentSoundServer silent;
    ASSERT_TRUE(silent.IsListening());
    ASSERT_NO_FATAL_FAILURE(StartProgram(silent.Address()));
    WindowThreadWatch watch;
    RunSteps({
        {"record", [&](CRecDlog& d) { return Button(d, IDC_REC_RECORD)->isEnabled() && Click(d, IDC_REC_RECORD); }},
        {"told the device cannot be opened", [&](CRecDlog& d) {
             if (session->messages.size() != 1 || !Idle(d))
                 return false;
             SaveScreenScreenshot(&d, "soundserver_silent");
             return Click(d, IDCANCEL);
         }},
    });
    EXPECT_LT(watch.LongestStillMs(), kStillAtMostMs);
    EXPECT_EQ(session->messages.size(), 1u);
    EXPECT_FALSE(fs::exists(Take()));
}

namespace {

// A source to record from and how long to record.
struct Source {
    const char* name;
    int takeMs;
    bool tone; // sends the sine source's 440 Hz tone, else silence
};

void PrintTo(const Source& source, std::ostream* out)
{
    *out << source.name;
}

class RecordingASource : public RecordingOnX, public ::testing::WithParamInterface<Source> {};

} // namespace

// A take keeps all that the server hands over while it runs, whatever the size of the pieces it
// comes in: the sine source hands its sound over two seconds at a time, the null source in
// pieces of 40 ms. The saved take is as long as the time recorded, give or take the source's
// latency (two seconds), and its tone runs on unbroken.
TEST_P(RecordingASource, TheTakeKeepsAllThatTheSourceHandsOver)
{
    const Source& source = GetParam();
    PrivateSoundServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(source.tone ? server.AddSineSource() : server.UseSource(source.name));
    ASSERT_NO_FATAL_FAILURE(StartProgram(server.Address()));
    QElapsedTimer clock;
    double recordedSeconds = 0;
    RunSteps({
        {"record", [&](CRecDlog& d) {
             if (!Button(d, IDC_REC_RECORD)->isEnabled())
                 return false;
             // The stream is made and started inside the click.
             Click(d, IDC_REC_RECORD);
             clock.start();
             return true;
         }},
        {"recording", [&](CRecDlog& d) {
             if (!d.IsRecording() || clock.elapsed() < source.takeMs)
                 return false;
             Click(d, IDC_REC_STOP);
             recordedSeconds = static_cast<double>(clock.elapsed()) / 1000;
             return true;
         }},
        {"stopped", [&](CRecDlog& d) {
             if (!Idle(d) || !Button(d, IDOK)->isEnabled())
                 return false;
             SaveScreenScreenshot(&d, std::string("recorded_from_") + source.name);
             return Click(d, IDOK);
         }},
    });
    EXPECT_TRUE(session->messages.empty());
    ASSERT_TRUE(fs::exists(Take()));
    const ToneHeard heard = HearTone(Take(), 440);
    ASSERT_TRUE(heard.read);
    EXPECT_GE(heard.seconds, recordedSeconds - 0.5) << "recorded for " << recordedSeconds << " s";
    EXPECT_LE(heard.seconds, recordedSeconds + 2.5) << "recorded for " << recordedSeconds << " s";
    if (source.tone) {
        EXPECT_LT(heard.largestPhaseStep, 0.05) << "the tone jumps: sound was lost";
        EXPECT_GT(heard.weakestAmplitude, 0.25) << "silence in the tone";
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, RecordingASource,
                         ::testing::Values(Source{"sine", 5000, true}, Source{"nullsrc", 3000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that answers the device list only after 1.9 s and then never makes the record
// stream: one press of record asks for both, and the window stands still for one bound in
// all, not for one bound each; the user is told the device cannot be opened.
TEST_F(RecordingOnX, ARecordPressAgainstAServerThatSlowsDownHoldsTheWindowForOneBound)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.Start());
    SlowingSoundProxy proxy(server.SocketPath());
    ASSERT_TRUE(proxy.IsListening());
    const std::string config = scratch.Path() + "/client.conf";
    std::ofstream(config) << "enable-shm = no\n";
    ScopedEnv noSharedMemory("PULSE_CLIENTCONFIG", config);
    ASSERT_NO_FATAL_FAILURE(StartProgram(proxy.Address()));
    // A first take connects through the proxy while it passes everything on.
    RunSteps({
        {"record", [&](CRecDlog& d) { return Button(d, IDC_REC_RECORD)->isEnabled() && Click(d, IDC_REC_RECORD); }},
        {"recording", [&](CRecDlog& d) { return d.GetSound().GetDataSize() >= kHalfSecond && Click(d, IDC_REC_STOP); }},
        {"stopped", [&](CRecDlog& d) { return Idle(d) && Click(d, IDCANCEL); }},
    });
    ASSERT_TRUE(session->messages.empty());

    proxy.HoldRequests(std::chrono::milliseconds(1900));
    WindowThreadWatch watch;
    RunSteps({
        {"record", [&](CRecDlog& d) { return Button(d, IDC_REC_RECORD)->isEnabled() && Click(d, IDC_REC_RECORD); }},
        {"told the device cannot be opened", [&](CRecDlog& d) { return session->messages.size() == 1 && Idle(d) && Click(d, IDCANCEL); }},
    });
    EXPECT_LT(watch.LongestStillMs(), 3000) << "one bound for the device list and the stream";
    EXPECT_EQ(session->messages.size(), 1u);
}

// A take, then the server stalls and the user plays the take back: the dialog does not show
// it playing, in silence, until the server's library gives up after 30 s; the play ends within
// the bound, and once the server answers again no stream of the program stays on it.
TEST_F(RecordingOnX, PlayingBackWhileTheServerStallsEndsWithinTheBound)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_NO_FATAL_FAILURE(StartProgram(server.Address()));
    WindowThreadWatch watch([&] { server.Kill(); });
    QElapsedTimer sincePlay;
    qint64 playedMs = 0;
    RunSteps({
        {"record", [&](CRecDlog& d) { return Button(d, IDC_REC_RECORD)->isEnabled() && Click(d, IDC_REC_RECORD); }},
        {"recording", [&](CRecDlog& d) { return d.GetSound().GetDataSize() >= kHalfSecond && Click(d, IDC_REC_STOP); }},
        {"recorded", [&](CRecDlog& d) {
             if (!Idle(d) || !Button(d, IDC_REC_PLAY)->isEnabled())
                 return false;
             server.Stall();
             sincePlay.start();
             return Click(d, IDC_REC_PLAY);
         }},
        {"playing", [&](CRecDlog& d) { return d.IsPlaying(); }},
        {"the play ends", [&](CRecDlog& d) {
             if (d.IsPlaying() || !Idle(d))
                 return false;
             playedMs = sincePlay.elapsed();
             server.Resume();
             return Click(d, IDOK);
         }},
    });
    EXPECT_LT(playedMs, 10000) << "played in silence until the library's own time-out";
    EXPECT_LT(watch.LongestStillMs(), kStillAtMostMs);
    EXPECT_TRUE(session->messages.empty());
    EXPECT_GT(fs::file_size(Take()), 44u + kHalfSecond);
    EXPECT_TRUE(WaitUntil([&] { return server.SinkInputs() == 0; }, 10000)) << server.SinkInputs() << " left";
}
