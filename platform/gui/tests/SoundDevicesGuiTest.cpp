// The real sound devices keep the device contract that the player and recorder rely on: buffers
// come back in order, on this thread, never from inside Write or AddBuffer, and all of them
// before Reset returns. The output takes only what the server plays safely and outlives the
// server; the input fails rather than wait on a server that does not answer, and leaves nothing
// on it. Runs against the test script's PulseAudio null sink and source (and a server of its
// own where one is ended or stalled); skipped when no sound server is there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/SoundServerConnection.h"
#include "platform/gui/tests/PrivateSoundServer.h"
#include "platform/gui/tests/SoundTestWait.h"
#include "platform/gui/tests/ToneOracle.h"
#include "platform/system/tests/ScratchFolder.h"

namespace {

struct Collector : SoundOutputClient, SoundInputClient {
    std::vector<SoundBuffer*> back;
    bool inCall = false; // set while the test is inside a device call that must not report
    bool reportedInCall = false;
    Qt::HANDLE thread = QThread::currentThreadId();
    bool otherThread = false;
    void Note(SoundBuffer* b)
    {
        reportedInCall |= inCall;
        otherThread |= QThread::currentThreadId() != thread;
        back.push_back(b);
    }
    void OnOutputDone(SoundBuffer* b) override { Note(b); }
    void OnInputData(SoundBuffer* b) override { Note(b); }
};

class SoundDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const SoundServerOffer offer = AskSoundServerDevices(); !offer.output || !offer.input)
            GTEST_SKIP() << "no sound server (the test script starts one)";
    }
    SoundServerDeviceFactory factory;
    Collector client;
};

// This program's connections to the server.
int OurConnections(const PrivateSoundServer& server)
{
    return server.ClientLinesWith("application.process.id = \"" + std::to_string(::getpid()) + "\"");
}

// A test on a server of its own forgets the shared server's connection before, and its own
// one after.
struct ForgetConnection {
    ForgetConnection() { ShutdownSoundServerConnection(); }
    ~ForgetConnection() { ShutdownSoundServerConnection(); }
};

// Records until the first buffer comes back full, then closes the device.
void RecordABuffer(SoundInputDevice& in, Collector& client)
{
    std::vector<uint8_t> bytes(1103); // a tenth of a second
    SoundBuffer a{bytes.data(), 1103, 0, nullptr}, b{bytes.data(), 1103, 0, nullptr};
    client.back.clear();
    ASSERT_TRUE(in.Open(MakePcmFormat(11025, 8, 1), &client));
    ASSERT_TRUE(in.AddBuffer(&a) && in.AddBuffer(&b));
    ASSERT_TRUE(in.Start());
    EXPECT_TRUE(SoundTestWait([&] { return !client.back.empty(); }, 10000));
    in.Close();
    EXPECT_EQ(a.recorded, 1103u);
}

} // namespace

TEST_F(SoundDevices, OutputGivesBuffersBackInOrder)
{
    auto out = factory.CreateOutput();
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->IsFormatSupported(MakePcmFormat(11025, 4, 1)));
    ASSERT_TRUE(out->Open(MakePcmFormat(11025, 8, 1), &client));
    EXPECT_FALSE(out->Open(MakePcmFormat(11025, 8, 1), &client)) << "already open";
    std::vector<uint8_t> bytes(1103, 0x80); // 0.1 s each
    SoundBuffer a{bytes.data(), 1103, 0, nullptr}, b{bytes.data(), 1103, 0, nullptr};
    client.inCall = true;
    ASSERT_TRUE(out->Write(&a));
    ASSERT_TRUE(out->Write(&b));
    client.inCall = false;
    ASSERT_TRUE(SoundTestWait([&] { return client.back.size() == 2; }, 20000));
    EXPECT_EQ(client.back, (std::vector<SoundBuffer*>{&a, &b}));
    EXPECT_FALSE(client.reportedInCall);
    EXPECT_FALSE(client.otherThread);
    // A sink that ran dry takes up a buffer written later.
    SoundBuffer c{bytes.data(), 1103, 0, nullptr};
    ASSERT_TRUE(out->Write(&c));
    ASSERT_TRUE(SoundTestWait([&] { return client.back.size() == 3; }, 20000));
    out->Close();
    EXPECT_FALSE(out->IsOpen());
}

TEST_F(SoundDevices, OutputResetReturnsEverythingAtOnce)
{
    auto out = factory.CreateOutput();
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Open(MakePcmFormat(22050, 16, 2), &client));
    std::vector<uint8_t> bytes(88200, 0); // a second each
    SoundBuffer a{bytes.data(), 88200, 0, nullptr}, b{bytes.data(), 88200, 0, nullptr};
    ASSERT_TRUE(out->Write(&a));
    ASSERT_TRUE(out->Write(&b));
    SoundTestWait([] { return false; }, 200);
    out->Pause();
    SoundTestWait([] { return false; }, 100);
    out->Reset();
    EXPECT_EQ(client.back, (std::vector<SoundBuffer*>{&a, &b}));
    EXPECT_TRUE(out->IsOpen());
    // Still usable after a reset.
    SoundBuffer part{bytes.data(), 882, 0, nullptr}; // 220.5 frames
    EXPECT_FALSE(out->Write(&part));
    SoundBuffer c{bytes.data(), 8820, 0, nullptr};
    ASSERT_TRUE(out->Write(&c));
    ASSERT_TRUE(SoundTestWait([&] { return client.back.size() == 3; }, 20000));
}

TEST_F(SoundDevices, InputFillsBuffersAndResetEndsWithAnEmptyOne)
{
    auto in = factory.CreateInput();
    ASSERT_TRUE(in);
    ASSERT_TRUE(in->Open(MakePcmFormat(11025, 8, 1), &client));
    const uint32_t size = 11025; // a second each
    std::vector<uint8_t> one(size), two(size), three(size);
    SoundBuffer a{one.data(), size, 0, nullptr}, b{two.data(), size, 0, nullptr}, c{three.data(), size, 0, nullptr};
    client.inCall = true;
    ASSERT_TRUE(in->AddBuffer(&a));
    ASSERT_TRUE(in->AddBuffer(&b));
    ASSERT_TRUE(in->AddBuffer(&c));
    ASSERT_TRUE(in->Start());
    client.inCall = false;
    ASSERT_TRUE(SoundTestWait([&] { return client.back.size() >= 1; }, 20000));
    in->Reset();
    EXPECT_EQ(client.back, (std::vector<SoundBuffer*>{&a, &b, &c}));
    EXPECT_EQ(a.recorded, size);
    // After the first buffer that is not full, the others come back empty.
    EXPECT_TRUE(b.recorded == size || c.recorded == 0);
    EXPECT_EQ(c.recorded, 0u);
    EXPECT_FALSE(client.reportedInCall);
    EXPECT_FALSE(client.otherThread);
    in->Close();
}

// A source that hands its sound over two seconds at a time, and a client that has no buffer
// queued for a while: what arrives meanwhile waits for the next buffers, and the recording is
// one unbroken tone.
TEST_F(SoundDevices, InputKeepsWhatArrivesWhileNoBufferIsQueued)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.AddSineSource());
    ScopedEnv pulse("PULSE_SERVER", server.Address());
    ForgetConnection forget;
    auto in = factory.CreateInput();
    ASSERT_TRUE(in);
    ASSERT_TRUE(in->Open(MakePcmFormat(11025, 8, 1), &client));
    const uint32_t first = 1103, second = 11025; // a tenth of a second, then seconds
    std::vector<uint8_t> bytes(first + 3 * second);
    std::vector<SoundBuffer> buffers{{bytes.data(), first, 0, nullptr}};
    for (int i = 0; i < 3; ++i)
        buffers.push_back({bytes.data() + first + i * second, second, 0, nullptr});
    ASSERT_TRUE(in->AddBuffer(&buffers[0]));
    ASSERT_TRUE(in->Start());
    ASSERT_TRUE(SoundTestWait([&] { return client.back.size() == 1; }, 10000));
    SoundTestWait([] { return false; }, 2500);
    for (size_t i = 1; i < buffers.size(); ++i)
        ASSERT_TRUE(in->AddBuffer(&buffers[i]));
    ASSERT_TRUE(SoundTestWait([&] { return client.back.size() == buffers.size(); }, 20000));
    in->Close();

    ScratchFolder scratch;
    const std::string raw = scratch.Path() + "/take.u8", wav = scratch.Path() + "/take.wav";
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(RunCommand({"sox", "-V1", "-t", "u8", "-r", "11025", "-c", "1", raw, wav}).status, 0);
    const ToneHeard heard = HearTone(wav, 440);
    ASSERT_TRUE(heard.read);
    EXPECT_LT(heard.largestPhaseStep, 0.05) << "the tone jumps: sound was lost between the buffers";
    EXPECT_GT(heard.weakestAmplitude, 0.25);
}

TEST_F(SoundDevices, ShutdownEndsEveryDeviceAndMakesNoNewOne)
{
    InstallSoundServerDevices();
    ASSERT_NE(dynamic_cast<SoundServerDeviceFactory*>(GetSoundDeviceFactory()), nullptr);
    auto out = GetSoundDeviceFactory()->CreateOutput();
    auto in = GetSoundDeviceFactory()->CreateInput();
    ASSERT_TRUE(out && in);
    ASSERT_TRUE(out->Open(MakePcmFormat(11025, 8, 1), &client));
    std::vector<uint8_t> bytes(11025, 0x80); // a second: still playing at the shutdown
    SoundBuffer a{bytes.data(), 11025, 0, nullptr};
    ASSERT_TRUE(out->Write(&a));
    ASSERT_TRUE(in->Open(MakePcmFormat(11025, 8, 1), &client));
    std::vector<uint8_t> recorded(11025);
    SoundBuffer b{recorded.data(), 11025, 0, nullptr};
    ASSERT_TRUE(in->AddBuffer(&b));
    ASSERT_TRUE(in->Start());
    SoundTestWait([] { return false; }, 100);

    QElapsedTimer t;
    t.start();
    ShutdownSoundDevices();
    EXPECT_LT(t.elapsed(), 2000);
    // Both devices were closed and gave their buffers back; nothing new is made.
    EXPECT_FALSE(out->IsOpen());
    EXPECT_FALSE(in->IsOpen());
    EXPECT_EQ(client.back.size(), 2u);
    EXPECT_EQ(GetSoundDeviceFactory(), nullptr);
    SoundServerDeviceFactory factory;
    EXPECT_FALSE(factory.CreateOutput());
    EXPECT_FALSE(factory.CreateInput());
    // A later start installs working devices again.
    InstallSoundServerDevices();
    EXPECT_TRUE(GetSoundDeviceFactory()->CreateOutput());
    SetSoundDeviceFactory(nullptr);
}

TEST_F(SoundDevices, OutputPlaysTheRatesAndSampleSizesItTakesAndRefusesTheRest)
{
    struct Case {
        DWORD rate;
        WORD bits;
        WORD channels;
        bool plays;
    };
    // Below 50 Hz Qt's sink divided by zero; past 384 kHz the server refuses; 2^31 was made
    // a negative rate on the way.
    const Case cases[] = {{1, 8, 1, false},      {49, 8, 1, false},     {50, 8, 1, true},
                          {384000, 16, 2, true}, {384001, 8, 1, false}, {0x80000000u, 8, 1, false},
                          {44100, 24, 2, true},  {48000, 32, 1, true},  {22050, 24, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.bits << " bits, " << c.channels << " channels");
        const WAVEFORMATEX format = MakePcmFormat(c.rate, c.bits, c.channels);
        auto out = factory.CreateOutput();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->IsFormatSupported(format), c.plays);
        client.back.clear();
        if (!c.plays) {
            EXPECT_FALSE(out->Open(format, &client));
            continue;
        }
        ASSERT_TRUE(out->Open(format, &client));
        // A tenth of a second of silence (at 50 Hz, five frames).
        std::vector<uint8_t> bytes(std::max<size_t>(c.rate / 10, 1) * format.nBlockAlign, c.bits == 8 ? 0x80 : 0);
        SoundBuffer b{bytes.data(), static_cast<uint32_t>(bytes.size()), 0, nullptr};
        ASSERT_TRUE(out->Write(&b));
        EXPECT_TRUE(SoundTestWait([&] { return client.back.size() == 1; }, 10000));
        out->Close();
    }
}

// The user-interface thread is never held by the server: plays of every format follow each
// other faster than any of them ends, and each is stopped (and its device closed and opened
// again) while the server is still setting the last one up.
TEST_F(SoundDevices, OutputOpenedStoppedAndClosedInQuickSuccessionStaysUsable)
{
    const WAVEFORMATEX formats[] = {MakePcmFormat(11025, 8, 1), MakePcmFormat(16000, 16, 1), MakePcmFormat(48000, 16, 2),
                                    MakePcmFormat(8000, 8, 2), MakePcmFormat(44100, 24, 2), MakePcmFormat(22050, 16, 1)};
    auto out = factory.CreateOutput();
    ASSERT_TRUE(out);
    std::vector<uint8_t> bytes(48000 * 6, 0x80); // a second of the widest format
    QElapsedTimer t;
    t.start();
    for (int round = 0; round < 5; ++round) {
        for (const WAVEFORMATEX& f : formats) {
            out->Close();
            ASSERT_TRUE(out->Open(f, &client));
            SoundBuffer* b = new SoundBuffer{bytes.data(), f.nAvgBytesPerSec, 0, nullptr};
            ASSERT_TRUE(out->Write(b));
            SoundTestWait([] { return false; }, round * 10);
            out->Reset();
            ASSERT_EQ(client.back.back(), b);
            delete b;
        }
    }
    // The last one plays to its end and its stream goes with the device.
    SoundBuffer last{bytes.data(), 4410, 0, nullptr};
    ASSERT_TRUE(out->Write(&last));
    ASSERT_TRUE(SoundTestWait([&] { return client.back.back() == &last; }, 10000));
    out->Close();
    EXPECT_LT(t.elapsed(), 20000);
}

TEST_F(SoundDevices, OutputOfAServerThatEndsFailsThePlayAndTheNextOpenConnectsAnew)
{
    PrivateSoundServer server;
    ScopedEnv pulse("PULSE_SERVER", server.Address());
    ForgetConnection forget;
    const WAVEFORMATEX format = MakePcmFormat(22050, 16, 1);
    auto out = factory.CreateOutput();
    ASSERT_TRUE(out) << "made while the server is away";
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(out->Open(format, &client)) << "no server yet";
    EXPECT_LT(t.elapsed(), 3000);

    // A server that starts after the program is played to.
    ASSERT_TRUE(server.Start());
    std::vector<uint8_t> bytes(44100 * 3, 0); // three seconds
    SoundBuffer a{bytes.data(), static_cast<uint32_t>(bytes.size()), 0, nullptr};
    ASSERT_TRUE(out->Open(format, &client));
    ASSERT_TRUE(out->Write(&a));
    EXPECT_TRUE(SoundTestWait([&] { return server.SinkInputs() == 1; }, 5000));

    // It ends in the middle: the play ends as on a failed device, long before the sound would.
    server.Stop();
    t.restart();
    ASSERT_TRUE(SoundTestWait([&] { return client.back.size() == 1; }, 5000));
    EXPECT_LT(t.elapsed(), 2000);
    out->Close();
    EXPECT_FALSE(out->Open(format, &client)) << "still away";

    // Back again: the same device opens and plays to the end.
    ASSERT_TRUE(server.Start());
    SoundBuffer b{bytes.data(), 8820, 0, nullptr}; // 0.2 s
    ASSERT_TRUE(out->Open(format, &client));
    ASSERT_TRUE(out->Write(&b));
    EXPECT_TRUE(SoundTestWait([&] { return server.SinkInputs() == 1; }, 5000));
    ASSERT_TRUE(SoundTestWait([&] { return client.back.size() == 2; }, 5000));
    out->Close();
    EXPECT_TRUE(SoundTestWait([&] { return server.SinkInputs() == 0; }, 5000)) << "its stream closed";
}

// A server that stops where it is between two takes: the Open fails within the bound instead of
// waiting on it. Once the server moves again the same device records, and nothing of the
// given-up Open stays on the server.
TEST_F(SoundDevices, InputOfAStalledServerFailsTheOpenAndLeavesNothingBehind)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.Start());
    ScopedEnv pulse("PULSE_SERVER", server.Address());
    ForgetConnection forget;
    auto in = factory.CreateInput();
    ASSERT_TRUE(in);
    ASSERT_NO_FATAL_FAILURE(RecordABuffer(*in, client));
    EXPECT_TRUE(SoundTestWait([&] { return server.SourceOutputs() == 0; }, 5000)) << "its stream closed";

    server.Stall();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(in->Open(MakePcmFormat(11025, 8, 1), &client));
    EXPECT_LT(t.elapsed(), 10000) << "a bounded wait, not the server's own time-out";
    EXPECT_FALSE(in->IsOpen());

    server.Resume();
    // The next take is another press: the window has been back in its event loop meanwhile.
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(RecordABuffer(*in, client));
    EXPECT_TRUE(SoundTestWait([&] { return server.SourceOutputs() == 0 && OurConnections(server) == 1; }, 5000))
        << server.SourceOutputs() << " record streams, " << OurConnections(server) << " connections";
}

// A socket that takes the connection and never answers offers no input, within the bound.
TEST_F(SoundDevices, AServerThatNeverAnswersOffersNoInput)
{
    SilentSoundServer silent;
    ASSERT_TRUE(silent.IsListening());
    ScopedEnv pulse("PULSE_SERVER", silent.Address());
    ForgetConnection forget;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(factory.CreateInput());
    const SoundServerOffer offer = AskSoundServerDevices();
    EXPECT_FALSE(offer.input || offer.output);
    EXPECT_LT(t.elapsed(), 10000) << "two bounded waits, not the server's own time-out";
}
