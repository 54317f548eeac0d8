/*
 * Holds a bottom-up device-independent bitmap as a header, a colour table (or three bit-field
 * masks), a palette copied from that table and the pixel bytes. It moves the bitmap between memory
 * blocks, BMP files, packed-DIB streams and global handles. Every creating path ends in Allocate,
 * which checks the header, sizes the pixel storage, copies the table and rebuilds the palette; the
 * from-parts helpers first size the table with TableEntries. Pixel access takes top-down
 * coordinates and converts them to stored rows, which start at the bottom of the image.
 */
#include "media/image/Dib.h"

#include <algorithm>
#include <cstring>

#include "media/image/AppPalette.h"
#include "media/image/ImageBuffer.h"
#include "media/image/Resample.h"
#include "platform/archive/File.h"
#include "platform/archive/MemFile.h"
#include "platform/system/CheckedRead.h"
#include "platform/system/StringResource.h"

namespace {

// Write multiplies dots per inch by this to get pixels per metre: 96 x 39.37 is about 3779.5,
// which is stored as 3779.
constexpr double kInchesPerMetre = 39.37007874015747;

// Gives the number of entries that follow the header. Bit-field DIBs have three masks. Depths
// above 8 use biClrUsed when it is at most 256. Lower depths use biClrUsed, or 2 to the bit count
// when it is zero, so an 8-bit header with biClrUsed 0 needs 256 entries (1024 bytes). Any count
// over 256 gives 0.
int TableEntries(const BITMAPINFOHEADER& h)
{
    if (h.biCompression == BI_BITFIELDS)
        return 3;
    if (h.biBitCount > 8)
        return h.biClrUsed <= 256 ? static_cast<int>(h.biClrUsed) : 0;
    const uint32_t n = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
    return n <= 256 ? static_cast<int>(n) : 0;
}

// Accepts only positive width and height, which refuses negative-height (top-down) headers. It
// also requires one plane, one of the six listed depths, and either uncompressed data or bit
// fields at 16 or 32 bits.
bool HeaderUsable(const BITMAPINFOHEADER& h)
{
    const int b = h.biBitCount;
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biPlanes != 1)
        return false;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        return false;
    if (h.biCompression == BI_BITFIELDS)
        return b == 16 || b == 32;
    return h.biCompression == BI_RGB;
}

// The value of a masked channel scaled to 8 bits.
int MaskedChannel(uint32_t v, uint32_t mask)
{
    // Finds the mask's lowest set bit and the run of set bits above it, then scales the field to 8
    // bits. Mask 0x03E0 has shift 5 and 5 bits, so a field of 31 becomes 31 << 3 = 248; fields
    // wider than 8 bits lose their low bits. An empty mask gives 0.
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    int bits = 0;
    while (shift + bits < 32 && (mask & (1u << (shift + bits))))
        ++bits;
    uint32_t c = (v & mask) >> shift;
    return bits >= 8 ? static_cast<int>(c >> (bits - 8)) : static_cast<int>(c << (8 - bits));
}

} // namespace

int64_t DibRowBytes(int64_t width, int bitCount)
{
    return CImageBuffer::CalcStride(width, bitCount, false);
}

// Packed 16-bit images, like unknown depths, report 0 here and in GetSampleBits.
int CDib::GetChannels() const
{
    switch (GetBitCount()) {
    case 1: case 4: case 8: return 1;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

int CDib::GetSampleBits() const
{
    switch (GetBitCount()) {
    case 1: return 1;
    case 4: return 4;
    case 8: case 24: case 32: return 8;
    default: return 0;
    }
}

ImageType CDib::GetImageType() const
{
    switch (GetBitCount()) {
    case 1: return kImageType1Bit;
    case 4: return kImageType4Bit;
    case 8: return kImageType8Bit;
    case 16: return kImageTypeBgr555;
    case 24: return kImageTypeBgr24;
    case 32: return kImageTypeInvBgr32;
    default: return kImageTypeNone;
    }
}

void CDib::Destroy()
{
    m_header = BITMAPINFOHEADER{};
    m_colors.clear();
    m_palette.clear();
    m_bits.clear();
    m_stride = 0;
}

// Starts with Destroy, so any failure after that leaves the object empty. The image size is stride
// x height by checked multiply and must not exceed INT32_MAX. When pages is given, its view must
// hold the whole image, and the view and token move into m_bits; otherwise the rows are zeroed
// only when zeroRows asks. biSize is forced to 40 and biSizeImage to the computed size.
BOOL CDib::Allocate(const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorCount, bool zeroRows,
                    Pages* pages)
{
    Destroy();
    if (!HeaderUsable(header))
        return FALSE;
    const int64_t stride = DibRowBytes(header.biWidth, header.biBitCount);
    auto size = checked::Mul<int64_t>(stride, header.biHeight);
    if (stride <= 0 || !size || *size > INT32_MAX || (pages && pages->view.Size() < static_cast<uint64_t>(*size)))
        return FALSE;
    try {
        if (pages)
            m_bits.SetView(std::move(pages->view), static_cast<size_t>(*size), std::move(pages->token));
        else if (zeroRows)
            m_bits.assign(static_cast<size_t>(*size), 0);
        else
            m_bits.resize(static_cast<size_t>(*size));
        if (colorCount > 0)
            m_colors.assign(colors, colors + colorCount);
    } catch (const std::bad_alloc&) {
        Destroy();
        return FALSE;
    }
    m_header = header;
    m_header.biSize = 40;
    m_header.biSizeImage = static_cast<DWORD>(*size);
    m_stride = static_cast<int>(stride);
    BuildPalette();
    return TRUE;
}

void CDib::BuildPalette()
{
    m_palette.clear();
    if (HasColorTable())
        m_palette = m_colors;
}

// Accepts palette depths and 24 or 32 bits only. Without colours, the stock table of 2, 16 or 256
// entries is used; at 24 and 32 bits the entry count is 0, so there is no table. When bits is
// given, it must hold the whole image.
BOOL CDib::Create(SIZE size, int bitCount, const void* bits, const RGBQUAD* colors, COLORREF fill)
{
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return FALSE;
    BITMAPINFOHEADER h;
    h.biWidth = size.cx;
    h.biHeight = size.cy;
    h.biBitCount = static_cast<WORD>(bitCount);
    // 3779 pixels per metre is about 96 dpi.
    h.biXPelsPerMeter = h.biYPelsPerMeter = 3779;
    const int entries = bitCount <= 8 ? (1 << bitCount) : 0;
    h.biClrUsed = h.biClrImportant = static_cast<DWORD>(entries);
    if (!Allocate(h, colors ? colors : GetStockColorTable(entries), entries, bits == nullptr))
        return FALSE;
    if (bits) {
        std::memcpy(m_bits.data(), bits, m_bits.size());
        return TRUE;
    }
    // Fill: the nearest table entry for palette DIBs, the colour itself otherwise.
    const int r = GetRValue(fill), g = GetGValue(fill), b = GetBValue(fill);
    // Picks the nearest entry by squared RGB distance; the strict < keeps the lowest index on
    // ties. A fill of RGB(255, 0, 0) on a 4-bit stock DIB matches entry 9 exactly.
    if (entries) {
        int best = 0, bestDist = INT32_MAX;
        for (int i = 0; i < entries; ++i) {
            const RGBQUAD& q = m_colors[i];
            const int d = (q.rgbRed - r) * (q.rgbRed - r) + (q.rgbGreen - g) * (q.rgbGreen - g) +
                          (q.rgbBlue - b) * (q.rgbBlue - b);
            if (d < bestDist) { bestDist = d; best = i; }
        }
        // Allocate zeroed the rows because bits was null, so index 0 needs no writes.
        if (best == 0)
            return TRUE; // the new rows are already index 0
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                SetPixelIndex(x, y, best);
        return TRUE;
    }
    // Each pixel is written as blue, green, red; in 32-bit DIBs the fourth byte keeps the zero
    // that Allocate gave it.
    const int bpp = bitCount / 8;
    if (fill == RGB(0, 0, 0))
        return TRUE; // the new rows are already black
    for (int y = 0; y < size.cy; ++y) {
        uint8_t* row = GetRow(y);
        for (int x = 0; x < size.cx; ++x) {
            row[x * bpp] = static_cast<uint8_t>(b);
            row[x * bpp + 1] = static_cast<uint8_t>(g);
            row[x * bpp + 2] = static_cast<uint8_t>(r);
        }
    }
    return TRUE;
}

// bitsBytes must cover the whole image; a short or null buffer destroys what was just allocated.
BOOL CDib::CreateFromParts(const BITMAPINFOHEADER& header, const void* colors, size_t colorBytes,
                           const void* bits, size_t bitsBytes)
{
    if (!AllocateFromParts(header, colors, colorBytes))
        return FALSE;
    if (!bits || bitsBytes < m_bits.size()) {
        Destroy();
        return FALSE;
    }
    std::memcpy(m_bits.data(), bits, m_bits.size());
    return TRUE;
}

// Checks that colorBytes holds the entry count TableEntries gives and that colors is non-null when
// any entries are needed, then passes pages through to Allocate.
BOOL CDib::AllocateFromParts(const BITMAPINFOHEADER& header, const void* colors, size_t colorBytes, Pages* pages)
{
    if (!HeaderUsable(header))
        return FALSE;
    const int entries = TableEntries(header);
    if (colorBytes < static_cast<size_t>(entries) * 4 || (entries && !colors))
        return FALSE;
    return Allocate(header, static_cast<const RGBQUAD*>(colors), entries, false, pages);
}

// Leaves rows uninitialised for a caller to fill, but zeroes each row's bytes past width x
// bitCount / 8. For 3 pixels at 24 bits that value is 9, so with a stride of 12 bytes 9 to 11 are
// cleared; at 1 bit it truncates to 0 and every row is cleared entirely.
BOOL CDib::CreateForRows(const BITMAPINFOHEADER& header, const void* colors, size_t colorBytes)
{
    if (!AllocateFromParts(header, colors, colorBytes))
        return FALSE;
    const size_t whole = static_cast<size_t>(static_cast<int64_t>(m_header.biWidth) * m_header.biBitCount / 8);
    const size_t stride = static_cast<size_t>(m_stride);
    if (whole < stride) {
        for (size_t at = 0; at < m_bits.size(); at += stride)
            std::memset(m_bits.data() + at + whole, 0, stride - whole);
    }
    return TRUE;
}

// Maps the mapping copy-on-write and hands the view and token to Allocate. A failed map, or a view
// smaller than the image, returns FALSE with the object empty.
BOOL CDib::CreateOnMapping(const BITMAPINFOHEADER& header, const void* colors, size_t colorBytes,
                           MappingHandle mapping, std::shared_ptr<const void> token)
{
    Destroy();
    Pages pages{MappedView::MapCopyOnWrite(mapping), std::move(token)};
    return pages.view && AllocateFromParts(header, colors, colorBytes, &pages);
}

// Reads a packed DIB: a header of exactly 40 bytes, the table TableEntries gives, then pixels from
// the rest of the block. Once locked, the block is unlocked on every path.
BOOL CDib::CreateFromGlobal(HGLOBAL packed)
{
    const auto* data = static_cast<const uint8_t*>(GlobalLock(packed));
    if (!data)
        return FALSE;
    checked::ByteReader r(data, GlobalSize(packed));
    BITMAPINFOHEADER h;
    BOOL ok = FALSE;
    if (r.Copy(&h, sizeof h) && h.biSize == 40 && HeaderUsable(h)) {
        const size_t table = static_cast<size_t>(TableEntries(h)) * 4;
        auto colors = r.Bytes(table);
        if (colors)
            ok = CreateFromParts(h, colors->data(), colors->size(), data + r.Position(), r.Remaining());
    }
    GlobalUnlock(packed);
    return ok;
}

// Moves the other bitmap's table and pixels and copies its header and stride; the other bitmap is
// then emptied and this palette rebuilt. Attaching to itself only reports validity.
BOOL CDib::Attach(CDib& other)
{
    if (&other == this)
        return IsValid();
    m_header = other.m_header;
    m_colors = std::move(other.m_colors);
    m_bits = std::move(other.m_bits);
    m_stride = other.m_stride;
    other.Destroy();
    BuildPalette();
    return IsValid();
}

BOOL CDib::LoadResource(UINT id)
{
    const std::optional<std::span<const uint8_t>> file = FindResourceBitmap(id);
    return file && CreateFromBmpFile(*file);
}

// Checks the BMP file signature, reads the pixel offset at byte 10 of the 14-byte file header,
// then reads a header of at least 40 bytes. Longer header versions are therefore accepted and cut
// down to 40. The pixel offset must lie past the table and inside the file.
BOOL CDib::CreateFromBmpFile(std::span<const uint8_t> file)
{
    constexpr size_t kFileHeader = 14;
    checked::ByteReader r(file);
    const auto magic = r.U16();
    const auto bitsAt = r.U32At(10);
    BITMAPINFOHEADER h;
    if (!magic || *magic != 0x4D42 || !bitsAt || !r.Seek(kFileHeader) || !r.Copy(&h, sizeof h) || h.biSize < sizeof h)
        return FALSE;
    // Bit-field masks follow the first 40 bytes (inside the longer headers); a colour table
    // follows the whole header.
    const size_t tableAt = kFileHeader + (h.biCompression == BI_BITFIELDS ? sizeof h : h.biSize);
    // With a 124-byte header and no bit fields, the table starts at 14 + 124 = 138; bit-field
    // masks start at 14 + 40 = 54.
    const size_t tableBytes = static_cast<size_t>(TableEntries(h)) * 4;
    if (!HeaderUsable(h) || !r.Seek(tableAt) || !r.Has(tableBytes) || *bitsAt < tableAt + tableBytes ||
        *bitsAt > file.size())
        return FALSE;
    h.biSize = sizeof h;
    return CreateFromParts(h, file.data() + tableAt, tableBytes, file.data() + *bitsAt, file.size() - *bitsAt);
}

// Writes a packed DIB with no file header: the header carrying the given resolution and the actual
// image size, then the table or masks, then the pixels. Any exception from the file gives FALSE.
BOOL CDib::Write(CFile& file, float dpi) const
{
    if (!IsValid())
        return FALSE;
    try {
        BITMAPINFOHEADER h = m_header;
        h.biXPelsPerMeter = h.biYPelsPerMeter = static_cast<LONG>(dpi * kInchesPerMetre);
        h.biSizeImage = static_cast<DWORD>(m_bits.size());
        file.Write(&h, sizeof h);
        // The colour table, or the three masks of a bit-field DIB.
        if (!m_colors.empty())
            file.Write(m_colors.data(), static_cast<UINT>(m_colors.size() * 4));
        file.Write(m_bits.data(), static_cast<UINT>(m_bits.size()));
        return TRUE;
    } catch (const std::exception&) {
        return FALSE;
    }
}

// Mirrors Write and accepts only a 40-byte header. The image size is checked against the bytes
// left in the file before the pixel buffer is allocated, so an oversized header fails without that
// allocation.
BOOL CDib::Read(CFile& file)
{
    try {
        BITMAPINFOHEADER h;
        if (file.Read(&h, sizeof h) != sizeof h || h.biSize != 40 || !HeaderUsable(h))
            return FALSE;
        std::vector<RGBQUAD> colors(TableEntries(h));
        const UINT tableBytes = static_cast<UINT>(colors.size() * 4);
        if (file.Read(colors.data(), tableBytes) != tableBytes)
            return FALSE;
        const int64_t stride = DibRowBytes(h.biWidth, h.biBitCount);
        auto size = checked::Mul<int64_t>(stride, h.biHeight);
        if (stride <= 0 || !size || *size > INT32_MAX ||
            static_cast<uint64_t>(*size) > file.GetLength() - file.GetPosition())
            return FALSE;
        std::vector<uint8_t> bits(static_cast<size_t>(*size));
        if (file.Read(bits.data(), static_cast<UINT>(bits.size())) != bits.size())
            return FALSE;
        return CreateFromParts(h, colors.data(), tableBytes, bits.data(), bits.size());
    } catch (const std::exception&) {
        Destroy();
        return FALSE;
    }
}

// Writes at 96 dpi into memory, then copies the bytes into a movable global block; the result
// carries the 40-byte header that CreateFromGlobal expects. If locking fails, the block is freed
// and null is returned.
HGLOBAL CDib::CopyToGlobal() const
{
    CMemFile mem(4096);
    if (!Write(mem, 96.0f))
        return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, mem.GetLength());
    if (!h)
        return nullptr;
    if (void* p = GlobalLock(h)) {
        std::memcpy(p, mem.Bytes().data(), mem.GetLength());
        GlobalUnlock(h);
        return h;
    }
    GlobalFree(h);
    return nullptr;
}

// storedRow counts from the first row in memory, which is the bottom of the image. Palette indices
// past the table give black. 1-bit pixels take the high bit first and 4-bit pixels the high nibble
// first. 16-bit pixels use the three masks when bit fields are present and 5-5-5 otherwise; 32-bit
// pixels ignore the fourth byte.
COLORREF CDib::StoredPixel(int x, int storedRow) const
{
    const uint8_t* row = m_bits.data() + static_cast<size_t>(storedRow) * m_stride;
    auto entry = [&](int i) -> COLORREF {
        if (i >= static_cast<int>(m_colors.size()))
            return 0;
        const RGBQUAD& q = m_colors[i];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    switch (GetBitCount()) {
    case 1: return entry((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return entry((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
    case 8: return entry(row[x]);
    case 16: {
        const uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
        if (m_header.biCompression == BI_BITFIELDS && m_colors.size() == 3) {
            uint32_t m[3];
            std::memcpy(m, m_colors.data(), 12);
            return RGB(MaskedChannel(v, m[0]), MaskedChannel(v, m[1]), MaskedChannel(v, m[2]));
        }
        return RGB(MaskedChannel(v, 0x7C00), MaskedChannel(v, 0x03E0), MaskedChannel(v, 0x001F));
    }
    case 24: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32: return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default: return 0;
    }
}

// y counts from the top and is flipped to a stored row; an invalid bitmap or out-of-range
// coordinates give kDibNoPixel.
COLORREF CDib::GetPixel(int x, int y) const
{
    if (!IsValid() || x < 0 || y < 0 || x >= m_header.biWidth || y >= m_header.biHeight)
        return kDibNoPixel;
    return StoredPixel(x, m_header.biHeight - 1 - y);
}

// Only 1- and 8-bit DIBs are written; other depths and out-of-range coordinates are ignored.
void CDib::SetPixel(int x, int y, int index)
{
    if (!IsValid() || x < 0 || y < 0 || x >= m_header.biWidth || y >= m_header.biHeight)
        return;
    if (GetBitCount() == 1 || GetBitCount() == 8)
        SetPixelIndex(x, y, index);
}

// Does no bounds checks of its own. At 1 bit it sets or clears one bit, high bit first; at 4 bits
// it replaces the high nibble for even x and the low nibble for odd x.
void CDib::SetPixelIndex(int x, int y, int index)
{
    uint8_t* row = GetRow(y);
    switch (GetBitCount()) {
    case 1: {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>(index & 1 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
    }
    case 4:
        row[x >> 1] = static_cast<uint8_t>((x & 1) ? (row[x >> 1] & 0xF0) | (index & 15)
                                                   : (row[x >> 1] & 0x0F) | ((index & 15) << 4));
        break;
    case 8:
        row[x] = static_cast<uint8_t>(index);
        break;
    default:
        break;
    }
}

// out must hold 3 x width values; each channel becomes 16.16 fixed point, so 255 becomes 255 <<
// 16.
void CDib::ExpandRowToRgb(int storedRow, int32_t* out) const
{
    for (int x = 0; x < m_header.biWidth; ++x) {
        const COLORREF c = StoredPixel(x, storedRow);
        out[3 * x] = GetRValue(c) << 16;
        out[3 * x + 1] = GetGValue(c) << 16;
        out[3 * x + 2] = GetBValue(c) << 16;
    }
}

// Averages the three channels in 16.16 fixed point, so pure red 255 gives (255 << 16) / 3 = 85 <<
// 16.
void CDib::ExpandRowToGrey(int storedRow, int32_t* out) const
{
    for (int x = 0; x < m_header.biWidth; ++x) {
        const COLORREF c = StoredPixel(x, storedRow);
        out[x] = static_cast<int32_t>(((GetRValue(c) + GetGValue(c) + GetBValue(c)) << 16) / 3);
    }
}
