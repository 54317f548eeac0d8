// The blocks of a sound in play order. The list owns its blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/sound/WaveBlock.h"

class CArchive;

class CWaveBlockList {
public:
    using Blocks = std::vector<std::unique_ptr<CWaveBlock>>;

    void AddTail(std::unique_ptr<CWaveBlock> block);
    void RemoveAll() { m_blocks.clear(); }
    size_t GetCount() const { return m_blocks.size(); }
    bool IsEmpty() const { return m_blocks.empty(); }
    const CWaveBlock& GetAt(size_t index) const { return *m_blocks[index]; }

    Blocks::const_iterator begin() const { return m_blocks.begin(); }
    Blocks::const_iterator end() const { return m_blocks.end(); }

    // Sum of the blocks' sample counts and of their byte sizes (64-bit: no wrap for long sounds).
    uint64_t GetSampleCount() const;
    uint64_t GetByteCount() const;

    // The block count in the archive's count form, then every block.
    void Serialize(CArchive& ar);

private:
    Blocks m_blocks;
};
