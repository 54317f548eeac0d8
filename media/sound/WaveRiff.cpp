#include "media/sound/WaveRiff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

#include "platform/system/CheckedRead.h"
#include "platform/system/SoundDevice.h"

namespace {

constexpr WORD kFormatExtensible = 0xFFFE;
constexpr uint64_t kChunkHeader = 8;
// Enough of a "fmt " chunk for the extensible form; later bytes are never looked at.
constexpr size_t kFmtBytesUsed = 40;
// KSDATAFORMAT_SUBTYPE_PCM: {00000001-0000-0010-8000-00AA00389B71} as stored.
constexpr std::array<uint8_t, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct Chunk {
    uint32_t id = 0;
    uint32_t size = 0;
    uint64_t dataOffset = 0;
};

constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// The offset just past a chunk, with the pad byte of an odd size.
uint64_t ChunkEnd(const Chunk& c)
{
    return c.dataOffset + c.size + (c.size & 1u);
}

// Looks for a chunk with `id` among the chunks from `pos` up to `end`. The chunk's header
// must lie before `end`; its body only has to be inside the source (checked by the caller).
std::optional<Chunk> FindChunk(RiffSource& src, uint64_t pos, uint64_t end, uint32_t id,
                               std::optional<uint32_t> form = std::nullopt)
{
    while (checked::InRange(pos, kChunkHeader, end)) {
        uint8_t head[8];
        if (!src.ReadAt(pos, head, sizeof head))
            return std::nullopt;
        checked::ByteReader r(head, sizeof head);
        Chunk c{*r.U32(), *r.U32(), pos + kChunkHeader};
        if (c.id == id) {
            if (!form)
                return c;
            uint8_t f[4];
            if (c.size >= 4 && src.ReadAt(c.dataOffset, f, sizeof f) &&
                checked::ByteReader(f, 4).U32() == *form)
                return c;
        }
        pos = ChunkEnd(c);
    }
    return std::nullopt;
}

std::optional<WAVEFORMATEX> ParseFormat(std::span<const uint8_t> fmt)
{
    checked::ByteReader r(fmt);
    auto tag = r.U16();
    auto channels = r.U16();
    auto rate = r.U32();
    auto avg = r.U32();
    auto align = r.U16();
    auto bits = r.U16();
    if (!tag || !channels || !rate || !avg || !align || !bits)
        return std::nullopt;
    if (*tag == kFormatExtensible) {
        // cbSize, valid bits, channel mask, sub-format GUID.
        auto extra = r.U16();
        auto validBits = r.U16();
        auto mask = r.U32();
        auto sub = r.Bytes(kPcmSubFormat.size());
        if (!extra || *extra < 22 || !validBits || !mask || !sub)
            return std::nullopt;
        if (!std::equal(sub->begin(), sub->end(), kPcmSubFormat.begin()))
            return std::nullopt;
        // Recorders write samples wider than 16 bits in this form: it is PCM all the same, and
        // taken in every size the plain tag is.
        if (*validBits == 0 || *validBits > *bits)
            return std::nullopt;
    } else if (*tag != WAVE_FORMAT_PCM) {
        return std::nullopt;
    }
    // The stored alignment and byte rate are recomputed: a writer that got them wrong must
    // not make us split frames or play at the wrong speed.
    const WAVEFORMATEX f = MakePcmFormat(*rate, *bits, *channels);
    if (!checked::Mul<DWORD>(*rate, f.nBlockAlign) || !IsPcmSoundFormat(f))
        return std::nullopt;
    return f;
}

class MemorySource : public RiffSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint64_t Size() const override { return m_bytes.size(); }
    bool ReadAt(uint64_t offset, void* out, size_t count) override
    {
        if (!checked::InRange(offset, count, m_bytes.size()))
            return false;
        if (count)
            std::memcpy(out, m_bytes.data() + offset, count);
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
};

class FileSource : public RiffSource {
public:
    explicit FileSource(const std::string& path) : m_in(path, std::ios::binary)
    {
        if (m_in && m_in.seekg(0, std::ios::end)) {
            auto end = m_in.tellg();
            m_size = end < 0 ? 0 : static_cast<uint64_t>(end);
        }
    }
    bool IsOpen() const { return m_in.is_open(); }
    uint64_t Size() const override { return m_size; }
    bool ReadAt(uint64_t offset, void* out, size_t count) override
    {
        if (!checked::InRange(offset, count, m_size))
            return false;
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
        return m_in.gcount() == static_cast<std::streamsize>(count);
    }

private:
    std::ifstream m_in;
    uint64_t m_size = 0;
};

void Append32(std::string& out, uint32_t v)
{
    uint8_t b[4];
    checked::PutU32LE(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

void Append16(std::string& out, uint16_t v)
{
    uint8_t b[2];
    checked::PutU16LE(b, v);
    out.append(reinterpret_cast<const char*>(b), 2);
}

} // namespace

std::optional<RiffWave> ReadRiffWave(RiffSource& src)
{
    const uint64_t size = src.Size();
    auto riff = FindChunk(src, 0, size, FourCC("RIFF"), FourCC("WAVE"));
    if (!riff)
        return std::nullopt;
    // A RIFF size beyond the data (a recording cut short, a streamed header) is taken as
    // "up to the end"; the chunks inside must still be whole.
    const uint64_t riffEnd = std::min<uint64_t>(riff->dataOffset + riff->size, size);
    auto fmt = FindChunk(src, riff->dataOffset + 4, riffEnd, FourCC("fmt "));
    if (!fmt || !checked::InRange(fmt->dataOffset, fmt->size, size))
        return std::nullopt;
    std::vector<uint8_t> fmtBytes(std::min<size_t>(fmt->size, kFmtBytesUsed));
    if (!src.ReadAt(fmt->dataOffset, fmtBytes.data(), fmtBytes.size()))
        return std::nullopt;
    auto format = ParseFormat(fmtBytes);
    if (!format)
        return std::nullopt;

    auto data = FindChunk(src, ChunkEnd(*fmt), riffEnd, FourCC("data"));
    if (!data || !checked::InRange(data->dataOffset, data->size, size))
        return std::nullopt;
    // A trailing partial frame cannot be played and would make the byte and sample counts
    // disagree when the sound is saved again.
    const uint32_t bytes = data->size - data->size % format->nBlockAlign;
    RiffWave wave{*format, std::vector<uint8_t>(bytes)};
    if (!src.ReadAt(data->dataOffset, wave.samples.data(), bytes))
        return std::nullopt;
    return wave;
}

std::optional<RiffWave> ReadRiffWaveFromMemory(std::span<const uint8_t> bytes)
{
    MemorySource src(bytes);
    return ReadRiffWave(src);
}

std::optional<RiffWave> ReadRiffWaveFromFile(const std::string& path)
{
    FileSource src(path);
    if (!src.IsOpen())
        return std::nullopt;
    return ReadRiffWave(src);
}

std::optional<std::string> BuildRiffWave(const WAVEFORMATEX& format,
                                         std::span<const std::span<const uint8_t>> pieces)
{
    if (!IsPcmSoundFormat(format))
        return std::nullopt;
    uint64_t dataSize = 0;
    for (const auto& p : pieces)
        dataSize += p.size();
    const uint64_t pad = dataSize & 1u;
    // "WAVE", the fmt chunk (8 + 16) and the data chunk header come before the samples.
    const uint64_t riffSize = 4 + kChunkHeader + 16 + kChunkHeader + dataSize + pad;
    if (riffSize > UINT32_MAX)
        return std::nullopt;

    std::string out;
    out.reserve(static_cast<size_t>(kChunkHeader + riffSize));
    out.append("RIFF");
    Append32(out, static_cast<uint32_t>(riffSize));
    out.append("WAVEfmt ");
    Append32(out, 16);
    Append16(out, WAVE_FORMAT_PCM);
    Append16(out, format.nChannels);
    Append32(out, format.nSamplesPerSec);
    Append32(out, format.nAvgBytesPerSec);
    Append16(out, format.nBlockAlign);
    Append16(out, format.wBitsPerSample);
    out.append("data");
    Append32(out, static_cast<uint32_t>(dataSize));
    for (const auto& p : pieces)
        out.append(reinterpret_cast<const char*>(p.data()), p.size());
    if (pad)
        out.push_back('\0');
    return out;
}
