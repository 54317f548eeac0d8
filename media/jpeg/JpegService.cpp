/*
 * Adapts jpegcodec to global memory blocks, DIBs and image buffers, turning codec codes into BOOL
 * results or CUserException. Decoding either reads the header to size a DIB and then fills its
 * rows bottom-up (JpegToDib), or lets StartImage create a CImageBuffer once the header is known
 * (DecodeJpegToImage). Encoding collects settings through FillCommon, takes rows from a
 * DibRowSource or an image buffer, and appends output to the caller's global block through
 * GlobalWriter. RunEncode cuts the block back to its earlier size when encoding fails.
 */
#include "media/jpeg/JpegService.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

#include <cstdio>

#include <jpeglib.h>

#include "media/image/Dib.h"
#include "media/image/DibConvert.h"
#include "media/image/ImageBuffer.h"
#include "media/jpeg/JpegCodec.h"
#include "platform/archive/Exceptions.h"
#include "platform/system/CheckedRead.h"

namespace {

// The bytes of a global block, locked while the object lives.
class LockedBlock {
public:
    // If GlobalLock fails, m_data is null and Bytes is empty, which the codec rejects as empty
    // input.
    explicit LockedBlock(HGLOBAL h) : m_handle(h), m_data(static_cast<uint8_t*>(GlobalLock(h))) {}
    ~LockedBlock() { if (m_data) GlobalUnlock(m_handle); }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    std::span<const uint8_t> Bytes() const
    {
        // The span covers the whole block, so its size is GlobalSize, not any shorter length a
        // caller may know.
        return m_data ? std::span<const uint8_t>(m_data, GlobalSize(m_handle)) : std::span<const uint8_t>();
    }

private:
    HGLOBAL m_handle;
    uint8_t* m_data;
};

// Appends to a moveable global block; the block's size is restored when encoding fails.
struct GlobalWriter {
    HGLOBAL handle;
    // Taken before encoding, so Restore can drop partial output.
    size_t originalSize;

    // Called from inside libjpeg, so it must not throw; returning false makes the codec raise
    // JERR_FILE_WRITE. The block grows by n zeroed bytes before the copy, so a 100-byte block
    // given a 1048576-byte chunk becomes 1048676. It is locked afresh on each call because a
    // reallocation may move it.
    static bool Write(void* ctx, const uint8_t* bytes, size_t n) noexcept
    {
        auto* self = static_cast<GlobalWriter*>(ctx);
        const size_t old = GlobalSize(self->handle);
        auto grown = checked::Add<size_t>(old, n);
        if (!grown || !GlobalReAlloc(self->handle, *grown, GMEM_MOVEABLE | GMEM_ZEROINIT))
            return false;
        auto* data = static_cast<uint8_t*>(GlobalLock(self->handle));
        if (!data)
            return false;
        std::memcpy(data + old, bytes, n);
        GlobalUnlock(self->handle);
        return true;
    }
    void Restore() const { GlobalReAlloc(handle, originalSize, GMEM_MOVEABLE); }
};

// Rows of a DIB block held by one of the three sources. Rows are image order (0 = top).
class DibRowSource {
public:
    // Exactly one source is used: pixels if given, else the mapping, else the file descriptor.
    DibRowSource(const void* pixels, MappingHandle mapping, int file, uint64_t sourceSize,
                 int64_t rowBytes, int height, int bottomUp)
        : m_pixels(static_cast<const uint8_t*>(pixels)), m_mapping(mapping), m_file(file),
          m_size(sourceSize), m_rowBytes(rowBytes), m_height(height), m_bottomUp(bottomUp) {}

    // No exception may reach libjpeg, so any failure becomes null, which Encode turns into
    // kErrRowMissing.
    static const uint8_t* Fetch(void* ctx, int y) noexcept
    {
        try {
            return static_cast<DibRowSource*>(ctx)->Row(y);
        } catch (...) {
            return nullptr;
        }
    }

private:
    const uint8_t* Row(int y)
    {
        // Bottom-up storage flips the index: with height 100, image row 0 is stored row 99, at
        // offset 99 × m_rowBytes.
        const int64_t row = m_bottomUp ? m_height - y - 1 : y;
        const uint64_t offset = static_cast<uint64_t>(row) * static_cast<uint64_t>(m_rowBytes);
        const uint64_t length = static_cast<uint64_t>(m_rowBytes);
        if (m_pixels) // the caller vouches for the block when it gives no size
            return (m_size == 0 || checked::InRange(offset, length, m_size)) ? m_pixels + offset : nullptr;
        if (!checked::InRange(offset, length, m_size))
            return nullptr;
        if (m_mapping != kNoMapping)
            return MappedRow(offset, length);
        if (m_file >= 0)
            return FileRow(offset, length);
        return nullptr;
    }

    const uint8_t* MappedRow(uint64_t offset, uint64_t length)
    {
        // Views are aligned to 256 allocation-granularity units (call it U) and reused while rows
        // fall inside. A row at offset U − 10 of length 20 maps [0, 2U), clipped to m_size. The
        // returned pointer stays valid only until the next call.
        constexpr uint64_t unit = 256ull * kAllocationGranularity;
        const uint64_t start = offset / unit * unit;
        uint64_t end = (offset + length + unit - 1) / unit * unit;
        if (end > m_size)
            end = m_size;
        // A differing start or size means a new view; the old one is unmapped first.
        if (!m_view || m_view.Offset() != start || m_view.Size() != end - start) {
            m_view.Unmap();
            m_view = MappedView::Map(m_mapping, start, static_cast<size_t>(end - start), false);
            if (!m_view)
                return nullptr;
        }
        return m_view.Data() + (offset - start);
    }

    // pread may return fewer bytes than asked, so it loops; 0 (end of file) or an error gives
    // null. The buffer only ever grows and is reused, so the pointer is valid until the next
    // Fetch.
    const uint8_t* FileRow(uint64_t offset, uint64_t length)
    {
        if (m_buffer.size() < length)
            m_buffer.resize(static_cast<size_t>(length));
        size_t done = 0;
        while (done < length) {
            const ssize_t n = ::pread(m_file, m_buffer.data() + done, length - done,
                                      static_cast<off_t>(offset + done));
            if (n <= 0)
                return nullptr;
            done += static_cast<size_t>(n);
        }
        return m_buffer.data();
    }

    const uint8_t* m_pixels;
    MappingHandle m_mapping;
    int m_file;
    uint64_t m_size;
    int64_t m_rowBytes;
    int m_height;
    int m_bottomUp;
    MappedView m_view;
    std::vector<uint8_t> m_buffer;
};

// Any other image type returns false, and the callers throw CUserException.
bool LayoutOf(ImageType type, jpegcodec::InputLayout& layout, int& components)
{
    switch (type) {
    case kImageTypeBgr24: layout = jpegcodec::InputLayout::Bgr; components = 3; return true;
    case kImageTypeGrey8: layout = jpegcodec::InputLayout::Grey; components = 1; return true;
    case kImageTypeRgb24: layout = jpegcodec::InputLayout::Rgb; components = 3; return true;
    case kImageTypeCmyk32: layout = jpegcodec::InputLayout::Cmyk; components = 4; return true;
    default: return false;
    }
}

// Checks dimensions against libjpeg's limit before any work. kCancelled counts as success here:
// the block keeps the bytes written so far and *outBytes reports them. Any other failure restores
// the block's size, zeroes *outBytes and throws.
int RunEncode(jpegcodec::EncodeParams& params, HGLOBAL output, DWORD* outBytes)
{
    if (!output || !params.fetch || params.width <= 0 || params.height <= 0 ||
        params.width > JPEG_MAX_DIMENSION || params.height > JPEG_MAX_DIMENSION)
        throw CUserException();
    GlobalWriter writer{output, GlobalSize(output)};
    params.write = &GlobalWriter::Write;
    params.writeCtx = &writer;
    uint64_t written = 0;
    const int rc = jpegcodec::Encode(&params, &written);
    if (outBytes)
        *outBytes = static_cast<DWORD>(written);
    if (rc == jpegcodec::kOk || rc == jpegcodec::kCancelled)
        return rc;
    writer.Restore();
    if (outBytes)
        *outBytes = 0;
    throw CUserException();
}

// Settings shared by all encoders; layout, fetch and write are set by the callers.
void FillCommon(jpegcodec::EncodeParams& p, int width, int height, int quality, int xDensity,
                int yDensity, BOOL writeJfif, const BYTE* app1, UINT app1Length, const BYTE* app2,
                UINT app2Length, JpegProgressProc progress, intptr_t user)
{
    p.width = width;
    p.height = height;
    p.quality = quality;
    p.xDensity = xDensity;
    p.yDensity = yDensity;
    p.writeJfif = writeJfif != 0;
    p.app1 = app1;
    p.app1Length = app1Length;
    p.app2 = app2;
    p.app2Length = app2Length;
    p.progress = progress;
    p.progressUser = user;
}

} // namespace

// Maps the default output colour space to a DIB depth: grey 8, RGB 24 (8 when quantised); any
// other space is FALSE. The positive biHeight marks a bottom-up DIB, the row order DecodeJpegToDib
// writes.
BOOL ReadJpegHeader(std::span<const uint8_t> jpeg, BITMAPINFOHEADER& out)
{
    jpegcodec::HeaderInfo info;
    if (jpegcodec::ReadHeader(jpeg.data(), jpeg.size(), &info) != jpegcodec::kOk)
        return FALSE;
    int bits;
    if (info.outColorSpace == JCS_GRAYSCALE)
        bits = 8;
    else if (info.outColorSpace == JCS_RGB)
        bits = info.quantized ? 8 : 24;
    else
        return FALSE;
    // Zeroing first leaves every field not set below at 0.
    out = BITMAPINFOHEADER{};
    out.biWidth = info.width;
    out.biHeight = info.height;
    out.biBitCount = static_cast<WORD>(bits);
    out.biXPelsPerMeter = out.biYPelsPerMeter = 5668;
    return TRUE;
}

BOOL ReadJpegHeader(HGLOBAL jpeg, BITMAPINFOHEADER& out)
{
    LockedBlock block(jpeg);
    return ReadJpegHeader(block.Bytes(), out);
}

// Rows::Row stores image row y at stored row height − 1 − y: with height 480 and stride 1920, row
// 0 starts at byte 479 × 1920. kErrRefused, a size or colour mismatch, is FALSE; every other codec
// failure throws.
BOOL DecodeJpegToDib(std::span<const uint8_t> jpeg, uint8_t* bits, int width, int height,
                     int stride, int bitCount)
{
    if (!bits || width <= 0 || height <= 0 || (bitCount != 8 && bitCount != 24))
        return FALSE;
    const int components = bitCount / 8;
    // Compared in 64 bits, so width × components cannot overflow int.
    if (stride < static_cast<int64_t>(width) * components)
        return FALSE;
    struct Rows {
        uint8_t* bits;
        int height;
        int stride;
        static uint8_t* Row(void* ctx, int y)
        {
            auto* r = static_cast<Rows*>(ctx);
            return r->bits + static_cast<int64_t>(r->height - 1 - y) * r->stride;
        }
    } rows{bits, height, stride};
    jpegcodec::DecodeTarget target;
    target.width = width;
    target.height = height;
    target.components = components;
    target.row = &Rows::Row;
    target.ctx = &rows;
    const int rc = jpegcodec::Decode(jpeg.data(), jpeg.size(), &target);
    if (rc == jpegcodec::kErrRefused)
        return FALSE;
    if (rc != jpegcodec::kOk)
        throw CUserException();
    return TRUE;
}

BOOL DecodeJpegToDib(HGLOBAL jpeg, uint8_t* bits, int width, int height, int stride, int bitCount)
{
    LockedBlock block(jpeg);
    return DecodeJpegToDib(block.Bytes(), bits, width, height, stride, bitCount);
}

// out is destroyed first and again on any failure, so it holds a picture only when TRUE is
// returned; a CUserException from decoding also becomes FALSE.
BOOL JpegToDib(std::span<const uint8_t> jpeg, CDib& out)
{
    out.Destroy();
    BITMAPINFOHEADER h;
    if (!ReadJpegHeader(jpeg, h))
        return FALSE;
    // An 8-bit DIB gets a grey ramp palette, where index i is grey level i.
    RGBQUAD ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    if (!out.Create(SIZE{h.biWidth, h.biHeight}, h.biBitCount, nullptr, h.biBitCount == 8 ? ramp : nullptr, 0))
        return FALSE;
    try {
        if (DecodeJpegToDib(jpeg, out.GetBits(), h.biWidth, h.biHeight, out.GetStride(), h.biBitCount))
            return TRUE;
    } catch (const CUserException&) {
    }
    out.Destroy();
    return FALSE;
}

BOOL JpegToDib(HGLOBAL jpeg, CDib& out)
{
    LockedBlock block(jpeg);
    return JpegToDib(block.Bytes(), out);
}

namespace {

// Passed as ctx so StartImage can reach the buffer and settings.
struct ImageStart {
    CImageBuffer* out;
    int storageMode;
    JpegSizeCheck acceptSize;
};

// The picture's buffer, made once the header is known: grey stays grey, colour is B, G, R.
bool StartImage(void* ctx, const jpegcodec::HeaderInfo& info, jpegcodec::DecodeTarget* target)
{
    // Refusals come before Create, so a refused stream allocates nothing. The captureless lambda
    // below converts to the plain function pointer DecodeTarget needs.
    auto* s = static_cast<ImageStart*>(ctx);
    const bool grey = info.jpegColorSpace == JCS_GRAYSCALE;
    if (!grey && info.jpegColorSpace != JCS_YCbCr && info.jpegColorSpace != JCS_RGB)
        return false;
    if (s->acceptSize && !s->acceptSize(info.width, info.height))
        return false;
    if (!s->out->Create(s->storageMode, SIZE{info.width, info.height}, grey ? kImageTypeGrey8 : kImageTypeBgr24, 1))
        return false;
    target->width = info.width;
    target->height = info.height;
    target->components = grey ? 1 : 3;
    target->row = [](void* ctx, int y) { return static_cast<CImageBuffer*>(ctx)->GetRowPointer(y); };
    target->ctx = s->out;
    return true;
}

} // namespace

// Every codec result other than kOk, refusals included, frees out and returns FALSE; nothing here
// throws, and warnings are not requested.
BOOL DecodeJpegToImage(const jpegcodec::StreamSource& stream, uint64_t streamBytes, CImageBuffer& out,
                       int storageMode, JpegSizeCheck acceptSize)
{
    out.Free();
    ImageStart start{&out, storageMode, acceptSize};
    if (jpegcodec::DecodeStream(&stream, streamBytes, &StartImage, &start) != jpegcodec::kOk) {
        out.Free();
        return FALSE;
    }
    return TRUE;
}

BOOL DecodeJpegToImage(std::span<const uint8_t> jpeg, CImageBuffer& out, int storageMode)
{
    // bytes stays in this frame for the whole call, as the stream requires.
    jpegcodec::BytesStream bytes(jpeg.data(), jpeg.size());
    return DecodeJpegToImage(bytes.Source(), jpeg.size(), out, storageMode);
}

// A mapping is ignored whenever pixels are given. Row length comes from CalcDibRowBytes at
// components × 8 bits, and source lives in this frame until RunEncode returns.
int EncodeDibToJpeg(const void* pixels, MappingHandle mapping, int fileHandle, uint64_t sourceSize,
                    ImageType type, int bottomUp, int width, int height, int quality,
                    int xDensity, int yDensity, BOOL writeJfif, const BYTE* app1, UINT app1Length,
                    const BYTE* app2, UINT app2Length, HGLOBAL output, DWORD* outBytes,
                    JpegProgressProc progress, intptr_t user)
{
    jpegcodec::EncodeParams p;
    int components = 0;
    if (!LayoutOf(type, p.layout, components) || width <= 0 || height <= 0)
        throw CUserException();
    FillCommon(p, width, height, quality, xDensity, yDensity, writeJfif, app1, app1Length, app2,
               app2Length, progress, user);
    DibRowSource source(pixels, pixels ? kNoMapping : mapping, fileHandle, sourceSize,
                        CalcDibRowBytes(width, components * 8), height, bottomUp);
    p.fetch = &DibRowSource::Fetch;
    p.fetchCtx = &source;
    return RunEncode(p, output, outBytes);
}

int EncodeDibToJpegNoMarkers(const void* pixels, ImageType type, int bottomUp, int width,
                             int height, int quality, int xDensity, int yDensity, BOOL writeJfif,
                             const BYTE* app1, UINT app1Length, const BYTE* app2, UINT app2Length,
                             HGLOBAL output, DWORD* outBytes, JpegProgressProc progress,
                             intptr_t user)
{
    // With a size of 0 and no mapping or file, every row is taken straight from pixels.
    if (!pixels)
        throw CUserException();
    return EncodeDibToJpeg(pixels, kNoMapping, -1, 0, type, bottomUp, width, height, quality,
                           xDensity, yDensity, writeJfif, app1, app1Length, app2, app2Length,
                           output, outBytes, progress, user);
}

namespace {

// The encoder's settings for an image buffer: its type's layout, its rows as they are stored.
jpegcodec::EncodeParams ImageParams(const CImageBuffer& image, int quality, int xDensity, int yDensity,
                                    BOOL writeJfif, const BYTE* app1, UINT app1Length, const BYTE* app2,
                                    UINT app2Length, JpegProgressProc progress, intptr_t user)
{
    // Rows are taken in the buffer's own order through GetRowPointer; an invalid buffer or an
    // unsupported type throws. The const_cast only serves the void* context, and fetch casts back
    // to const.
    jpegcodec::EncodeParams p;
    int components = 0;
    if (!image.IsValid() || !LayoutOf(image.GetImageType(), p.layout, components))
        throw CUserException();
    FillCommon(p, image.GetWidth(), image.GetHeight(), quality, xDensity, yDensity, writeJfif,
               app1, app1Length, app2, app2Length, progress, user);
    p.fetch = [](void* ctx, int y) -> const uint8_t* {
        return static_cast<const CImageBuffer*>(ctx)->GetRowPointer(y);
    };
    p.fetchCtx = const_cast<CImageBuffer*>(&image);
    return p;
}

} // namespace

int EncodeImageToJpeg(const CImageBuffer& image, int quality, int xDensity, int yDensity,
                      BOOL writeJfif, const BYTE* app1, UINT app1Length, const BYTE* app2,
                      UINT app2Length, HGLOBAL output, DWORD* outBytes, JpegProgressProc progress,
                      intptr_t user)
{
    // The output goes to a global block, with RunEncode's checks, cancellation and size restore.
    jpegcodec::EncodeParams p = ImageParams(image, quality, xDensity, yDensity, writeJfif, app1, app1Length,
                                            app2, app2Length, progress, user);
    return RunEncode(p, output, outBytes);
}

void EncodeImageToJpeg(const CImageBuffer& image, int quality, int xDensity, int yDensity, BOOL writeJfif,
                       const JpegByteSink& sink, uint64_t* outBytes)
{
    // No markers and no progress callback, so kCancelled cannot occur here.
    jpegcodec::EncodeParams p =
        ImageParams(image, quality, xDensity, yDensity, writeJfif, nullptr, 0, nullptr, 0, nullptr, 0);
    // The dimension check is repeated here because this path does not go through RunEncode.
    if (!sink.write || p.width > JPEG_MAX_DIMENSION || p.height > JPEG_MAX_DIMENSION)
        throw CUserException();
    p.write = sink.write;
    p.writeCtx = sink.ctx;
    uint64_t written = 0;
    const int rc = jpegcodec::Encode(&p, &written);
    // On failure *outBytes is 0, though bytes already written stay with the sink.
    if (outBytes)
        *outBytes = rc == jpegcodec::kOk ? written : 0;
    if (rc != jpegcodec::kOk)
        throw CUserException();
}
