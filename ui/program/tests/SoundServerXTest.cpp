// Recording in VelostraPI while the sound server comes and goes, in a real window on the X
// server with the server's pointer: the program starts before any sound server, one starts
// later, ends in the middle of a take and starts again. The test runs a server of its own
// (PrivateSoundServer), so the test script's server stays with the tests beside it.
#include "ui/program/tests/AnnotationFlow.h"
#include "ui/program/tests/ProgramSession.h"

#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/gui/tests/PrivateSoundServer.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/dialogs/RecDlog.h"
#include "ui/editors/SoundAnoEditor.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoImgPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Qt Multimedia's connection is among the server's clients (asked of the server itself).
bool ProgramIsConnectedTo(const PrivateSoundServer& server)
{
    const std::string command = "pactl -s '" + server.Address() +
                                "' list clients 2>/dev/null | grep -q 'application.name = \"QtPulseAudio:" +
                                std::to_string(::getpid()) + "\"'";
    return std::system(command.c_str()) == 0;
}

// Half a second of the recording format (11025 Hz, 8-bit mono).
constexpr uint32_t kHalfSecond = 5512;

} // namespace

// No server when the program starts: record says so. A server that starts later is used by
// the next record without restarting the program. When it ends in the middle of a take the
// program stays, the take so far is kept and the dialog is back to idle, and once the server
// is back the next record records again; the take ends up as a file.
TEST(SoundServerOnX, RecordingFollowsTheServerGoingAndComing)
{
    if (std::system("command -v pulseaudio >/dev/null && command -v pactl >/dev/null") != 0)
        GTEST_SKIP() << "no PulseAudio (the test script installs it)";
    PrivateSoundServer server;
    ScopedEnv pulse("PULSE_SERVER", server.Address());
    ScratchFolder scratch;
    const AnnotatedPhoto files = MakeFlowFiles(scratch.Path());
    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start({files.photo}));
    ASSERT_TRUE(WaitUntilShown(&session.Frame()));
    session.ClickEditorTab(APhotoImgPane::kSoundTab);

    auto button = [](CRecDlog& dialog, UINT id) { return dialog.GetDlgItem(id); };
    auto idle = [&](CRecDlog& dialog) {
        return !dialog.IsRecording() && button(dialog, IDC_REC_RECORD)->isEnabled();
    };
    auto click = [&](CRecDlog& dialog, UINT id) {
        ClickWidget(button(dialog, id));
        return true;
    };
    QElapsedTimer sinceAsked;
    auto connected = [&] {
        // The server is asked at most every quarter second.
        if (sinceAsked.isValid() && sinceAsked.elapsed() < 250)
            return false;
        sinceAsked.start();
        return ProgramIsConnectedTo(server);
    };
    uint32_t beforeTheLoss = 0;
    const std::vector<std::pair<std::string, std::function<bool(CRecDlog&)>>> steps = {
        {"record with no server", [&](CRecDlog& d) { return button(d, IDC_REC_RECORD)->isEnabled() && click(d, IDC_REC_RECORD); }},
        {"told the device cannot be opened", [&](CRecDlog& d) {
             if (session.messages.size() != 1 || !idle(d))
                 return false;
             SaveScreenScreenshot(&d, "soundserver_none");
             EXPECT_TRUE(server.Start());
             return true;
         }},
        {"the program connects to the new server", [&](CRecDlog& d) { return connected() && click(d, IDC_REC_RECORD); }},
        {"recording", [&](CRecDlog& d) {
             if (d.GetSound().GetDataSize() < kHalfSecond)
                 return false;
             beforeTheLoss = d.GetSound().GetDataSize();
             server.Stop();
             return true;
         }},
        {"the lost server ends the take", [&](CRecDlog& d) {
             if (!idle(d))
                 return false;
             SaveScreenScreenshot(&d, "soundserver_lost");
             EXPECT_GE(d.GetSound().GetDataSize(), beforeTheLoss) << "what was recorded is kept";
             EXPECT_TRUE(button(d, IDOK)->isEnabled());
             EXPECT_TRUE(server.Start());
             return true;
         }},
        {"the program connects again", [&](CRecDlog& d) { return connected() && click(d, IDC_REC_RECORD); }},
        {"recording again", [&](CRecDlog& d) {
             return d.IsRecording() && d.GetSound().GetDataSize() >= kHalfSecond && click(d, IDC_REC_STOP);
         }},
        {"stopped", [&](CRecDlog& d) { return idle(d) && button(d, IDOK)->isEnabled() && click(d, IDOK); }},
    };
    size_t step = 0;
    session.OnNextDialog([&](QWidget* modal) {
        auto* dialog = dynamic_cast<CRecDlog*>(modal);
        if (dialog && dialog->isVisible() && step < steps.size() && steps[step].second(*dialog))
            ++step;
        return step == steps.size();
    }, 60000);
    ClickWidget(session.ImgPane().GetEditor(APhotoImgPane::kSoundTab)->GetDlgItem(IDC_ANO_RECORD));
    ASSERT_TRUE(WaitUntil([&] { return step == steps.size() && !QApplication::activeModalWidget(); }, 65000))
        << "stuck at: " << (step < steps.size() ? steps[step].first : "the dialog's end");
    ASSERT_EQ(session.messages.size(), 1u) << "only the record with no server failed";
    const std::string take = scratch.Path() + "/home/Music/New.wav";
    ASSERT_TRUE(fs::exists(take));
    EXPECT_GT(fs::file_size(take), 44u + kHalfSecond);
}
