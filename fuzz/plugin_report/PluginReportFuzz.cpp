// The importer host over a plug-in that reports whatever the fuzz input says: slot counts and
// unterminated extension texts, raw descriptions whose type, channels and bits disagree,
// sizes that overflow, DIB headers of any bit count and colour-table size, odd statuses.
// The host must refuse what it can't honour and never read or write outside its buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/image/ImageBuffer.h"
#include "media/plugins/ImporterHost.h"

extern "C" {
struct FuzzReport {
    const uint8_t* data;
    size_t size;
};
}

namespace {

// Keeps one fuzz case within the fuzzer's memory limit: the host itself allows far larger
// pictures, which is not what is being tested here.
bool Small(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= 4096 && height <= 4096 && width * height <= (1 << 20);
}

template <typename T>
T At(const uint8_t* data, size_t size, size_t offset)
{
    T value{};
    if (offset + sizeof value <= size)
        std::memcpy(&value, data + offset, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HMODULE module = LoadModule(PVX_FUZZ_IMPORTER);
    if (!module)
        std::abort();
    auto* report = static_cast<FuzzReport*>(GetModuleSymbol(module, "FuzzInput"));
    *report = FuzzReport{data, size};

    std::vector<std::string> exts;
    CImporterHost::GetExtensions(module, exts);
    if (exts.size() > kMaxExtSlots)
        std::abort();
    for (const std::string& ext : exts)
        if (ext.size() > kExtSlotSize)
            std::abort();

    CImporterHost host;
    const ImageRawInfo info = At<ImageRawInfo>(data, size, 262);
    if (Small(info.width, info.height)) {
        CImageBuffer image;
        if (host.LoadRawImageNoThrow("fuzz.raw", image, nullptr, PVX_FUZZ_IMPORTER, INFINITE) &&
            (!image.IsValid() || image.GetWidth() != info.width || image.GetHeight() != info.height))
            std::abort();
    }
    const BITMAPINFOHEADER header = At<BITMAPINFOHEADER>(data, size, 298);
    if (Small(header.biWidth, header.biHeight) && host.LoadImporter("fuzz.dib", PVX_FUZZ_IMPORTER)) {
        ImportedDib dib;
        try {
            host.ImportDib(PVX_FUZZ_IMPORTER, dib, INFINITE);
            const int64_t stride = (int64_t(header.biWidth) * dib.header.biBitCount + 31) / 32 * 4;
            if (dib.bits.size() != static_cast<size_t>(stride * header.biHeight))
                std::abort();
        } catch (const std::exception&) {
        }
    }
    return 0;
}
