// Temporary file, then rename: the previous file survives every failure.
#include "colorlib/FileWrite.h"
#include "colorlib/VCMLDSC2.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcm {

namespace {

// Creates a new file "<path>.<random>" beside the target with the given mode; -1 on failure.
// The process umask is never touched: other threads may be creating files at the same time.
int CreateBeside(const std::string& path, mode_t mode, std::string& temp)
{
    // O_EXCL makes the name safe; the clock and the process id only make clashes unlikely.
    static std::atomic<uint32_t> counter{0};
    const auto seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ uint64_t(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%012llx%04x", (unsigned long long)(seed & 0xFFFFFFFFFFFFull),
                      unsigned(counter++ & 0xFFFF));
        temp = path + suffix;
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The file a write of `path` really replaces: a profile reached through a symbolic link is
// written beside the file the link leads to, so the link stays and the real profile gets the new
// bytes (a rename over the link itself would leave the real profile stale). Empty for a link
// that leads nowhere.
std::string ResolveTarget(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

int ReplaceFile(const std::string& given, const std::vector<uint8_t>& bytes, bool keepBackup, bool& created)
{
    created = false;
    const std::string path = ResolveTarget(given);
    if (path.empty())
        return VCM_ERR_OPEN;
    const bool exists = ::access(path.c_str(), F_OK) == 0;
    if (exists && ::access(path.c_str(), W_OK) != 0)
        return VCM_ERR_OPEN; // a file the user may not write is never replaced
    // The old file's mode carries over; a new file is created with 0666 so that the kernel
    // applies the umask (and any default ACL) as for every other file the user makes.
    struct stat st{};
    const bool keepMode = exists && ::stat(path.c_str(), &st) == 0;
    std::string temp;
    const int fd = CreateBeside(path, keepMode ? 0600 : 0666, temp);
    if (fd < 0)
        return VCM_ERR_OPEN;
    created = true;
    if (keepMode)
        ::fchmod(fd, st.st_mode & 07777);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        return VCM_ERR_READ;
    }
    if (exists && keepBackup) {
        const std::string backup = path + ".bak";
        if (std::rename(path.c_str(), backup.c_str()) != 0) {
            ::unlink(temp.c_str());
            return VCM_ERR_OPEN;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return VCM_ERR_OPEN;
    }
    return VCM_OK;
}

} // namespace vcm
