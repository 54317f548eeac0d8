/*
 * Keeps a sound's blocks in play order, sums their sample counts and byte sizes in 64 bits, and
 * archives them as a count followed by each block.
 */
#include "media/sound/WaveBlockList.h"

#include "platform/archive/Archive.h"

void CWaveBlockList::AddTail(std::unique_ptr<CWaveBlock> block)
{
    // A null block is dropped without notice.
    if (block)
        m_blocks.push_back(std::move(block));
}

uint64_t CWaveBlockList::GetSampleCount() const
{
    uint64_t n = 0;
    for (const auto& b : m_blocks)
        n += b->GetSampleCount();
    return n;
}

uint64_t CWaveBlockList::GetByteCount() const
{
    uint64_t n = 0;
    for (const auto& b : m_blocks)
        n += b->GetSize();
    return n;
}

void CWaveBlockList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(m_blocks.size());
        for (const auto& b : m_blocks)
            b->Serialize(ar);
        return;
    }
    // Every stored block has at least its two 4-byte counts.
    const DWORD count = ar.ReadCount(8);
    Blocks loaded;
    loaded.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto block = std::make_unique<CWaveBlock>();
        block->Serialize(ar);
        loaded.push_back(std::move(block));
    }
    // The old blocks are replaced only after every stored block has loaded.
    m_blocks = std::move(loaded);
}
