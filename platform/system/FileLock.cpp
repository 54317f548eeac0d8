/*
 * Takes advisory flock locks on a lock file and gives each one to a FileLock that owns the
 * descriptor. Acquire and TryAcquireFor both open the file through OpenLockFile and then lock it,
 * either by blocking or by polling. On success the descriptor moves into the returned object; on
 * failure it is closed. Moving a FileLock hands the descriptor over and leaves -1 behind, so only
 * one object closes it, and Release or the destructor ends the lock.
 */
#include "platform/system/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

int OpenLockFile(const std::string& path)
{
    int fd;
    do {
        // O_NOFOLLOW makes open fail when the last name is a symbolic link; the loop retries only
        // when a signal interrupted the call.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int LockOperation(FileLock::Mode mode)
{
    return mode == FileLock::Mode::Shared ? LOCK_SH : LOCK_EX;
}

} // namespace

FileLock::~FileLock()
{
    Release();
}

FileLock::FileLock(FileLock&& other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void FileLock::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd); // closing the only descriptor drops the lock
        m_fd = -1;
    }
}

std::optional<FileLock> FileLock::Acquire(const std::string& path, Mode mode)
{
    int fd = OpenLockFile(path);
    if (fd < 0)
        return std::nullopt;
    int rc;
    do {
        rc = ::flock(fd, LockOperation(mode));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return FileLock(fd);
}

std::optional<FileLock> FileLock::TryAcquireFor(const std::string& path, Mode mode,
                                                std::chrono::milliseconds timeout)
{
    int fd = OpenLockFile(path);
    if (fd < 0)
        return std::nullopt;
    // flock has no timed form; poll in short steps until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (::flock(fd, LockOperation(mode) | LOCK_NB) == 0)
            return FileLock(fd);
        // Any other error, such as a bad descriptor, ends the wait at once, while EINTR is simply
        // tried again.
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
    return std::nullopt;
}
