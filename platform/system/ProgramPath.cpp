/*
 * Finds the running program's path through /proc/self/exe and a module's file through dladdr, and
 * reduces each to its folder with FolderOfPath.
 */
#include "platform/system/ProgramPath.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

std::string FolderOfPath(const std::string& path)
{
    // A trailing slash counts as the split point: "/a/b/" gives "/a/b".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string GetProgramPath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the returned length n bounds the string.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string GetProgramFolder()
{
    return FolderOfPath(GetProgramPath());
}

std::string GetModuleFolder(const void* address)
{
    Dl_info info{};
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    // realpath turns a relative or linked module name into an absolute path.
    if (!::realpath(info.dli_fname, resolved))
        return {};
    return FolderOfPath(resolved);
}
