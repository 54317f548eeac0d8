// BMP.GIM's reader on arbitrary bytes: headers, colour tables, bit fields and run-length data,
// read into buffers of exactly the size the header announces.
#include "plugins/bmp_gim/BmpReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create("bmp", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size)) {
        bmpgim::BmpHeader h;
        if (bmpgim::ReadHeader(fd, h) == kImageOk) {
            const uint64_t bytes = bmpgim::OutputStride(h) * static_cast<uint64_t>(h.height);
            if (bytes <= (64u << 20)) {
                const std::string path = "/proc/self/fd/" + std::to_string(fd);
                std::vector<uint8_t> pixels(bytes);
                std::vector<uint8_t> palette(1024);
                for (auto target : {bmpgim::Target::Raw, bmpgim::Target::Dib})
                    bmpgim::ReadPixels(path.c_str(), target, pixels.data(), palette.data(), nullptr, 0);
            }
        }
    }
    ::close(fd);
    return 0;
}
