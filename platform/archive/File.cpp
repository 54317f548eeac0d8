/*
 * Wraps a POSIX file descriptor as a CFile: m_fd is -1 whenever no file is open, and Read, Write,
 * Seek and the position and length calls throw invalidFile (EBADF) in that state, while Flush,
 * Close and Abort do nothing. Open turns the class flags into open() flags, admits only regular
 * files and records the path that each thrown CFileException carries. Read and Write loop over
 * partial transfers and interrupted calls, and failures map errno to a cause through ErrnoToCause.
 * Remove and DeleteFileIfExists refuse read-only files before unlinking, because unlink itself
 * checks only the folder.
 */
#include "platform/archive/File.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The low two bits pick the access: 0 reads, 1 writes, 2 does both, and 3 falls to read-only.
// Share and text or binary bits are ignored, and O_CLOEXEC is always set. For example, modeCreate
// | modeWrite (0x1001) gives O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC.
int ToOpenFlags(UINT flags)
{
    int oflags = O_CLOEXEC;
    switch (flags & 3) {
    case CFile::modeWrite: oflags |= O_WRONLY; break;
    case CFile::modeReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
    }
    // modeCreateNew returns at once, so it outranks modeCreate and modeNoTruncate. O_EXCL with
    // O_CREAT fails on any existing name, a symbolic link included.
    if (flags & CFile::modeCreateNew)
        return oflags | O_CREAT | O_EXCL | O_NOFOLLOW;
    if (flags & CFile::modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & CFile::modeNoTruncate))
            oflags |= O_TRUNC;
    }
    return oflags;
}

} // namespace

bool CFile::IsReadOnly(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // True when no write bit is set for anyone, or when the effective user (AT_EACCESS) may not
    // write. A missing path or a non-regular file counts as not read-only.
    return (st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

CFile::CFile(const std::string& path, UINT openFlags)
{
    // Open fills this exception, which is then thrown by value.
    CFileException error;
    if (!Open(path, openFlags, &error))
        throw error;
}

CFile::~CFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CFile::Open(const std::string& path, UINT openFlags, CFileException* error)
{
    // Reopening drops the current descriptor through Abort, so its close errors are not reported.
    if (m_fd >= 0)
        Abort();
    // Opened without blocking: a named pipe or a device would otherwise hold the program in
    // open() until someone writes to it. Only regular files are files here.
    const int fd = ::open(path.c_str(), ToOpenFlags(openFlags) | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int e = errno;
        if (error)
            *error = CFileException(CFileException::ErrnoToCause(e), e, path);
        return false;
    }
    struct stat st{};
    // When fstat itself fails, st stays zeroed, so the error carries EINVAL rather than EISDIR.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = CFileException(CFileException::accessDenied, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, path);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The descriptor is kept only after it has passed the regular-file check and O_NONBLOCK has
    // been cleared again, so later reads and writes block normally.
    m_fd = fd;
    m_path = path;
    return true;
}

void CFile::ThrowErrno(int error) const
{
    throw CFileException(CFileException::ErrnoToCause(error), error, m_path);
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_path);
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    // read() may return fewer bytes than asked. The loop keeps going until count is reached,
    // restarts after EINTR, and stops early only when read returns 0 at the end of the file.
    while (done < count) {
        const ssize_t n = ::read(m_fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (m_fd < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_path);
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        // A write that accepts no bytes would otherwise loop forever, so it is reported as a full
        // disk.
        if (n == 0)
            throw CFileException(CFileException::diskFull, ENOSPC, m_path);
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (m_fd < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_path);
    // Any value other than end or current seeks from the beginning.
    const int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
    const off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    // A negative result, such as a seek before the start, throws badSeek with lseek's errno.
    if (pos < 0)
        throw CFileException(CFileException::badSeek, errno, m_path);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_fd < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_path);
    // Seeking by zero from the current position reads the offset without moving it.
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    if (m_fd < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_path);
    struct stat st{};
    if (::fstat(m_fd, &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG newLength)
{
    if (m_fd < 0)
        throw CFileException(CFileException::invalidFile, EBADF, m_path);
    // Checked before the cast, which would otherwise turn a value above off_t's maximum into a
    // negative length.
    if (newLength > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()))
        throw CFileException(CFileException::diskFull, EFBIG, m_path);
    if (::ftruncate(m_fd, static_cast<off_t>(newLength)) != 0)
        ThrowErrno(errno);
}

void CFile::Flush()
{
    if (m_fd < 0)
        return;
    // EINVAL and EROFS come from files that cannot be synced, and those count as flushed.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    // m_fd is cleared before close so that, even when close fails and throws, the destructor does
    // not close the same number again. EINTR is passed over.
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        ThrowErrno(errno);
}

void CFile::Abort()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string CFile::GetFileName() const
{
    // For "/a/b.txt" this gives "b.txt". A path without a slash is returned whole, and one ending
    // in a slash gives an empty name.
    const size_t slash = m_path.find_last_of('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

void CFile::Remove(const std::string& path)
{
    // Checked first because unlink succeeds on a read-only file whenever the folder is writable.
    if (IsReadOnly(path))
        throw CFileException(CFileException::accessDenied, EACCES, path);
    if (::unlink(path.c_str()) != 0) {
        const int e = errno;
        throw CFileException(CFileException::ErrnoToCause(e), e, path);
    }
}

void CFile::Rename(const std::string& oldPath, const std::string& newPath)
{
    // RENAME_NOREPLACE makes the kernel refuse an existing target in the same call. EINVAL is
    // taken to mean the file system lacks that flag.
    int result = ::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) {
        // A file system without no-replace renames: test first, then rename.
        struct stat st{};
        if (::lstat(newPath.c_str(), &st) == 0) {
            // Setting errno keeps result nonzero, so the throw below reports EEXIST. lstat also
            // sees a link whose target is missing.
            errno = EEXIST;
        } else {
            result = ::rename(oldPath.c_str(), newPath.c_str());
        }
    }
    if (result != 0) {
        const int e = errno;
        throw CFileException(CFileException::ErrnoToCause(e), e, oldPath);
    }
}

bool DeleteFileIfExists(const std::string& path)
{
    struct stat st{};
    // A path that does not exist already counts as deleted; any other lstat failure returns false.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    // A link goes, never what it leads to.
    if (S_ISLNK(st.st_mode))
        return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    // Folders, pipes and devices stay, as does a file the user cannot write.
    if (!S_ISREG(st.st_mode) || CFile::IsReadOnly(path))
        return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}
