/*
 * Writes one picture as an uncompressed, contiguous, little-endian TIFF through libtiff over the
 * descriptor of a TargetFile. WriteTiff gets samples and bits from LayoutOf, sets the size,
 * resolution, photometric, colour map, the caller's extra tags and the bare ICC profile, all
 * before the first row. It then copies each row out of RowSource, reorders B, G, R samples with
 * ConvertRow and writes it as a scanline. An EXIF block is appended after the pixel data with
 * pwrite, and RebaseIfd turns its block-relative offsets into file positions. The final TIFFFlush
 * writes the directory, including the EXIF tag, before the file is committed.
 */
#include "plugins/tiff_gex/TiffWriter.h"

#include "media/plugins/ExportBlocks.h"
#include "plugins/bmp_gex/ExportSupport.h"
#include "plugins/tiff_gim/TiffClient.h"
#include "platform/system/CheckedRead.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace tiffgex {
namespace {

constexpr uint16_t kTagMakerNote = 37500;
constexpr uint16_t kTagInteropIfd = 0xA005;

struct Layout {
    uint16_t samples = 0;
    uint16_t bits = 0;
};

// Maps every type the exporter writes to its samples per pixel and bits per sample. False for any
// other type, which Accepts turns into 0 and WriteTiff into kImageErrData.
bool LayoutOf(int32_t type, Layout& out)
{
    switch (type) {
    case 1: out = {1, 1}; return true;
    case 4: out = {1, 4}; return true;
    case 8: case 14: out = {1, 8}; return true;
    case 10: out = {1, 16}; return true;
    case 11: case 16: out = {3, 8}; return true;
    case 13: case 18: out = {3, 16}; return true;
    case 20: out = {4, 8}; return true;
    default: return false;
    }
}

// Byte size of one value of each TIFF field type. An unknown type gives 0, so its entry's size is
// 0 and RebaseIfd leaves it alone as an inline value.
uint64_t TypeSize(uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// Little-endian readers with no bounds check of their own: RebaseIfd checks each range with
// InRange before reading it.
uint16_t Get16(const std::vector<uint8_t>& b, uint64_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint32_t Get32(const std::vector<uint8_t>& b, uint64_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void Set32(std::vector<uint8_t>& b, uint64_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Walks one directory of the block and adds base to each offset that points inside the block. It
// recurses into the interoperability directory and into qualifying maker notes, and gives up at a
// depth above 2 or at any entry whose data lies outside the block.
bool RebaseIfd(std::vector<uint8_t>& b, uint64_t at, uint32_t base, int depth)
{
    if (depth > 2 || !checked::InRange(at, 2, b.size()))
        return false;
    const uint16_t count = Get16(b, at);
    if (!checked::InRange(at + 2, 12ull * count, b.size()))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint64_t e = at + 2 + 12ull * i;
        const uint16_t tag = Get16(b, e);
        const uint16_t type = Get16(b, e + 2);
        // The product is 64-bit, so a huge count cannot wrap before it is checked against the
        // block's size.
        const uint64_t size = TypeSize(type) * Get32(b, e + 4);
        const uint32_t offset = Get32(b, e + 8);
        if (tag == kTagInteropIfd && size == 4) {
            // The recursion needs the block-relative offset, so it runs before the entry is
            // rewritten with the file position.
            if (!RebaseIfd(b, offset, base, depth + 1))
                return false;
            Set32(b, e + 8, offset + base);
            continue;
        }
        // Values of four bytes or fewer are stored in the entry itself; the offset field holds
        // data, not a position, and must stay as it is.
        if (size <= 4)
            continue;
        if (!checked::InRange(offset, size, b.size()))
            return false;
        // A maker note of our own form ("krs0" as its first value) is a directory too.
        if (tag == kTagMakerNote && size >= 14 &&
            (std::memcmp(&b[offset + 10], "KR", 2) == 0 || std::memcmp(&b[offset + 10], "kr", 2) == 0)) {
            if (!RebaseIfd(b, offset, base, depth + 1))
                return false;
        }
        Set32(b, e + 8, offset + base);
    }
    return true;
}

// The caller's TiffTagEntry rows: texts for 270, 271, 272, 305 and 306, rationals for the
// resolutions (which replace the picture's).
void SetExtraTags(TIFF* tif, const uint8_t* tags, uint32_t length)
{
    if (!tags)
        return;
    // Rows are taken whole: a trailing part shorter than one TiffTagEntry is ignored.
    for (uint32_t at = 0; at + sizeof(TiffTagEntry) <= length; at += sizeof(TiffTagEntry)) {
        TiffTagEntry e;
        std::memcpy(&e, tags + at, sizeof e);
        const uint16_t tag = static_cast<uint16_t>(e.tag & 0xFFFF);
        if (tag == 270 || tag == 271 || tag == 272 || tag == 305 || tag == 306) {
            // strnlen bounds the text by the value field, so a value that fills the field with no
            // terminator still yields a bounded string.
            const std::string text(reinterpret_cast<const char*>(e.value), strnlen(reinterpret_cast<const char*>(e.value), sizeof e.value));
            TIFFSetField(tif, tag, text.c_str());
        } else if (tag == 282 || tag == 283) {
            uint32_t num, den;
            std::memcpy(&num, e.value, 4);
            std::memcpy(&den, e.value + 4, 4);
            // A zero numerator, a zero denominator or a ninth value byte of 255 leaves the
            // resolution set from dpiX and dpiY in place.
            if (den != 0 && num != 0 && e.value[8] != 255)
                TIFFSetField(tif, tag, static_cast<float>(static_cast<double>(num) / den));
        }
    }
}

// Row conversions to the file's sample order: B, G, R types become R, G, B.
void ConvertRow(int32_t type, int32_t width, uint8_t* row)
{
    if (type == 11) {
        for (int32_t x = 0; x < width; ++x)
            std::swap(row[3 * static_cast<size_t>(x)], row[3 * static_cast<size_t>(x) + 2]);
    } else if (type == 13) {
        // Type 13 has 16-bit samples: swapping bytes 0 and 1 with bytes 4 and 5 exchanges the
        // first and third samples whole.
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = row + 6 * static_cast<size_t>(x);
            std::swap(p[0], p[4]);
            std::swap(p[1], p[5]);
        }
    }
}

} // namespace

int32_t Accepts(int32_t imageType)
{
    Layout l;
    return LayoutOf(imageType, l) ? 1 : 0;
}

bool RebaseExifBlock(std::vector<uint8_t>& block, uint32_t base)
{
    return RebaseIfd(block, 0, base, 0);
}

ImageStatus WriteTiff(const ImageExportArgs& a)
{
    // A zero imageType is derived from channels and bits per sample.
    const int32_t type = a.imageType ? a.imageType : exportsupport::TypeFromLayout(a.channels, a.bitsPerSample);
    Layout layout;
    if (!LayoutOf(type, layout) || a.width <= 0 || a.height <= 0)
        return kImageErrData;
    // Example: width 10 of type 4 (one 4-bit sample) gives 40 bits, or 5 bytes; width 7 of type 1
    // gives (7 + 7) / 8 = 1 byte.
    const uint64_t rowBytes = (static_cast<uint64_t>(a.width) * layout.samples * layout.bits + 7) / 8;
    if (a.stride <= 0 || static_cast<uint64_t>(a.stride) < rowBytes)
        return kImageErrData;
    exportsupport::RowSource source(a.pixels, a.mapping, a.tempFile, a.mappingSize, a.stride, a.height,
                                    a.bottomUp);
    if (!source.Valid())
        return kImageErrData;
    // The return value of this first progress call is ignored; only the calls after each row can
    // cancel.
    if (a.progress)
        a.progress(0, a.height, a.user);

    exportsupport::TargetFile file;
    if (!file.Create(a.path))
        return kImageErrWrite;
    TIFF* tif = tiffclient::Open(file.Fd(), "wl", a.path);
    if (!tif)
        return kImageErrWrite;
    // Runs TIFFClose on every return path. The return expression, including Commit, is evaluated
    // before this destructor runs, so the directory must already be written by TIFFFlush by then.
    struct Closer {
        TIFF* tif;
        ~Closer() { TIFFClose(tif); }
    } closer{tif};

    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(a.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(a.height));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, a.dpiX >= 1 ? std::trunc(a.dpiX) : 96.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, a.dpiY >= 1 ? std::trunc(a.dpiY) : 96.0f);

    // A palette that was never filled (all black) stands for none, as the pictures are shown.
    const bool indexed = type == 1 || type == 4 || type == 8;
    const auto* palette = indexed ? exportsupport::UsablePalette(a.palette, 1 << layout.bits) : nullptr;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    // A 1-bit picture whose first palette entry is not black is stored as white-is-zero.
    if (type == 1 && palette && (palette[0] || palette[1] || palette[2]))
        photometric = PHOTOMETRIC_MINISWHITE;
    std::vector<uint16_t> map[3];
    if ((type == 4 || type == 8) && palette) {
        const size_t entries = size_t{1} << layout.bits;
        for (int c = 0; c < 3; ++c) {
            map[c].resize(entries);
            for (size_t i = 0; i < entries; ++i)
                map[c][i] = static_cast<uint16_t>(palette[4 * i + 2 - c] * 256);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
        photometric = PHOTOMETRIC_PALETTE;
    }
    // Three-sample and CMYK types override any photometric chosen above.
    if (layout.samples == 3)
        photometric = PHOTOMETRIC_RGB;
    if (type == 20) {
        photometric = PHOTOMETRIC_SEPARATED;
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    // Strips of about 8 KB: width 1000 RGB gives 3000-byte rows and 2 rows a strip. A row wider
    // than 8192 bytes gives one row a strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::max<uint32_t>(1, static_cast<uint32_t>(8192 / rowBytes)));
    SetExtraTags(tif, static_cast<const uint8_t*>(a.tags), a.tags ? a.tagsLength : 0);
    // libtiff takes the profile only before the first row. A block in JPEG chunk form would
    // be a corrupt profile here: only the profile goes in.
    if (a.icc && a.iccLength) {
        const std::vector<uint8_t> profile =
            BareIccProfile(std::span(static_cast<const uint8_t*>(a.icc), a.iccLength));
        if (!profile.empty())
            TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile.size()), profile.data());
    }

    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int32_t i = 0; i < a.height; ++i) {
        const uint8_t* src = source.Row(i, rowBytes);
        if (!src)
            return kImageErrData;
        // The row is copied because ConvertRow rewrites it in place, and the source is the
        // caller's pixels or mapping.
        std::memcpy(row.data(), src, row.size());
        ConvertRow(type, a.width, row.data());
        if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(i), 0) < 0)
            return kImageErrWrite;
        if (a.progress && a.progress(i, a.height, a.user))
            return kImageCancelled;
    }

    if (a.exif && a.exifLength) {
        // The directory goes at the end of the pixel data, on a word boundary.
        if (!TIFFFlushData(tif))
            return kImageErrWrite;
        off_t end = ::lseek(file.Fd(), 0, SEEK_END);
        if (end < 0)
            return kImageErrWrite;
        if (end % 2 != 0) {
            const uint8_t pad = 0;
            if (::pwrite(file.Fd(), &pad, 1, end) != 1)
                return kImageErrWrite;
            ++end;
        }
        std::vector<uint8_t> block(static_cast<const uint8_t*>(a.exif),
                                   static_cast<const uint8_t*>(a.exif) + a.exifLength);
        // The directory offset must fit in 32 bits. A block that fails the bounds checks or the
        // size limit is left out without an error.
        if (end <= 0xFFFFFFFFll - static_cast<off_t>(block.size()) &&
            RebaseExifBlock(block, static_cast<uint32_t>(end))) {
            if (::pwrite(file.Fd(), block.data(), block.size(), end) != static_cast<ssize_t>(block.size()))
                return kImageErrWrite;
            // The tag is set before TIFFFlush writes the directory, which then records it.
            TIFFSetField(tif, TIFFTAG_EXIFIFD, static_cast<uint64_t>(end));
        }
    }
    if (!TIFFFlush(tif))
        return kImageErrWrite;
    return file.Commit() ? kImageOk : kImageErrWrite;
}

} // namespace tiffgex
