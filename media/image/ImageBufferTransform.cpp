// Operations of CImageBuffer that build a new picture: rotation, conversion to 24 bits and
// resampling. Each works in a local buffer and attaches the result only on success.
#include <cstring>

#include "media/image/FixedTrig.h"
#include "media/image/ImageBuffer.h"
#include "media/util/RectUtils.h"
#include "media/image/Resample.h"
#include "platform/archive/Exceptions.h"

namespace {

// Types the resamplers can interpolate: direct colour or grey in 8- or 16-bit samples.
bool IsResamplable(ImageType type)
{
    switch (type) {
    case kImageTypeGrey16:
    case kImageTypeBgr24:
    case kImageTypeInvBgr32:
    case kImageTypeBgr48:
    case kImageTypeGrey8:
    case kImageTypeRgb24:
    case kImageTypeInvRgb32:
    case kImageTypeRgb48:
    case kImageTypeCmyk32:
        return true;
    default:
        return false;
    }
}

// Reads rows of a buffer through its whole block when it has one (fast), else row by row.
struct RowSource {
    const CImageBuffer& image;
    const uint8_t* bits;
    explicit RowSource(const CImageBuffer& im) : image(im), bits(im.GetBits()) {}
    const uint8_t* Row(int y) const
    {
        // With a whole block, the stored row is computed directly, using the same bottom-up rule
        // as GetRowPointer; otherwise each call goes through GetRowPointer.
        if (!bits)
            return image.GetRowPointer(y);
        const int64_t stored = image.GetBottomUp() == 1 ? image.GetHeight() - 1 - y : y;
        return bits + stored * image.GetStride();
    }
};

} // namespace

void CImageBuffer::Rotate(int degrees)
{
    if (!IsValid() || degrees % 360 == 0)
        return;
    // The output size is the normalised box of two rotated corners. At 90 degrees a 100 by 50
    // picture gives the corners (0, 0) and (-50, 100), so the output is 50 by 100.
    RECT area = RotateRect(RECT{0, 0, m_width, m_height}, POINT{}, degrees);
    // These are the same corners for the last pixel's coordinates; their top-left is where the
    // first output pixel lies in rotated source space.
    const RECT anchor = RotateRect(RECT{0, 0, m_width - 1, m_height - 1}, POINT{}, degrees);
    CImageBuffer out;
    // When the angle is not a multiple of 180, the horizontal and vertical resolutions swap.
    const bool quarter = degrees % 180 != 0;
    if (!out.Create(m_mode, SIZE{area.Width(), area.Height()}, m_type, m_bottomUp, nullptr,
                    GetPaletteData(), quarter ? m_dpiY : m_dpiX, quarter ? m_dpiX : m_dpiY,
                    m_quality, m_packed))
        return;
    // Each output pixel is mapped back with the opposite rotation. At 90 degrees the index is 192,
    // so s = -256 and c = 0, and anchor.left is -49 for a 100 by 50 source. Output row i, column j
    // then reads source pixel (i, 49 - j).
    const int index = RotationAngleIndex(degrees);
    const int64_t s = FixedSin(index), c = FixedCos(index);
    const int pixelBits = GetBitsPerPixel();
    const int pixelBytes = pixelBits / 8;
    RowSource source(*this);
    for (int i = 0; i < out.m_height; ++i) {
        uint8_t* dst = out.GetRowPointer(i);
        if (!dst)
            continue;
        int64_t X = c * anchor.left - s * (anchor.top + i);
        int64_t Y = s * anchor.left + c * (anchor.top + i);
        for (int j = 0; j < out.m_width; ++j, X += c, Y += s) {
            // Shifting by 8 removes the 256 scale. Output pixels that map outside the source keep
            // whatever Create left in them.
            const int64_t x = X >> 8, y = Y >> 8;
            if (x < 0 || y < 0 || x >= m_width || y >= m_height)
                continue;
            const uint8_t* src = source.Row(static_cast<int>(y));
            if (!src)
                continue;
            if (pixelBits >= 8) {
                std::memcpy(dst + static_cast<int64_t>(j) * pixelBytes, src + x * pixelBytes, pixelBytes);
                continue;
            }
            // Sub-byte pixels are copied bit by bit, high bit first. Only set bits are ORed in, so
            // the result relies on the destination bits starting clear.
            for (int b = 0; b < pixelBits; ++b) {
                const int64_t from = x * pixelBits + b, to = static_cast<int64_t>(j) * pixelBits + b;
                if (src[from >> 3] & (0x80 >> (from & 7)))
                    dst[to >> 3] |= static_cast<uint8_t>(0x80 >> (to & 7));
            }
        }
    }
    // The picture is replaced only here; a failed Create above leaves it unchanged.
    Attach(out);
}

BOOL CImageBuffer::ConvertToBitCount(int bits)
{
    // A picture already at the requested depth succeeds at once, for example 3 channels of 8 bits
    // when 24 is asked for.
    if (m_channels * m_bitsPerSample == bits)
        return TRUE;
    if (bits != 24 || !IsValid())
        return FALSE;
    ImageType target;
    switch (m_type) {
    case kImageType8Bit:
    case kImageTypeGrey8: // grey pictures (a grey JPEG) must become colour to be kept in a document
    case kImageTypeGrey16:
    case kImageTypeRgb48:
        target = kImageTypeRgb24;
        break;
    case kImageTypeBgr555:
    case kImageTypeBgr48:
    case kImageTypeMasked16:
        target = kImageTypeBgr24;
        break;
    default:
        return FALSE;
    }
    CImageBuffer out;
    // The target has no palette and default packing, while resolution and quality carry over.
    if (!out.Create(m_mode, GetSize(), target, m_bottomUp, nullptr, nullptr, m_dpiX, m_dpiY, m_quality))
        return FALSE;
    const bool paletteUsable = HasUsablePalette();
    std::vector<uint8_t> line(static_cast<size_t>(m_stride));
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* row = GetRowPointer(y);
        if (!row)
            continue;
        std::memcpy(line.data(), row, line.size()); // a temporary-file row lives in a shared window
        uint8_t* dst = out.GetRowPointer(y);
        if (!dst)
            continue;
        const uint8_t* src = line.data();
        for (int x = 0; x < m_width; ++x, dst += 3) {
            switch (m_type) {
            case kImageType8Bit:
                // Indices go through the palette, with red written first. A palette of all black
                // entries is ignored, and the index is then used as a grey level.
                if (paletteUsable) {
                    const RGBQUAD& q = m_palette[src[x]];
                    dst[0] = q.rgbRed; dst[1] = q.rgbGreen; dst[2] = q.rgbBlue;
                } else {
                    dst[0] = dst[1] = dst[2] = src[x];
                }
                break;
            case kImageTypeBgr555:
            case kImageTypeMasked16: {
                // Samples are little-endian words, and the low five bits go to the first byte:
                // 0x001F yields 0xF8, 0, 0.
                const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
                // Both words hold 5-5-5 samples; the mask keeps neighbouring channels out.
                dst[0] = static_cast<uint8_t>((v << 3) & 0xF8);
                dst[1] = static_cast<uint8_t>((v >> 2) & 0xF8);
                dst[2] = static_cast<uint8_t>((v >> 7) & 0xF8);
                break;
            }
            case kImageTypeGrey8:
                dst[0] = dst[1] = dst[2] = src[x];
                break;
            case kImageTypeGrey16:
                // This is the high byte of each little-endian 16-bit grey sample.
                dst[0] = dst[1] = dst[2] = src[2 * x + 1];
                break;
            default: // 13 and 18: the high byte of each 16-bit sample, order kept
                dst[0] = src[6 * x + 1];
                dst[1] = src[6 * x + 3];
                dst[2] = src[6 * x + 5];
                break;
            }
        }
    }
    Attach(out);
    return TRUE;
}

void CImageBuffer::Resample(CImageBuffer& destination, int method) const
{
    const uint8_t* src = GetBits();
    uint8_t* dst = destination.GetBits();
    // Both pictures need a whole block, so the temporary-file mode always throws here, and the two
    // types must match.
    if (!src || !dst || !IsResamplable(m_type) || destination.m_type != m_type)
        throw CMemoryException();
    // This is the number of samples per pixel: 48-bit pixels of 16-bit samples give 3.
    const int samples = GetBitsPerPixel() / m_bitsPerSample;
    const RECT srcRect{0, 0, m_width, m_height};
    const RECT dstRect{0, 0, destination.m_width, destination.m_height};
    BOOL ok;
    // Only the averaging resampler is given the bottom-up flags of both pictures.
    if (method == kResampleBicubic)
        ok = ResampleBicubic(src, dst, GetSize(), destination.GetSize(), srcRect, dstRect, m_stride,
                             destination.m_stride, samples, m_bitsPerSample);
    else
        ok = ResampleAverage(src, dst, m_bottomUp, destination.m_bottomUp, GetSize(),
                             destination.GetSize(), srcRect, dstRect, m_stride,
                             destination.m_stride, samples, m_bitsPerSample);
    if (!ok)
        throw CMemoryException();
}

namespace {

// Resamples `image` into a new buffer of `size` in `mode`; pixel types the resamplers can't
// interpolate (palette indices, packed words) are taken to 24 bits first.
BOOL ResampleInto(CImageBuffer& image, SIZE size, int mode, int method)
{
    try {
        // Unsupported types are converted in a copy, so the caller's picture is untouched if
        // conversion or resampling fails.
        CImageBuffer converted;
        const CImageBuffer* source = &image;
        if (!IsResamplable(image.GetImageType())) {
            if (!converted.CreateFromRect(image, RECT{0, 0, image.GetWidth(), image.GetHeight()}) ||
                !converted.ConvertToBitCount(24) || !IsResamplable(converted.GetImageType()))
                return FALSE;
            source = &converted;
        }
        CImageBuffer out;
        // The result is created with Create's default resolution and quality, whatever the source
        // had.
        if (!out.Create(mode, size, source->GetImageType(), source->GetBottomUp()))
            return FALSE;
        source->Resample(out, method);
        // Attach runs only after Resample has returned, so a throw leaves the picture as it was.
        image.Attach(out);
        return TRUE;
    } catch (const std::exception&) {
        return FALSE;
    }
}

} // namespace

BOOL CImageBuffer::ResizeTo(SIZE size, int method)
{
    // An equal size succeeds even for an invalid buffer, since the size is checked before IsValid.
    if (size == GetSize())
        return TRUE;
    if (!IsValid())
        return FALSE;
    return ResampleInto(*this, size, m_mode, method);
}

BOOL CImageBuffer::ScaleToFit(SIZE size, int method)
{
    if (size == GetSize())
        return TRUE;
    if (!IsValid())
        return FALSE;
    const RECT fitted = ShrinkRectToFit(RECT{0, 0, size.cx, size.cy}, RECT{0, 0, m_width, m_height}, 0);
    if (fitted.IsEmpty())
        return FALSE;
    // The result always lands in mapping storage, whatever the source's mode.
    return ResampleInto(*this, SIZE{fitted.Width(), fitted.Height()}, kStorageMapping, method);
}
