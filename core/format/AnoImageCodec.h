// The picture form the message document stores: a JPEG stream made from a 24-bit copy at
// 96 dpi, decoded back into a 24-bit picture at 96 dpi and quality 100; and the 120 x 90
// thumbnails of image annotations.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "media/image/ImageBuffer.h"
#include "media/jpeg/JpegCodec.h"
#include "media/jpeg/JpegService.h"

constexpr int kAnoImageQuality = 95;         // image annotations
constexpr SIZE kAnoThumbnailLimit{120, 90};
constexpr SIZE kAnoImageBitmapLimit{640, 480}; // what the image editor shows

// False when the picture is invalid or the encoder fails.
bool EncodeDocumentJpeg(const CImageBuffer& picture, int quality, std::vector<uint8_t>& jpeg);
// The same handing the stream to `sink` as it is made (never held whole); `size` gets its length.
bool EncodeDocumentJpeg(const CImageBuffer& picture, int quality, const JpegByteSink& sink, uint64_t& size);
// False (out empty) when the stream does not decode, or when its header gives a size outside the
// programs' picture limits (IsImageSizeValid): such a picture is refused before anything is
// allocated for it, whatever the stream's bytes make plausible.
bool DecodeDocumentJpeg(std::span<const uint8_t> jpeg, CImageBuffer& out);
// The same for a stream of `size` bytes handed over piece by piece, never held whole.
bool DecodeDocumentJpeg(const jpegcodec::StreamSource& stream, uint64_t size, CImageBuffer& out);
// Where a JPEG stream ends, found from its markers as its bytes pass: the start marker, each
// segment skipped by its length, entropy-coded data up to the next marker, and the end marker.
// Nothing is decoded or kept, so it rides along with a decoder on the same pieces.
class JpegStreamEnd {
public:
    // The stream's next bytes.
    void Feed(std::span<const uint8_t> bytes);
    // The stream's length up to and with its end marker; nullopt while none has passed, or when
    // the bytes do not begin a JPEG stream.
    std::optional<uint64_t> Get() const;

private:
    enum class State { Start, StartMarker, Scan, Marker, LengthHigh, LengthLow, Segment, Ended, NoStream };
    State m_state = State::Start;
    uint64_t m_fed = 0;
    uint32_t m_segmentLeft = 0;
    uint64_t m_end = 0;
};
// True when the bytes are exactly one JPEG stream: its end marker is their last byte.
bool IsOneJpegStream(std::span<const uint8_t> jpeg);

// The picture fitted into 120 x 90 (aspect kept, never enlarged), same type and row order;
// palette and 5-5-5 pictures, which cannot be resampled as they are, give a B, G, R one.
bool MakeAnoThumbnail(const CImageBuffer& picture, CImageBuffer& thumbnail);
// Fits the picture into `limit` in place (aspect kept; a smaller picture is unchanged).
bool FitPicture(CImageBuffer& picture, SIZE limit);
