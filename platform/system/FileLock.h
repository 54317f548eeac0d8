// An advisory whole-file lock (flock) on a lock file. The kernel drops it when the holder's
// descriptor closes, including when the process dies, so a crashed holder never blocks others.
#pragma once

#include <chrono>
#include <optional>
#include <string>

class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the lock file when needed (mode 0600) and waits for the lock without limit.
    static std::optional<FileLock> Acquire(const std::string& path, Mode mode);
    // As Acquire, but gives up after `timeout` (zero: a single try).
    static std::optional<FileLock> TryAcquireFor(const std::string& path, Mode mode,
                                                 std::chrono::milliseconds timeout);

    bool IsHeld() const { return m_fd >= 0; }
    void Release();

private:
    explicit FileLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};
