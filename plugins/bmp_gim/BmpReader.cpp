// BMP parsing and pixel reading. Every size is computed in 64 bits and checked against the
// file before anything is read or written.
#include "plugins/bmp_gim/BmpReader.h"

#include "platform/system/CheckedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace bmpgim {
namespace {

constexpr uint64_t kFileHeaderSize = 14;
constexpr uint64_t kInfoHeaderSize = 40;
// Sides the hosts accept; anything larger is refused before sizes are computed.
constexpr int32_t kMaxSide = 65535;

class File {
public:
    // A null path leaves the descriptor at -1, which callers treat as an open failure; the
    // destructor closes only a valid descriptor.
    explicit File(const char* path) : m_fd(path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1) {}
    ~File()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// kImageOk when all n bytes were read; a file that ends early is bad data, an I/O error 3.
ImageStatus ReadAt(int fd, uint64_t offset, void* out, uint64_t n)
{
    auto* p = static_cast<uint8_t*>(out);
    uint64_t done = 0;
    // pread may return fewer bytes than asked, so the loop continues at offset + done until all n
    // bytes are in; the file position is never moved.
    while (done < n) {
        const ssize_t got = ::pread(fd, p + done, static_cast<size_t>(n - done),
                                    static_cast<off_t>(offset + done));
        if (got < 0)
            return kImageErrRead;
        if (got == 0)
            return kImageErrData;
        done += static_cast<uint64_t>(got);
    }
    return kImageOk;
}

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// True means stop: the callback gets the percentage out of 100, and a nonzero answer cancels; with
// no callback nothing is ever cancelled.
bool Progress(ImageProgressProc progress, int done, intptr_t user)
{
    return progress && progress(done, 100, user) != 0;
}

bool SupportedLayout(int bits, uint32_t compression)
{
    switch (compression) {
    case BI_RGB:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BI_RLE8:
        return bits == 8;
    case BI_RLE4:
        return bits == 4;
    case BI_BITFIELDS:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

// A channel of a masked pixel scaled to `bits` bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    // shift is the position of the lowest set bit and width the number of set bits above it, e.g.
    // mask 0x7C00 gives shift 10 and width 5.
    explicit Channel(uint32_t m) : mask(m)
    {
        if (!m)
            return;
        shift = __builtin_ctz(m);
        width = __builtin_popcount(m >> shift);
    }
    uint32_t Get(uint32_t pixel, int bits) const
    {
        if (!width)
            return 0;
        const uint32_t v = (pixel & mask) >> shift;
        const int w = std::min(width, 32 - shift);
        // Narrowing keeps the high bits: a 6-bit green of 63 read as 5 bits is 63 >> 1 = 31.
        if (w >= bits)
            return v >> (w - bits);
        // Widen by repeating the high bits, so full scale stays full scale.
        uint32_t out = 0;
        int filled = 0;
        // Example: a 5-bit value of 31 widened to 8 bits becomes 31, then 1023 after a second
        // copy, then 1023 >> 2 = 255.
        while (filled < bits) {
            out = (out << w) | v;
            filled += w;
        }
        return out >> (filled - bits);
    }
};

// 16-bit rows to 5-5-5 words (raw, ImageType 9) or 5-6-5 words (the host's 16-bit DIB).
void ConvertRow16(uint8_t* row, int32_t width, const uint32_t masks[3], Target target)
{
    const Channel r(masks[0]), g(masks[1]), b(masks[2]);
    // The host DIB wants 5-6-5 words and the raw type wants 5-5-5, so red moves up one bit further
    // when green is 6 bits wide.
    const int greenBits = target == Target::Raw ? 5 : 6;
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t v = static_cast<uint32_t>(row[2 * x]) | static_cast<uint32_t>(row[2 * x + 1]) << 8;
        const uint32_t out = r.Get(v, 5) << (5 + greenBits) | g.Get(v, greenBits) << 5 | b.Get(v, 5);
        row[2 * x] = static_cast<uint8_t>(out);
        row[2 * x + 1] = static_cast<uint8_t>(out >> 8);
    }
}

// 32-bit rows to B, G, R, X; the raw form (ImageType 12) holds the complements of B, G, R.
void ConvertRow32(uint8_t* row, int32_t width, const uint32_t masks[3], bool standard, Target target)
{
    const Channel r(masks[0]), g(masks[1]), b(masks[2]);
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = row + 4 * static_cast<size_t>(x);
        // Pixels already in the standard byte order are left as they are; others are rebuilt from
        // their masks, with the fourth byte set to 0.
        if (!standard) {
            const uint32_t v = Le32(p);
            p[0] = static_cast<uint8_t>(b.Get(v, 8));
            p[1] = static_cast<uint8_t>(g.Get(v, 8));
            p[2] = static_cast<uint8_t>(r.Get(v, 8));
            p[3] = 0;
        }
        if (target == Target::Raw) {
            p[0] = static_cast<uint8_t>(255 - p[0]);
            p[1] = static_cast<uint8_t>(255 - p[1]);
            p[2] = static_cast<uint8_t>(255 - p[2]);
        }
    }
}

// Swaps rows in pairs from the outside in through one stride-sized buffer; the middle row of an
// odd height stays put, and heights of 0 or 1 do nothing.
void FlipRows(uint8_t* pixels, int32_t height, uint64_t stride)
{
    std::vector<uint8_t> tmp(static_cast<size_t>(stride));
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels + static_cast<uint64_t>(top) * stride;
        uint8_t* b = pixels + static_cast<uint64_t>(bottom) * stride;
        std::memcpy(tmp.data(), a, tmp.size());
        std::memcpy(a, b, tmp.size());
        std::memcpy(b, tmp.data(), tmp.size());
    }
}

// The colour table: at most the host's palette (1 << bits entries), whatever the file claims.
ImageStatus ReadColorTable(int fd, const BmpHeader& h, void* palette)
{
    // Only 1-, 4- and 8-bit pictures have a table; without a palette buffer nothing is read.
    if (!palette || h.info.biBitCount > 8)
        return kImageOk;
    const uint64_t hostBytes = 4ull << h.info.biBitCount;
    // The whole host palette is cleared first, so entries the file does not supply stay black.
    std::memset(palette, 0, static_cast<size_t>(hostBytes));
    // ReadHeader guarantees that bfOffBits is not below tableOffset, so this difference cannot
    // wrap; it is the room between the headers and the pixels.
    const uint64_t available = h.file.bfOffBits - h.tableOffset;
    uint64_t entries = h.info.biClrUsed ? h.info.biClrUsed : (1ull << h.info.biBitCount);
    // Example: an 8-bit file claiming 300 colours with 400 bytes of room reads min(300, 256, 100)
    // = 100 entries.
    entries = std::min<uint64_t>({entries, 1ull << h.info.biBitCount, available / 4});
    return ReadAt(fd, h.tableOffset, palette, entries * 4);
}

ImageStatus ReadUncompressed(int fd, const BmpHeader& h, Target target, uint8_t* pixels,
                             ImageProgressProc progress, intptr_t user)
{
    if (Progress(progress, 40, user))
        return kImageCancelled;
    const uint64_t total = h.fileStride * static_cast<uint64_t>(h.height);
    if (Progress(progress, 60, user))
        return kImageCancelled;
    if (ImageStatus s = ReadAt(fd, h.file.bfOffBits, pixels, total); s != kImageOk)
        return s;
    // The read fills buffer rows in file order; a top-down file is flipped so that buffer row 0 is
    // the bottom row, as it is for every other file.
    if (h.topDown)
        FlipRows(pixels, h.height, h.fileStride);
    const int bits = h.info.biBitCount;
    if (bits != 16 && bits != 32)
        return kImageOk;
    // With 8-8-8 masks the bytes are already B, G, R, X in memory, so mask conversion is skipped
    // for them.
    const bool standard32 = h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
    for (int32_t y = 0; y < h.height; ++y) {
        uint8_t* row = pixels + static_cast<uint64_t>(y) * h.fileStride;
        if (bits == 16)
            ConvertRow16(row, h.width, h.masks, target);
        else
            ConvertRow32(row, h.width, h.masks, standard32, target);
    }
    return kImageOk;
}

} // namespace

ImageStatus ReadHeader(int fd, BmpHeader& out)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return kImageErrSize;
    BmpHeader h;
    h.fileSize = static_cast<uint64_t>(st.st_size);
    // The 14-byte file header and the 40-byte info header are read as one 54-byte block; the field
    // reads below consume exactly those 54 bytes, so each dereferenced value is present.
    uint8_t head[kFileHeaderSize + kInfoHeaderSize];
    if (h.fileSize < sizeof head)
        return kImageErrData;
    if (ImageStatus s = ReadAt(fd, 0, head, sizeof head); s != kImageOk)
        return s;
    checked::ByteReader r(head, sizeof head);
    h.file.bfType = *r.U16();
    h.file.bfSize = *r.U32();
    h.file.bfReserved1 = *r.U16();
    h.file.bfReserved2 = *r.U16();
    h.file.bfOffBits = *r.U32();
    if (h.file.bfType != 0x4D42)
        return kImageErrData;
    BITMAPINFOHEADER& i = h.info;
    i.biSize = *r.U32();
    i.biWidth = *r.I32();
    i.biHeight = *r.I32();
    i.biPlanes = *r.U16();
    i.biBitCount = *r.U16();
    i.biCompression = *r.U32();
    i.biSizeImage = *r.U32();
    i.biXPelsPerMeter = *r.I32();
    i.biYPelsPerMeter = *r.I32();
    i.biClrUsed = *r.U32();
    i.biClrImportant = *r.U32();

    // Older 12-byte core headers are not taken; V4 and V5 headers (108, 124) are.
    if (i.biSize < kInfoHeaderSize || !checked::InRange(kFileHeaderSize, i.biSize, h.fileSize))
        return kImageErrData;
    // Width must be 1 to 65535, and height nonzero with a magnitude of at most 65535; this bounds
    // fileStride × height before it is computed.
    if (i.biWidth <= 0 || i.biWidth > kMaxSide || i.biHeight == 0 || i.biHeight < -kMaxSide ||
        i.biHeight > kMaxSide)
        return kImageErrData;
    if (!SupportedLayout(i.biBitCount, i.biCompression))
        return kImageErrData;
    h.width = i.biWidth;
    h.topDown = i.biHeight < 0;
    h.height = h.topDown ? -i.biHeight : i.biHeight;
    if (h.topDown && (i.biCompression == BI_RLE8 || i.biCompression == BI_RLE4))
        return kImageErrData;

    // Masks follow a 40-byte header, or are its fields 40 to 51 when the header is longer:
    // either way at file offset 54.
    h.tableOffset = kFileHeaderSize + i.biSize;
    // Example: a 40-byte header puts the masks at 54 and the colour table after them at 66; a
    // 108-byte header holds the masks itself, and its table starts at 122.
    if (i.biCompression == BI_BITFIELDS) {
        uint8_t m[12];
        if (!checked::InRange(kFileHeaderSize + kInfoHeaderSize, sizeof m, h.fileSize))
            return kImageErrData;
        if (ImageStatus s = ReadAt(fd, kFileHeaderSize + kInfoHeaderSize, m, sizeof m); s != kImageOk)
            return s;
        for (int c = 0; c < 3; ++c)
            h.masks[c] = Le32(m + 4 * c);
        if (i.biSize == kInfoHeaderSize)
            h.tableOffset += sizeof m;
    } else if (i.biBitCount == 16) {
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    } else if (i.biBitCount == 32) {
        h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
    }
    // Pixel data may not start inside the headers or the colour masks, nor beyond the end of the
    // file.
    if (h.file.bfOffBits < h.tableOffset || h.file.bfOffBits > h.fileSize)
        return kImageErrData;

    // Rows are padded to whole 4-byte words: 3 pixels of 24 bits give (72 + 31) / 32 × 4 = 12
    // bytes.
    h.fileStride = (static_cast<uint64_t>(h.width) * i.biBitCount + 31) / 32 * 4;
    const uint64_t block = h.fileStride * static_cast<uint64_t>(h.height);
    if (i.biCompression == BI_RGB || i.biCompression == BI_BITFIELDS) {
        if (!checked::InRange(h.file.bfOffBits, block, h.fileSize))
            return kImageErrData;
    }
    out = h;
    return kImageOk;
}

uint64_t OutputStride(const BmpHeader& h)
{
    return h.fileStride;
}

ImageStatus ReadPixels(const char* path, Target target, uint8_t* pixels, void* palette,
                       ImageProgressProc progress, intptr_t user)
{
    File file(path);
    if (file.Fd() < 0)
        return kImageErrOpen;
    BmpHeader h;
    if (ImageStatus s = ReadHeader(file.Fd(), h); s != kImageOk)
        return s;
    if (!pixels)
        return kImageErrData;
    // Progress steps 10 and 20 are reported together; a cancel at either stops the read before any
    // pixel data is read.
    if (Progress(progress, 10, user) || Progress(progress, 20, user))
        return kImageCancelled;
    if (ImageStatus s = ReadColorTable(file.Fd(), h, palette); s != kImageOk)
        return s;
    const int bits = h.info.biBitCount;
    // For 16-bit pictures the palette buffer receives the three channel masks of the delivered
    // format instead of colours.
    if (palette && bits == 16) {
        // The raw type carries its 5-5-5 masks; the host's 16-bit DIB is 5-6-5.
        const uint32_t masks[2][3] = {{0x7C00, 0x03E0, 0x001F}, {0xF800, 0x07E0, 0x001F}};
        std::memcpy(palette, masks[target == Target::Raw ? 0 : 1], sizeof masks[0]);
    }
    if (Progress(progress, 30, user))
        return kImageCancelled;

    ImageStatus status;
    if (h.info.biCompression == BI_RLE8 || h.info.biCompression == BI_RLE4) {
        // The whole rest of the file from bfOffBits is read as encoded data; at least one byte is
        // allocated, so an empty remainder still gets a buffer.
        const uint64_t size = h.fileSize - h.file.bfOffBits;
        std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[std::max<uint64_t>(size, 1)]);
        if (!data)
            return kImageErrNoMemory;
        if ((status = ReadAt(file.Fd(), h.file.bfOffBits, data.get(), size)) != kImageOk)
            return status;
        // The output is zeroed first because skipped runs, deltas and an early end of bitmap can
        // leave pixels unwritten; those pixels become index 0.
        std::memset(pixels, 0, static_cast<size_t>(h.fileStride * static_cast<uint64_t>(h.height)));
        status = DecodeRle(data.get(), size, bits, h.width, h.height, h.fileStride, pixels);
    } else {
        status = ReadUncompressed(file.Fd(), h, target, pixels, progress, user);
    }
    if (status != kImageOk)
        return status;
    return Progress(progress, 100, user) ? kImageCancelled : kImageOk;
}

ImageStatus DecodeRle(const uint8_t* data, uint64_t size, int bits, int32_t width,
                      int32_t height, uint64_t stride, uint8_t* out)
{
    checked::ByteReader in(data, static_cast<size_t>(size));
    int64_t x = 0; // in pixels
    int64_t y = 0; // buffer row, 0 = bottom
    // Writes one index at (x, y) and always advances x; pixels past the right edge or above the
    // top are dropped, so oversized runs cannot overrun the buffer.
    auto put = [&](uint8_t value) {
        if (x < width && y < height) {
            uint8_t* row = out + static_cast<uint64_t>(y) * stride;
            if (bits == 8) {
                row[x] = value;
            } else {
                // In 4-bit rows pixel x sits in byte x / 2, with even x in the high nibble, and
                // the other nibble is kept.
                uint8_t& b = row[x / 2];
                b = (x % 2 == 0) ? static_cast<uint8_t>((b & 0x0F) | (value << 4))
                                 : static_cast<uint8_t>((b & 0xF0) | (value & 0x0F));
            }
        }
        ++x;
    };
    while (y < height) {
        auto count = in.U8();
        auto value = in.U8();
        // Running out of input before the last row is bad data; the reader yields an empty value
        // once its bytes are used up.
        if (!count || !value)
            return kImageErrData;
        if (*count > 0) {
            // An encoded run repeats its byte; at 4 bits it alternates the high and low nibble,
            // e.g. count 5 with value 0x12 gives 1, 2, 1, 2, 1.
            for (int n = 0; n < *count; ++n) {
                const uint8_t v = bits == 8 ? *value
                                            : static_cast<uint8_t>(n % 2 == 0 ? *value >> 4 : *value & 0x0F);
                put(v);
            }
            continue;
        }
        switch (*value) {
        case 0: // end of line
            if (bits == 8 || x != 0)
                ++y;
            x = 0;
            break;
        case 1: // end of bitmap
            return kImageOk;
        // A delta moves right by dx and toward the top by dy, since y counts buffer rows from the
        // bottom; a dy that passes the last row ends decoding.
        case 2: { // delta
            auto dx = in.U8();
            auto dy = in.U8();
            if (!dx || !dy)
                return kImageErrData;
            x += *dx;
            y += *dy;
            break;
        }
        default: { // absolute run
            // An absolute run of n pixels takes n bytes at 8 bits or (n + 1) / 2 at 4 bits, padded
            // to an even count: n = 3 takes 2 bytes at 4 bits, and 3 bytes plus 1 pad at 8 bits.
            const int n = *value;
            const uint64_t bytes = bits == 8 ? n : (n + 1) / 2;
            auto run = in.Bytes(bytes);
            if (!run || !in.Skip(bytes % 2))
                return kImageErrData;
            for (int k = 0; k < n; ++k)
                put(bits == 8 ? (*run)[k] : static_cast<uint8_t>(k % 2 == 0 ? (*run)[k / 2] >> 4 : (*run)[k / 2] & 0x0F));
            break;
        }
        }
    }
    return kImageOk; // every row is filled; what follows is ignored
}

} // namespace bmpgim
