// The DIB step of CImporterHost::LoadPicture: ask the importer for a DIB header, allocate what
// it describes, take the data under g_imageLoadLock and bring the rows into a bit count a DIB
// section has.
#include "media/plugins/ImporterHost.h"

#include "platform/archive/Exceptions.h"
#include "platform/system/ProcessLocks.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>

namespace {

// Every failed step leaves ImportDib through this one exception. The error number is set
// beforehand only for a cancel or a missed lock, where it is kImportErrCancelled.
[[noreturn]] void Fail() { throw CUserException(); }

// The DIB bit count for a plug-in's bit count; 0 when a DIB section can't take it.
int DibBitCount(int pluginBits)
{
    if (pluginBits == 1)
        return 1;
    // Plug-in bit counts 2 and 3 widen to 4, and 5 to 7 widen to 8. Their rows are re-packed
    // sample by sample at the end of ImportDib.
    if (pluginBits >= 2 && pluginBits <= 4)
        return 4;
    if (pluginBits >= 5 && pluginBits <= 8)
        return 8;
    // 15 stays 15 here so the caller can tell 5-5-5 words from 16-bit ones; the output header
    // writes it as 16 with bit-field masks.
    if (pluginBits == 15 || pluginBits == 16 || pluginBits == 24 || pluginBits == 32)
        return pluginBits;
    return 0;
}

// Bytes of one row padded to a multiple of 4, with 15 bits counted as 16. Example: width 10 at 4
// bits is 40 bits, and (40 + 31) / 32 * 4 gives 8 bytes.
uint64_t RowBytes(int64_t width, int bits)
{
    const int64_t b = bits == 15 ? 16 : bits;
    return static_cast<uint64_t>((width * b + 31) / 32 * 4);
}

// Sample x of a row packed most significant bits first, `bits` (1..8) to a sample.
unsigned GetSample(const uint8_t* row, int64_t x, int bits)
{
    const uint64_t bit = static_cast<uint64_t>(x) * bits;
    // Reads the sample's byte into the high half of a 16-bit window, and the next byte only when
    // the sample runs past the first. Example: 3 bits at x 2 starts at bit 6, and 6 + 3 > 8, so
    // two bytes are read and the window shifts right by 16 - 3 - 6 = 7.
    const unsigned pair = (row[bit / 8] << 8) | ((bit % 8) + bits > 8 ? row[bit / 8 + 1] : 0);
    return (pair >> (16 - bits - bit % 8)) & ((1u << bits) - 1);
}

void PutSample(uint8_t* row, int64_t x, int bits, unsigned value)
{
    const uint64_t bit = static_cast<uint64_t>(x) * bits; // bits is 1, 4 or 8: never spans bytes
    // Example: 4 bits at x 1 starts at bit 4, so the shift is 8 - 4 - 4 = 0, which is the low
    // nibble.
    const int shift = 8 - bits - static_cast<int>(bit % 8);
    const unsigned mask = ((1u << bits) - 1) << shift;
    row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

} // namespace

// Needs three exports of the current importer. The info entry gives a header, which is checked
// before anything is allocated. The data entry then fills the pixel buffer and the colour table
// under the lock. Rows whose plug-in bit count differs from the DIB count are re-packed at the
// end.
void CImporterHost::ImportDib(const std::string& path, ImportedDib& out, DWORD timeout)
{
    std::error_code ec;
    // Fails when the path is not a regular file or when no importer is current.
    if (!std::filesystem::is_regular_file(path, ec) || !m_current)
        Fail();
    auto infoProc = GetModuleFunction<ImageDIBInfoExProcFn>(m_current, "ImageDIBInfoExProc");
    auto dataProc = GetModuleFunction<ImageDIBDataExProcFn>(m_current, "ImageDIBDataExProc");
    auto capProc = GetModuleFunction<ImportCapProcFn>(m_current, "ImportCapProc");
    if (!infoProc || !dataProc || !capProc)
        Fail();
    BITMAPINFOHEADER header{};
    if (ImageStatusOf(infoProc(path.c_str(), nullptr, &header, GetFlags())) != kImageOk)
        Fail();

    // Everything below is sized from what the plug-in reported, in 64 bits.
    const int pluginBits = header.biBitCount;
    const int dibBits = DibBitCount(pluginBits);
    // Sides above kMaxImportExtent are refused so that the 64-bit size products below stay
    // bounded.
    if (dibBits == 0 || header.biWidth <= 0 || header.biHeight <= 0 ||
        header.biWidth > kMaxImportExtent || header.biHeight > kMaxImportExtent)
        Fail();
    const int64_t width = header.biWidth;
    const int64_t height = header.biHeight;
    const uint64_t srcStride = RowBytes(width, pluginBits);
    uint32_t entries = header.biClrUsed;
    if (entries == 0)
        entries = pluginBits == 15 || pluginBits == 16 || pluginBits == 32 ? 3
                  : pluginBits <= 8                                        ? 1u << pluginBits
                                                                           : 0;
    // Example: width 65535 at 32 bits is 262140 bytes per row. Times 65535 rows that exceeds
    // INT32_MAX, so the import fails.
    if (entries > 256 || srcStride * height > INT32_MAX)
        Fail();
    std::vector<uint8_t> pixels(srcStride * height, 0);
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + entries * 4, 0);
    std::memcpy(block.data(), &header, sizeof header);
    // The reported header sits at the front of the block. The palette pointer given to the data
    // entry points just behind it, or is null when there are no entries.
    void* palette = entries ? block.data() + sizeof(BITMAPINFOHEADER) : nullptr;

    // Starting from cancelled lets a missed lock take the cancel path: error number 7 with
    // m_lockMissed set.
    ImageStatus status = kImageCancelled;
    if (!TakeImageLoadLock(timeout)) {
        m_lockMissed = 1;
    } else {
        m_lockMissed = 0;
        const ImageImportArgs a = MakeArgs(path, nullptr, pixels.data(), palette);
        status = ImageStatusOf(CallImporterDataLocked(dataProc, a));
    }
    // Only a cancel or a missed lock changes m_error. Any other bad status fails with m_error left
    // as it was.
    if (status == kImageCancelled)
        m_error = kImportErrCancelled;
    if (status != kImageOk)
        Fail();

    // Reset first, so colours and masks from an earlier import into the same object do not remain.
    out = ImportedDib{};
    out.header = header;
    out.header.biSize = sizeof(BITMAPINFOHEADER);
    out.header.biPlanes = 1;
    out.header.biBitCount = static_cast<WORD>(dibBits == 15 ? 16 : dibBits);
    out.header.biCompression = BI_RGB;
    out.header.biClrUsed = 0;
    out.header.biClrImportant = 0;
    const uint8_t* table = block.data() + sizeof(BITMAPINFOHEADER);
    if (dibBits <= 8) {
        out.colors.resize(entries);
        std::copy_n(reinterpret_cast<const RGBQUAD*>(table), entries, out.colors.begin());
        out.header.biClrUsed = entries;
    }
    // 15-bit words get fixed 5-5-5 masks and 16-bit words get 5-6-5 masks, so the compression
    // becomes BI_BITFIELDS.
    if (pluginBits == 15 || pluginBits == 16) {
        out.header.biCompression = BI_BITFIELDS;
        out.masks[0] = pluginBits == 15 ? 0x7C00 : 0xF800;
        out.masks[1] = pluginBits == 15 ? 0x03E0 : 0x07E0;
        out.masks[2] = 0x001F;
    }
    const uint64_t dstStride = RowBytes(width, out.header.biBitCount);
    out.header.biSizeImage = static_cast<DWORD>(dstStride * height);
    // With equal bit counts the source stride already equals the DIB stride (15 and 16 both pad as
    // 16), so the buffer moves over without a copy.
    if (pluginBits == dibBits) {
        out.bits = std::move(pixels); // 15-bit words are laid out as 16-bit words
        return;
    }
    // Only plug-in counts 2, 3, 5, 6 and 7 reach this loop. Each sample is written unchanged at 4
    // or 8 bits, so indices still match the copied table.
    out.bits.assign(dstStride * height, 0);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* src = pixels.data() + y * srcStride;
        uint8_t* dst = out.bits.data() + y * dstStride;
        for (int64_t x = 0; x < width; ++x)
            PutSample(dst, x, out.header.biBitCount, GetSample(src, x, pluginBits));
    }
}
