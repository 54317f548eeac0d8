#include "core/format/AnoImageCodec.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "media/image/DibConvert.h"
#include "media/jpeg/JpegService.h"
#include "media/util/RectUtils.h"
#include "platform/system/GlobalMemory.h"

namespace {

constexpr float kDocumentDpi = 96.0f;
constexpr uint64_t kMaxPixelsPerJpegByte = 1024;

struct GlobalHolder {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ~GlobalHolder() { if (h) GlobalFree(h); }
};

} // namespace

bool EncodeDocumentJpeg(const CImageBuffer& picture, int quality, std::vector<uint8_t>& jpeg)
{
    jpeg.clear();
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
        GlobalHolder out;
        if (!out.h)
            return false;
        DWORD written = 0;
        const int status = EncodeImageToJpeg(*source, quality, int(kDocumentDpi), int(kDocumentDpi), TRUE,
                                             nullptr, 0, nullptr, 0, out.h, &written, nullptr);
        if ((status & 0xFFFF) != 0 || written == 0 || written > GlobalSize(out.h))
            return false;
        const auto* p = static_cast<const uint8_t*>(GlobalLock(out.h));
        jpeg.assign(p, p + written);
        GlobalUnlock(out.h);
        return true;
    } catch (const std::exception&) {
        jpeg.clear();
        return false;
    }
}

bool DecodeDocumentJpeg(const jpegcodec::StreamSource& stream, uint64_t size, CImageBuffer& out)
{
    out.Free();
    try {
        // A header may claim far more pixels than its few bytes can hold; the decoder would
        // fill them all in. Our streams are baseline, which needs well over a byte for every
        // 1024 pixels.
        if (size == 0 || !DecodeJpegToImage(stream, out, kStorageMapping, size * kMaxPixelsPerJpegByte + (1u << 20)))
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
