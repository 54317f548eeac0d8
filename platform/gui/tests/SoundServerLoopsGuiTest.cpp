// The sound server connection's event-loop thread is seen by the program and can be stopped
// in order before Qt Multimedia tears the connection down. Runs against the test script's
// PulseAudio server; skipped when none is there.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <dlfcn.h>
#include <vector>

#include "platform/gui/SoundDevicesQt.h"
#include "platform/gui/SoundServerLoops.h"
#include "platform/gui/tests/SoundTestWait.h"

namespace {

struct Back : SoundOutputClient {
    int count = 0;
    void OnOutputDone(SoundBuffer*) override { ++count; }
};

} // namespace

TEST(SoundServerLoops, TheConnectionsLoopIsSeenAndStopsInOrder)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no sound server (the test script starts one)";
    // The program's own definition stands in front of libpulse's.
    EXPECT_NE(::dlsym(RTLD_DEFAULT, "pa_threaded_mainloop_new"), ::dlsym(RTLD_NEXT, "pa_threaded_mainloop_new"));

    QtSoundDeviceFactory factory;
    Back client;
    {
        auto out = factory.CreateOutput();
        ASSERT_TRUE(out && out->Open(MakePcmFormat(11025, 8, 1), &client));
        std::vector<uint8_t> bytes(1103, 0x80);
        SoundBuffer buffer{bytes.data(), 1103, 0, nullptr};
        ASSERT_TRUE(out->Write(&buffer));
        ASSERT_TRUE(SoundTestWait([&] { return client.count == 1; }, 20000));
        out->Close();
    }
    ShutdownSoundDevices();
    const int loops = StopSoundServerLoops();
    EXPECT_GE(loops, 1) << "Qt Multimedia's connection has its loop";
    EXPECT_EQ(StopSoundServerLoops(), loops) << "stopping stopped loops does nothing and returns";
    EXPECT_FALSE(factory.CreateOutput()) << "no device after the shutdown";
}
