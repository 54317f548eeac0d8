// An in-memory file with a path, for fuzzing readers that take file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// Owns one anonymous in-memory file descriptor for its lifetime; copying is deleted so the
// descriptor is closed only once.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : m_fd(memfd_create("fuzz", 0))
    {
        // A failed or short write closes the descriptor and sets -1 so Ok() fails; size zero skips
        // the write, leaving an empty file.
        if (m_fd >= 0 && size && write(m_fd, data, size) != ssize_t(size)) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool Ok() const { return m_fd >= 0; }
    // The path names this process's descriptor, so it is usable only while the object lives.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};
