/*
 * Gives access to a temporary file's bytes through one in-memory window. GetPointer rounds each
 * requested range out to whole units; when the window moves or changes length, it writes the old
 * window back and reads the new one in. Create and TakeOver first close the block and delete
 * whatever file it held. Close(false) and FlushAndGetHandle write the window back first, so the
 * file holds what callers changed through returned pointers.
 */
#include "media/image/TempFileBlock.h"

#include <algorithm>

#include "platform/system/CheckedRead.h"
#include "platform/system/TempFile.h"

CTempFileBlock::~CTempFileBlock()
{
    Close(true);
}

bool CTempFileBlock::Create(uint64_t n)
{
    Close(true);
    if (n == 0)
        return false;
    auto path = CreateTempFileName(kTempPrefixRaw);
    if (!path)
        return false;
    try {
        m_cache.reserve(static_cast<size_t>(m_unit));
        if (!m_file.Open(*path, CFile::modeReadWrite)) {
            CFile::Remove(*path);
            return false;
        }
        m_path = *path;
        m_file.SetLength(n);
        // The size is recorded only after SetLength succeeds, so a throw leaves the block empty
        // with its file removed.
        m_size = n;
    } catch (const CException&) {
        m_file.Abort();
        try { CFile::Remove(*path); } catch (const CException&) {}
        m_path.clear();
        m_size = 0;
        return false;
    }
    return m_file.IsOpen();
}

bool CTempFileBlock::WriteBack()
{
    // A start of -1 or a length of 0 means no window has been read, so there is nothing to write.
    if (m_windowStart < 0 || m_windowLength == 0)
        return true;
    m_file.Seek(m_windowStart, CFile::begin);
    m_file.Write(m_cache.data(), static_cast<UINT>(m_windowLength));
    return true;
}

uint8_t* CTempFileBlock::GetPointer(uint64_t offset, uint64_t length)
{
    if (!m_file.IsOpen() || !checked::InRange(offset, length, m_size))
        return nullptr;
    const uint64_t start = offset / m_unit * m_unit;
    // Example with unit 4096 and size 10000: offset 9000 and length 1000 give start 8192, end
    // min(10000, 12288) = 10000, and a window of 1808 bytes.
    const uint64_t end = std::min(m_size, (offset + length + m_unit - 1) / m_unit * m_unit);
    // A zero-length request at a unit boundary makes end equal start; the max widens that to one
    // unit, or to the rest of the file.
    const uint64_t windowLength = std::max<uint64_t>(end - start, std::min(m_unit, m_size - start));
    // Read and Write take a UINT count.
    if (windowLength > UINT32_MAX)
        return nullptr;
    try {
        if (static_cast<int64_t>(start) != m_windowStart || windowLength != m_windowLength) {
            WriteBack();
            // No window is marked before the seek and read, so a throw there leaves nothing stale
            // for a later WriteBack to write over the file.
            m_windowStart = -1;
            m_windowLength = 0;
            // The cache only grows, so a smaller window reuses the buffer it already has.
            if (m_cache.size() < windowLength)
                m_cache.resize(static_cast<size_t>(windowLength));
            m_file.Seek(static_cast<LONGLONG>(start), CFile::begin);
            UINT got = m_file.Read(m_cache.data(), static_cast<UINT>(windowLength));
            // Bytes past a short read are zeroed, so the window never shows what an earlier window
            // left in the cache.
            if (got < windowLength)
                std::fill(m_cache.begin() + got, m_cache.begin() + windowLength, 0);
            m_windowStart = static_cast<int64_t>(start);
            m_windowLength = windowLength;
        }
    } catch (const std::exception&) {
        return nullptr;
    }
    // The pointer stays valid only until a call that moves the window, reallocates the cache or
    // closes the block.
    return m_cache.data() + (offset - start);
}

int CTempFileBlock::FlushAndGetHandle()
{
    if (!m_file.IsOpen())
        return -1;
    try {
        WriteBack();
    } catch (const CException&) {
        return -1;
    }
    return m_file.GetHandle();
}

void CTempFileBlock::Close(bool deleteFile)
{
    if (m_file.IsOpen()) {
        try {
            // A file about to be deleted needs no write-back.
            if (!deleteFile)
                WriteBack();
        } catch (const CException&) {
        }
        m_file.Abort();
    }
    if (deleteFile && !m_path.empty()) {
        try { CFile::Remove(m_path); } catch (const CException&) {}
    }
    m_path.clear();
    m_size = 0;
    m_windowStart = -1;
    m_windowLength = 0;
    m_cache.clear();
    // shrink_to_fit releases the cache's memory as well as emptying it.
    m_cache.shrink_to_fit();
}

bool CTempFileBlock::TakeOver(CTempFileBlock& other)
{
    Close(true);
    if (!other.IsOpen())
        return false;
    // The path, size and unit are copied before other.Close clears them.
    std::string path = other.m_path;
    uint64_t size = other.m_size;
    m_unit = other.m_unit;
    other.Close(false); // writes its window back, keeps the file
    try {
        if (!m_file.Open(path, CFile::modeReadWrite))
            return false;
    } catch (const CException&) {
        return false;
    }
    m_path = path;
    m_size = size;
    return true;
}
