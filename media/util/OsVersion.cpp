/*
 * Reports the kernel version from uname's release string and always names the NT platform.
 */
#include "media/util/OsVersion.h"

#include <charconv>
#include <cstring>
#include <sys/utsname.h>

DWORD GetOsVersion(DWORD* major, DWORD* minor)
{
    DWORD numbers[2] = {0, 0};
    struct utsname name{};
    if (::uname(&name) == 0) {
        // "6.1.0-18-amd64": the first two numbers.
        const char* p = name.release;
        const char* end = p + std::strlen(p);
        for (DWORD& n : numbers) {
            // from_chars stops at the first non-digit; a release with fewer numbers leaves the
            // missing ones 0, so "6" gives 6 and 0.
            const auto [next, error] = std::from_chars(p, end, n);
            if (error != std::errc())
                break;
            p = next < end && *next == '.' ? next + 1 : end;
        }
    }
    if (major)
        *major = numbers[0];
    if (minor)
        *minor = numbers[1];
    return VER_PLATFORM_WIN32_NT;
}
