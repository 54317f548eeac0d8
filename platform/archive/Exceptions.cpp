/*
 * Builds the archive layer's exception messages. Each constructor formats text for CException,
 * appends the file name in parentheses when one is known, and keeps the cause and name in fields.
 * ErrnoToCause maps a POSIX errno to a CFileException cause.
 */
#include "platform/archive/Exceptions.h"

#include <cerrno>
#include <cstring>

namespace {

const char* ArchiveCauseText(int cause)
{
    switch (cause) {
    case CArchiveException::none: return "no error";
    case CArchiveException::readOnly: return "write to an archive opened for loading";
    case CArchiveException::endOfFile: return "unexpected end of file";
    case CArchiveException::writeOnly: return "read from an archive opened for storing";
    case CArchiveException::badIndex: return "invalid file format";
    case CArchiveException::badClass: return "object of the wrong type";
    case CArchiveException::badSchema: return "unsupported object version";
    // Unknown cause values still get a message instead of an empty one.
    default: return "archive error";
    }
}

std::string WithFile(std::string text, const std::string& fileName)
{
    // An empty name leaves the text alone, giving "archive: unexpected end of file" instead of
    // appending " (a.dat)".
    if (!fileName.empty())
        text += " (" + fileName + ")";
    return text;
}

} // namespace

CArchiveException::CArchiveException(int cause, std::string fileName)
    : CException(WithFile(std::string("archive: ") + ArchiveCauseText(cause), fileName))
    , m_cause(cause)
    , m_strFileName(std::move(fileName))
{
}

CFileException::CFileException(int cause, int osError, std::string fileName)
    : CException(WithFile("file error " + std::to_string(cause) +
                              (osError ? std::string(": ") + std::strerror(osError) : std::string()),
                          fileName))
    , m_cause(cause)
    , m_lOsError(osError)
    , m_strFileName(std::move(fileName))
{
}

int CFileException::ErrnoToCause(int error)
{
    // Several errno values collapse into one cause; 0 maps to none and any unlisted value to
    // genericException.
    switch (error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return sharingViolation;
    case EWOULDBLOCK: return lockViolation;
    case ESPIPE:
    case EINVAL:
    case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

CUserException::CUserException() : CException("cancelled by the user") {}

CMemoryException::CMemoryException() : CException("out of memory") {}
