#include "media/image/MappedBlock.h"

#include <algorithm>
#include <utility>

#include "platform/system/CheckedRead.h"

CMappedBlock::~CMappedBlock()
{
    Release();
}

bool CMappedBlock::Create(uint64_t n)
{
    Release();
    if (n == 0)
        return false;
    m_handle = CreatePageFileMapping(n);
    if (m_handle == kNoMapping)
        return false;
    m_size = n;
    m_whole = MappedView::Map(m_handle, 0, 0);
    if (m_whole) {
        // A new block is about to be written all through (decoded, converted, resampled into).
        m_whole.Prefault();
        return true;
    }
    // No room for one view of everything: make sure at least a first window can be made.
    if (GetPointer(0, std::min<uint64_t>(n, 1024)))
        return true;
    Release();
    return false;
}

uint8_t* CMappedBlock::GetPointer(uint64_t offset, uint64_t length)
{
    if (m_handle == kNoMapping || offset > m_size)
        return nullptr;
    if (length != 0 && !checked::InRange(offset, length, m_size))
        return nullptr;
    if (m_whole)
        return m_whole.Data() + offset;

    const uint64_t start = offset / kWindowUnit * kWindowUnit;
    uint64_t end = length == 0 ? m_size : offset + length;
    end = std::min(m_size, (end + kWindowUnit - 1) / kWindowUnit * kWindowUnit);
    if (end <= start)
        end = std::min(m_size, start + kWindowUnit);
    const uint64_t windowLength = end - start;
    if (!m_window || start != m_windowStart || windowLength != m_windowLength) {
        m_window.Unmap();
        m_window = MappedView::Map(m_handle, start, static_cast<size_t>(windowLength));
        m_windowStart = start;
        m_windowLength = m_window ? windowLength : 0;
        if (!m_window)
            return nullptr;
    }
    return m_window.Data() + (offset - start);
}

void CMappedBlock::Release()
{
    MappingHandle h = Detach();
    CloseMapping(h);
}

MappingHandle CMappedBlock::Detach()
{
    m_whole.Unmap();
    m_window.Unmap();
    m_windowStart = m_windowLength = 0;
    MappingHandle h = m_handle;
    m_handle = kNoMapping;
    m_size = 0;
    return h;
}

void CMappedBlock::TakeOver(CMappedBlock& other)
{
    if (&other == this)
        return;
    Release();
    m_handle = other.m_handle;
    m_size = other.m_size;
    m_whole = std::move(other.m_whole);
    m_window = std::move(other.m_window);
    m_windowStart = other.m_windowStart;
    m_windowLength = other.m_windowLength;
    other.m_handle = kNoMapping;
    other.m_size = 0;
    other.m_windowStart = other.m_windowLength = 0;
}

void CMappedBlock::Attach(MappingHandle handle, uint64_t size)
{
    Release();
    m_handle = handle;
    m_size = handle == kNoMapping ? 0 : size;
    if (m_handle != kNoMapping)
        m_whole = MappedView::Map(m_handle, 0, 0);
}
