// Helpers of the archive tests: build a stream through a storing archive, read one back.
#pragma once

#include <string>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/MemFile.h"

namespace archive_test {

using Bytes = std::vector<BYTE>;

inline Bytes ToBytes(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// The bytes a storing archive over a memory file produces.
template <typename Fn>
Bytes Store(Fn&& fill, int bufferSize = 4096)
{
    CMemFile mem;
    CArchive ar(&mem, CArchive::store, bufferSize);
    fill(ar);
    ar.Close();
    const auto bytes = mem.Bytes();
    return Bytes(bytes.begin(), bytes.end());
}

// Runs `read` over a loading archive of `bytes`; returns the bytes left unread.
template <typename Fn>
ULONGLONG Load(const Bytes& bytes, Fn&& read, int bufferSize = 4096)
{
    CMemFile mem(std::span<const BYTE>(bytes.data(), bytes.size()));
    CArchive ar(&mem, CArchive::load, bufferSize);
    read(ar);
    return ar.GetRemaining();
}

// The cause of the archive exception `fn` throws, or -1 when it throws none.
template <typename Fn>
int ArchiveCause(Fn&& fn)
{
    try {
        fn();
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

} // namespace archive_test
