#include "platform/system/SingleInstance.h"

#include "platform/system/TempFile.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// $XDG_RUNTIME_DIR is the user's own by definition; still, only a real folder of ours is used.
bool IsOwnFolder(const char* path)
{
    struct stat st{};
    return path && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid();
}

} // namespace

std::optional<std::string> GetInstanceLockPath(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsOwnFolder(runtime))
        return std::string(runtime) + "/" + std::string(name);
    auto folder = GetUserPrivateTempFolder();
    if (!folder)
        return std::nullopt;
    return *folder + "/" + std::string(name);
}

std::optional<FileLock> AcquireInstanceLock(std::string_view name, std::chrono::milliseconds wait)
{
    auto path = GetInstanceLockPath(name);
    if (!path)
        return std::nullopt;
    return FileLock::TryAcquireFor(*path, FileLock::Mode::Exclusive, wait);
}
