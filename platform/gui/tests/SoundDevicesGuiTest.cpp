// The Qt sound devices keep the device contract that the player and recorder rely on: buffers
// come back in order, on this thread, never from inside Write or AddBuffer, and all of them
// before Reset returns. Runs against the test script's PulseAudio null sink and source;
// skipped when no sound server is there.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QThread>
#include <functional>
#include <vector>

#include "platform/gui/SoundDevicesQt.h"
#include "platform/gui/tests/SoundTestWait.h"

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
        if (QMediaDevices::audioOutputs().isEmpty() || QMediaDevices::audioInputs().isEmpty())
            GTEST_SKIP() << "no sound server (the test script starts one)";
    }
    QtSoundDeviceFactory factory;
    Collector client;
};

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

TEST_F(SoundDevices, ShutdownEndsEveryDeviceAndMakesNoNewOne)
{
    InstallQtSoundDevices();
    ASSERT_NE(dynamic_cast<QtSoundDeviceFactory*>(GetSoundDeviceFactory()), nullptr);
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
    QtSoundDeviceFactory factory;
    EXPECT_FALSE(factory.CreateOutput());
    EXPECT_FALSE(factory.CreateInput());
    // A later start installs working devices again.
    InstallQtSoundDevices();
    EXPECT_TRUE(GetSoundDeviceFactory()->CreateOutput());
    SetSoundDeviceFactory(nullptr);
}
