#include "plugins/pvx_gim/PvxReader.h"

#include "core/format/APhotoContent.h"
#include "core/format/PvxFormat.h"
#include "core/format/AnoImageCodec.h"
#include "platform/archive/Archive.h"
#include "platform/archive/MemFile.h"

#include <cstring>
#include <vector>

namespace pvxgim {
namespace {

constexpr float kDefaultDpi = 96.0f;

uint64_t RawStride(const ImageRawInfo& d)
{
    const uint64_t bits = static_cast<uint64_t>(d.channels) * static_cast<uint64_t>(d.bitsPerSample);
    return (static_cast<uint64_t>(d.width) * (bits == 15 ? 16 : bits) + 31) / 32 * 4;
}

uint64_t DibStride(const ImageRawInfo& d)
{
    return (static_cast<uint64_t>(d.width) * static_cast<uint64_t>(DibBitCount(d.imageType)) + 31) / 32 * 4;
}

ImageRawInfo DescriptionOf(const CImageBuffer& image)
{
    if (!image.IsValid())
        return ImageRawInfo{0, 1, 0, 0, kDefaultDpi, kDefaultDpi, 0, 0, 0};
    return ImageRawInfo{11, 1, image.GetWidth(), image.GetHeight(), kDefaultDpi, kDefaultDpi, 3, 8, 0};
}

uint8_t Luma(const uint8_t* bgr)
{
    return static_cast<uint8_t>((bgr[0] * 29 + bgr[1] * 150 + bgr[2] * 77 + 128) >> 8);
}

// One row of the decoded B, G, R picture in the described form. DIB rows are B, G, R whatever
// the description's sample order; raw rows follow it.
void ConvertRow(const uint8_t* bgr, int32_t width, int32_t type, Target target, uint8_t* out)
{
    const bool rgb = type == 16 && target == Target::Raw;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = bgr + 3 * static_cast<size_t>(x);
        uint8_t* o = out + 3 * static_cast<size_t>(x);
        switch (type) {
        case 11:
        case 16:
            o[0] = p[rgb ? 2 : 0], o[1] = p[1], o[2] = p[rgb ? 0 : 2];
            break;
        default: out[x] = Luma(p); break; // 8 and 14: grey levels
        }
    }
}

// The described types the decoded picture can be given in, each with the channels and bits
// the host sized its rows by; anything else would make rows and buffer disagree.
bool IsDeliverable(const ImageRawInfo& d)
{
    switch (d.imageType) {
    case 8:
    case 14: return d.channels == 1 && d.bitsPerSample == 8;
    case 11:
    case 16: return d.channels == 3 && d.bitsPerSample == 8;
    default: return false;
    }
}

} // namespace

int DibBitCount(int32_t imageType)
{
    if (imageType == 1)
        return 1;
    if (imageType >= 2 && imageType <= 4)
        return 4;
    if (imageType == 9 || imageType == 15)
        return 16;
    if ((imageType >= 11 && imageType <= 13) || (imageType >= 16 && imageType <= 18))
        return 24;
    return imageType >= 1 && imageType <= 18 ? 8 : 0;
}

uint64_t DescribedSize(const ImageRawInfo& d, Target target)
{
    if (d.width <= 0 || d.height <= 0)
        return 0;
    return (target == Target::Raw ? RawStride(d) : DibStride(d)) * static_cast<uint64_t>(d.height);
}

ImageStatus ReadDescription(std::span<const uint8_t> file, ImageRawInfo& out)
{
    try {
        std::vector<uint8_t> block(file.begin(), file.end());
        pvx::DecodeBlock(block);
        CMemFile mem{std::span<const BYTE>(block)};
        CArchive ar(&mem, CArchive::load, 4096);
        const std::string signature = ar.ReadString();
        if (signature != pvx::kSignature && signature != pvx::kSignatureOld)
            return kImageErrData;
        const double version = pvx::ParseVersion(ar.ReadString());
        ar.ReadString(); // identifier
        ar.ReadString(); // save time
        if (version >= pvx::kVersionImageDescription) {
            // Reported as stored, without touching the picture.
            ImageRawInfo d{};
            ar >> d.imageType >> d.bottomUp >> d.width >> d.height >> d.dpiX >> d.dpiY >> d.channels >>
                d.bitsPerSample;
            d.indexed = 0;
            out = d;
            return kImageOk;
        }
    } catch (...) {
        return kImageErrData;
    }
    // An old document has no description: its picture is the answer.
    try {
        CAPhotoContent content;
        content.LoadFromBytes(file);
        out = DescriptionOf(content.GetMainImage());
        return kImageOk;
    } catch (...) {
        return kImageErrData;
    }
}

ImageStatus ReadPixels(std::span<const uint8_t> file, Target target, uint8_t* pixels, void* palette)
{
    ImageRawInfo described{};
    if (ReadDescription(file, described) != kImageOk || !pixels)
        return kImageErrData;
    CAPhotoContent content;
    try {
        content.LoadFromBytes(file);
    } catch (...) {
        return kImageErrData;
    }
    const CImageBuffer& image = content.GetMainImage();
    if (!image.IsValid())
        return kImageOk; // an empty or undecodable picture: the buffer stays as it is
    // The stored picture decodes as B, G, R; it goes out in the described form where one
    // exists, and never past the buffer the description sized.
    const int32_t type = described.imageType;
    const bool sameSize = described.width == image.GetWidth() && described.height == image.GetHeight();
    if (!sameSize || !IsDeliverable(described) || image.GetImageType() != 11)
        return kImageErrData;
    const uint64_t stride = target == Target::Raw ? RawStride(described) : DibStride(described);
    const bool bottomUp = target == Target::Dib || described.bottomUp == 1;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* row = image.GetRowPointer(y);
        if (!row)
            return kImageErrData;
        const int32_t at = bottomUp ? image.GetHeight() - 1 - y : y;
        ConvertRow(row, image.GetWidth(), type, target, pixels + static_cast<uint64_t>(at) * stride);
    }
    if (palette && (type == 8 || type == 14)) {
        auto* table = static_cast<RGBQUAD*>(palette);
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    return kImageOk;
}

} // namespace pvxgim
