#include "hostplugins/id_pvx/PvxMainImage.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/format/PvxFormat.h"
#include "media/image/ImageLimits.h"
#include "media/image/ImageType.h"
#include "media/jpeg/JpegService.h"
#include "platform/system/CheckedRead.h"
#include "platform/system/WinTypes.h"

namespace {

// Reads the document's bytes through the decode table (or as they are, when plain).
class DocumentReader {
public:
    DocumentReader(std::span<const uint8_t> bytes, bool scrambled) : m_raw(bytes), m_scrambled(scrambled) {}

    uint64_t Position() const { return m_raw.Position(); }
    bool Skip(uint64_t n) { return m_raw.Skip(n); }

    std::optional<uint8_t> U8()
    {
        auto b = m_raw.U8();
        if (b && m_scrambled)
            *b = pvx::kDecodeTable[*b];
        return b;
    }
    std::optional<uint32_t> Le(int bytes)
    {
        if (!m_raw.Has(bytes))
            return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(*U8()) << (8 * i);
        return v;
    }
    std::optional<int32_t> I32()
    {
        auto v = Le(4);
        return v ? std::optional<int32_t>(static_cast<int32_t>(*v)) : std::nullopt;
    }

    // An archive string: a length below 0xFF in one byte, else 0xFF and a 16-bit length, else
    // 0xFF 0xFFFF and a 32-bit length; 0xFF 0xFFFE introduces UTF-16 text whose length in
    // units follows in the same scheme. Returns the text (UTF-16 units outside ASCII as '?',
    // which is enough to compare signatures and read versions) or nullopt when it overruns.
    std::optional<std::string> String(bool keep)
    {
        bool wide = false;
        auto length = Length();
        if (!length)
            return std::nullopt;
        if (*length == kWideMarker) {
            wide = true;
            length = Length();
            if (!length || *length == kWideMarker)
                return std::nullopt;
        }
        const uint64_t bytes = *length * (wide ? 2u : 1u);
        if (!m_raw.Has(bytes))
            return std::nullopt;
        std::string text;
        if (!keep) {
            m_raw.Skip(bytes);
            return text;
        }
        text.reserve(static_cast<size_t>(*length));
        for (uint64_t i = 0; i < *length; ++i) {
            if (wide) {
                const uint32_t unit = *Le(2);
                text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
            } else {
                text.push_back(static_cast<char>(*U8()));
            }
        }
        return text;
    }

private:
    static constexpr uint64_t kWideMarker = 0xFFFFFFFFull + 1; // never a real length

    std::optional<uint64_t> Length()
    {
        auto b = U8();
        if (!b)
            return std::nullopt;
        if (*b != 0xFF)
            return *b;
        auto w = Le(2);
        if (!w)
            return std::nullopt;
        if (*w == 0xFFFE)
            return kWideMarker;
        if (*w != 0xFFFF)
            return *w;
        auto d = Le(4);
        if (!d)
            return std::nullopt;
        return *d;
    }

    checked::ByteReader m_raw;
    bool m_scrambled;
};

// The JPEG bytes of the main image block, unscrambled into `copy` when needed. Nullopt when
// the block is empty or does not lie inside the document.
std::optional<std::span<const uint8_t>> JpegBytes(std::span<const uint8_t> document,
                                                  const PvxMainImageHeader& header, std::vector<uint8_t>& copy)
{
    if (header.jpegCount <= 0 ||
        !checked::InRange(header.jpegOffset, static_cast<uint64_t>(header.jpegCount), document.size()))
        return std::nullopt;
    const auto bytes = document.subspan(static_cast<size_t>(header.jpegOffset), static_cast<size_t>(header.jpegCount));
    if (!header.scrambled)
        return bytes;
    copy.assign(bytes.begin(), bytes.end());
    pvx::ApplyTable(pvx::kDecodeTable, copy);
    return std::span<const uint8_t>(copy);
}

std::optional<PvxJpegSize> ReadJpegSize(std::span<const uint8_t> jpeg)
{
    BITMAPINFOHEADER bih;
    if (!ReadJpegHeader(jpeg, bih) || bih.biWidth <= 0 || bih.biHeight <= 0)
        return std::nullopt;
    return PvxJpegSize{bih.biWidth, bih.biHeight};
}

// Nullopt when the block is empty or outside the document, its header does not read, or the
// unscrambled copy cannot be had.
std::optional<PvxJpegSize> MainImageJpegSize(std::span<const uint8_t> document, const PvxMainImageHeader& header)
{
    try {
        std::vector<uint8_t> copy;
        const auto jpeg = JpegBytes(document, header, copy);
        return jpeg ? ReadJpegSize(*jpeg) : std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool IsPixelTypeShape(int32_t channels, int32_t bitsPerSample)
{
    for (ImageType type = 1; type <= 20; ++type)
        if (GetImageTypeChannels(type) > 0 && GetImageTypeChannels(type) == channels &&
            GetImageTypeBits(type) == bitsPerSample)
            return true;
    return false;
}

} // namespace

bool IsOpenableDescription(const PvxMainImageHeader& header)
{
    // What a host may size from: never a negative side, never one beyond the largest picture.
    // An empty main image is stored as 0 x 0 with no channels or bits; any other size has the
    // channels and bits of a pixel type. Whether a picture comes of it is the decode's question.
    const auto inRange = [](int32_t side) { return side >= 0 && side <= kMaxImageExtent; };
    if (!inRange(header.width) || !inRange(header.height))
        return false;
    return (header.width == 0 && header.height == 0) ||
           IsPixelTypeShape(header.storedChannels, header.storedBitsPerSample);
}

bool IsDecodableDescription(const PvxMainImageHeader& header, const PvxJpegSize& jpeg)
{
    // No program of the system stores a picture outside its limits: a document that claims one
    // is damaged, however plausible its stream makes the size.
    if (!IsImageSizeValid(header.width, header.height) ||
        !IsPixelTypeShape(header.storedChannels, header.storedBitsPerSample))
        return false;
    // The picture is always what the JPEG holds, never what the description claims; a
    // description of another size means the document is damaged.
    return jpeg.width == header.width && jpeg.height == header.height;
}

std::optional<PvxMainImageHeader> ReadPvxMainImageHeader(std::span<const uint8_t> document)
{
    PvxMainImageHeader header;
    header.scrambled = !pvx::IsPlainBlock(document);
    DocumentReader in(document, header.scrambled);

    const auto signature = in.String(true);
    if (!signature || (*signature != pvx::kSignature && *signature != pvx::kSignatureOld))
        return std::nullopt;
    const auto version = in.String(true);
    if (!version || !in.String(false) || !in.String(false)) // identifier, save time
        return std::nullopt;
    header.version = pvx::ParseVersion(*version);
    header.hasDescription = header.version >= pvx::kVersionImageDescription;

    if (header.hasDescription) {
        // Pixel type and bottom-up flag, then the size, the two resolutions, channels, bits.
        if (!in.Skip(8))
            return std::nullopt;
        const auto width = in.I32();
        const auto height = in.I32();
        if (!width || !height || !in.Skip(8))
            return std::nullopt;
        const auto channels = in.I32();
        const auto bits = in.I32();
        if (!channels || !bits)
            return std::nullopt;
        header.width = *width;
        header.height = *height;
        header.storedChannels = *channels;
        header.storedBitsPerSample = *bits;
    }
    if (!in.String(false)) // main picture name
        return std::nullopt;
    const auto count = in.I32();
    if (!count)
        return std::nullopt;
    header.jpegCount = *count;
    header.jpegOffset = in.Position();

    if (!header.hasDescription) {
        // The size can only come from the JPEG: without a readable JPEG header there is
        // nothing to tell the host.
        const std::optional<PvxJpegSize> jpeg = MainImageJpegSize(document, header);
        if (!jpeg)
            return std::nullopt;
        header.width = jpeg->width;
        header.height = jpeg->height;
        header.storedChannels = 3;
        header.storedBitsPerSample = 8;
    }
    if (!IsOpenableDescription(header))
        return std::nullopt;
    return header;
}

PvxDecodeResult DecodePvxMainImage(std::span<const uint8_t> document, const PvxMainImageHeader& header,
                                   bool topDown, HGLOBAL* out)
{
    *out = nullptr;
    std::vector<uint8_t> copy;
    std::optional<std::span<const uint8_t>> jpeg;
    try {
        jpeg = JpegBytes(document, header, copy);
    } catch (const std::bad_alloc&) {
        return PvxDecodeResult::NoMemory;
    }
    const std::optional<PvxJpegSize> size = jpeg ? ReadJpegSize(*jpeg) : std::nullopt;
    if (!size || !IsDecodableDescription(header, *size))
        return PvxDecodeResult::Damaged;
    const int32_t width = size->width;
    const int32_t height = size->height;

    const uint64_t stride = (uint64_t(width) * 24 + 31) / 32 * 4;
    const uint64_t total = stride * uint64_t(height) + sizeof(BITMAPINFOHEADER);
    if (total > kMaxPvxDibBytes)
        return PvxDecodeResult::NoMemory;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, static_cast<size_t>(total));
    if (!block)
        return PvxDecodeResult::NoMemory;
    auto* base = static_cast<uint8_t*>(GlobalLock(block));

    BITMAPINFOHEADER bih;
    bih.biWidth = width;
    bih.biHeight = topDown ? -height : height;
    bih.biBitCount = 24;
    std::memcpy(base, &bih, sizeof bih);
    uint8_t* bits = base + sizeof bih;

    bool decoded = false;
    try {
        decoded = DecodeJpegToDib(*jpeg, bits, width, height, static_cast<int>(stride), 24);
    } catch (...) { // a damaged stream (CUserException) or memory the library could not get
        decoded = false;
    }
    if (!decoded) {
        GlobalUnlock(block);
        GlobalFree(block);
        return PvxDecodeResult::Damaged;
    }
    if (topDown) {
        std::vector<uint8_t> swap(static_cast<size_t>(stride));
        for (int32_t y = 0; y < height / 2; ++y) {
            uint8_t* a = bits + uint64_t(y) * stride;
            uint8_t* b = bits + uint64_t(height - 1 - y) * stride;
            std::memcpy(swap.data(), a, stride);
            std::memcpy(a, b, stride);
            std::memcpy(b, swap.data(), stride);
        }
    }
    GlobalUnlock(block);
    *out = block;
    return PvxDecodeResult::Ok;
}
