// The exceptions of the archive and file layer, with the class library's cause codes, which
// callers test and report.
//
// They are thrown BY VALUE and caught by reference:
//     try { ... } catch (const CArchiveException& e) { if (e.m_cause == CArchiveException::badIndex) ... }
// catch (const CException&) takes every one of them; CException derives from std::exception,
// so what() gives a readable English text for logs. Nothing is ever thrown as a pointer.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/system/WinTypes.h"

class CException : public std::exception {
public:
    const char* what() const noexcept override { return m_message.c_str(); }

protected:
    explicit CException(std::string message) : m_message(std::move(message)) {}

private:
    std::string m_message;
};

// A stream that cannot be read or written as the format demands.
class CArchiveException : public CException {
public:
    enum Cause : int {
        none = 0,
        genericException = 1,
        readOnly = 2,   // writing to a loading archive
        endOfFile = 3,  // the data ends before what a length, count or field needs
        writeOnly = 4,  // reading from a storing archive
        badIndex = 5,   // invalid file format (a wrong signature, a malformed string marker)
        badClass = 6,
        badSchema = 7,
    };

    explicit CArchiveException(int cause = none, std::string fileName = {});

    int m_cause;
    std::string m_strFileName;
};

// A failed file operation; m_lOsError keeps the errno behind it (0 when none).
class CFileException : public CException {
public:
    enum Cause : int {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, int osError = 0, std::string fileName = {});

    // The cause that best describes an errno value.
    static int ErrnoToCause(int error);

    int m_cause;
    int m_lOsError;
    std::string m_strFileName;
};

// An operation the user cancelled or that was already reported to the user.
class CUserException : public CException {
public:
    CUserException();
};

// Memory could not be allocated (also a memory file that may not grow).
class CMemoryException : public CException {
public:
    CMemoryException();
};
