// The archive form of a sound: its exact bytes, a round trip, and streams that must be refused
// without changing the sound.
#include <gtest/gtest.h>

#include "media/sound/Wave.h"
#include "platform/archive/Archive.h"
#include "platform/archive/MemFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns exactly the bytes the archive wrote, so a test can compare the layout byte for byte and
// feed the same bytes back to Load.
Bytes Store(CWave& wave)
{
    CMemFile mem;
    CArchive ar(&mem, CArchive::store);
    wave.Serialize(ar);
    ar.Close();
    return Bytes(mem.Bytes().begin(), mem.Bytes().end());
}

// The cause of the archive exception loading throws, or -1.
int Load(CWave& wave, const Bytes& bytes)
{
    // The memory file reads straight from the caller's vector, which outlives both the file and
    // the archive because all three end with this call.
    CMemFile mem(std::span<const BYTE>(bytes.data(), bytes.size()));
    CArchive ar(&mem, CArchive::load);
    try {
        wave.Serialize(ar);
    } catch (const CArchiveException& e) {
        // Only archive exceptions become a cause; any other exception leaves the helper.
        return e.m_cause;
    }
    // -1 marks a load that finished without throwing.
    return -1;
}

} // namespace

TEST(WaveArchive, LayoutAndRoundTrip)
{
    CWave wave;
    // The third argument is a sample count, so the sound holds one zero-filled block of three
    // 16-bit samples.
    ASSERT_TRUE(wave.SetFormat(22050, 16, 3));
    const Bytes stored = Store(wave);
    const Bytes expected = {
        1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 0, 0, // the 18 format bytes
        1, 0,                                                            // one block
        3, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0,                        // 3 samples, 6 bytes
    };
    EXPECT_EQ(stored, expected);

    CWave back;
    ASSERT_EQ(Load(back, stored), -1);
    EXPECT_EQ(+back.GetFormat().nSamplesPerSec, 22050u);
    // Storing the loaded copy gives the same bytes again, so the round trip neither loses nor
    // changes any field.
    EXPECT_EQ(Store(back), stored);

    // An empty sound keeps its format and has a count of 0.
    CWave empty;
    // With no blocks there is no block data: the 18 format bytes plus a 2-byte count of 0 give 20.
    const Bytes none = Store(empty);
    ASSERT_EQ(none.size(), 20u);
    CWave emptyBack;
    // The target starts with another format and a 5-sample block, so the load has to replace both.
    ASSERT_TRUE(emptyBack.SetFormat(8000, 8, 5));
    ASSERT_EQ(Load(emptyBack, none), -1);
    EXPECT_TRUE(emptyBack.GetBlocks().IsEmpty());
    // 11025 is the rate of a new CWave, carried in by the empty stream.
    EXPECT_EQ(+emptyBack.GetFormat().nSamplesPerSec, 11025u);
}

TEST(WaveArchive, BadStreamsThrowAndKeepTheSound)
{
    CWave source;
    ASSERT_TRUE(source.SetFormat(11025, 8, 4));
    const Bytes good = Store(source);
    // Each case is the good stream with a few bytes overwritten from `at` on, so it differs from a
    // loadable stream in one field only.
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + at);
        return b;
    };
    const struct {
        const char* what;
        Bytes bytes;
        int cause;
    } cases[] = {
        {"cut in the format", Bytes(good.begin(), good.begin() + 10), CArchiveException::endOfFile},
        {"cut in the block", Bytes(good.begin(), good.end() - 1), CArchiveException::endOfFile},
        {"block larger than the stream", with(24, {0xFF, 0xFF, 0xFF, 0x7F}), CArchiveException::endOfFile},
        {"more blocks than the stream holds", with(18, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), CArchiveException::endOfFile},
        {"4 bits per sample", with(14, {4}), CArchiveException::badIndex},
        {"not PCM", with(0, {2}), CArchiveException::badIndex},
        {"sample count off", with(20, {5}), CArchiveException::badIndex},
    };
    // Every load targets a sound with another format and a 7-sample block; the rate and data size
    // after the exception show that a refused stream leaves the sound as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CWave wave;
        ASSERT_TRUE(wave.SetFormat(44100, 16, 7));
        EXPECT_EQ(Load(wave, c.bytes), c.cause);
        EXPECT_EQ(+wave.GetFormat().nSamplesPerSec, 44100u);
        EXPECT_EQ(wave.GetDataSize(), 7u);
    }
}
