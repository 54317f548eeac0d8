// CExifData's thumbnails as DIBs (kept apart so the reader itself needs no DIB code).
#include "media/exif/ExifData.h"

#include <exception>

#include "media/image/Dib.h"
#include "media/jpeg/JpegService.h"

namespace {

// Gives false unless the header reports 24 bits and a size within kMaxThumbSide on each side,
// checked before Create so a damaged header allocates nothing; any exception from reading,
// creating or decoding also ends in false.
bool JpegToDib(const std::vector<uint8_t>& jpeg, CDib& dib)
{
    try {
        BITMAPINFOHEADER header{};
        if (jpeg.empty() || !ReadJpegHeader(jpeg, header) || header.biBitCount != 24)
            return false;
        const int64_t width = header.biWidth, height = header.biHeight;
        if (width <= 0 || height <= 0 || width > CExifData::kMaxThumbSide || height > CExifData::kMaxThumbSide)
            return false;
        if (!dib.Create(SIZE{header.biWidth, header.biHeight}, 24))
            return false;
        if (DecodeJpegToDib(jpeg, dib.GetBits(), header.biWidth, header.biHeight, dib.GetStride(), 24))
            return true;
    } catch (const std::exception&) {
    }
    // Reached on a decode failure or an exception, so a false return never leaves a half-filled
    // DIB behind.
    dib.Destroy();
    return false;
}

} // namespace

bool CExifData::GetThumbnail(CDib& dib) const
{
    // Destroyed first so that a false return from the early checks leaves no earlier picture in
    // `dib`.
    dib.Destroy();
    uint32_t size = 0;
    int kind = 0;
    if (!GetThumbnailFormat(size, kind))
        return false;
    if (kind == kExifThumbJpeg) {
        std::vector<uint8_t> jpeg;
        return GetJpegThumbnail(jpeg) && JpegToDib(jpeg, dib);
    }
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bits;
    if (!GetStripThumbnail(width, height, bits))
        return false;
    // GetStripThumbnail has already laid the bits out as a bottom-up 24-bit DIB, so they go to
    // Create as they are.
    return dib.Create(SIZE{LONG(width), LONG(height)}, 24, bits.data()) != FALSE;
}

bool CExifData::GetMakerNoteThumbnail(CDib& dib) const
{
    dib.Destroy();
    std::vector<uint8_t> jpeg;
    return GetMakerNoteJpeg(jpeg) && JpegToDib(jpeg, dib);
}
