/*
 * Archives one block as its sample count and byte size, then the bytes when there are any; loading
 * replaces both fields.
 */
#include "media/sound/WaveBlock.h"

#include "platform/archive/Archive.h"

CWaveBlock::CWaveBlock(std::vector<uint8_t> bytes, uint32_t sampleCount)
    : m_bytes(std::move(bytes)), m_sampleCount(sampleCount)
{
}

void CWaveBlock::Serialize(CArchive& ar)
{
    ar.Flush();
    if (ar.IsStoring()) {
        ar << m_sampleCount << GetSize();
        if (!m_bytes.empty())
            ar.WriteBytes(m_bytes);
        return;
    }
    uint32_t samples = 0, size = 0;
    // The stored sample count is taken as it is; CWave::Serialize checks it against the size.
    ar >> samples >> size;
    // ReadBytes checks the size against what the stream holds before allocating.
    std::vector<uint8_t> bytes = size ? ar.ReadBytes(size) : std::vector<uint8_t>();
    m_sampleCount = samples;
    m_bytes = std::move(bytes);
}
