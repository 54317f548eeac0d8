#include "core/format/AnoImageCodec.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "media/image/DibConvert.h"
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
        // The service refuses a header that claims more pixels than the stream's bytes hold.
        if (size == 0 || !DecodeJpegToImage(stream, size, out, kStorageMapping))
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
    if (picture.GetWidth() <= limit.cx && picture.GetHeight() <= limit.cy)
        return true;
    return picture.ScaleToFit(limit, kResampleAverage) != FALSE;
}
