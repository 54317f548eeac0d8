// A named pipe for tests of code that must never wait on one. Should the code under test still
// hold the pipe open for reading after a grace period (blocked in open() or read()), the watch
// opens the writing end, which lets it go on, and remembers that it had to.
#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class NamedPipeWatch {
public:
    explicit NamedPipeWatch(std::string path) : m_path(std::move(path))
    {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_thread = std::thread([this] { Watch(); });
    }
    ~NamedPipeWatch() { Finish(); }
    NamedPipeWatch(const NamedPipeWatch&) = delete;
    NamedPipeWatch& operator=(const NamedPipeWatch&) = delete;

    bool Made() const { return m_made; }
    // Ends the watch; true when the code under test was found waiting on the pipe.
    bool Finish()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_waited;
    }

private:
    void Watch()
    {
        using namespace std::chrono_literals;
        const auto graceEnd = std::chrono::steady_clock::now() + 2s;
        while (!m_done && std::chrono::steady_clock::now() < graceEnd)
            std::this_thread::sleep_for(10ms);
        while (!m_done) {
            // Opening the writing end without blocking succeeds only while someone reads.
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_waited = true;
                ::close(fd); // the reader sees the end of the data
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_waited{false};
    std::thread m_thread;
};
