#include "platform/system/TempFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<char> Template(std::string text)
{
    std::vector<char> out(text.begin(), text.end());
    out.push_back('\0');
    return out;
}

} // namespace

std::string GetTempFolder()
{
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && dir[0] == '/') ? dir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::optional<TempFile> CreateTempFile(std::string_view prefix, const std::string& folder)
{
    const std::string base = folder.empty() ? GetTempFolder() : folder;
    static constexpr char kSuffix[] = ".tmp";
    auto name = Template(base + "/" + std::string(prefix) + "XXXXXX" + kSuffix);
    const int fd = ::mkostemps(name.data(), sizeof kSuffix - 1, O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return TempFile{fd, std::string(name.data())};
}

std::optional<std::string> CreateTempFileName(std::string_view prefix, const std::string& folder)
{
    auto file = CreateTempFile(prefix, folder);
    if (!file)
        return std::nullopt;
    ::close(file->fd);
    return std::move(file->path);
}

std::optional<std::string> CreatePrivateTempFolder(std::string_view prefix)
{
    auto name = Template(GetTempFolder() + "/" + std::string(prefix) + "XXXXXX");
    if (!::mkdtemp(name.data()))
        return std::nullopt;
    return std::string(name.data());
}

std::optional<std::string> GetUserPrivateTempFolder()
{
    const uid_t uid = ::getuid();
    const std::string folder = GetTempFolder() + "/Pelora-" + std::to_string(uid);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st{};
    // lstat: a symbolic link planted under that name must not redirect us.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return std::nullopt;
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return std::nullopt;
    return folder;
}
