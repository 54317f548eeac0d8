/*
 * Converts DSCImage headers to and from a fixed-size byte record, and moves whole files in and out
 * of memory with POSIX calls that retry on EINTR. The record's first four bytes stay zero, the
 * numeric fields sit at fixed offsets, and the temp path follows from byte 22 with a forced final
 * NUL. WriteWholeFile builds on WriteAll, and CopyText bounds strings into C buffers.
 */
#include "camlib/PlaneFile.h"

#include "platform/system/CheckedRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace develib {

void EncodeImageRecord(const DSCImage& image, uint8_t (&out)[DSCImageFileSize])
{
    std::memset(out, 0, sizeof(out));
    checked::PutU32LE(out + 4, image.depth);
    checked::PutU32LE(out + 8, image.byteOrder);
    checked::PutU16LE(out + 12, image.height);
    checked::PutU16LE(out + 14, image.width);
    checked::PutU32LE(out + 16, image.layout);
    checked::PutU16LE(out + 20, image.stride);
    std::memcpy(out + 22, image.tempPath, sizeof(image.tempPath));
    out[22 + sizeof(image.tempPath) - 1] = 0;
}

bool DecodeImageRecord(std::span<const uint8_t> bytes, DSCImage& image)
{
    if (bytes.size() != DSCImageFileSize)
        return false;
    checked::ByteReader r(bytes);
    // Resetting first leaves any field the record does not carry at its default.
    image = DSCImage{};
    image.depth = *r.U32At(4);
    image.byteOrder = *r.U32At(8);
    image.height = *r.U16At(12);
    image.width = *r.U16At(14);
    image.layout = *r.U32At(16);
    image.stride = *r.U16At(20);
    std::memcpy(image.tempPath, bytes.data() + 22, sizeof(image.tempPath));
    image.tempPath[sizeof(image.tempPath) - 1] = 0;
    // The fields are filled even when this returns false.
    return image.depth <= 4 && image.byteOrder == 0x4949;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, uint64_t maxSize,
                                                  bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::vector<uint8_t>> result;
    // Non-regular files such as pipes or directories give nullopt without setting tooLarge.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (uint64_t(st.st_size) > maxSize) {
            if (tooLarge)
                *tooLarge = true;
        } else {
            std::vector<uint8_t> bytes(size_t(st.st_size));
            size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += size_t(n);
            }
            // A file that shrank during the read gives nullopt rather than a short buffer.
            if (done == bytes.size())
                result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write is treated as failure, so the loop cannot spin.
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

int WriteWholeFile(const std::string& path, std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return DSC_ERR_OPEN;
    const bool ok = WriteAll(fd, a.data(), a.size()) && WriteAll(fd, b.data(), b.size());
    // close is checked as well, since it can report deferred write errors; any failure removes the
    // partial file and reports DSC_ERR_NO_SPACE.
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        ::unlink(path.c_str());
        return DSC_ERR_NO_SPACE;
    }
    return DSC_OK;
}

void CopyText(char* out, size_t capacity, const std::string& text)
{
    if (!out || capacity == 0)
        return;
    // Copies at most capacity - 1 bytes; for example, capacity 4 and "abcdef" give "abc".
    const size_t n = std::min(capacity - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace develib
