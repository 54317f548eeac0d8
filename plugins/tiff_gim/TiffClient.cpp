/*
 * Drives libtiff through client procedures over a descriptor the caller owns. Open wraps the
 * descriptor in a handle, caps libtiff's single allocations and routes its errors and warnings to
 * a handler that drops them. Close is a no-op, so closing the descriptor stays with the caller
 * after TIFFClose.
 */
#include "plugins/tiff_gim/TiffClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace tiffclient {
namespace {

// Strips and tables libtiff may allocate at once for one file.
constexpr tmsize_t kMaxSingleAlloc = tmsize_t{1} << 30;

int Fd(thandle_t h)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(h));
}

// Reads until n bytes or end of file, returning a short count at end of file. It returns -1 only
// when an error comes before any byte is read.
tmsize_t Read(thandle_t h, void* buf, tmsize_t n)
{
    tmsize_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(Fd(h), static_cast<char*>(buf) + done, static_cast<size_t>(n - done));
        if (got <= 0)
            return got < 0 && done == 0 ? -1 : done;
        done += got;
    }
    return done;
}

// Any failed or zero-byte write returns -1, even after part of the buffer has been written.
tmsize_t Write(thandle_t h, void* buf, tmsize_t n)
{
    tmsize_t done = 0;
    while (done < n) {
        const ssize_t put = ::write(Fd(h), static_cast<const char*>(buf) + done, static_cast<size_t>(n - done));
        if (put <= 0)
            return -1;
        done += put;
    }
    return done;
}

toff_t Seek(thandle_t h, toff_t offset, int whence)
{
    const off_t r = ::lseek(Fd(h), static_cast<off_t>(offset), whence);
    return r < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(r);
}

int Close(thandle_t)
{
    return 0;
}

// A failed fstat reports size 0.
toff_t Size(thandle_t h)
{
    struct stat st {};
    return ::fstat(Fd(h), &st) == 0 ? static_cast<toff_t>(st.st_size) : 0;
}

// Returning 0 refuses memory mapping, so libtiff reads everything through Read.
int NoMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void NoUnmap(thandle_t, void*, toff_t)
{
}

int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // handled: nothing reaches the process-wide handlers
}

} // namespace

TIFF* Open(int fd, const char* mode, const char* name)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options, &Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &Quiet, nullptr);
    // A null name becomes an empty one.
    TIFF* tif = TIFFClientOpenExt(name ? name : "", mode, reinterpret_cast<thandle_t>(static_cast<intptr_t>(fd)),
                                  &Read, &Write, &Seek, &Close, &Size, &NoMap, &NoUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

} // namespace tiffclient
