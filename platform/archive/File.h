// CFile: a binary file on disk in the manner of the class library's file class, the base of
// CMemFile and the usual target of a CArchive. Errors throw CFileException (by value), except
// Open, which reports through its result.
//
// Differences from the original platform: share modes are accepted but not enforced (Linux
// has no mandatory sharing locks), text mode is binary, and Flush also syncs to disk.
#pragma once

#include <string>

#include "platform/archive/Exceptions.h"
#include "platform/system/WinTypes.h"

using LONGLONG = long long;
using ULONGLONG = unsigned long long;

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // Not in the class library: creates a new file only, exclusively and never through a
        // link, so a name that exists (a link planted under it too) fails the open instead of
        // sending the bytes where the link leads.
        modeCreateNew = 0x10000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Opens the file or throws CFileException.
    CFile(const std::string& path, UINT openFlags);
    // Closes the file; errors on closing are dropped here (call Close to see them).
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens `path`; on failure returns false and fills *error when given. modeCreate
    // creates or truncates (keeps the contents with modeNoTruncate); modeCreateNew only creates.
    // Only regular files open:
    // folders, named pipes and devices are refused (accessDenied) without waiting on them.
    virtual bool Open(const std::string& path, UINT openFlags, CFileException* error = nullptr);
    virtual bool IsOpen() const { return m_fd >= 0; }

    // Reads up to `count` bytes; fewer only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    // Writes all `count` bytes or throws.
    virtual void Write(const void* buffer, UINT count);
    // Moves to `offset` from `from` (begin, current, end); returns the new position.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual void Flush();
    virtual void Close();
    // Closes without reporting errors.
    virtual void Abort();

    const std::string& GetFilePath() const { return m_path; }
    // The last component of the path.
    std::string GetFileName() const;
    int GetHandle() const { return m_fd; }

    // The platform's read-only attribute: a regular file with no write permission at all, or
    // none for this user.
    static bool IsReadOnly(const std::string& path);
    // Deletes a file. A file the user cannot write is refused (accessDenied), as the
    // original platform refuses read-only files.
    static void Remove(const std::string& path);
    // Renames a file; an existing target is not replaced (accessDenied).
    static void Rename(const std::string& oldPath, const std::string& newPath);

protected:
    [[noreturn]] void ThrowErrno(int error) const;

private:
    int m_fd = -1;
    std::string m_path;
};

// Removes the file at the path when there is one, before a new one is written there. A file the
// user cannot write is refused, as the read-only warning refuses it (unlink alone would remove
// it: only the folder's permission counts there), and so is anything that is no file. True when
// nothing is left at the path; false, with the path untouched, otherwise.
bool DeleteFileIfExists(const std::string& path);

