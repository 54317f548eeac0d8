// The output on the sound server keeps the device contract in the corners a user reaches by
// stopping, pausing and playing again quickly, and leaves no stream behind on the server,
// even when the server answers late. Each test runs against a server of its own, which it
// stalls (SIGSTOP) as a loaded machine would and whose streams it counts with pactl.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <vector>

#include "platform/gui/SoundOutputPulse.h"
#include "platform/gui/SoundServerConnection.h"
#include "platform/gui/tests/PrivateSoundServer.h"
#include "platform/gui/tests/SoundTestWait.h"
#include "platform/system/tests/ScratchFolder.h"

namespace {

struct Collector : SoundOutputClient {
    std::vector<SoundBuffer*> back;
    void OnOutputDone(SoundBuffer* b) override { back.push_back(b); }
};

// Stops the device from inside the first buffer-done report, as a listener that ends the
// sound (or deletes it) does, and notes what had come back when that Reset returned.
struct ResettingClient : SoundOutputClient {
    SoundOutputDevice* device = nullptr;
    std::vector<SoundBuffer*> back;
    bool resetting = false;
    bool resetDone = false;
    size_t backWhenResetReturned = 0;
    void OnOutputDone(SoundBuffer* b) override
    {
        back.push_back(b);
        if (resetting || resetDone)
            return;
        resetting = true;
        device->Reset();
        resetting = false;
        resetDone = true;
        backWhenResetReturned = back.size();
    }
};

void Idle(int ms)
{
    SoundTestWait([] { return false; }, ms);
}

class PulseOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.Start())
            GTEST_SKIP() << "PulseAudio cannot be started here";
        ShutdownSoundServerConnection(); // a connection made to another server before
    }
    void TearDown() override
    {
        server.Resume();
        ShutdownSoundServerConnection(); // every device of the test is gone by now
    }

    PrivateSoundServer server;
    ScopedEnv pulse{"PULSE_SERVER", server.Address()};
    Collector client;
    const WAVEFORMATEX format = MakePcmFormat(22050, 16, 1);
    std::vector<uint8_t> bytes = std::vector<uint8_t>(44100 * 4, 0); // four seconds
    SoundBuffer Seconds(double s) { return {bytes.data(), static_cast<uint32_t>(s * 22050) * 2, 0, nullptr}; }
};

} // namespace

// A play stopped at once, a format change: each ends a stream the server is still making.
TEST_F(PulseOutput, StreamsEndedWhileTheServerMakesThemDoNotStayOnIt)
{
    PulseSoundOutput out;
    SoundBuffer b = Seconds(0.5);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(out.Open(i % 2 ? format : MakePcmFormat(11025, 8, 1), &client));
        ASSERT_TRUE(out.Write(&b));
        out.Close();
    }
    EXPECT_EQ(client.back.size(), 20u);
    EXPECT_TRUE(SoundTestWait([&] { return server.SinkInputs() == 0; }, 10000)) << server.SinkInputs() << " left";
}

TEST_F(PulseOutput, PlaysAskedForWhileTheServerStallsLeaveNoStreamOnceItAnswers)
{
    PulseSoundOutput out;
    SoundBuffer first = Seconds(1.5), again = Seconds(0.2);
    ASSERT_TRUE(out.Open(format, &client));
    ASSERT_TRUE(out.Write(&first));
    ASSERT_TRUE(SoundTestWait([&] { return server.SinkInputs() == 1; }, 5000));

    server.Stall();
    QElapsedTimer t;
    for (int i = 0; i < 6; ++i) {
        // What playing another sound does: stop, close, open for its format and queue it.
        t.restart();
        out.Reset();
        out.Close();
        ASSERT_TRUE(out.Open(format, &client));
        ASSERT_TRUE(out.Write(&again));
        EXPECT_LT(t.elapsed(), 2000) << "the window thread waited for the server";
        Idle(150);
    }
    server.Resume();
    ASSERT_TRUE(SoundTestWait([&] { return client.back.size() == 7; }, 20000)) << "the last play plays to its end";
    out.Close();
    EXPECT_TRUE(SoundTestWait([&] { return server.SinkInputs() == 0; }, 10000)) << server.SinkInputs() << " left";
}

// Whoever stops the sound from a report relies on having every buffer back when Reset returns.
TEST_F(PulseOutput, AResetFromInsideAReportGivesEverythingBackBeforeItReturns)
{
    for (const bool byPlaying : {true, false}) {
        SCOPED_TRACE(byPlaying ? "reported as played" : "given back by a Reset");
        PulseSoundOutput out;
        ResettingClient resetting;
        resetting.device = &out;
        std::vector<SoundBuffer> buffers(5, byPlaying ? Seconds(0.02) : Seconds(0.3));
        ASSERT_TRUE(out.Open(format, &resetting));
        for (SoundBuffer& b : buffers)
            ASSERT_TRUE(out.Write(&b));
        if (byPlaying) {
            // All of it is played before the device looks, so one look finds every buffer done.
            QThread::msleep(1500);
            ASSERT_TRUE(SoundTestWait([&] { return resetting.resetDone; }, 10000));
            Idle(200);
        } else {
            out.Reset();
        }
        EXPECT_EQ(resetting.backWhenResetReturned, buffers.size());
        ASSERT_EQ(resetting.back.size(), buffers.size());
        for (size_t i = 0; i < buffers.size(); ++i)
            EXPECT_EQ(resetting.back[i], &buffers[i]) << "in the order queued";
        out.Close();
    }
}

TEST_F(PulseOutput, APauseLongerThanTheSoundIsNotCountedAsPlayingTime)
{
    PulseSoundOutput out;
    // Longer than the sink takes in ahead, so that part of it waits in the stream through the
    // pause; paused once all of it has been handed to the server.
    SoundBuffer a = Seconds(4);
    ASSERT_TRUE(out.Open(format, &client));
    ASSERT_TRUE(out.Write(&a));
    Idle(2300);
    out.Pause();
    Idle(2500);
    EXPECT_TRUE(client.back.empty()) << "given back while paused";
    out.Restart();
    // The clock stands still while the server does not answer; the sound has much of its
    // time still to play.
    server.Stall();
    Idle(800);
    EXPECT_TRUE(client.back.empty()) << "given back after a pause, unplayed";
    server.Resume();
    EXPECT_TRUE(SoundTestWait([&] { return client.back.size() == 1; }, 10000));
    out.Close();
}

TEST_F(PulseOutput, ARestartWhileAPausedStreamIsBeingMadePlaysIt)
{
    PulseSoundOutput out;
    SoundBuffer a = Seconds(1);
    ASSERT_TRUE(out.Open(format, &client));
    ASSERT_TRUE(SoundTestWait([&] { return server.SinkInputs() == 1; }, 5000));
    out.Reset();
    ASSERT_TRUE(SoundTestWait([&] { return server.SinkInputs() == 0; }, 5000));
    out.Pause();
    server.Stall(); // the stream is still being made when Restart comes
    ASSERT_TRUE(out.Write(&a));
    out.Restart();
    server.Resume();
    EXPECT_TRUE(SoundTestWait([&] { return server.Pactl({"list", "sink-inputs"}).find("Corked: no") != std::string::npos; }, 5000))
        << server.Pactl({"list", "sink-inputs"});
    EXPECT_TRUE(SoundTestWait([&] { return client.back.size() == 1; }, 10000));
    out.Close();
}

// A play asked for while the server stalls is not waited for, nor taken as playing in silence
// until the library's own time-out: it fails within the bound as on a device that went away.
// Once the server answers again nothing of it stays there, and the same device plays.
TEST_F(PulseOutput, APlayAskedForWhileTheServerStallsFailsWithinTheBound)
{
    PulseSoundOutput out;
    SoundBuffer before = Seconds(0.2), stalled = Seconds(0.2), after = Seconds(1);
    ASSERT_TRUE(out.Open(format, &client));
    ASSERT_TRUE(out.Write(&before));
    ASSERT_TRUE(SoundTestWait([&] { return client.back.size() == 1; }, 10000));
    out.Close();

    server.Stall();
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(out.Open(format, &client));
    ASSERT_TRUE(out.Write(&stalled));
    EXPECT_LT(t.elapsed(), 1000) << "the window thread waited for the server";
    EXPECT_TRUE(SoundTestWait([&] { return client.back.size() == 2; }, 8000)) << "still playing in silence";
    out.Close();

    server.Resume();
    ASSERT_TRUE(out.Open(format, &client));
    ASSERT_TRUE(out.Write(&after));
    EXPECT_TRUE(SoundTestWait([&] { return server.SinkInputs() == 1; }, 5000)) << "played on a new connection";
    EXPECT_TRUE(SoundTestWait([&] { return client.back.size() == 3; }, 10000));
    out.Close();
    EXPECT_TRUE(SoundTestWait([&] { return server.SinkInputs() == 0; }, 10000)) << server.SinkInputs() << " left";
}
