// CMemFile: a file held in memory, in the manner of the class library's memory file. The
// message document is built in one before it is scrambled and written, and read back from
// one. Its own storage grows in steps of the grow size (1024 bytes unless given) and is
// allocated with malloc, so a detached buffer is released with free().
#pragma once

#include <cstddef>
#include <span>

#include "platform/archive/File.h"

class CMemFile : public CFile {
public:
    explicit CMemFile(UINT growBytes = 1024);
    // Attaches a buffer of the caller's as the file's contents (see Attach).
    CMemFile(BYTE* buffer, size_t size, UINT growBytes = 0);
    // A read-only file over bytes the caller keeps alive while it is used; writing to it
    // throws CFileException(accessDenied).
    explicit CMemFile(std::span<const BYTE> data);
    ~CMemFile() override;

    // Makes `buffer` the file's contents: the length is `size` and the position 0. The
    // buffer stays the caller's and is never freed here. With growBytes 0 the file cannot
    // grow beyond `size` (a write past it throws CMemoryException); otherwise it moves to
    // storage of its own when it must grow. Any earlier contents are released.
    void Attach(BYTE* buffer, size_t size, UINT growBytes = 0);
    // Hands the buffer over and leaves the file empty. When the buffer is not the one the
    // caller attached, it was allocated here and the caller releases it with free().
    // GetLength() before Detach gives the number of valid bytes.
    BYTE* Detach();

    // The contents, valid until the next write, Close or Detach.
    const BYTE* GetBuffer() const { return m_buffer; }
    BYTE* GetBuffer() { return m_readOnly ? nullptr : m_buffer; }
    std::span<const BYTE> Bytes() const { return {m_buffer, m_size}; }

    bool Open(const std::string& path, UINT openFlags, CFileException* error = nullptr) override;
    bool IsOpen() const override { return true; }
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_pos; }
    ULONGLONG GetLength() const override { return m_size; }
    void SetLength(ULONGLONG newLength) override;
    void Flush() override {}
    // Releases the contents (an attached buffer stays the caller's) and leaves the file empty.
    void Close() override;
    void Abort() override { Close(); }

private:
    void Reserve(size_t needed);
    void Release();

    BYTE* m_buffer = nullptr;
    size_t m_size = 0;      // valid bytes
    size_t m_capacity = 0;  // bytes of storage at m_buffer
    size_t m_pos = 0;
    UINT m_growBytes = 1024;
    bool m_owned = false;
    bool m_readOnly = false;
};
