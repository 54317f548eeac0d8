#include "plugins/tiff_gim/TiffReader.h"

#include "plugins/CmykRow.h"
#include "plugins/tiff_gim/TiffClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace tiffgim {
namespace {

constexpr uint32_t kMaxSide = 65535;

bool IsGrey(uint16_t photometric)
{
    return photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
}

// The sample layouts the plug-in reads, with their ImageType.
int32_t TypeOf(const TiffDesc& d)
{
    if (d.samples == 1 && IsGrey(d.photometric)) {
        switch (d.bits) {
        case 1: return 1;
        case 4: return 4;
        case 8: return 8;
        case 16: return 10;
        default: return 0;
        }
    }
    if (d.samples == 1 && d.photometric == PHOTOMETRIC_PALETTE)
        return d.bits == 1 ? 1 : d.bits == 4 ? 4 : d.bits == 8 ? 8 : 0;
    if (d.photometric == PHOTOMETRIC_RGB && d.samples == 3)
        return d.bits == 5 ? 15 : d.bits == 8 ? 16 : d.bits == 16 ? 18 : 0;
    if ((d.photometric == PHOTOMETRIC_RGB || d.photometric == PHOTOMETRIC_SEPARATED) &&
        d.samples == 4 && d.bits == 8 && d.planar == PLANARCONFIG_CONTIG)
        return 17;
    return 0;
}

// Layouts with a DIB form: the raw types plus 2-bit palette images, which the host repacks.
bool HasDib(const TiffDesc& d)
{
    return TypeOf(d) != 0 || (d.samples == 1 && d.photometric == PHOTOMETRIC_PALETTE && d.bits == 2);
}

int DibBits(const TiffDesc& d)
{
    const int bits = d.samples * d.bits;
    return bits == 16 ? 8 : bits == 32 || bits == 48 ? 24 : bits;
}

// Rows padded to whole 32-bit words; 15-bit pixels are 16-bit words.
uint64_t Stride(uint64_t width, int bitsPerPixel)
{
    const uint64_t bits = bitsPerPixel == 15 ? 16 : static_cast<uint64_t>(bitsPerPixel);
    return (width * bits + 31) / 32 * 4;
}

// Where the three 5-bit samples of a type-15 word sit: red high, blue low.
constexpr uint32_t kMask555[3] = {0x7C00, 0x03E0, 0x001F};

// Sample x of a line of `bits`-bit samples packed most significant bit first, as libtiff
// delivers samples that are not whole bytes.
unsigned PackedSample(const uint8_t* line, uint64_t x, int bits)
{
    const uint64_t bit = x * static_cast<uint64_t>(bits);
    const unsigned pair = (static_cast<unsigned>(line[bit / 8]) << 8) |
                          ((bit % 8) + static_cast<unsigned>(bits) > 8 ? line[bit / 8 + 1] : 0u);
    return (pair >> (16 - bits - bit % 8)) & ((1u << bits) - 1);
}

uint16_t Word555(unsigned r, unsigned g, unsigned b)
{
    return static_cast<uint16_t>(r << 10 | g << 5 | b);
}

uint16_t Sample16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2); // libtiff delivers host order
    return v;
}

void Put16Le(uint8_t* out, uint16_t v)
{
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

// Palette of the caller: a grey ramp (inverted for white-is-zero) or the ColorMap's high bytes,
// never more entries than the caller's buffer holds.
void FillPalette(TIFF* tif, const TiffDesc& d, Target target, void* palette)
{
    if (!palette)
        return;
    const int hostEntries = target == Target::Raw ? ImportPaletteEntries(TypeOf(d))
                            : DibBits(d) <= 8                ? 1 << DibBits(d)
                            : DibBits(d) == 15               ? 3
                                                             : 0;
    auto* table = static_cast<RGBQUAD*>(palette);
    if (TypeOf(d) == 15) {
        // The masked type carries its three channel masks where a palette would be, each a
        // little-endian 32-bit value in an entry's four bytes.
        for (int c = 0; c < std::min(hostEntries, 3); ++c) {
            const uint32_t m = kMask555[c];
            table[c] = RGBQUAD{static_cast<BYTE>(m), static_cast<BYTE>(m >> 8), static_cast<BYTE>(m >> 16),
                               static_cast<BYTE>(m >> 24)};
        }
    } else if (IsGrey(d.photometric)) {
        const int entries = std::min(hostEntries, d.bits >= 8 ? 256 : 1 << d.bits);
        for (int i = 0; i < entries; ++i) {
            int v = entries > 1 ? 255 * i / (entries - 1) : 0;
            if (d.photometric == PHOTOMETRIC_MINISWHITE)
                v = 255 - v;
            table[i] = RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v), 0};
        }
    } else if (d.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
            return;
        const int entries = std::min(hostEntries, 1 << d.bits);
        for (int i = 0; i < entries; ++i)
            table[i] = RGBQUAD{static_cast<BYTE>(b[i] >> 8), static_cast<BYTE>(g[i] >> 8),
                               static_cast<BYTE>(r[i] >> 8), 0};
    }
}

// Whether a scanline can be read straight into its output row and converted there: the
// output keeps the scanline's size and the conversion only rearranges bytes within a pixel.
bool ReadsInPlace(const TiffDesc& d, Target target)
{
    const int pixelBits = d.samples * d.bits;
    if (pixelBits == 15)
        return false;
    if (target == Target::Raw)
        return true;
    return pixelBits <= 8 || pixelBits == 24;
}

// The conversion of a scanline already in its output row (ReadsInPlace): raw 16-bit samples
// little-endian, raw RGBA and CMYK as type 17's complements, DIB colour as B, G, R.
void ConvertInPlace(const TiffDesc& d, Target target, uint8_t* row)
{
    const uint32_t w = d.width;
    const int pixelBits = d.samples * d.bits;
    if (target == Target::Raw) {
        if (d.bits == 16 && std::endian::native != std::endian::little) {
            for (uint64_t i = 0; i < uint64_t{w} * d.samples; ++i)
                Put16Le(row + 2 * i, Sample16(row + 2 * i));
        } else if (pixelBits == 32 && d.photometric == PHOTOMETRIC_RGB) {
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    row[4 * x + c] = static_cast<uint8_t>(255 - row[4 * x + c]);
        } else if (pixelBits == 32 && d.photometric == PHOTOMETRIC_SEPARATED) {
            // The programs show raw pictures: the complements must be those of the colour the
            // inks make, black included, or every CMYK file shows far too light.
            plugincmyk::CmykRowToInverseRgb(row, w);
        }
        return;
    }
    if (pixelBits == 24)
        for (uint32_t x = 0; x < w; ++x)
            std::swap(row[3 * x], row[3 * x + 2]);
}

// One contiguous scanline to its output row, where the output cannot hold the scanline as
// it is.
void ConvertRow(const TiffDesc& d, Target target, const uint8_t* in, uint8_t* out)
{
    const uint32_t w = d.width;
    const int pixelBits = d.samples * d.bits;
    if (ReadsInPlace(d, target)) {
        std::memcpy(out, in, static_cast<size_t>((uint64_t{w} * pixelBits + 7) / 8));
        ConvertInPlace(d, target, out);
        return;
    }
    switch (pixelBits) {
    case 15: // both forms hold 16-bit little-endian words
        for (uint32_t x = 0; x < w; ++x) {
            const uint64_t s = uint64_t{x} * 3;
            Put16Le(out + 2 * x,
                    Word555(PackedSample(in, s, 5), PackedSample(in, s + 1, 5), PackedSample(in, s + 2, 5)));
        }
        break;
    case 16:
        for (uint32_t x = 0; x < w; ++x)
            out[x] = static_cast<uint8_t>(Sample16(in + 2 * x) >> 8);
        break;
    case 32:
        // Separated pixels are inks: the black one darkens the other three, as on paper.
        if (d.photometric == PHOTOMETRIC_SEPARATED) {
            plugincmyk::CmykRowToBgr(in, out, w, false);
            break;
        }
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = in[4 * x + 2 - c];
        break;
    case 48:
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = static_cast<uint8_t>(Sample16(in + 6 * x + 2 * (2 - c)) >> 8);
        break;
    default:
        break;
    }
}

// Three planes of one row interleaved: R, G, B (raw, 16-bit little-endian) or B, G, R (DIB,
// high bytes); 5-bit planes make 5-5-5 words in both forms.
void InterleaveRow(const TiffDesc& d, Target target, const uint8_t* const planes[3], uint8_t* out)
{
    if (d.bits == 5) {
        for (uint32_t x = 0; x < d.width; ++x)
            Put16Le(out + 2 * x, Word555(PackedSample(planes[0], x, 5), PackedSample(planes[1], x, 5),
                                         PackedSample(planes[2], x, 5)));
        return;
    }
    for (uint32_t x = 0; x < d.width; ++x) {
        for (int c = 0; c < 3; ++c) {
            const uint8_t* p = planes[target == Target::Raw ? c : 2 - c];
            if (d.bits == 8)
                out[3 * x + c] = p[x];
            else if (target == Target::Raw)
                Put16Le(out + 6 * x + 2 * c, Sample16(p + 2 * x));
            else
                out[3 * x + c] = static_cast<uint8_t>(Sample16(p + 2 * x) >> 8);
        }
    }
}

} // namespace

TiffInput::~TiffInput()
{
    if (m_tif)
        TIFFClose(m_tif);
    if (m_fd >= 0)
        ::close(m_fd);
}

ImageStatus TiffInput::Open(const char* path)
{
    m_fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (m_fd < 0)
        return kImageErrOpen;
    m_tif = tiffclient::Open(m_fd, "r", path);
    return m_tif ? kImageOk : kImageErrNoMemory;
}

ImageStatus Describe(TIFF* tif, TiffDesc& out)
{
    TiffDesc d;
    if (TIFFIsTiled(tif))
        return kImageErrData;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height))
        return kImageErrData;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &d.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &d.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &d.orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d.photometric))
        d.photometric = d.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &d.dpiX);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &d.dpiY);
    if (d.width == 0 || d.height == 0 || d.width > kMaxSide || d.height > kMaxSide || !HasDib(d))
        return kImageErrData;
    if (d.planar == PLANARCONFIG_SEPARATE && !(d.photometric == PHOTOMETRIC_RGB && d.samples == 3))
        return kImageErrData;
    out = d;
    return kImageOk;
}

ImageRawInfo RawInfo(const TiffDesc& d)
{
    const uint16_t o = d.orientation;
    const bool bottomUp = o == 3 || o == 4 || o == 7 || o == 8;
    const bool indexed = IsGrey(d.photometric) || d.photometric == PHOTOMETRIC_PALETTE;
    return ImageRawInfo{TypeOf(d), bottomUp ? 1 : 0, static_cast<int32_t>(d.width),
                        static_cast<int32_t>(d.height), d.dpiX, d.dpiY, d.samples, d.bits,
                        indexed ? 1 : 0};
}

BITMAPINFOHEADER DibHeader(const TiffDesc& d)
{
    BITMAPINFOHEADER h;
    h.biWidth = static_cast<LONG>(d.width);
    h.biHeight = static_cast<LONG>(d.height);
    h.biBitCount = static_cast<WORD>(DibBits(d));
    h.biXPelsPerMeter = static_cast<LONG>(d.dpiX * 39.370078740157474);
    h.biYPelsPerMeter = static_cast<LONG>(d.dpiY * 39.370078740157474);
    return h;
}

ImageStatus ReadImage(TIFF* tif, const TiffDesc& d, Target target, uint8_t* pixels, void* palette,
                      ImageProgressProc progress, intptr_t user)
{
    if (!pixels || (target == Target::Raw && TypeOf(d) == 0))
        return kImageErrData;
    FillPalette(tif, d, target, palette);
    const int outBits = target == Target::Raw ? d.samples * d.bits : DibBits(d);
    const uint64_t stride = Stride(d.width, outBits);
    auto rowOut = [&](uint32_t i) {
        const uint32_t y = target == Target::Raw ? i : d.height - 1 - i;
        return pixels + uint64_t{y} * stride;
    };
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0)
        return kImageErrData;

    if (d.planar == PLANARCONFIG_CONTIG) {
        // Scanlines go straight into the output rows where they fit as they are; otherwise
        // through one line buffer.
        const bool inPlace = ReadsInPlace(d, target) && static_cast<uint64_t>(scanline) <= stride;
        std::unique_ptr<uint8_t[]> line;
        if (!inPlace) {
            line.reset(new (std::nothrow) uint8_t[static_cast<size_t>(scanline)]);
            if (!line)
                return kImageErrNoMemory;
        }
        for (uint32_t i = 0; i < d.height; ++i) {
            uint8_t* out = rowOut(i);
            if (TIFFReadScanline(tif, inPlace ? out : line.get(), i, 0) < 0)
                return kImageErrRead;
            if (inPlace)
                ConvertInPlace(d, target, out);
            else
                ConvertRow(d, target, line.get(), out);
            if (progress && progress(static_cast<int32_t>(i), static_cast<int32_t>(d.height), user))
                return kImageCancelled;
        }
        return kImageOk;
    }

    // Separate planes are read a strip of each plane at a time: compressed strips cannot be
    // entered at an arbitrary row, so row-by-row reading across planes would restart them.
    uint32_t rowsPerStrip = d.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, d.height);
    const uint32_t stripsPerPlane = (d.height + rowsPerStrip - 1) / rowsPerStrip;
    if (TIFFNumberOfStrips(tif) < 3ull * stripsPerPlane)
        return kImageErrData;
    const uint64_t bandBytes = static_cast<uint64_t>(scanline) * rowsPerStrip;
    std::vector<uint8_t> band[3];
    try {
        for (auto& b : band)
            b.resize(static_cast<size_t>(bandBytes));
    } catch (const std::bad_alloc&) {
        return kImageErrNoMemory;
    }
    for (uint32_t s = 0; s < stripsPerPlane; ++s) {
        const uint32_t first = s * rowsPerStrip;
        const uint32_t rows = std::min(rowsPerStrip, d.height - first);
        for (uint32_t c = 0; c < 3; ++c) {
            const tmsize_t got = TIFFReadEncodedStrip(tif, c * stripsPerPlane + s, band[c].data(),
                                                      static_cast<tmsize_t>(bandBytes));
            if (got < static_cast<tmsize_t>(rows) * scanline)
                return kImageErrRead;
        }
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* planes[3];
            for (int c = 0; c < 3; ++c)
                planes[c] = band[c].data() + static_cast<uint64_t>(r) * static_cast<uint64_t>(scanline);
            InterleaveRow(d, target, planes, rowOut(first + r));
            if (progress && progress(static_cast<int32_t>(first + r), static_cast<int32_t>(d.height), user))
                return kImageCancelled;
        }
    }
    return kImageOk;
}

} // namespace tiffgim
