// Plays someone who can write to a shared folder and plants a symbolic link under a name in the
// moment after this process removed the file there, to redirect the file created under that
// name next (the race a plug-in that removes and re-creates its target must survive).
// It replaces `unlink` for the whole test binary: include this header in one file of a binary
// only, and link that binary with -Wl,--export-dynamic-symbol=unlink so that the plug-ins it
// loads reach this `unlink` too.
#pragma once

#include <cerrno>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <unistd.h>

class ScopedLinkPlanter {
public:
    // `linkTarget` gets every path this process unlinks and returns what a link planted there
    // leads to, or "" to plant nothing.
    explicit ScopedLinkPlanter(std::function<std::string(const std::string& unlinked)> linkTarget)
    {
        Current() = std::move(linkTarget);
        Planted() = 0;
    }
    ~ScopedLinkPlanter() { Current() = nullptr; }
    ScopedLinkPlanter(const ScopedLinkPlanter&) = delete;
    ScopedLinkPlanter& operator=(const ScopedLinkPlanter&) = delete;

    // How many links were planted.
    static int& Planted()
    {
        static int planted = 0;
        return planted;
    }
    static std::function<std::string(const std::string&)>& Current()
    {
        static std::function<std::string(const std::string&)> current;
        return current;
    }
};

[[gnu::noinline]] inline bool IsNullPath(const char* path)
{
    return path == nullptr;
}

// Default visibility: the build hides everything else, and a hidden symbol is never exported.
extern "C" __attribute__((visibility("default"))) int unlink(const char* path) noexcept
{
    using Unlink = int (*)(const char*);
    static const auto real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlink"));
    const int result = real(path);
    const int error = errno;
    // unlink's path is declared non-null, so the test of a null one is left to a call.
    if (ScopedLinkPlanter::Current() && !IsNullPath(path)) {
        const std::string target = ScopedLinkPlanter::Current()(path);
        if (!target.empty() && ::symlink(target.c_str(), path) == 0)
            ++ScopedLinkPlanter::Planted();
    }
    errno = error;
    return result;
}
