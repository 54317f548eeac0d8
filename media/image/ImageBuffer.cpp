/*
 * Manages the lifetime and layout of a picture's pixel block. SetFormat derives the row stride and
 * checks sizes; Allocate then obtains the block in the chosen storage mode and fills in the
 * palette and pixels; Free releases every store and resets the geometry. Row access maps image
 * rows to stored rows through the bottom-up flag. Operations use the whole block from GetBits when
 * one exists and otherwise walk the rows one at a time. CreateFromRect and CopyToRect move
 * byte-aligned runs of bits between pictures, and Attach moves storage without copying pixels.
 */
#include "media/image/ImageBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/archive/Exceptions.h"
#include "platform/system/CheckedRead.h"

void CImageBuffer::FreeDeleter::operator()(uint8_t* p) const
{
    std::free(p);
}

CImageBuffer::CImageBuffer(const CImageBuffer& other)
{
    // A whole copy is the same picture: its resolution and quality come along.
    if (other.IsValid() && CreateFromRect(other, RECT{0, 0, other.m_width, other.m_height})) {
        // Create inside CreateFromRect sets the default resolution and quality, so the source's
        // values are copied here, and only when the copy succeeded.
        m_dpiX = other.m_dpiX;
        m_dpiY = other.m_dpiY;
        m_quality = other.m_quality;
    }
}

CImageBuffer::~CImageBuffer()
{
    Free();
}

int64_t CImageBuffer::CalcStride(int64_t width, int bitsPerPixel, bool packed)
{
    if (width < 0 || bitsPerPixel <= 0)
        return -1;
    if (bitsPerPixel == 15)
        bitsPerPixel = 16;
    // An overflow of width times bits fails, and the limit of INT64_MAX - 31 keeps the rounding
    // addition below from overflowing.
    auto bits = checked::Mul<int64_t>(width, bitsPerPixel);
    if (!bits || *bits > INT64_MAX - 31)
        return -1;
    // Example: 10 pixels of 24 bits are 240 bits, padded to (240 + 31) / 32 * 4 = 32 bytes, or 30
    // bytes when packed.
    return packed ? *bits / 8 : (*bits + 31) / 32 * 4;
}

BOOL CImageBuffer::SetFormat(int mode, SIZE size, ImageType type, int bottomUp, int packed)
{
    // Free runs first, so a failed call also leaves the old picture released. Mode, type and flags
    // are stored even when the checks below fail, but width, height and stride stay zero, which
    // keeps IsValid false.
    Free();
    m_mode = mode;
    m_type = type;
    m_bottomUp = bottomUp;
    m_packed = packed;
    m_channels = GetImageTypeChannels(type);
    m_bitsPerSample = GetImageTypeBits(type);
    m_bytesPerPixel = GetImageTypePixelBits(type) / 8;
    if (m_channels == 0 || size.cx <= 0 || size.cy <= 0)
        return FALSE;
    const int64_t stride = CalcStride(size.cx, GetImageTypePixelBits(type), packed != 0);
    if (stride <= 0 || stride > INT32_MAX)
        return FALSE;
    auto total = checked::Mul<int64_t>(stride, size.cy);
    // The whole block, stride times height, must also fit in 32 bits; the raw stream writes this
    // count as an int32.
    if (!total || *total > INT32_MAX)
        return FALSE;
    m_width = size.cx;
    m_height = size.cy;
    m_stride = static_cast<int32_t>(stride);
    return TRUE;
}

BOOL CImageBuffer::Create(int mode, SIZE size, ImageType type, int bottomUp, const void* pixels,
                          const RGBQUAD* palette, float dpiX, float dpiY, int quality, int packed)
{
    if (!SetFormat(mode, size, type, bottomUp, packed) || !Allocate(pixels, palette)) {
        Free();
        m_stride = 0;
        return FALSE;
    }
    // These are set only after Allocate, because Free inside SetFormat resets them to 96 dpi and
    // quality 100.
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_quality = quality;
    return TRUE;
}

BOOL CImageBuffer::Allocate(const void* pixels, const RGBQUAD* palette)
{
    const uint64_t size = static_cast<uint64_t>(GetImageSize());
    if (size == 0)
        return FALSE;
    try {
        switch (m_mode) {
        case kStorageHeap:
            // calloc gives a zero-filled block, so a heap picture created without pixels starts as
            // all zero bytes.
            m_heap.reset(static_cast<uint8_t*>(std::calloc(1, size)));
            if (!m_heap)
                return FALSE;
            break;
        case kStorageMapping:
            if (!m_mapped.Create(size))
                return FALSE;
            break;
        case kStorageTempFile:
            if (!m_tempFile.Create(size))
                return FALSE;
            break;
        default:
            return FALSE;
        }
        const int paletteSize = GetPaletteSize();
        if (paletteSize > 0) {
            // Without a source palette the entries stay zero, which HasUsablePalette reports as
            // unusable.
            m_palette.assign(paletteSize, RGBQUAD{});
            if (palette)
                std::memcpy(m_palette.data(), palette, paletteSize * sizeof(RGBQUAD));
        }
        if (pixels) {
            const uint8_t* src = static_cast<const uint8_t*>(pixels);
            if (uint8_t* bits = GetBits()) {
                std::memcpy(bits, src, size);
            } else {
                // Without a whole block, the pixels are read as consecutive rows in storage order,
                // stride bytes apart, so the source must be laid out exactly as GetBits would show
                // it.
                bool ok = ForEachStoredRow([&](int s, uint8_t* row) {
                    std::memcpy(row, src + static_cast<size_t>(s) * m_stride, m_stride);
                });
                if (!ok)
                    return FALSE;
            }
        }
    } catch (const std::exception&) {
        // Exceptions such as a failed palette allocation become FALSE, and Create then frees
        // whatever was allocated.
        return FALSE;
    }
    return TRUE;
}

void CImageBuffer::Free()
{
    // All three stores are released whatever the mode. Mode, type, bottom-up and packed flags are
    // left as they were.
    m_heap.reset();
    m_mapped.Release();
    m_tempFile.Close(true);
    m_palette.clear();
    m_bitsPerSample = m_channels = m_bytesPerPixel = m_stride = 0;
    m_width = m_height = 0;
    m_dpiX = m_dpiY = 96.0f;
    m_quality = 100;
}

BOOL CImageBuffer::IsValid() const
{
    bool storage = false;
    switch (m_mode) {
    case kStorageHeap: storage = m_heap != nullptr; break;
    case kStorageMapping: storage = m_mapped.IsValid(); break;
    case kStorageTempFile: storage = m_tempFile.IsOpen(); break;
    default: break;
    }
    return storage && m_bitsPerSample != 0 && m_channels != 0 && m_stride != 0 && m_width > 0 &&
           m_height > 0;
}

uint8_t* CImageBuffer::GetRowPointer(int y) const
{
    if (y < 0 || y >= m_height || m_stride == 0)
        return nullptr;
    // Only the value 1 means bottom-up: in a 100-row picture, image row 0 is stored row 99. Any
    // other value stores rows top-down.
    const int64_t row = m_bottomUp == 1 ? m_height - y - 1 : y;
    const uint64_t offset = static_cast<uint64_t>(row) * static_cast<uint64_t>(m_stride);
    switch (m_mode) {
    case kStorageHeap:
        return m_heap ? m_heap.get() + offset : nullptr;
    case kStorageMapping:
        // The blocks' accessors are not const, hence the casts. The offset is computed in 64 bits
        // so that row times stride cannot wrap.
        return const_cast<CMappedBlock&>(m_mapped).GetPointer(offset, m_stride);
    case kStorageTempFile:
        return const_cast<CTempFileBlock&>(m_tempFile).GetPointer(offset, m_stride);
    default:
        return nullptr;
    }
}

uint8_t* CImageBuffer::GetBits() const
{
    switch (m_mode) {
    case kStorageHeap:
        return m_heap.get();
    case kStorageMapping:
        return m_mapped.GetWholeView();
    default:
        return nullptr;
    }
}

int CImageBuffer::GetPalette(RGBQUAD* out, int n) const
{
    if (m_palette.empty() || !out || n <= 0)
        return 0;
    const int count = std::min<int>(n, static_cast<int>(m_palette.size()));
    std::memcpy(out, m_palette.data(), count * sizeof(RGBQUAD));
    return count;
}

bool CImageBuffer::HasUsablePalette() const
{
    for (const RGBQUAD& q : m_palette)
        if (q.rgbRed | q.rgbGreen | q.rgbBlue)
            return true;
    return false;
}

namespace {

// Copies `bits` bits from the start of src to dst at bit offset 0, keeping the bits of the
// last destination byte that lie past them.
void CopyRowBits(uint8_t* dst, const uint8_t* src, int64_t bits)
{
    const size_t whole = static_cast<size_t>(bits / 8);
    std::memcpy(dst, src, whole);
    const int rest = static_cast<int>(bits % 8);
    if (rest) {
        // Pixels sit high bit first. With rest 3 the mask is 0xE0, so the top three bits come from
        // src and the low five keep the destination's bits.
        const uint8_t mask = static_cast<uint8_t>(0xFF00 >> rest);
        dst[whole] = static_cast<uint8_t>((dst[whole] & ~mask) | (src[whole] & mask));
    }
}

} // namespace

BOOL CImageBuffer::CreateFromRect(const CImageBuffer& source, RECT rect)
{
    if (&source == this || !source.IsValid())
        return FALSE;
    rect = IntersectRects(rect, RECT{0, 0, source.m_width, source.m_height});
    const int pixelBits = source.GetBitsPerPixel();
    // The left edge must start on a byte: with 1-bit pixels a left of 5 fails and a left of 8
    // passes.
    if (rect.IsEmpty() || (static_cast<int64_t>(rect.left) * pixelBits) % 8 != 0)
        return FALSE;
    if (!Create(source.m_mode, SIZE{rect.Width(), rect.Height()}, source.m_type, source.m_bottomUp,
                nullptr, source.GetPaletteData()))
        return FALSE;
    const int64_t rowBits = static_cast<int64_t>(rect.Width()) * pixelBits;
    // This is the byte offset of the rectangle's first pixel in each source row.
    const size_t left = static_cast<size_t>(static_cast<int64_t>(rect.left) * pixelBits / 8);
    for (int i = 0; i < m_height; ++i) {
        const uint8_t* src = source.GetRowPointer(rect.top + i);
        uint8_t* dst = GetRowPointer(i);
        if (!src || !dst)
            continue;
        CopyRowBits(dst, src + left, rowBits);
        if (rowBits % 8) // the new row's last byte: only the copied pixels, zero beyond them
            dst[rowBits / 8] &= static_cast<uint8_t>(0xFF00 >> (rowBits % 8));
    }
    return TRUE;
}

BOOL CImageBuffer::CopyToRect(CImageBuffer& destination, RECT rect) const
{
    if (&destination == this || !IsValid() || !destination.IsValid() ||
        m_type != destination.m_type || m_channels != destination.m_channels ||
        m_bitsPerSample != destination.m_bitsPerSample)
        return FALSE;
    const RECT placed{rect.left, rect.top, rect.left + m_width, rect.top + m_height};
    // The test placed.right < rect.left catches rect.left + m_width wrapping around.
    if (rect.left < 0 || rect.top < 0 || placed.right > destination.m_width ||
        placed.bottom > destination.m_height || placed.right < rect.left)
        return FALSE;
    const int pixelBits = GetBitsPerPixel();
    if ((static_cast<int64_t>(rect.left) * pixelBits) % 8 != 0)
        return FALSE;
    const int64_t rowBits = static_cast<int64_t>(m_width) * pixelBits;
    const size_t left = static_cast<size_t>(static_cast<int64_t>(rect.left) * pixelBits / 8);
    std::vector<uint8_t> row; // rows of two temporary-file buffers cannot be held together
    for (int i = 0; i < m_height; ++i) {
        const uint8_t* src = GetRowPointer(i);
        if (!src)
            continue;
        // The source row's whole bytes, (rowBits + 7) / 8 of them, are copied out before the
        // destination row is fetched.
        row.assign(src, src + (rowBits + 7) / 8);
        uint8_t* dst = destination.GetRowPointer(rect.top + i);
        if (dst)
            CopyRowBits(dst + left, row.data(), rowBits);
    }
    return TRUE;
}

void CImageBuffer::Fill(BYTE value)
{
    if (!IsValid())
        return;
    // Padding bytes are filled too, since whole blocks and whole rows are written.
    if (uint8_t* bits = GetBits()) {
        std::memset(bits, value, static_cast<size_t>(GetImageSize()));
        return;
    }
    ForEachStoredRow([&](int, uint8_t* row) { std::memset(row, value, m_stride); });
}

void CImageBuffer::Attach(CImageBuffer& other)
{
    // Attaching to itself would free the very data being taken, so it is skipped.
    if (&other == this)
        return;
    // Free releases this buffer's old storage before the other's fields and store are moved in.
    // Only the store matching the mode is taken over, and the other's Free then releases whatever
    // remains there.
    Free();
    m_mode = other.m_mode;
    m_type = other.m_type;
    m_bottomUp = other.m_bottomUp;
    m_bitsPerSample = other.m_bitsPerSample;
    m_bytesPerPixel = other.m_bytesPerPixel;
    m_channels = other.m_channels;
    m_stride = other.m_stride;
    m_dpiX = other.m_dpiX;
    m_dpiY = other.m_dpiY;
    m_width = other.m_width;
    m_height = other.m_height;
    m_quality = other.m_quality;
    m_packed = other.m_packed;
    m_palette = std::move(other.m_palette);
    switch (m_mode) {
    case kStorageHeap:
        m_heap = std::move(other.m_heap);
        break;
    case kStorageMapping:
        m_mapped.TakeOver(other.m_mapped);
        break;
    case kStorageTempFile:
        m_tempFile.TakeOver(other.m_tempFile);
        break;
    default:
        break;
    }
    other.Free();
}
