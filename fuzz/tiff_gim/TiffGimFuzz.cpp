// TIFF.GIM's reader on arbitrary bytes: the description, palette and rows of both paths, read
// into buffers of exactly the size the description announces.
#include "plugins/tiff_gim/TiffReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes a file name, so the input is placed in a memory file and reached through
    // its /proc descriptor path.
    const int fd = ::memfd_create("tiff", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    // Size zero skips the write, so an empty file is still opened and read.
    if (size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        // Each pass opens its own TiffInput; a failed open or description ends both passes.
        for (auto target : {tiffgim::Target::Raw, tiffgim::Target::Dib}) {
            tiffgim::TiffInput input;
            tiffgim::TiffDesc desc;
            if (input.Open(path.c_str()) != kImageOk || tiffgim::Describe(input.Tif(), desc) != kImageOk)
                break;
            int bits = 0;
            if (target == tiffgim::Target::Raw) {
                const ImageRawInfo info = tiffgim::RawInfo(desc);
                bits = info.channels * info.bitsPerSample;
            } else {
                bits = tiffgim::DibHeader(desc).biBitCount;
            }
            // The stride rounds each row up to whole 32-bit words: width 3 at 24 bits gives (72 +
            // 31) / 32 * 4 = 12 bytes.
            const uint64_t stride = (uint64_t{desc.width} * static_cast<uint64_t>(bits) + 31) / 32 * 4;
            const uint64_t bytes = stride * desc.height;
            // Empty or over-64 MiB pictures end the loop, keeping buffers within fuzzer memory.
            if (bytes == 0 || bytes > (64u << 20))
                break;
            std::vector<uint8_t> pixels(bytes);
            std::vector<uint8_t> palette(1024);
            tiffgim::ReadImage(input.Tif(), desc, target, pixels.data(), palette.data(), nullptr, 0);
        }
    }
    ::close(fd);
    return 0;
}
