// CArchive: the buffered binary stream of the class library's archive, over a CFile or a
// CMemFile, that the message document and its annotation items are stored in.
//
// Everything is little-endian. Fixed-width values go through << and >>:
//     BYTE/uint8_t, int8_t, char (1 byte); WORD/uint16_t, int16_t (2); int/LONG/int32_t,
//     UINT/DWORD/uint32_t (4); LONGLONG, ULONGLONG (8); float, double (IEEE); std::string
//     (the archive string form). bool and other integer types (size_t, long) do not compile,
//     so a field never changes width by accident: cast to the stored width.
//
// Archive strings: the length, then the bytes, no terminator. Length < 255: one byte; else
// 0xFF and a 16-bit length when < 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length. In memory
// strings are UTF-8; they are stored as code page 932 text when it holds them exactly, else
// as 0xFF 0xFFFE followed by the length in UTF-16 code units (same form) and the units, so
// nothing is lost. Both forms are read.
//
// Errors throw by value (catch by reference): CArchiveException(endOfFile) when the data
// ends before a value, or a stored length or count cannot fit in what remains (checked
// before anything is allocated); CArchiveException(readOnly / writeOnly) for the wrong
// direction; CArchiveException(badIndex) for a malformed string marker; CFileException and
// CMemoryException from the file below. Raw Read() returns a short count at the end instead.
//
// The archive buffers: a storing archive writes to its file on Flush/Close (and when the
// buffer fills); a loading archive reads ahead, and Flush moves the file back to the
// archive's logical position. The destructor closes the archive (storing: flushes, errors
// dropped) unless the mode has bNoFlushOnDelete or an exception is passing through (then
// nothing more is written: a half-built stream never reaches the file by accident); call
// Close() to see write errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/Exceptions.h"
#include "platform/archive/File.h"

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };

    // The file is not owned and must outlive the archive (or its Close).
    CArchive(CFile* file, UINT mode, int bufferSize = 4096);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (m_mode & load) != 0; }
    bool IsStoring() const { return !IsLoading(); }
    CFile* GetFile() const { return m_file; }

    // Raw bytes. Read returns how many were read (fewer only at the end of the data).
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Exactly `count` bytes into the caller's memory, or CArchiveException(endOfFile).
    void ReadExact(void* buffer, size_t count);
    // Exactly `count` bytes, or CArchiveException(endOfFile) before anything is allocated.
    std::vector<BYTE> ReadBytes(ULONGLONG count);
    void WriteBytes(std::span<const BYTE> bytes);

    // Bytes a loading archive can still read (its buffer and the rest of the file).
    ULONGLONG GetRemaining() const;

    // The archive string form (see above); not the class library's line-oriented text calls.
    std::string ReadString();
    void WriteString(std::string_view text);

    // The count form: 16 bits below 0xFFFF, else 0xFFFF and 32 bits. ReadCount checks that
    // count x minBytesEach more bytes remain (endOfFile otherwise), so a caller that sizes
    // storage from the count passes the stored size of one element.
    void WriteCount(size_t count);
    DWORD ReadCount(UINT minBytesEach = 0);

    // Storing: writes the buffer to the file. Loading: drops the read-ahead and moves the
    // file back to where the archive has read up to.
    void Flush();
    // Flushes and lets go of the file (which stays open).
    void Close();
    // Lets go of the file without writing the buffer.
    void Abort();

    CArchive& operator<<(BYTE v) { return PutLE(v, 1); }
    CArchive& operator<<(int8_t v) { return PutLE(static_cast<uint8_t>(v), 1); }
    CArchive& operator<<(char v) { return PutLE(static_cast<uint8_t>(v), 1); }
    CArchive& operator<<(WORD v) { return PutLE(v, 2); }
    CArchive& operator<<(int16_t v) { return PutLE(static_cast<uint16_t>(v), 2); }
    CArchive& operator<<(int32_t v) { return PutLE(static_cast<uint32_t>(v), 4); }
    CArchive& operator<<(uint32_t v) { return PutLE(v, 4); }
    CArchive& operator<<(LONGLONG v) { return PutLE(static_cast<uint64_t>(v), 8); }
    CArchive& operator<<(ULONGLONG v) { return PutLE(v, 8); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(std::string_view v) { WriteString(v); return *this; }
    CArchive& operator<<(const std::string& v) { WriteString(v); return *this; }
    CArchive& operator<<(const char* v) { WriteString(v ? std::string_view(v) : std::string_view()); return *this; }
    CArchive& operator<<(bool) = delete;

    CArchive& operator>>(BYTE& v) { v = static_cast<BYTE>(GetLE(1)); return *this; }
    CArchive& operator>>(int8_t& v) { v = static_cast<int8_t>(GetLE(1)); return *this; }
    CArchive& operator>>(char& v) { v = static_cast<char>(GetLE(1)); return *this; }
    CArchive& operator>>(WORD& v) { v = static_cast<WORD>(GetLE(2)); return *this; }
    CArchive& operator>>(int16_t& v) { v = static_cast<int16_t>(GetLE(2)); return *this; }
    CArchive& operator>>(int32_t& v) { v = static_cast<int32_t>(GetLE(4)); return *this; }
    CArchive& operator>>(uint32_t& v) { v = static_cast<uint32_t>(GetLE(4)); return *this; }
    CArchive& operator>>(LONGLONG& v) { v = static_cast<LONGLONG>(GetLE(8)); return *this; }
    CArchive& operator>>(ULONGLONG& v) { v = GetLE(8); return *this; }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(std::string& v) { v = ReadString(); return *this; }
    CArchive& operator>>(bool&) = delete;

private:
    CArchive& PutLE(uint64_t v, int size);
    uint64_t GetLE(int size);
    void RequireRemaining(ULONGLONG count) const;
    // The length of the string form; sets `wide` when the UTF-16 marker came first.
    ULONGLONG ReadStringLength(bool& wide);
    void WriteStringLength(ULONGLONG length);
    // Reads the next 1..n bytes into the buffer from the file.
    void FillBuffer();
    void CheckLoading() const;
    void CheckStoring() const;
    [[noreturn]] void ThrowArchive(int cause) const;

    CFile* m_file;
    UINT m_mode;
    int m_uncaught; // exceptions in flight when the archive was made
    std::vector<BYTE> m_buffer;
    size_t m_cur = 0; // next byte to read or write in m_buffer
    size_t m_end = 0; // loading: end of the read-ahead
};
