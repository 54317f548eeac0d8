// Temporary file, then rename: the previous file survives every failure.
#include "colorlib/FileWrite.h"
#include "colorlib/VCMLDSC2.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vcm {

int ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, bool keepBackup, bool& created)
{
    created = false;
    const bool exists = ::access(path.c_str(), F_OK) == 0;
    if (exists && ::access(path.c_str(), W_OK) != 0)
        return VCM_ERR_OPEN; // a file the user may not write is never replaced
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return VCM_ERR_OPEN;
    created = true;
    // mkstemp makes the file private; the result gets the old file's mode, or the usual one.
    struct stat st{};
    mode_t mode = 0;
    if (exists && ::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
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
