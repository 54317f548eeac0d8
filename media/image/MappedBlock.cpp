#include "media/image/MappedBlock.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/system/CheckedRead.h"

namespace {

// The one large block kept for the next block of its size, with its whole view.
struct KeptBlock {
    std::mutex lock;
    MappingHandle handle = kNoMapping;
    MappedView view;
};

KeptBlock& Kept()
{
    // Never destroyed: image buffers with static lifetime may release blocks at exit.
    static KeptBlock* kept = new KeptBlock;
    return *kept;
}

// Unmaps and closes a large block's mapping on a thread of its own, or here when no thread can
// be had.
void GiveBack(MappedView view, MappingHandle handle)
{
    if (!view && handle == kNoMapping)
        return;
    if (view.Size() >= CMappedBlock::kLargeBlock) {
        try {
            std::thread([view = std::move(view), handle]() mutable {
                view.Unmap();
                CloseMapping(handle);
            }).detach();
            return;
        } catch (const std::system_error&) {
        }
    }
    view.Unmap();
    CloseMapping(handle);
}

} // namespace

CMappedBlock::~CMappedBlock()
{
    Release();
}

bool CMappedBlock::Create(uint64_t n)
{
    Release();
    if (n == 0)
        return false;
    if (n >= kLargeBlock) {
        KeptBlock& kept = Kept();
        MappedView view;
        MappingHandle handle = kNoMapping;
        {
            std::lock_guard<std::mutex> hold(kept.lock);
            if (kept.handle != kNoMapping) {
                view = std::move(kept.view);
                handle = std::exchange(kept.handle, kNoMapping);
            }
        }
        if (view.Size() == n) {
            // Written all through already: clearing it touches no new page.
            std::memset(view.Data(), 0, n);
            m_handle = handle;
            m_size = n;
            m_whole = std::move(view);
            return true;
        }
        // A block of another size is not kept any longer.
        GiveBack(std::move(view), handle);
    }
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

MappingHandle CMappedBlock::GetHandle(std::shared_ptr<const void>& token) const
{
    if (m_handle == kNoMapping)
        return kNoMapping;
    if (!m_token)
        m_token = std::make_shared<int>(0);
    token = m_token;
    return m_handle;
}

void CMappedBlock::Release()
{
    MappedView whole = std::move(m_whole);
    const bool keep = whole && whole.Size() == m_size && m_size >= kLargeBlock && !m_handedOut &&
                      (!m_token || m_token.use_count() == 1);
    const MappingHandle h = Detach();
    if (keep) {
        // Nobody else sees these pages: the next block of this size takes them.
        KeptBlock& kept = Kept();
        MappedView older;
        MappingHandle olderHandle = kNoMapping;
        {
            std::lock_guard<std::mutex> hold(kept.lock);
            older = std::move(kept.view);
            olderHandle = std::exchange(kept.handle, h);
            kept.view = std::move(whole);
        }
        GiveBack(std::move(older), olderHandle);
        return;
    }
    GiveBack(std::move(whole), h);
}

MappingHandle CMappedBlock::Detach()
{
    m_whole.Unmap();
    m_window.Unmap();
    m_windowStart = m_windowLength = 0;
    MappingHandle h = m_handle;
    m_handle = kNoMapping;
    m_size = 0;
    m_handedOut = false;
    m_token.reset();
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
    m_handedOut = std::exchange(other.m_handedOut, false);
    m_token = std::move(other.m_token);
    other.m_handle = kNoMapping;
    other.m_size = 0;
    other.m_windowStart = other.m_windowLength = 0;
}

void CMappedBlock::Attach(MappingHandle handle, uint64_t size)
{
    Release();
    m_handle = handle;
    m_size = handle == kNoMapping ? 0 : size;
    // A handle from elsewhere may be viewed elsewhere.
    m_handedOut = handle != kNoMapping;
    if (m_handle != kNoMapping)
        m_whole = MappedView::Map(m_handle, 0, 0);
}
