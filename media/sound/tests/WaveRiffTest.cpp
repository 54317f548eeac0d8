// RIFF WAVE reading and writing against outside tools: files made by sox are read as Python's
// wave module reads them, broken and unsupported files are refused, and what we write is read
// back by Python's wave module and soxi with the same format and samples.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "media/sound/Wave.h"
#include "media/sound/WaveRiff.h"
#include "media/sound/tests/WaveTestTools.h"
#include "platform/system/CheckedRead.h"
#include "platform/system/SoundDevice.h"

using namespace wavetest;

namespace {

std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> c(id, id + 4);
    uint8_t size[4];
    checked::PutU32LE(size, static_cast<uint32_t>(body.size()));
    c.insert(c.end(), size, size + 4);
    c.insert(c.end(), body.begin(), body.end());
    if (body.size() & 1)
        c.push_back(0);
    return c;
}

std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks, const char* form = "WAVE")
{
    std::vector<uint8_t> body(form, form + 4);
    for (const auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}

std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::vector<uint8_t> f(16);
    const uint16_t align = static_cast<uint16_t>(channels * (bits / 8));
    checked::PutU16LE(&f[0], tag);
    checked::PutU16LE(&f[2], channels);
    checked::PutU32LE(&f[4], rate);
    checked::PutU32LE(&f[8], rate * align);
    checked::PutU16LE(&f[12], align);
    checked::PutU16LE(&f[14], bits);
    return f;
}

// The extensible form of a format: cbSize 22, valid bits, channel mask and a sub-format GUID
// whose first two bytes carry `subTag` (1 for PCM).
std::vector<uint8_t> FmtExtensible(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t subTag)
{
    std::vector<uint8_t> f = Fmt(0xFFFE, channels, rate, bits);
    const uint8_t tail[24] = {22, 0, uint8_t(bits), 0, 4, 0, 0, 0, uint8_t(subTag), uint8_t(subTag >> 8), 0, 0,
                              0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    f.insert(f.end(), tail, tail + 24);
    return f;
}

std::vector<uint8_t> Ramp(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

std::string SoxFile(const TempDir& dir, const std::string& name, const std::string& args)
{
    const std::string path = dir / name;
    const CommandResult sox = RunShellCommand("sox " + args + " " + ShellQuoted(path) + " synth 0.01 sine 440", ErrorOutput::Merged);
    EXPECT_EQ(sox.status, 0) << sox.output;
    return path;
}

struct SoxCase {
    const char* name;
    const char* args; // sox output options; "-r R -n" first so the sample count is exact
    uint32_t rate;
    uint16_t bits;
    uint16_t channels;
};

} // namespace

TEST(WaveRiff, SoxFilesReadAsPythonReadsThem)
{
    const SoxCase cases[] = {
        {"8bit-mono", "-r 11025 -n -b 8 -c 1", 11025, 8, 1},
        {"16bit-mono", "-r 22050 -n -b 16 -c 1", 22050, 16, 1},
        {"8bit-stereo", "-r 8000 -n -b 8 -c 2", 8000, 8, 2},
        {"16bit-stereo", "-r 44100 -n -b 16 -c 2", 44100, 16, 2},
        // 0.01 s at these rates is an odd number of frames: 8-bit mono data of odd size,
        // padded, and odd frame counts for the others.
        {"8bit-mono-odd", "-r 8100 -n -b 8 -c 1", 8100, 8, 1},
        {"16bit-stereo-odd", "-r 8100 -n -b 16 -c 2", 8100, 16, 2},
        // Wider PCM with the plain PCM tag, as recorders write it.
        {"24bit-stereo", "-r 44100 -n -b 24 -c 2 -t wavpcm", 44100, 24, 2},
        {"32bit-mono", "-r 22050 -n -b 32 -c 1 -t wavpcm", 22050, 32, 1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = SoxFile(dir, std::string(c.name) + ".wav", c.args);
        const std::string frames = dir / (std::string(c.name) + ".frames");
        const std::string info = PythonWaveInfo(path, frames);
        auto wave = ReadRiffWaveFromFile(path);
        ASSERT_TRUE(wave);
        EXPECT_EQ(+wave->format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(+wave->format.nChannels, c.channels);
        EXPECT_EQ(+wave->format.nSamplesPerSec, c.rate);
        EXPECT_EQ(+wave->format.wBitsPerSample, c.bits);
        EXPECT_EQ(+wave->format.nBlockAlign, c.channels * c.bits / 8);
        EXPECT_EQ(+wave->format.nAvgBytesPerSec, c.rate * c.channels * c.bits / 8);
        EXPECT_EQ(+wave->format.cbSize, 0);
        const size_t frameCount = wave->samples.size() / wave->format.nBlockAlign;
        EXPECT_EQ(info, std::to_string(c.channels) + " " + std::to_string(c.bits / 8) + " " +
                            std::to_string(c.rate) + " " + std::to_string(frameCount) + "\n");
        EXPECT_EQ(wave->samples, ReadBytes(frames));
    }
}

TEST(WaveRiff, SkipsUnknownChunksAndPadsOddOnes)
{
    const auto samples = Ramp(9); // odd: the data chunk is padded
    const auto file = Riff({Chunk("JUNK", {1, 2, 3}), Chunk("fmt ", Fmt(1, 1, 11025, 8)),
                            Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0}),
                            Chunk("fact", {9, 0, 0, 0}), Chunk("data", samples), Chunk("LIST", {1})});
    auto wave = ReadRiffWaveFromMemory(file);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->samples, samples);

    // Python agrees, so the file itself is well formed.
    TempDir dir;
    WriteBytes(dir / "list.wav", file);
    EXPECT_EQ(PythonWaveInfo(dir / "list.wav", dir / "list.frames"), "1 1 11025 9\n");
}

// Extensible headers are accepted when their sub-format is PCM of a size and channel count the
// plain tag takes (what sox and many recorders write for 24 and 32 bits); the format is then
// held as plain PCM.
TEST(WaveRiff, ExtensiblePcmAcceptedOthersRefused)
{
    const auto samples = Ramp(40);
    auto pcm = ReadRiffWaveFromMemory(Riff({Chunk("fmt ", FmtExtensible(2, 22050, 16, 1)), Chunk("data", samples)}));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(+pcm->format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(+pcm->format.nChannels, 2);
    EXPECT_EQ(+pcm->format.wBitsPerSample, 16);
    EXPECT_EQ(+pcm->format.cbSize, 0);
    EXPECT_EQ(pcm->samples, samples);

    EXPECT_FALSE(ReadRiffWaveFromMemory(Riff({Chunk("fmt ", FmtExtensible(1, 22050, 16, 3)), Chunk("data", samples)})))
        << "float sub-format";
    auto shortExt = FmtExtensible(1, 22050, 16, 1);
    shortExt.resize(24);
    EXPECT_FALSE(ReadRiffWaveFromMemory(Riff({Chunk("fmt ", shortExt), Chunk("data", samples)})))
        << "extensible header cut short";

    // sox's own extensible files: PCM of 24 and 32 bits is taken; three channels, u-law and
    // floating point are not.
    TempDir dir;
    const struct {
        const char* args;
        bool taken;
    } soxFiles[] = {{"-r 8000 -n -b 24 -c 1", true},
                    {"-r 8000 -n -b 32 -c 2", true},
                    {"-r 8000 -n -b 16 -c 3", false},
                    {"-r 8000 -n -e u-law -c 1", false},
                    {"-r 8000 -n -e floating-point -b 32 -c 1", false}};
    int i = 0;
    for (const auto& c : soxFiles) {
        SCOPED_TRACE(c.args);
        const std::string path = SoxFile(dir, "sox" + std::to_string(i++) + ".wav", c.args);
        EXPECT_EQ(ReadRiffWaveFromFile(path).has_value(), c.taken);
    }
}

TEST(WaveRiff, BrokenFilesRefused)
{
    const auto samples = Ramp(20);
    const auto fmt = Chunk("fmt ", Fmt(1, 1, 11025, 16));
    const auto data = Chunk("data", samples);
    const auto good = Riff({fmt, data});
    ASSERT_TRUE(ReadRiffWaveFromMemory(good));

    auto fmtWith = [](std::function<void(std::vector<uint8_t>&)> change) {
        auto f = Fmt(1, 1, 11025, 16);
        change(f);
        return Chunk("fmt ", f);
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    auto dataClaiming = [&](uint32_t size) {
        auto file = good;
        checked::PutU32LE(&file[40], size);
        return file;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", Chunk("RIFX", std::vector<uint8_t>(good.begin() + 8, good.end()))},
        {"form not WAVE", Riff({fmt, data}, "AVI ")},
        {"no fmt chunk", Riff({data})},
        {"no data chunk", Riff({fmt})},
        {"data before fmt", Riff({data, fmt})},
        {"fmt of 14 bytes", Riff({Chunk("fmt ", std::vector<uint8_t>(14, 1)), data})},
        {"4 bits per sample", Riff({fmtWith([](auto& f) { f[14] = 4; }), data})},
        {"0 bits per sample", Riff({fmtWith([](auto& f) { f[14] = 0; }), data})},
        {"12 bits per sample", Riff({fmtWith([](auto& f) { f[14] = 12; }), data})},
        {"no channels", Riff({fmtWith([](auto& f) { f[2] = 0; }), data})},
        {"three channels", Riff({fmtWith([](auto& f) { f[2] = 3; }), data})},
        {"rate 0", Riff({fmtWith([](auto& f) { std::memset(&f[4], 0, 4); }), data})},
        {"ADPCM", Riff({fmtWith([](auto& f) { f[0] = 2; }), data})},
        {"cut in the RIFF header", cut(10)},
        {"cut in fmt", cut(30)},
        {"cut in data", cut(good.size() - 3)},
        {"data longer than the file", dataClaiming(0xFFFFFFF0u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadRiffWaveFromMemory(c.file));
    }
    TempDir dir;
    EXPECT_FALSE(ReadRiffWaveFromFile(dir / "missing.wav"));
    EXPECT_FALSE(ReadRiffWaveFromFile(dir.Path())) << "a folder";
}

// The data chunk may be followed by nothing or by a RIFF size that passes the end (a recorder
// that never fixed its header); whole chunks inside still read.
TEST(WaveRiff, RiffSizeBeyondTheEndStillReads)
{
    const auto samples = Ramp(18);
    auto file = Riff({Chunk("fmt ", Fmt(1, 2, 8000, 16)), Chunk("data", samples)});
    checked::PutU32LE(&file[4], 0xFFFFFFFFu);
    auto wave = ReadRiffWaveFromMemory(file);
    ASSERT_TRUE(wave);
    // 18 bytes are four whole frames and half of one: the half frame is dropped.
    EXPECT_EQ(wave->samples, std::vector<uint8_t>(samples.begin(), samples.begin() + 16));
}

TEST(WaveRiff, WrittenFilesReadBackByPythonAndSoxi)
{
    const struct {
        uint32_t rate;
        uint16_t bits;
        uint16_t channels;
        size_t bytes;
    } cases[] = {{11025, 8, 1, 1001}, {8000, 8, 2, 64},  {22050, 16, 1, 202},
                 {44100, 16, 2, 4000}, {48000, 24, 2, 600}, {1, 8, 1, 9}};
    TempDir dir;
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i);
        const WAVEFORMATEX f = MakePcmFormat(c.rate, c.bits, c.channels);
        const auto samples = Ramp(c.bytes);
        // Two pieces, as a sound's blocks come, split in the middle of a frame.
        const std::span<const uint8_t> pieces[] = {std::span(samples).first(c.bytes / 2 + 1),
                                                   std::span(samples).subspan(c.bytes / 2 + 1)};
        auto bytes = BuildRiffWave(f, pieces);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size() % 2, 0u) << "odd data is padded";
        const std::string path = dir / ("w" + std::to_string(i++) + ".wav");
        WriteBytes(path, std::vector<uint8_t>(bytes->begin(), bytes->end()));

        const size_t frames = c.bytes / f.nBlockAlign;
        EXPECT_EQ(PythonWaveInfo(path, path + ".frames"), std::to_string(c.channels) + " " + std::to_string(c.bits / 8) +
                                                              " " + std::to_string(c.rate) + " " + std::to_string(frames) + "\n");
        EXPECT_EQ(ReadBytes(path + ".frames"), samples);
        EXPECT_EQ(RunCommand({"soxi", "-c", path}).output, std::to_string(c.channels) + "\n");
        EXPECT_EQ(RunCommand({"soxi", "-r", path}).output, std::to_string(c.rate) + "\n");
        EXPECT_EQ(RunCommand({"soxi", "-b", path}).output, std::to_string(c.bits) + "\n");
        EXPECT_EQ(RunCommand({"soxi", "-s", path}).output, std::to_string(frames) + "\n");
        // And our own reader takes it back unchanged.
        auto back = ReadRiffWaveFromFile(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->samples, samples);
    }
}

TEST(WaveRiff, UnsupportedFormatsAreNotWritten)
{
    WAVEFORMATEX f;
    f.wBitsPerSample = 4;
    const std::span<const uint8_t> none[1] = {};
    EXPECT_FALSE(BuildRiffWave(f, none));
    EXPECT_FALSE(BuildRiffWave(MakePcmFormat(11025, 8, 3), none));
}
