// Watches the window thread from a thread of its own: a timer on the window thread beats, and
// the watch notes the longest time without a beat (the longest the window stood still). A
// window that stands still for good would hang the test: past `giveUpMs` the watch runs
// `onHang` (to end what the test started) and ends the test program with a failure.
#pragma once

#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

class WindowThreadWatch {
public:
    explicit WindowThreadWatch(std::function<void()> onHang = {}, int giveUpMs = 90000)
        : m_onHang(std::move(onHang)), m_giveUp(giveUpMs)
    {
        m_lastBeat = Now();
        m_beat.setInterval(20);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { m_lastBeat = Now(); });
        m_beat.start();
        m_watch = std::thread([this] { Watch(); });
    }
    ~WindowThreadWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_watch.join();
    }
    WindowThreadWatch(const WindowThreadWatch&) = delete;
    WindowThreadWatch& operator=(const WindowThreadWatch&) = delete;

    // The longest the window thread went without processing its events so far.
    int64_t LongestStillMs() const { return m_longest; }

private:
    static int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void Watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; })) {
            const int64_t still = Now() - m_lastBeat;
            if (still > m_longest)
                m_longest = still;
            if (still < m_giveUp)
                continue;
            std::fprintf(stderr, "the window thread stood still for %lld ms: giving up\n", static_cast<long long>(still));
            if (m_onHang)
                m_onHang();
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }

    std::function<void()> m_onHang;
    const int64_t m_giveUp;
    QTimer m_beat;
    std::atomic<int64_t> m_lastBeat{0};
    std::atomic<int64_t> m_longest{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watch;
};
