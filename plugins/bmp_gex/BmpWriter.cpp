/*
 * Writes an uncompressed bottom-up BMP. It first checks the type, size and stride, then builds the
 * 14-byte file header, the 40-byte info header and any palette in one buffer. After that it writes
 * the rows, bottom first, through RowSource and TargetFile. Commit's result decides the final
 * status, and any earlier return reports an error.
 */
#include "plugins/bmp_gex/BmpWriter.h"

#include "plugins/bmp_gex/ExportSupport.h"

#include <cstring>
#include <vector>

namespace bmpgex {
namespace {

// Bits per pixel of the BMP and the number of its palette entries, 0 for 24-bit colour.
struct Layout {
    int bits = 0;
    int entries = 0;
};

// Types 8 and 14 share the 8-bit layout, and types 11 and 16 the 24-bit one; every other type is
// refused.
bool LayoutOf(int32_t type, Layout& out)
{
    switch (type) {
    case 1: out = {1, 2}; return true;
    case 4: out = {4, 16}; return true;
    case 8: case 14: out = {8, 256}; return true;
    case 11: case 16: out = {24, 0}; return true;
    default: return false;
    }
}

// Little-endian, as every BMP header field is.
void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

} // namespace

int32_t Accepts(int32_t imageType)
{
    Layout l;
    return LayoutOf(imageType, l) ? 1 : 0;
}

ImageStatus WriteBmp(const ImageExportArgs& a)
{
    // Type 0 asks for the type to be derived from channels and bits per sample.
    const int32_t type = a.imageType ? a.imageType : exportsupport::TypeFromLayout(a.channels, a.bitsPerSample);
    Layout layout;
    if (!LayoutOf(type, layout) || a.width <= 0 || a.height <= 0)
        return kImageErrData;
    // Rows are padded to 4 bytes while only dataBytes come from the source: a width of 10 at 4
    // bits gives 8 row bytes and 5 data bytes.
    const uint64_t rowBytes = (static_cast<uint64_t>(a.width) * layout.bits + 31) / 32 * 4;
    const uint64_t dataBytes = (static_cast<uint64_t>(a.width) * layout.bits + 7) / 8;
    // 14-byte file header plus 40-byte info header, then 4 bytes per entry: 8-bit pictures start
    // their pixels at 1078.
    const uint64_t offBits = 54 + 4ull * layout.entries;
    const uint64_t fileSize = offBits + rowBytes * static_cast<uint64_t>(a.height);
    // The file size must fit the header's 32-bit field.
    if (a.stride <= 0 || static_cast<uint64_t>(a.stride) < dataBytes || fileSize > 0xFFFFFFFFull)
        return kImageErrData;
    exportsupport::RowSource source(a.pixels, a.mapping, a.tempFile, a.mappingSize, a.stride,
                                    a.height, a.bottomUp);
    if (!source.Valid())
        return kImageErrData;

    exportsupport::TargetFile file;
    if (!file.Create(a.path))
        return kImageErrWrite;
    std::vector<uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    Put32(head, static_cast<uint32_t>(fileSize));
    Put32(head, 0);
    Put32(head, static_cast<uint32_t>(offBits));
    Put32(head, 40);
    Put32(head, static_cast<uint32_t>(a.width));
    Put32(head, static_cast<uint32_t>(a.height));
    // One plane, then the bit count.
    Put16(head, 1);
    Put16(head, static_cast<uint32_t>(layout.bits));
    // Compression 0 (uncompressed) and an image size of 0, which uncompressed bitmaps may use.
    Put32(head, 0);
    Put32(head, 0);
    // BMP stores pixels per metre, and a metre is about 39.37 inches: 300 dpi becomes 11811.
    Put32(head, static_cast<uint32_t>(static_cast<int32_t>(a.dpiX * 39.370078740157474)));
    Put32(head, static_cast<uint32_t>(static_cast<int32_t>(a.dpiY * 39.370078740157474)));
    // Colours used and important, where 0 means the full palette.
    Put32(head, 0);
    Put32(head, 0);
    if (layout.entries > 0) {
        if (const uint8_t* p = exportsupport::UsablePalette(a.palette, layout.entries)) {
            head.insert(head.end(), p, p + 4 * layout.entries);
        } else {
            // A ramp from black to full white, whatever the number of entries.
            for (int i = 0; i < layout.entries; ++i) {
                // entries is 2, 16 or 256 here, so the divisor is never 0; 16 entries step by 17.
                const auto v = static_cast<uint8_t>(255 * i / (layout.entries - 1));
                head.insert(head.end(), {v, v, v, 0});
            }
        }
    }
    if (!file.Write(head.data(), head.size()))
        return kImageErrWrite;
    if (a.progress)
        a.progress(0, a.height, a.user);

    // Zeroed once; each memcpy fills only the data bytes, so the padding stays zero.
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    for (int32_t i = 0; i < a.height; ++i) {
        // File row i is source row height - 1 - i, which puts the picture's bottom row first in
        // the file.
        const uint8_t* src = source.Row(a.height - 1 - i, dataBytes); // bottom row first
        if (!src)
            return kImageErrData;
        std::memcpy(row.data(), src, static_cast<size_t>(dataBytes));
        // Type 16 rows get their first and third bytes swapped for BMP's blue-green-red order,
        // while type 11 rows are written as given.
        if (type == 16) {
            for (int32_t x = 0; x < a.width; ++x)
                std::swap(row[3 * static_cast<size_t>(x)], row[3 * static_cast<size_t>(x) + 2]);
        }
        if (!file.Write(row.data(), row.size()))
            return kImageErrWrite;
        // Progress is reported before the row count moves on, and any non-zero answer stops the
        // export.
        if (a.progress && a.progress(i, a.height, a.user))
            return kImageCancelled;
    }
    return file.Commit() ? kImageOk : kImageErrWrite;
}

} // namespace bmpgex
