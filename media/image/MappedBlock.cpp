#include "media/image/MappedBlock.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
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

// Unmaps and closes the mappings of large blocks on one worker thread, so releasing a picture
// does not wait while the kernel tears down its pages. The worker is joined when the program
// exits (after it has given back what was queued); a block released after that, or in a child
// process that inherited no worker, is given back where it is released.
class Releaser {
public:
    static Releaser& Get()
    {
        // Never destroyed: image buffers with static lifetime may release blocks at exit.
        static Releaser* releaser = new Releaser;
        return *releaser;
    }

    bool Post(MappedView& view, MappingHandle handle)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_closed || (m_worker.joinable() && m_owner != getpid()))
            return false;
        if (!m_worker.joinable()) {
            try {
                m_worker = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return false;
            }
            m_owner = getpid();
            std::atexit([] { Get().Close(); });
        }
        m_queue.push_back({std::move(view), handle});
        m_wake.notify_one();
        return true;
    }

private:
    struct Item {
        MappedView view;
        MappingHandle handle;
    };

    void Run()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [this] { return m_closed || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            Item item = std::move(m_queue.front());
            m_queue.pop_front();
            hold.unlock();
            item.view.Unmap();
            CloseMapping(item.handle);
            hold.lock();
        }
    }

    void Close()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_closed = true;
        }
        m_wake.notify_one();
        if (m_worker.joinable() && m_owner == getpid())
            m_worker.join();
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    std::thread m_worker;
    pid_t m_owner = 0;
    bool m_closed = false;
};

void GiveBack(MappedView view, MappingHandle handle)
{
    if (!view && handle == kNoMapping)
        return;
    if (view.Size() >= CMappedBlock::kLargeBlock && Releaser::Get().Post(view, handle))
        return;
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
