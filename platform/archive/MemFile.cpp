/*
 * Keeps a file's contents in one heap block: m_size bytes are valid out of m_capacity, and m_pos
 * may lie beyond m_size until a write fills the gap with zeros. m_owned tells whether the block
 * came from malloc here and is freed by Release, or is an attached buffer that stays the caller's.
 * Reserve moves attached contents into owned storage the first time they must grow. m_readOnly,
 * set only by the span constructor, makes Write and SetLength throw accessDenied.
 */
#include "platform/archive/MemFile.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/system/CheckedRead.h"

namespace {

// Positions stay where a signed 64-bit seek can reach them.
constexpr size_t kMaxSize = static_cast<size_t>(std::numeric_limits<LONGLONG>::max());

} // namespace

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, size_t size, UINT growBytes)
{
    Attach(buffer, size, growBytes);
}

CMemFile::CMemFile(std::span<const BYTE> data)
{
    Attach(const_cast<BYTE*>(data.data()), data.size(), 0);
    // Set after Attach, whose Release clears the flag. The const was cast away only to share
    // Attach, and this flag keeps Write, SetLength and the non-const GetBuffer from touching the
    // bytes.
    m_readOnly = true;
}

CMemFile::~CMemFile()
{
    Release();
}

void CMemFile::Release()
{
    if (m_owned)
        std::free(m_buffer);
    m_buffer = nullptr;
    m_size = m_capacity = m_pos = 0;
    m_owned = false;
    m_readOnly = false;
}

void CMemFile::Attach(BYTE* buffer, size_t size, UINT growBytes)
{
    Release();
    m_buffer = buffer;
    // A null buffer gives an empty file whatever size is passed. m_owned stays false after
    // Release, so the buffer is never freed here.
    m_size = m_capacity = buffer ? size : 0;
    m_growBytes = growBytes;
}

BYTE* CMemFile::Detach()
{
    BYTE* buffer = m_buffer;
    // Cleared first so that Release does not free the block being handed over.
    m_owned = false; // now the caller's
    Release();
    return buffer;
}

void CMemFile::Close()
{
    Release();
}

bool CMemFile::Open(const std::string& path, UINT, CFileException* error)
{
    if (error)
        *error = CFileException(CFileException::genericException, 0, path);
    return false;
}

void CMemFile::Reserve(size_t needed)
{
    if (needed <= m_capacity)
        return;
    // A grow size of 0 marks a file that may not grow past its capacity.
    if (m_growBytes == 0 || needed > kMaxSize)
        throw CMemoryException();
    // Grow by whole steps, and by at least half again, so that writing a large stream
    // piece by piece does not copy it over and over.
    size_t target = needed;
    // For example, with capacity 1024, grow size 1024 and needed 1100, half again is 1536, which
    // wins over 1100, and rounding up gives 2048. If the half-again sum overflows, needed is kept.
    if (auto half = checked::Add(m_capacity, m_capacity / 2); half && *half > target)
        target = *half;
    auto rounded = checked::Add(target, size_t(m_growBytes) - 1);
    if (!rounded)
        throw CMemoryException();
    const size_t capacity = *rounded / m_growBytes * m_growBytes;
    BYTE* grown = nullptr;
    if (m_owned) {
        grown = static_cast<BYTE*>(std::realloc(m_buffer, capacity));
    } else {
        // An attached buffer is copied into new storage and left untouched, since it stays the
        // caller's.
        grown = static_cast<BYTE*>(std::malloc(capacity));
        if (grown && m_size)
            std::memcpy(grown, m_buffer, m_size);
    }
    if (!grown)
        throw CMemoryException();
    m_buffer = grown;
    m_capacity = capacity;
    m_owned = true;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    // A position at or past the end, for instance after a seek beyond it, reads nothing.
    if (m_pos >= m_size || count == 0)
        return 0;
    const size_t n = std::min<size_t>(count, m_size - m_pos);
    std::memcpy(buffer, m_buffer + m_pos, n);
    m_pos += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (m_readOnly)
        throw CFileException(CFileException::accessDenied, EACCES);
    if (count == 0)
        return;
    const auto end = checked::Add(m_pos, size_t(count));
    if (!end)
        throw CMemoryException();
    Reserve(*end);
    // Storage is reserved first, then a gap left by seeking past the end is zero-filled. With size
    // 10, position 20 and 5 bytes written, bytes 10 to 19 become zero and the size becomes 25.
    if (m_pos > m_size)
        std::memset(m_buffer + m_size, 0, m_pos - m_size);
    std::memcpy(m_buffer + m_pos, buffer, count);
    m_pos = *end;
    if (m_pos > m_size)
        m_size = m_pos;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    const LONGLONG base = from == end ? static_cast<LONGLONG>(m_size)
                          : from == current ? static_cast<LONGLONG>(m_pos) : 0;
    const auto target = checked::Add(base, offset);
    // Positions past the end are allowed, but a negative or overflowing target throws badSeek.
    // With size 10, Seek(-4, end) gives 6.
    if (!target || *target < 0)
        throw CFileException(CFileException::badSeek, EINVAL);
    m_pos = static_cast<size_t>(*target);
    return m_pos;
}

void CMemFile::SetLength(ULONGLONG newLength)
{
    if (m_readOnly)
        throw CFileException(CFileException::accessDenied, EACCES);
    if (newLength > kMaxSize)
        throw CMemoryException();
    const size_t length = static_cast<size_t>(newLength);
    Reserve(length);
    // Growing zero-fills the new bytes; shrinking pulls the position back to the new end.
    if (length > m_size)
        std::memset(m_buffer + m_size, 0, length - m_size);
    m_size = length;
    if (m_pos > m_size)
        m_pos = m_size;
}
