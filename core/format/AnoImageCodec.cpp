#include "core/format/AnoImageCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "media/image/DibConvert.h"
#include "media/image/ImageLimits.h"
#include "media/jpeg/JpegService.h"
#include "media/util/RectUtils.h"

namespace {

constexpr float kDocumentDpi = 96.0f;

} // namespace

bool EncodeDocumentJpeg(const CImageBuffer& picture, int quality, const JpegByteSink& sink, uint64_t& size)
{
    size = 0;
    if (!picture.IsValid())
        return false;
    try {
        // The stream is always colour, whatever type the importer delivered.
        const CImageBuffer* source = &picture;
        CImageBuffer converted;
        if (picture.GetImageType() != kImageTypeBgr24 && picture.GetImageType() != kImageTypeRgb24) {
            if (!ConvertImageToBgr24(picture, converted))
                return false;
            source = &converted;
        }
        EncodeImageToJpeg(*source, quality, int(kDocumentDpi), int(kDocumentDpi), TRUE, sink, &size);
        return size > 0;
    } catch (const std::exception&) {
        size = 0;
        return false;
    }
}

bool EncodeDocumentJpeg(const CImageBuffer& picture, int quality, std::vector<uint8_t>& jpeg)
{
    jpeg.clear();
    const JpegByteSink append{[](void* ctx, const uint8_t* bytes, size_t n) noexcept {
                                  try {
                                      auto* out = static_cast<std::vector<uint8_t>*>(ctx);
                                      out->insert(out->end(), bytes, bytes + n);
                                      return true;
                                  } catch (...) {
                                      return false;
                                  }
                              },
                              &jpeg};
    uint64_t size = 0;
    if (EncodeDocumentJpeg(picture, quality, append, size))
        return true;
    jpeg.clear();
    return false;
}

bool DecodeDocumentJpeg(const jpegcodec::StreamSource& stream, uint64_t size, CImageBuffer& out)
{
    out.Free();
    try {
        // The service refuses a header that claims more pixels than the stream's bytes hold; a
        // few hundred kilobytes still make a claim of gigabytes plausible, so the picture must
        // also be one the programs could have stored.
        if (size == 0 || !DecodeJpegToImage(stream, size, out, kStorageMapping, &IsImageSizeValid))
            return false;
        // Grey streams (written by other programs) become B, G, R like every other picture.
        if (out.GetImageType() != kImageTypeBgr24) {
            CImageBuffer grey;
            grey.Attach(out);
            if (!ConvertImageToBgr24(grey, out))
                return false;
        }
        out.SetResolution(kDocumentDpi, kDocumentDpi);
        out.SetQuality(100);
        return true;
    } catch (const std::exception&) {
        out.Free();
        return false;
    }
}

bool DecodeDocumentJpeg(std::span<const uint8_t> jpeg, CImageBuffer& out)
{
    jpegcodec::BytesStream bytes(jpeg.data(), jpeg.size());
    return DecodeDocumentJpeg(bytes.Source(), jpeg.size(), out);
}

void JpegStreamEnd::Feed(std::span<const uint8_t> bytes)
{
    const uint8_t* b = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        switch (m_state) {
        case State::Start:
            m_state = b[i++] == 0xFF ? State::StartMarker : State::NoStream;
            break;
        case State::StartMarker:
            m_state = b[i++] == 0xD8 ? State::Scan : State::NoStream;
            break;
        case State::Scan: {
            // Entropy-coded data, or anything between segments, runs to the next 0xFF.
            const auto* ff = static_cast<const uint8_t*>(std::memchr(b + i, 0xFF, n - i));
            i = ff ? static_cast<size_t>(ff - b) + 1 : n;
            if (ff)
                m_state = State::Marker;
            break;
        }
        case State::Marker: {
            const uint8_t marker = b[i++];
            if (marker == 0xD9) {
                m_end = m_fed + i;
                m_state = State::Ended;
            } else if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
                m_state = State::Scan; // a stuffed 0xFF, or a marker without a segment
            } else if (marker != 0xFF) { // 0xFF: fill before the marker
                m_state = State::LengthHigh;
            }
            break;
        }
        case State::LengthHigh:
            m_segmentLeft = uint32_t(b[i++]) << 8;
            m_state = State::LengthLow;
            break;
        case State::LengthLow:
            m_segmentLeft |= b[i++];
            // The length counts its own two bytes.
            if (m_segmentLeft < 2) {
                m_state = State::NoStream;
            } else {
                m_segmentLeft -= 2;
                m_state = m_segmentLeft > 0 ? State::Segment : State::Scan;
            }
            break;
        case State::Segment: {
            const size_t skip = std::min<size_t>(m_segmentLeft, n - i);
            i += skip;
            m_segmentLeft -= static_cast<uint32_t>(skip);
            if (m_segmentLeft == 0)
                m_state = State::Scan;
            break;
        }
        case State::Ended:
        case State::NoStream:
            i = n;
            break;
        }
    }
    m_fed += n;
}

std::optional<uint64_t> JpegStreamEnd::Get() const
{
    if (m_state == State::Ended)
        return m_end;
    return std::nullopt;
}

bool IsOneJpegStream(std::span<const uint8_t> jpeg)
{
    JpegStreamEnd end;
    end.Feed(jpeg);
    return end.Get() == jpeg.size();
}

bool MakeAnoThumbnail(const CImageBuffer& picture, CImageBuffer& thumbnail)
{
    thumbnail.Free();
    if (!picture.IsValid())
        return false;
    const RECT fitted = ShrinkRectToFit(RECT{0, 0, kAnoThumbnailLimit.cx, kAnoThumbnailLimit.cy},
                                        RECT{0, 0, picture.GetWidth(), picture.GetHeight()}, 1);
    if (fitted.IsEmpty())
        return false;
    try {
        // The resamplers interpolate samples, not palette indices or packed 5-bit words: such
        // pictures are made small from their colour copy.
        const CImageBuffer* source = &picture;
        CImageBuffer colour;
        if (picture.GetPaletteSize() > 0 || picture.GetBitsPerSample() < 8) {
            if (!ConvertImageToBgr24(picture, colour))
                return false;
            source = &colour;
        }
        if (!thumbnail.Create(kStorageHeap, SIZE{fitted.Width(), fitted.Height()}, source->GetImageType(),
                              source->GetBottomUp(), nullptr, source->GetPaletteData(), kDocumentDpi,
                              kDocumentDpi, 100))
            return false;
        source->Resample(thumbnail, kResampleAverage);
        return true;
    } catch (const std::exception&) {
        thumbnail.Free();
        return false;
    }
}

bool FitPicture(CImageBuffer& picture, SIZE limit)
{
    if (!picture.IsValid())
        return false;
    const LONG width = picture.GetWidth();
    const LONG height = picture.GetHeight();
    if (width <= limit.cx && height <= limit.cy)
        return true;
    // A long narrow picture would come out thinner than any picture the programs open (3840 x 8
    // fitted into 640 x 480 is 640 x 1), and a reduced copy of a document would then lose it:
    // a short side keeps the smallest size the programs take.
    const RECT fitted = ShrinkRectToFit(RECT{0, 0, limit.cx, limit.cy}, RECT{0, 0, width, height}, 0);
    const SIZE size{std::max<LONG>(fitted.Width(), std::min<LONG>(width, kMinImageExtent)),
                    std::max<LONG>(fitted.Height(), std::min<LONG>(height, kMinImageExtent))};
    return picture.ResizeTo(size, kResampleAverage) != FALSE;
}
