/*
 * Implements the buffered little-endian stream. A loading archive fills m_buffer from the file and
 * consumes it from m_cur up to m_end, while a storing archive fills m_buffer up to m_cur and
 * writes it out on Flush. GetLE and PutLE carry every fixed-width value byte by byte, least
 * significant first, and the string and count forms put variable-length prefixes on top of them.
 * Lengths read from the data are checked against GetRemaining before anything sized from them is
 * allocated. Close and Abort null m_file, after which the direction checks throw genericException.
 */
#include "platform/archive/Archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>

#include "platform/system/CheckedRead.h"
#include "platform/system/CodePage.h"

namespace {

// The constructor never makes the buffer smaller than this, so an 8-byte value always fits whole
// for GetLE's refill loop and for PutLE after a flush.
constexpr size_t kMinBuffer = 16;
constexpr BYTE kLongLength = 0xFF;
constexpr WORD kWideMarker = 0xFFFE;
constexpr WORD kLong32 = 0xFFFF;
constexpr UINT kChunk = 1u << 30; // raw transfers larger than this go in pieces

} // namespace

// A zero or negative bufferSize becomes 0 and is then raised to 16; 4096 stays 4096.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_file(file)
    , m_mode(mode)
    , m_uncaught(std::uncaught_exceptions())
    , m_buffer(std::max<size_t>(kMinBuffer, bufferSize > 0 ? static_cast<size_t>(bufferSize) : 0))
{
}

CArchive::~CArchive()
{
    if (!m_file || (m_mode & bNoFlushOnDelete))
        return;
    // More exceptions in flight than at construction means the archive is dying during unwinding,
    // so buffered bytes are dropped instead of written.
    if (std::uncaught_exceptions() > m_uncaught) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (const CException&) {
        // A destructor cannot report; callers that care call Close().
    }
}

void CArchive::ThrowArchive(int cause) const
{
    // Once Close or Abort has nulled m_file, the message carries no path.
    throw CArchiveException(cause, m_file ? m_file->GetFilePath() : std::string());
}

void CArchive::CheckLoading() const
{
    if (!m_file)
        ThrowArchive(CArchiveException::genericException);
    if (!IsLoading())
        ThrowArchive(CArchiveException::writeOnly);
}

void CArchive::CheckStoring() const
{
    if (!m_file)
        ThrowArchive(CArchiveException::genericException);
    if (IsLoading())
        ThrowArchive(CArchiveException::readOnly);
}

// ---- loading ----

void CArchive::FillBuffer()
{
    // Unconsumed bytes move to the front so that old and new read-ahead are contiguous: with 16
    // bytes, m_cur 14 and m_end 16, two bytes move to 0..1 and up to 14 more are requested.
    const size_t kept = m_end - m_cur;
    if (kept && m_cur)
        std::memmove(m_buffer.data(), m_buffer.data() + m_cur, kept);
    m_cur = 0;
    m_end = kept;
    m_end += m_file->Read(m_buffer.data() + m_end, static_cast<UINT>(m_buffer.size() - m_end));
}

ULONGLONG CArchive::GetRemaining() const
{
    CheckLoading();
    const ULONGLONG length = m_file->GetLength();
    const ULONGLONG position = m_file->GetPosition();
    // The file position already lies past the read-ahead, so the two parts do not overlap; a
    // position beyond the length counts as zero.
    return (m_end - m_cur) + (length > position ? length - position : 0);
}

void CArchive::RequireRemaining(ULONGLONG count) const
{
    // When the buffer alone holds enough, the file's length and position are not queried.
    if (count <= m_end - m_cur)
        return;
    if (count > GetRemaining())
        ThrowArchive(CArchiveException::endOfFile);
}

uint64_t CArchive::GetLE(int size)
{
    CheckLoading();
    const size_t need = static_cast<size_t>(size);
    // A file read may return fewer bytes than asked, so refills repeat; only a refill that adds
    // nothing throws endOfFile.
    while (m_end - m_cur < need) {
        const size_t before = m_end - m_cur;
        FillBuffer();
        if (m_end - m_cur == before)
            ThrowArchive(CArchiveException::endOfFile);
    }
    uint64_t v = 0;
    for (size_t i = 0; i < need; ++i)
        v |= static_cast<uint64_t>(m_buffer[m_cur + i]) << (8 * i);
    m_cur += need;
    return v;
}

UINT CArchive::Read(void* buffer, UINT count)
{
    CheckLoading();
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_cur == m_end) {
            const UINT left = count - done;
            // Once the buffer is empty, a request of at least a whole buffer is read straight into
            // the caller's memory, and any short count there ends the read.
            if (left >= m_buffer.size()) {
                // Large blocks go straight from the file into the caller's memory.
                done += m_file->Read(out + done, left);
                break;
            }
            FillBuffer();
            if (m_cur == m_end)
                break;
        }
        // With 100 bytes buffered and count 10000, the 100 are copied first, then the remaining
        // 9900 go down the direct path.
        const size_t n = std::min<size_t>(m_end - m_cur, count - done);
        std::memcpy(out + done, m_buffer.data() + m_cur, n);
        m_cur += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::ReadExact(void* buffer, size_t count)
{
    auto* out = static_cast<BYTE*>(buffer);
    while (count > 0) {
        // Pieces keep each Read count within UINT; bytes from earlier pieces stay in the caller's
        // buffer even if a later piece throws.
        const UINT piece = static_cast<UINT>(std::min<size_t>(count, kChunk));
        if (Read(out, piece) != piece)
            ThrowArchive(CArchiveException::endOfFile);
        out += piece;
        count -= piece;
    }
}

std::vector<BYTE> CArchive::ReadBytes(ULONGLONG count)
{
    CheckLoading();
    // A corrupt huge count throws endOfFile here instead of attempting the allocation.
    RequireRemaining(count);
    std::vector<BYTE> bytes(static_cast<size_t>(count));
    ReadExact(bytes.data(), bytes.size());
    return bytes;
}

ULONGLONG CArchive::ReadStringLength(bool& wide)
{
    for (;;) {
        // 0x05 gives 5; 0xFF 0x0100 gives 256; 0xFF 0xFFFF reads four more bytes; 0xFF 0xFFFE
        // marks UTF-16 and loops to read the real length.
        const BYTE shortLength = static_cast<BYTE>(GetLE(1));
        if (shortLength < kLongLength)
            return shortLength;
        const WORD length16 = static_cast<WORD>(GetLE(2));
        if (length16 < kWideMarker)
            return length16;
        if (length16 == kLong32)
            return GetLE(4);
        // The UTF-16 marker may come once, in front of the length.
        if (wide)
            ThrowArchive(CArchiveException::badIndex);
        wide = true;
    }
}

std::string CArchive::ReadString()
{
    CheckLoading();
    bool wide = false;
    // A narrow length counts code page 932 bytes, but a wide one counts UTF-16 units, each two
    // bytes.
    const ULONGLONG length = ReadStringLength(wide);
    if (!wide) {
        RequireRemaining(length);
        std::string bytes(static_cast<size_t>(length), '\0');
        ReadExact(bytes.data(), bytes.size());
        return Cp932ToUtf8(bytes);
    }
    const ULONGLONG byteCount = length * 2; // length has at most 32 bits
    RequireRemaining(byteCount);
    std::vector<BYTE> bytes(static_cast<size_t>(byteCount));
    ReadExact(bytes.data(), bytes.size());
    return Utf16LeToUtf8(bytes);
}

DWORD CArchive::ReadCount(UINT minBytesEach)
{
    const WORD count16 = static_cast<WORD>(GetLE(2));
    // The multiplication is done in 64 bits, so even 0xFFFFFFFF elements of 0xFFFFFFFF bytes
    // cannot overflow.
    const DWORD count = count16 != kLong32 ? count16 : static_cast<DWORD>(GetLE(4));
    if (minBytesEach)
        RequireRemaining(static_cast<ULONGLONG>(count) * minBytesEach);
    return count;
}

CArchive& CArchive::operator>>(float& v)
{
    // bit_cast keeps the stored bits unchanged instead of converting a number.
    v = std::bit_cast<float>(static_cast<uint32_t>(GetLE(4)));
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    v = std::bit_cast<double>(GetLE(8));
    return *this;
}

// ---- storing ----

CArchive& CArchive::PutLE(uint64_t v, int size)
{
    CheckStoring();
    const size_t n = static_cast<size_t>(size);
    // The buffer is at least 16 bytes and Flush resets m_cur to 0, so after a flush n (at most 8)
    // always fits.
    if (m_buffer.size() - m_cur < n)
        Flush();
    for (size_t i = 0; i < n; ++i)
        m_buffer[m_cur + i] = static_cast<BYTE>(v >> (8 * i));
    m_cur += n;
    return *this;
}

void CArchive::Write(const void* buffer, UINT count)
{
    CheckStoring();
    const auto* in = static_cast<const BYTE*>(buffer);
    // memcpy must not receive a null pointer even for zero bytes, so a zero count skips the copy.
    if (count <= m_buffer.size() - m_cur) {
        if (count)
            std::memcpy(m_buffer.data() + m_cur, in, count);
        m_cur += count;
        return;
    }
    // With a 16-byte buffer, m_cur 10 and count 8, the 10 bytes are flushed and the 8 start a
    // fresh buffer.
    Flush();
    if (count >= m_buffer.size()) {
        m_file->Write(in, count);
        return;
    }
    std::memcpy(m_buffer.data(), in, count);
    m_cur = count;
}

void CArchive::WriteBytes(std::span<const BYTE> bytes)
{
    while (!bytes.empty()) {
        const UINT piece = static_cast<UINT>(std::min<size_t>(bytes.size(), kChunk));
        Write(bytes.data(), piece);
        bytes = bytes.subspan(piece);
    }
}

void CArchive::WriteStringLength(ULONGLONG length)
{
    // 0xFFFE and 0xFFFF are markers in the 16-bit slot, so those lengths take the 32-bit form: 254
    // is one byte, 255 is 0xFF then 0x00FF, 0xFFFE is 0xFF, 0xFFFF, 0x0000FFFE.
    if (length < kLongLength) {
        PutLE(length, 1);
    } else if (length < kWideMarker) {
        PutLE(kLongLength, 1);
        PutLE(length, 2);
    } else if (length < 0xFFFFFFFFull) {
        PutLE(kLongLength, 1);
        PutLE(kLong32, 2);
        PutLE(length, 4);
    } else {
        // The form has no longer length; refuse rather than store a wrong one.
        ThrowArchive(CArchiveException::genericException);
    }
}

void CArchive::WriteString(std::string_view text)
{
    CheckStoring();
    // A result from the conversion means the text is stored narrow; otherwise it falls back to
    // UTF-16.
    if (const auto narrow = Utf8ToCp932(text)) {
        WriteStringLength(narrow->size());
        WriteBytes({reinterpret_cast<const BYTE*>(narrow->data()), narrow->size()});
        return;
    }
    const std::string wide = Utf8ToUtf16Le(text);
    const ULONGLONG units = wide.size() / 2;
    // Refusing before the marker is put keeps WriteStringLength's throw from leaving a
    // half-written marker in the buffer.
    if (units >= 0xFFFFFFFFull)
        ThrowArchive(CArchiveException::genericException);
    PutLE(kLongLength, 1);
    PutLE(kWideMarker, 2);
    WriteStringLength(units);
    WriteBytes({reinterpret_cast<const BYTE*>(wide.data()), wide.size()});
}

void CArchive::WriteCount(size_t count)
{
    // 0xFFFF is the escape, so a count of 65535 is stored as FF FF then FF FF 00 00.
    if (count < kLong32) {
        PutLE(count, 2);
    } else if (count <= std::numeric_limits<DWORD>::max()) {
        PutLE(kLong32, 2);
        PutLE(count, 4);
    } else {
        ThrowArchive(CArchiveException::genericException);
    }
}

CArchive& CArchive::operator<<(float v)
{
    return PutLE(std::bit_cast<uint32_t>(v), 4);
}

CArchive& CArchive::operator<<(double v)
{
    return PutLE(std::bit_cast<uint64_t>(v), 8);
}

// ---- both ----

void CArchive::Flush()
{
    if (!m_file)
        return;
    if (IsLoading()) {
        // Seeking back by the unread read-ahead makes the file position match what the archive has
        // consumed.
        if (m_end > m_cur)
            m_file->Seek(-static_cast<LONGLONG>(m_end - m_cur), CFile::current);
        m_cur = m_end = 0;
        return;
    }
    if (m_cur > 0) {
        const UINT count = static_cast<UINT>(m_cur);
        m_cur = 0; // a failed write is not repeated by a later flush
        m_file->Write(m_buffer.data(), count);
    }
}

void CArchive::Close()
{
    // A nulled m_file makes a second Close, including the destructor's, do nothing.
    if (!m_file)
        return;
    Flush();
    m_file = nullptr;
}

void CArchive::Abort()
{
    // The file position is not moved back here, so after loading it may stay past the bytes
    // actually consumed.
    m_file = nullptr;
    m_cur = m_end = 0;
}
