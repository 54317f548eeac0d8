// CWave: format rules, files, copies, and playing and recording on the fake devices, whose
// virtual clock makes every notice's timing exact.
#include <gtest/gtest.h>

#include <functional>

#include "media/sound/Wave.h"
#include "media/sound/WaveInWnd.h"
#include "media/sound/WaveOutWnd.h"
#include "media/sound/tests/WaveTestTools.h"
#include "platform/system/FakeSoundDevice.h"

using namespace wavetest;

namespace {

// onFinished lets a test act on the sound from inside the finish notice, while the counters record
// how often each notice came.
struct CountingListener : CWaveListener {
    int blocks = 0, stopped = 0, finished = 0;
    std::function<void(CWave*)> onFinished;
    void OnBlockRecorded(CWave*) override { ++blocks; }
    void OnRecordingStopped(CWave*) override { ++stopped; }
    void OnPlaybackFinished(CWave* w) override
    {
        ++finished;
        if (onFinished)
            onFinished(w);
    }
};

// A sound of `bytes` known bytes in one block, loaded from a RIFF image.
void Fill(CWave& wave, size_t bytes, uint32_t rate = 11025, uint16_t bits = 8, uint16_t channels = 1)
{
    // The samples are written as a RIFF image and loaded back, so every sound a test starts from
    // takes the same path as a file.
    const WAVEFORMATEX f = MakePcmFormat(rate, bits, channels);
    std::vector<uint8_t> samples(bytes);
    for (size_t i = 0; i < bytes; ++i)
        samples[i] = static_cast<uint8_t>(i % 251);
    const std::span<const uint8_t> piece[] = {samples};
    const std::string file = *BuildRiffWave(f, piece);
    ASSERT_TRUE(wave.LoadFromMemory(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size())));
}

// Joins the bytes of every block in order, which is how a played or saved sound should look as one
// stream.
std::vector<uint8_t> AllBytes(const CWave& wave)
{
    std::vector<uint8_t> out;
    for (const auto& b : wave.GetBlocks())
        out.insert(out.end(), b->GetData(), b->GetData() + b->GetSize());
    return out;
}

class WavePlay : public ::testing::Test {
protected:
    FakeSoundDeviceFactory devices;
    // Built on the fake factory, so its device is the one devices.LastOutput() returns, and it
    // moves only when devices.Advance is called.
    CWaveOutWnd player{&devices};
    CountingListener listener;
};

} // namespace

TEST(Wave, DefaultsAndSetFormat)
{
    CWave wave;
    // A reference, so later checks through f see every change SetFormat makes.
    const WAVEFORMATEX& f = wave.GetFormat();
    EXPECT_EQ(+f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(+f.nChannels, 1);
    EXPECT_EQ(+f.nSamplesPerSec, 11025u);
    EXPECT_EQ(+f.nAvgBytesPerSec, 11025u);
    EXPECT_EQ(+f.nBlockAlign, 1);
    EXPECT_EQ(+f.wBitsPerSample, 8);
    EXPECT_EQ(+f.cbSize, 0);
    EXPECT_TRUE(wave.GetBlocks().IsEmpty());

    // 100 samples of 16 bits give one zero-filled block of 200 bytes, and a byte rate of 22050 × 2
    // = 44100.
    ASSERT_TRUE(wave.SetFormat(22050, 16, 100));
    ASSERT_EQ(wave.GetBlocks().GetCount(), 1u);
    EXPECT_EQ(wave.GetBlocks().GetAt(0).GetSize(), 200u);
    EXPECT_EQ(wave.GetDataSize(), 100u);
    EXPECT_EQ(AllBytes(wave), std::vector<uint8_t>(200, 0));
    EXPECT_EQ(+f.nBlockAlign, 2);
    EXPECT_EQ(+f.nAvgBytesPerSec, 44100u);

    // Refused rates and sizes change nothing.
    const struct { DWORD rate; WORD bits; } refused[] = {{48000, 16}, {11025, 12}, {0, 8}, {44100, 24}};
    for (const auto& r : refused) {
        EXPECT_FALSE(wave.SetFormat(r.rate, r.bits, 0));
        EXPECT_EQ(+f.nSamplesPerSec, 22050u);
        EXPECT_EQ(wave.GetBlocks().GetCount(), 1u);
    }
    // A count of 0 leaves no block at all, not even an empty one.
    ASSERT_TRUE(wave.SetFormat(8000, 8, 0));
    EXPECT_TRUE(wave.GetBlocks().IsEmpty());
    EXPECT_EQ(+f.nAvgBytesPerSec, 8000u);
}

TEST(Wave, FailedLoadKeepsTheSound)
{
    CWave wave;
    // 300 bytes of 16-bit stereo are 75 frames; GetDataSize reports 300 / 2 = 150 because it
    // counts 2-byte samples, one for each channel.
    Fill(wave, 300, 22050, 16, 2);
    // The RIFF size of 4 covers only "WAVE", so there is no fmt chunk and the load fails.
    const uint8_t junk[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(wave.LoadFromMemory(junk));
    TempDir dir;
    EXPECT_FALSE(wave.LoadFromFile(dir / "none.wav"));
    EXPECT_EQ(+wave.GetFormat().nChannels, 2);
    EXPECT_EQ(+wave.GetFormat().nSamplesPerSec, 22050u);
    EXPECT_EQ(wave.GetDataSize(), 150u);
}

// Stereo is written as stereo, and the file is replaced only when the new one is complete.
TEST(Wave, SaveKeepsChannelsAndSamples)
{
    TempDir dir;
    CWave wave;
    Fill(wave, 4000, 44100, 16, 2);
    const std::string path = dir / "stereo.wav";
    // An old file already sits at the path, so the save has to replace it.
    WriteBytes(path, {'o', 'l', 'd'});
    ASSERT_TRUE(wave.SaveToFile(path));
    // 4000 bytes of 16-bit stereo are 4000 / 4 = 1000 frames; GetDataSize counts 2000 samples.
    EXPECT_EQ(PythonWaveInfo(path, path + ".frames"), "2 2 44100 1000\n");
    EXPECT_EQ(ReadBytes(path + ".frames"), AllBytes(wave));

    CWave back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(AllBytes(back), AllBytes(wave));
    EXPECT_EQ(back.GetDataSize(), 2000u);

    // Saving into a folder that does not exist returns false.
    EXPECT_FALSE(wave.SaveToFile(dir / "no-such-folder/x.wav"));
    // A recorded sound of several blocks is written as one data chunk.
    CWave rec;
    ASSERT_TRUE(rec.SetFormat(11025, 8, 3));
    rec.CopyFrom(rec); // a copy onto itself keeps the blocks
    CWave copy(rec);
    EXPECT_EQ(copy.GetDataSize(), 3u);
    ASSERT_TRUE(copy.SaveToFile(dir / "three.wav"));
    EXPECT_EQ(PythonWaveInfo(dir / "three.wav", dir / "three.frames"), "1 1 11025 3\n");
}

TEST(Wave, CopyIsDeep)
{
    CWave a;
    Fill(a, 99);
    // The copy owns its own block memory: the data pointers differ, and emptying a leaves b's 99
    // bytes in place.
    CWave b(a);
    EXPECT_EQ(AllBytes(b), AllBytes(a));
    EXPECT_NE(b.GetBlocks().GetAt(0).GetData(), a.GetBlocks().GetAt(0).GetData());
    a.RemoveAllBlocks();
    EXPECT_EQ(b.GetDataSize(), 99u);
}

TEST_F(WavePlay, PlaysEveryBlockInOrderThenFinishes)
{
    CWave wave;
    // 11025 one-byte samples at 11025 Hz last exactly 1000 ms of virtual time.
    Fill(wave, 11025); // one second
    ASSERT_TRUE(wave.Play(&player, &listener));
    EXPECT_TRUE(wave.IsPlaying());
    FakeSoundOutput* out = devices.LastOutput();
    ASSERT_TRUE(out && out->IsOpen());
    EXPECT_EQ(+out->Format().nSamplesPerSec, 11025u);

    // 999 ms is one short of the sound's length, so the notice comes only with the next
    // millisecond.
    devices.Advance(999);
    EXPECT_EQ(listener.finished, 0);
    devices.Advance(1);
    EXPECT_EQ(listener.finished, 1);
    EXPECT_FALSE(wave.IsPlaying());
    EXPECT_FALSE(out->IsOpen()) << "the player closes the device once nothing is left";
    // The device received every byte, in order.
    EXPECT_EQ(out->Played(), AllBytes(wave));
    // More virtual time brings no second notice.
    devices.Advance(1000);
    EXPECT_EQ(listener.finished, 1);
}

TEST_F(WavePlay, StopIsSynchronousWhilePlayingAndWhilePaused)
{
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        CountingListener l;
        CWave wave;
        Fill(wave, 11025);
        ASSERT_TRUE(wave.Play(&player, &l));
        // Counted from the moment Play returns, so only the bytes played in the next 100 ms are
        // compared.
        const size_t before = devices.LastOutput()->Played().size();
        devices.Advance(100);
        if (paused) {
            wave.TogglePause();
            EXPECT_TRUE(wave.IsPaused());
            EXPECT_TRUE(devices.LastOutput()->IsPaused());
            devices.Advance(500);
        }
        // 100 ms at 11025 bytes a second is 1102.5 bytes, counted as 1102; in the paused case the
        // extra 500 ms add nothing.
        EXPECT_EQ(devices.LastOutput()->Played().size() - before, 1102u) << "a pause holds the position";
        wave.Stop();
        EXPECT_EQ(l.finished, 1);
        EXPECT_FALSE(wave.IsPlaying());
        EXPECT_FALSE(wave.IsPaused());
        // After Stop nothing is outstanding at the player and its device is closed, whether or not
        // the sound was paused.
        EXPECT_EQ(player.GetOutstanding(), 0);
        EXPECT_FALSE(player.IsOpen());
        // Later virtual time brings no late finish notice.
        devices.Advance(2000);
        EXPECT_EQ(l.finished, 1);

        // Playing again starts unpaused, and the next toggle pauses.
        ASSERT_TRUE(wave.Play(&player, &l));
        EXPECT_FALSE(devices.LastOutput()->IsPaused());
        wave.TogglePause();
        EXPECT_TRUE(devices.LastOutput()->IsPaused());
        wave.Stop();
        EXPECT_EQ(l.finished, 2);
    }
}

TEST_F(WavePlay, PauseHoldsThePositionAndRestartGoesOn)
{
    CWave wave;
    Fill(wave, 11025);
    ASSERT_TRUE(wave.Play(&player, &listener));
    // 400 ms are played before the pause; the 5000 ms spent paused do not count, so after resuming
    // 600 ms remain, and the notice comes on the 600th.
    devices.Advance(400);
    wave.TogglePause();
    devices.Advance(5000);
    EXPECT_EQ(listener.finished, 0);
    wave.TogglePause();
    EXPECT_FALSE(wave.IsPaused());
    devices.Advance(599);
    EXPECT_EQ(listener.finished, 0);
    devices.Advance(1);
    EXPECT_EQ(listener.finished, 1);
}

TEST_F(WavePlay, DeviceFailuresGiveFalseAndNoNotice)
{
    CWave wave;
    // An empty sound fails before any device is opened.
    EXPECT_FALSE(wave.Play(&player, &listener)) << "nothing to play";
    Fill(wave, 100);
    // Each fault is switched on alone and then off again, so each false comes from that one fault.
    devices.SetFailOpen(true);
    EXPECT_FALSE(wave.Play(&player, &listener));
    devices.SetFailOpen(false);
    devices.SetFailQueue(true);
    EXPECT_FALSE(wave.Play(&player, &listener));
    // A failed queue leaves the player's device closed.
    EXPECT_FALSE(player.IsOpen());
    devices.SetFailQueue(false);
    EXPECT_FALSE(wave.IsPlaying());

    // A factory that reports no devices makes Play fail as well.
    FakeSoundDeviceFactory none;
    none.SetNoDevices(true);
    CWaveOutWnd nowhere(&none);
    EXPECT_FALSE(wave.Play(&nowhere, &listener));
    // No failed Play sends a finish notice.
    EXPECT_EQ(listener.finished, 0);
}

// Two sounds on one player: the same format queues behind; another format stops the first.
TEST_F(WavePlay, SharedPlayerQueuesOrSwitchesFormat)
{
    CountingListener first, second;
    CWave a, b, c;
    // 1102 bytes at 11025 Hz and 2205 bytes at 22050 Hz both last just under 100 ms.
    Fill(a, 1102); // 100 ms
    Fill(b, 1102);
    Fill(c, 2205, 22050, 8, 1);
    ASSERT_TRUE(a.Play(&player, &first));
    // Same format as a, so b waits behind it on the shared player and is still playing after 100
    // ms.
    ASSERT_TRUE(b.Play(&player, &second));
    devices.Advance(100);
    EXPECT_EQ(first.finished, 1);
    EXPECT_EQ(second.finished, 0);
    // c's other rate stops b at once, with its notice, and the device is reopened at 22050 Hz.
    ASSERT_TRUE(c.Play(&player, &listener));
    EXPECT_EQ(second.finished, 1) << "stopped for the other format";
    EXPECT_EQ(+devices.LastOutput()->Format().nSamplesPerSec, 22050u);
    devices.Advance(100);
    EXPECT_EQ(listener.finished, 1);
}

// Changing the blocks while they are being played stops the playback first.
TEST_F(WavePlay, ChangingAPlayingSoundStopsIt)
{
    CWave wave;
    Fill(wave, 11025);
    ASSERT_TRUE(wave.Play(&player, &listener));
    wave.RemoveAllBlocks();
    EXPECT_EQ(listener.finished, 1);
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(WavePlay, AutoDeleteSoundGoesWhenDone)
{
    // Played to the end: the last buffer releases it (the leak checker sees a survivor).
    auto* a = new CWave(true);
    Fill(*a, 500);
    ASSERT_TRUE(a->Play(&player, &listener));
    devices.Advance(1000);
    EXPECT_EQ(listener.finished, 1);

    // Stopped: released from inside Stop, which must not touch it afterwards.
    auto* b = new CWave(true);
    Fill(*b, 5000);
    ASSERT_TRUE(b->Play(&player, &listener));
    b->Stop();
    // The notice sent from inside Stop is the second one for this shared listener.
    EXPECT_EQ(listener.finished, 2);

    // Never played: the creator's reference is the last one.
    auto* c = new CWave(true);
    // The first Release undoes the AddRef and the second drops the creator's reference, which
    // releases the sound.
    c->AddRef();
    c->Release();
    c->Release();
}

TEST_F(WavePlay, DestroyingAPlayingSoundStopsIt)
{
    {
        // The sound is destroyed while still playing, at the end of this block.
        CWave wave;
        Fill(wave, 5000);
        ASSERT_TRUE(wave.Play(&player, &listener));
    }
    EXPECT_EQ(listener.finished, 1);
    // Nothing is left queued at the player, and later virtual time reaches no destroyed sound.
    EXPECT_EQ(player.GetOutstanding(), 0);
    devices.Advance(1000);
}

TEST(WaveRecord, BlocksArriveUntilStop)
{
    const struct {
        DWORD rate;
        WORD bits;
    } formats[] = {{11025, 8}, {22050, 16}};
    for (const auto& fm : formats) {
        SCOPED_TRACE(fm.bits);
        FakeSoundDeviceFactory devices;
        CWaveInWnd recorder(&devices);
        CountingListener listener;
        CWave wave;
        ASSERT_TRUE(wave.SetFormat(fm.rate, fm.bits, 0));
        ASSERT_TRUE(wave.Record(&recorder, &listener));
        EXPECT_TRUE(wave.IsRecording());
        EXPECT_EQ(+devices.LastInput()->Format().wBitsPerSample, fm.bits);

        // One second fills nAvgBytesPerSec / kBufferSize whole buffers; any remainder stays in a
        // part-filled buffer until Stop.
        devices.Advance(1000);
        const uint32_t perSecond = wave.GetFormat().nAvgBytesPerSec;
        const int full = static_cast<int>(perSecond / CWaveInWnd::kBufferSize);
        EXPECT_EQ(listener.blocks, full);
        EXPECT_EQ(listener.stopped, 0);

        wave.Stop();
        EXPECT_FALSE(wave.IsRecording());
        EXPECT_EQ(listener.blocks, full + 1) << "the part-filled buffer is kept";
        EXPECT_EQ(listener.stopped, 1);
        ASSERT_EQ(wave.GetBlocks().GetCount(), size_t(full + 1));
        EXPECT_EQ(wave.GetBlocks().GetAt(0).GetSize(), CWaveInWnd::kBufferSize);
        EXPECT_EQ(wave.GetBlocks().GetAt(0).GetSampleCount(), CWaveInWnd::kBufferSize / (fm.bits / 8));
        // The kept samples times the bytes per sample make exactly one second of bytes, so nothing
        // from after the stop is kept.
        EXPECT_EQ(wave.GetDataSize() * (fm.bits / 8), perSecond);
        const auto bytes = AllBytes(wave);
        // The fake input sends byte i as i modulo 256, so any lost or reordered byte is caught
        // here.
        for (size_t i = 0; i < bytes.size(); ++i)
            ASSERT_EQ(bytes[i], uint8_t(i)) << i;

        // Time after the stop, a second Stop and Close add no data and no second notice.
        devices.Advance(1000);
        wave.Stop();
        wave.Close();
        EXPECT_EQ(listener.stopped, 1) << "told once";
        EXPECT_EQ(wave.GetDataSize() * (fm.bits / 8), perSecond);
    }
}

TEST(WaveRecord, StopOnABufferBoundaryStillEndsOnce)
{
    FakeSoundDeviceFactory devices;
    CWaveInWnd recorder(&devices);
    CountingListener listener;
    CWave wave;
    ASSERT_TRUE(wave.SetFormat(8000, 8, 0));
    ASSERT_TRUE(wave.Record(&recorder, &listener));
    // 1024 ms at 8000 bytes a second is 8192 bytes, two full buffers, so Stop finds no part-filled
    // buffer to keep as a third block.
    devices.Advance(1024); // exactly two buffers at 8000 bytes a second
    EXPECT_EQ(listener.blocks, 2);
    wave.Stop();
    EXPECT_EQ(listener.blocks, 2);
    EXPECT_EQ(listener.stopped, 1);
    EXPECT_EQ(wave.GetDataSize(), 8192u);
}

TEST(WaveRecord, FailuresGiveFalse)
{
    FakeSoundDeviceFactory devices;
    CountingListener listener;
    CWave wave;
    // Each fault setter is called through a member pointer; a new recorder is built after the
    // fault is switched on.
    for (auto fault : {&FakeSoundDeviceFactory::SetNoDevices, &FakeSoundDeviceFactory::SetFailOpen,
                       &FakeSoundDeviceFactory::SetFailQueue, &FakeSoundDeviceFactory::SetFailStart}) {
        (devices.*fault)(true);
        CWaveInWnd recorder(&devices);
        EXPECT_FALSE(wave.Record(&recorder, &listener));
        EXPECT_FALSE(wave.IsRecording());
        (devices.*fault)(false);
    }
    EXPECT_EQ(listener.stopped, 0);
    // No failed Record leaves any blocks behind.
    EXPECT_TRUE(wave.GetBlocks().IsEmpty());
}

TEST(WaveRecord, ThenPlayBack)
{
    FakeSoundDeviceFactory devices;
    CWaveInWnd recorder(&devices);
    CWaveOutWnd player(&devices);
    CountingListener listener;
    CWave wave;
    // A new sound records at 11025 bytes a second, so 500 ms give about 5512 bytes, and 501 ms of
    // playback cover them.
    ASSERT_TRUE(wave.Record(&recorder, &listener));
    devices.Advance(500);
    wave.Stop();
    const auto recorded = AllBytes(wave);
    ASSERT_TRUE(wave.Play(&player, &listener));
    devices.Advance(501);
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(devices.LastOutput()->Played(), recorded);
}

TEST(WaveImport, AsksForAFileAndReportsOneThatDoesNotLoad)
{
    TempDir dir;
    CWave source;
    ASSERT_TRUE(source.SetFormat(8000, 8, 10));
    ASSERT_TRUE(source.SaveToFile(dir / "good.wav"));
    WriteBytes(dir / "bad.wav", {'n', 'o'});

    std::optional<std::string> answer;
    std::string filterSeen;
    std::vector<int> messages;
    // The first function is asked for a file with a filter string and returns a path, or nullopt
    // for a cancel; the second receives the id of each message shown.
    SetWaveImportUi({[&](const std::string& filter) {
                         filterSeen = filter;
                         return answer;
                     },
                     [&](int id) { messages.push_back(id); }});
    CWave wave;
    // A nullopt answer counts as cancelled, and the sound is left as it was.
    EXPECT_FALSE(wave.ImportFile()) << "cancelled";
    // Filter entries are separated by |, and the list ends with ||.
    EXPECT_EQ(filterSeen, "Wave files (*.WAV)|*.WAV|All files (*.*)|*.*||");
    answer = dir / "good.wav";
    EXPECT_TRUE(wave.ImportFile());
    EXPECT_EQ(wave.GetDataSize(), 10u);
    EXPECT_TRUE(messages.empty());
    // A path given directly skips the dialog; the bad file reports one message and leaves the
    // 10-sample sound unchanged.
    EXPECT_FALSE(wave.ImportFile(dir / "bad.wav"));
    EXPECT_EQ(messages, std::vector<int>{6290});
    EXPECT_EQ(wave.GetDataSize(), 10u);
    // With an empty UI there is no one to ask for a file, so an import without a path fails.
    SetWaveImportUi({});
    EXPECT_FALSE(wave.ImportFile()) << "no dialog installed";
}
