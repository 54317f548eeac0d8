// Sounds on the real devices (the sound server). The test script runs a PulseAudio server
// with a null sink and a null source; without a server (no devices listed) these are skipped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include "media/sound/Wave.h"
#include "media/sound/WaveInWnd.h"
#include "media/sound/WaveOutWnd.h"
#include "media/sound/tests/WaveTestTools.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/tests/SoundTestWait.h"

using namespace wavetest;

namespace {

// Counts each notice, so a test can tell whether one arrived and how many times.
struct Listener : CWaveListener {
    int blocks = 0, stopped = 0, finished = 0;
    void OnBlockRecorded(CWave*) override { ++blocks; }
    void OnRecordingStopped(CWave*) override { ++stopped; }
    void OnPlaybackFinished(CWave*) override { ++finished; }
};

// With a condition that never holds, the wait runs for the whole `ms`.
void Pump(int ms)
{
    SoundTestWait([] { return false; }, ms);
}

class WaveDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both an output and an input are required, so a test that only plays is skipped as well
        // when the server offers no input.
        if (const SoundServerOffer offer = AskSoundServerDevices(); !offer.output || !offer.input)
            GTEST_SKIP() << "no sound server (the test script starts one)";
        InstallSoundServerDevices();
    }
    // Undoes the install made in SetUp, so the server's devices are not left in place after the
    // test.
    void TearDown() override { SetSoundDeviceFactory(nullptr); }

    // A sox-made file of `seconds` at 11025 Hz, 8 bits, mono.
    std::string MakeFile(const char* seconds, const char* options = "-b 8 -c 1")
    {
        // Every call writes the same path, so the newest file replaces the one before it.
        const std::string path = dir / "tone.wav";
        // -n with synth generates a 440 Hz sine instead of reading input, -V1 keeps sox quiet, and
        // the path is quoted for the shell.
        EXPECT_EQ(RunShellCommand(std::string("sox -V1 -r 11025 -n ") + options + " " + ShellQuoted(path) + " synth " + seconds +
                                  " sine 440")
                      .status,
                  0);
        return path;
    }

    TempDir dir;
    CWaveOutWnd player; // on the installed devices
    Listener listener;
};

} // namespace

TEST_F(WaveDevice, PlaysAFileToTheEnd)
{
    // One 8-bit mono file and one 16-bit stereo file, so both sample sizes and both channel counts
    // reach the server.
    for (const char* options : {"-b 8 -c 1", "-b 16 -c 2"}) {
        SCOPED_TRACE(options);
        Listener l;
        CWave wave;
        ASSERT_TRUE(wave.LoadFromFile(MakeFile("0.3", options)));
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(wave.Play(&player, &l));
        EXPECT_TRUE(wave.IsPlaying());
        // Waits up to 20 s for the finish notice; if it never comes, the message shows how long
        // the wait took.
        ASSERT_TRUE(SoundTestWait([&] { return l.finished > 0; }, 20000)) << "after " << t.elapsed() << " ms";
        // The null sink's clock runs a little ahead of the wall clock under load.
        EXPECT_GE(t.elapsed(), 150) << "finished before the sound could have been played";
        EXPECT_EQ(l.finished, 1);
        EXPECT_FALSE(wave.IsPlaying());
        // Once the sound has ended, the player has closed its device.
        EXPECT_FALSE(player.IsOpen());
    }
}

TEST_F(WaveDevice, StopDuringPlaybackAndDuringPause)
{
    // Stop is checked both while playing and while paused, because it must end the sound in either
    // state.
    for (bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "paused" : "playing");
        Listener l;
        CWave wave;
        // A 5-second file, so the sound is still playing when Stop comes about half a second in.
        ASSERT_TRUE(wave.LoadFromFile(MakeFile("5")));
        ASSERT_TRUE(wave.Play(&player, &l));
        Pump(300);
        if (pause) {
            wave.TogglePause();
            EXPECT_TRUE(wave.IsPaused());
            Pump(200);
        }
        EXPECT_EQ(l.finished, 0);
        QElapsedTimer t;
        t.start();
        // Stop has to return within 2 s, and the finish notice must already have been sent by the
        // time it returns.
        wave.Stop();
        EXPECT_LT(t.elapsed(), 2000);
        EXPECT_EQ(l.finished, 1) << "told from inside Stop";
        EXPECT_FALSE(wave.IsPlaying());
        EXPECT_FALSE(wave.IsPaused());
        EXPECT_FALSE(player.IsOpen());
        // More events afterwards bring no second finish notice.
        Pump(200);
        EXPECT_EQ(l.finished, 1);
    }
}

TEST_F(WaveDevice, RecordsBlocksInTheSoundsFormat)
{
    const struct {
        DWORD rate;
        WORD bits;
    } formats[] = {{11025, 8}, {22050, 16}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.bits);
        Listener l;
        CWave wave;
        // A sample count of 0 leaves the sound empty before recording.
        ASSERT_TRUE(wave.SetFormat(f.rate, f.bits, 0));
        // A null recorder is accepted here; blocks still arrive from the installed input.
        ASSERT_TRUE(wave.Record(nullptr, &l));
        EXPECT_TRUE(wave.IsRecording());
        ASSERT_TRUE(SoundTestWait([&] { return l.blocks >= 2; }, 20000));
        wave.Stop();
        EXPECT_FALSE(wave.IsRecording());
        EXPECT_EQ(l.stopped, 1);
        ASSERT_GE(wave.GetBlocks().GetCount(), 2u);
        EXPECT_EQ(wave.GetBlocks().GetAt(0).GetSize(), CWaveInWnd::kBufferSize);
        for (const auto& block : wave.GetBlocks())
            EXPECT_EQ(uint64_t(block->GetSampleCount()) * (f.bits / 8), block->GetSize());
        EXPECT_EQ(+wave.GetFormat().wBitsPerSample, f.bits);

        // The recording plays back and saves as a wave file of its format.
        const std::string path = dir / "rec.wav";
        ASSERT_TRUE(wave.SaveToFile(path));
        // soxi -b prints the bits per sample and -r the rate, each on a line of its own.
        EXPECT_EQ(RunCommand({"soxi", "-b", path}).output, std::to_string(f.bits) + "\n");
        EXPECT_EQ(RunCommand({"soxi", "-r", path}).output, std::to_string(f.rate) + "\n");
        // Closing after Stop sends no second stopped notice.
        wave.Close();
        EXPECT_EQ(l.stopped, 1);
    }
}
