// The recording dialog on the real sound devices (the test script's PulseAudio null source
// and sink): recording, playing back, pausing, handing the sound over on OK and not on
// Cancel, the ten-minute limit, and a device that cannot be opened.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>

#include "media/sound/WaveOutWnd.h"
#include "platform/gui/SoundServerDevices.h"
#include "ui/dialogs/RecDlog.h"
#include "ui/dialogs/tests/DialogTestSupport.h"

namespace {

// The clock can be set, so the limit is reached without waiting ten minutes.
class ClockedRecDlog : public CRecDlog {
public:
    using CRecDlog::CRecDlog;
    qint64 fakeMs = -1;

protected:
    qint64 ElapsedMs() const override { return fakeMs >= 0 ? fakeMs : CRecDlog::ElapsedMs(); }
};

bool Enabled(CDialog& d, UINT id)
{
    return d.GetDlgItem(id)->isEnabled();
}

// record, play, stop, OK
std::string Buttons(CDialog& d)
{
    std::string s;
    for (UINT id : {IDC_REC_RECORD, IDC_REC_PLAY, IDC_REC_STOP, UINT(IDOK)})
        s += Enabled(d, id) ? '1' : '0';
    return s;
}

void Click(CDialog& d, UINT id)
{
    QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton);
}

class RecDlogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const SoundServerOffer offer = AskSoundServerDevices(); !offer.output || !offer.input)
            GTEST_SKIP() << "no sound server (the test script starts one)";
        InstallSoundServerDevices();
        caller.SetFormat(11025, 8, 0);
    }
    void TearDown() override { SetSoundDeviceFactory(nullptr); }

    ProgramResources resources;
    MessageRecorder messages;
    CWave caller;
};

} // namespace

TEST_F(RecDlogTest, RecordStopPlayAndOkHandTheRecordingOver)
{
    CRecDlog dialog(nullptr, &caller);
    int phase = 0;
    QElapsedTimer clock;
    std::string idle, recording, recorded, playing, statusWhileRecording;
    const int result = RunModalWith(dialog, [&] {
        switch (phase) {
        case 0:
            idle = Buttons(dialog);
            Click(dialog, IDC_REC_RECORD);
            recording = Buttons(dialog);
            clock.start();
            phase = 1;
            return false;
        case 1:
            if (clock.elapsed() < 1200)
                return false;
            statusWhileRecording = dialog.GetDlgItemText(IDC_REC_STATUS);
            Click(dialog, IDC_REC_STOP);
            recorded = Buttons(dialog);
            Click(dialog, IDC_REC_PLAY);
            playing = Buttons(dialog);
            phase = 2;
            return false;
        default:
            if (dialog.IsPlaying())
                return false;
            Click(dialog, IDOK);
            return true;
        }
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(idle, "1000") << "nothing to play or keep yet";
    EXPECT_EQ(recording, "0010");
    EXPECT_EQ(recorded, "1101");
    EXPECT_EQ(playing, "0110") << "Play pauses during playback";
    EXPECT_EQ(statusWhileRecording.rfind("録音中  1ch 11KHz 8bit Mono 00:00:01/00:10:00", 0), 0u) << statusWhileRecording;
    // About a second of sound at 11025 samples a second, 8 bits, mono.
    EXPECT_GT(caller.GetDataSize(), 5000u);
    EXPECT_LT(caller.GetDataSize(), 40000u);
    // The format record is packed: its fields are copied before they are compared.
    const WAVEFORMATEX format = caller.GetFormat();
    EXPECT_EQ(DWORD{format.nSamplesPerSec}, 11025u);
    EXPECT_EQ(WORD{format.wBitsPerSample}, 8);
    EXPECT_EQ(WORD{format.nChannels}, 1);
    EXPECT_EQ(caller.GetDataSize(), dialog.GetSound().GetDataSize());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RecDlogTest, PlayPausesAndResumesAndCancelWhilePlayingKeepsTheCallersSound)
{
    CRecDlog dialog(nullptr, &caller);
    int phase = 0;
    QElapsedTimer clock;
    bool paused = false, resumed = false;
    const int result = RunModalWith(dialog, [&] {
        switch (phase) {
        case 0:
            Click(dialog, IDC_REC_RECORD);
            clock.start();
            phase = 1;
            return false;
        case 1:
            if (clock.elapsed() < 1500)
                return false;
            Click(dialog, IDC_REC_STOP);
            Click(dialog, IDC_REC_PLAY);
            Click(dialog, IDC_REC_PLAY);
            paused = dialog.GetSound().IsPaused() && dialog.IsPlaying();
            Click(dialog, IDC_REC_PLAY);
            resumed = !dialog.GetSound().IsPaused() && dialog.IsPlaying();
            Click(dialog, IDCANCEL);
            return true;
        }
        return true;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(dialog.IsPlaying());
    EXPECT_EQ(caller.GetDataSize(), 0u);
    EXPECT_EQ(CWaveOutWnd::GetShared()->GetOutstanding(), 0) << "playback stopped";
}

TEST_F(RecDlogTest, OkWhileRecordingStopsAndHandsTheRecordingOver)
{
    CRecDlog dialog(nullptr, &caller);
    QElapsedTimer clock;
    const int result = RunModalWith(dialog, [&] {
        if (!clock.isValid()) {
            Click(dialog, IDC_REC_RECORD);
            clock.start();
        }
        if (clock.elapsed() < 800)
            return false;
        dialog.OnOK(); // Enter, with the default button
        return true;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(dialog.IsRecording());
    EXPECT_GT(caller.GetDataSize(), 2000u);
}

TEST_F(RecDlogTest, RecordingStopsAtTenMinutesAndOneSecond)
{
    ClockedRecDlog dialog(nullptr, &caller);
    int phase = 0;
    std::string atTen;
    bool stillRecordingAtTen = false;
    const int result = RunModalWith(dialog, [&] {
        if (phase == 0) {
            Click(dialog, IDC_REC_RECORD);
            dialog.fakeMs = 600000;
            phase = 1;
            return false;
        }
        if (phase == 1) {
            if (dialog.GetDlgItemText(IDC_REC_STATUS).find("00:10:00/00:10:00") == std::string::npos)
                return false;
            atTen = dialog.GetDlgItemText(IDC_REC_STATUS);
            stillRecordingAtTen = dialog.IsRecording();
            dialog.fakeMs = 601000;
            phase = 2;
            return false;
        }
        if (dialog.IsRecording())
            return false;
        dialog.OnCancel();
        return true;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(atTen, "録音中  1ch 11KHz 8bit Mono 00:10:00/00:10:00");
    EXPECT_TRUE(stillRecordingAtTen);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_REC_STATUS).rfind("停止中  1ch 11KHz 8bit Mono 00:00:00/00:00:0", 0), 0u);
}

TEST_F(RecDlogTest, WithoutASoundDeviceTheDialogStaysIdleAndSaysSo)
{
    SetSoundDeviceFactory(nullptr);
    CRecDlog dialog(nullptr, &caller);
    std::string buttons, status;
    bool recording = true;
    const int result = RunModalWith(dialog, [&] {
        Click(dialog, IDC_REC_RECORD);
        recording = dialog.IsRecording();
        buttons = Buttons(dialog);
        status = dialog.GetDlgItemText(IDC_REC_STATUS);
        dialog.OnCancel();
        return true;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(recording);
    EXPECT_EQ(buttons, "1000");
    EXPECT_EQ(status, "停止中  1ch 11KHz 8bit Mono 00:00:00/00:00:00");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "サウンドデバイスを開けませんでした。\n録音・再生用の機器の接続と設定を確かめてください。");
}

TEST(RecDlogClock, ClockTexts)
{
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {601, "00:10:01"}, {3661, "01:01:01"}, {90000, "01:00:00"}, {-5, "00:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(CRecDlog::FormatClock(c.seconds), c.text) << c.seconds;
}
