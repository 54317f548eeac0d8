// The raw stream of CImageBuffer and its archive form.
#include <cstring>
#include <vector>

#include "media/image/ImageBuffer.h"
#include "platform/archive/Archive.h"
#include "platform/archive/MemFile.h"
#include "platform/system/CheckedRead.h"

namespace {

constexpr char kRawMagic[] = "Quenbarlotte RawImage";
// The header is 64 bytes: 32 bytes of NUL-padded magic text, then eight little-endian 32-bit
// fields. The palette byte count, the palette, the pixel byte count and the pixels follow it.
constexpr size_t kHeaderSize = 64;

void Require(bool ok)
{
    // Every failed check becomes CUserException, which LoadRaw catches to free the buffer before
    // rethrowing.
    if (!ok)
        throw CUserException();
}

void PutI32(std::vector<uint8_t>& out, int32_t v)
{
    uint8_t b[4];
    checked::PutU32LE(b, static_cast<uint32_t>(v));
    out.insert(out.end(), b, b + 4);
}

int32_t ReadI32(CFile& file)
{
    uint8_t b[4];
    Require(file.Read(b, 4) == 4);
    return static_cast<int32_t>(checked::ByteReader(b, 4).U32().value());
}

void ReadExact(CFile& file, void* out, uint64_t n)
{
    // Read takes a 32-bit count, so longer requests fail instead of being cut short.
    Require(n <= UINT32_MAX && file.Read(out, static_cast<UINT>(n)) == n);
}

int32_t FloatBits(float f)
{
    int32_t v;
    // The float's bit pattern is stored, so resolutions read back exactly.
    std::memcpy(&v, &f, 4);
    return v;
}

bool IsRawHeader(const uint8_t* head)
{
    // The text must end within the first 32 bytes at exactly the magic's length, so a longer text
    // with the same beginning is not a header.
    return strnlen(reinterpret_cast<const char*>(head), 32) == sizeof(kRawMagic) - 1 &&
           std::memcmp(head, kRawMagic, sizeof(kRawMagic) - 1) == 0;
}

float BitsFloat(uint32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

} // namespace

BOOL CImageBuffer::SaveRaw(CFile& file) const
{
    try {
        std::vector<uint8_t> head(32, 0);
        // sizeof includes the terminating NUL, and the rest of the 32 bytes stays zero.
        std::memcpy(head.data(), kRawMagic, sizeof(kRawMagic));
        const bool valid = IsValid();
        PutI32(head, 1);
        PutI32(head, m_type);
        PutI32(head, m_bottomUp);
        PutI32(head, FloatBits(m_dpiX));
        PutI32(head, FloatBits(m_dpiY));
        PutI32(head, m_width);
        PutI32(head, m_height);
        PutI32(head, m_quality);
        // GetColorCount is 0 for an invalid buffer, which, together with an image count of 0,
        // still writes a complete stream.
        const int paletteBytes = GetColorCount() * 4;
        PutI32(head, paletteBytes);
        file.Write(head.data(), static_cast<UINT>(head.size()));
        if (paletteBytes > 0)
            file.Write(m_palette.data(), static_cast<UINT>(paletteBytes));
        const int32_t imageBytes = valid ? static_cast<int32_t>(GetImageSize()) : 0;
        std::vector<uint8_t> count;
        PutI32(count, imageBytes);
        file.Write(count.data(), 4);
        if (imageBytes == 0)
            return TRUE;
        if (const uint8_t* bits = GetBits()) {
            file.Write(bits, static_cast<UINT>(imageBytes));
            return TRUE;
        }
        // Rows go out in storage order, giving the same bytes as the whole-block write.
        return ForEachStoredRow([&](int, uint8_t* row) { file.Write(row, m_stride); }) ? TRUE : FALSE;
    } catch (const std::exception&) {
        return FALSE;
    }
}

void CImageBuffer::LoadRaw(CFile& file, int mode, int packed)
{
    try {
        LoadRawStream(file, mode, packed);
    } catch (...) {
        Free();
        throw;
    }
}

void CImageBuffer::LoadRawStream(CFile& file, int mode, int packed)
{
    uint8_t head[kHeaderSize];
    Require(file.Read(head, kHeaderSize) == kHeaderSize);
    Require(IsRawHeader(head));
    checked::ByteReader r(head + 32, 32);
    r.Skip(4); // format version, always 1
    const int32_t type = static_cast<int32_t>(*r.U32());
    const int32_t bottomUp = static_cast<int32_t>(*r.U32());
    const float dpiX = BitsFloat(*r.U32());
    const float dpiY = BitsFloat(*r.U32());
    const int32_t width = static_cast<int32_t>(*r.U32());
    const int32_t height = static_cast<int32_t>(*r.U32());
    const int32_t quality = static_cast<int32_t>(*r.U32());

    Require(SetFormat(mode, SIZE{width, height}, type, bottomUp, packed));
    const int32_t paletteBytes = ReadI32(file);
    const int32_t wantPalette = GetPaletteSize() * 4;
    // The palette count must be 0 or exactly the type's palette size; 0 leaves the palette zeroed.
    Require(paletteBytes == 0 || paletteBytes == wantPalette);
    // A header can claim any size; nothing is allocated unless the stream holds the pixels.
    const bool wideRows = type == kImageTypeInvBgr32 || type == kImageTypeInvRgb32;
    const int64_t leastImageBytes =
        wideRows ? CalcStride(width, 24, packed != 0) * height : GetImageSize();
    const ULONGLONG position = file.GetPosition();
    const ULONGLONG length = file.GetLength();
    Require(position <= length &&
            length - position >= static_cast<ULONGLONG>(paletteBytes) + 4 + static_cast<ULONGLONG>(leastImageBytes));
    std::vector<RGBQUAD> palette(paletteBytes / 4);
    if (paletteBytes > 0)
        ReadExact(file, palette.data(), paletteBytes);
    Require(Allocate(nullptr, palette.empty() ? nullptr : palette.data()));
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_quality = quality;

    const int32_t imageBytes = ReadI32(file);
    int64_t storedStride = m_stride;
    if (imageBytes != GetImageSize() && wideRows) {
        // Written by an older build that sized these rows for three bytes a pixel.
        const int64_t narrow = CalcStride(width, 24, packed != 0);
        // With those 10 by 5 pixels, an image count of 160 selects 32-byte stored rows, each
        // copied into the start of a 40-byte row.
        if (narrow * height == imageBytes)
            storedStride = narrow;
    }
    Require(storedStride * height == imageBytes);
    uint8_t* bits = GetBits();
    // The whole block is read at once only when stored rows and in-memory rows have the same
    // length.
    if (bits && storedStride == m_stride) {
        ReadExact(file, bits, static_cast<uint64_t>(imageBytes));
        return;
    }
    std::vector<uint8_t> row(static_cast<size_t>(storedStride));
    bool ok = ForEachStoredRow([&](int, uint8_t* dst) {
        ReadExact(file, row.data(), row.size());
        std::memcpy(dst, row.data(), row.size());
    });
    Require(ok);
}

std::optional<uint64_t> CImageBuffer::RawStreamLength(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize || !IsRawHeader(bytes.data()))
        return std::nullopt;
    checked::ByteReader r(bytes);
    r.Skip(kHeaderSize);
    const auto paletteBytes = r.I32();
    if (!paletteBytes || *paletteBytes < 0 || !r.Skip(uint64_t(*paletteBytes)))
        return std::nullopt;
    const auto imageBytes = r.I32();
    if (!imageBytes || *imageBytes < 0)
        return std::nullopt;
    // Example: a palette count of 1024 and an image count of 3000 give 64 + 4 + 1024 + 4 + 3000 =
    // 4096 bytes. The pixel bytes themselves need not be present in the span.
    return kHeaderSize + 4 + uint64_t(*paletteBytes) + 4 + uint64_t(*imageBytes);
}

BOOL CImageBuffer::Serialize(CArchive& ar)
{
    try {
        if (ar.IsStoring()) {
            if (!IsValid()) {
                // An empty buffer is stored as a zero length, which reading back reports as FALSE.
                ar << int32_t{0};
                return TRUE;
            }
            CMemFile mem(1024);
            if (!SaveRaw(mem))
                return FALSE;
            ar << static_cast<int32_t>(mem.GetLength());
            ar.WriteBytes(mem.Bytes());
            return TRUE;
        }
        // Loading first frees the buffer, so a failed or empty read leaves it empty.
        Free();
        int32_t n = 0;
        ar >> n;
        if (n <= 0)
            return FALSE;
        std::vector<BYTE> bytes = ar.ReadBytes(static_cast<ULONGLONG>(n));
        CMemFile mem{std::span<const BYTE>(bytes)};
        // Thumbnails are small and many: a mapping each would hold a descriptor each.
        LoadRaw(mem, kStorageHeap, 0);
        return TRUE;
    } catch (const std::exception&) {
        Free();
        return FALSE;
    }
}
