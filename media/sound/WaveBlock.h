// One block of PCM sample bytes of a sound, in play order within its CWaveBlockList.
#pragma once

#include <cstdint>
#include <vector>

class CArchive;

class CWaveBlock {
public:
    CWaveBlock() = default;
    // `sampleCount` counts single sample values (one per channel), as the sound's data size does.
    CWaveBlock(std::vector<uint8_t> bytes, uint32_t sampleCount);

    const uint8_t* GetData() const { return m_bytes.data(); }
    uint8_t* GetData() { return m_bytes.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t GetSampleCount() const { return m_sampleCount; }

    // Sample count (4 bytes), byte size (4 bytes), then the bytes when there are any.
    void Serialize(CArchive& ar);

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_sampleCount = 0;
};
