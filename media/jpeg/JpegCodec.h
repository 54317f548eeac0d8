// The C-style layer between the JPEG service and libjpeg. libjpeg reports fatal errors through
// a callback that must not return; here it jumps back (setjmp/longjmp) into the function that
// called into the library, which destroys the library object and returns the error code, so
// no C++ exception ever crosses libjpeg's C frames. Callers turn the code into an exception.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jpegcodec {

constexpr int kOk = 0;
constexpr int kCancelled = 0xFFFF;
// Codes of our own, above libjpeg's message numbers.
constexpr int kErrRefused = 0x10000;   // the stream does not suit the destination
constexpr int kErrRowMissing = 0x10001; // the row source could not deliver a row
constexpr int kErrImplausibleSize = 0x10002; // the header claims more pixels than the bytes hold

// The most pixels a stream of `streamBytes` bytes can plausibly hold: baseline coding spends
// well over a byte on every 1024 pixels, and a megapixel more covers tiny streams of flat
// pictures. A header claiming more is damaged: decoding it would fill the whole claimed
// picture from nothing, after allocating all of it. Every decoder of the system (the JPEG
// service, the document code, JPEG.GIM) refuses such a stream with this one bound; a stream
// of plausible size that is cut short still decodes, the missing rows made up.
constexpr uint64_t kMaxPixelsPerJpegByte = 1024;
constexpr uint64_t kPixelsOfTinyStreams = uint64_t(1) << 20;
constexpr bool IsPlausibleSize(uint64_t width, uint64_t height, uint64_t streamBytes)
{
    // Both sides come from 16-bit header fields, so the product cannot wrap.
    return width <= 0xFFFFFFFFu && height <= 0xFFFFFFFFu &&
           width * height <= streamBytes * kMaxPixelsPerJpegByte + kPixelsOfTinyStreams;
}

struct HeaderInfo {
    int width = 0;
    int height = 0;
    int components = 0;       // output components with the default output colour space
    int jpegColorSpace = 0;   // J_COLOR_SPACE of the stream
    int outColorSpace = 0;    // J_COLOR_SPACE the library would decode to
    bool quantized = false;
};

// Reads only the header. kOk, kErrImplausibleSize or a library message code.
int ReadHeader(const uint8_t* data, size_t size, HeaderInfo* out);

struct DecodeTarget {
    int width = 0;       // must equal the stream's
    int height = 0;
    int components = 0;  // 1: grey, 3: colour in B, G, R order
    // Row y in image order (0 = top), at least width x components bytes; null skips it.
    uint8_t* (*row)(void* ctx, int y) = nullptr;
    void* ctx = nullptr;
};

// A JPEG stream handed over in pieces: `next` points *piece at the next bytes and returns
// their number, 0 at the end. A piece stays valid until the next call.
struct StreamSource {
    size_t (*next)(void* ctx, const uint8_t** piece) = nullptr;
    void* ctx = nullptr;
};

// Bytes in memory as such a stream, in pieces of kInputChunk; it must outlive the decoding.
class BytesStream {
public:
    BytesStream(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    StreamSource Source() { return StreamSource{&Next, this}; }

private:
    static size_t Next(void* ctx, const uint8_t** piece);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_consumed = 0;
};

// Told the header before any row is decoded, names the target (false refuses the stream).
using StartDecode = bool (*)(void* ctx, const HeaderInfo& header, DecodeTarget* target);

// Decodes the whole stream into the target. kOk, kErrRefused (size mismatch, a colour space
// that cannot become the target's), kErrImplausibleSize, or a library message code. Warnings
// (a truncated stream) are counted in *warnings when given.
int Decode(const uint8_t* data, size_t size, const DecodeTarget* target, long* warnings = nullptr);
// The same from a stream of `streamBytes` bytes in all, the target chosen by `start` once the
// header is read: a stream is never held whole, only its current piece.
int DecodeStream(const StreamSource* source, uint64_t streamBytes, StartDecode start, void* startCtx,
                 long* warnings = nullptr);

enum class InputLayout { Grey, Bgr, Rgb, Cmyk };

struct EncodeParams {
    int width = 0;
    int height = 0;
    InputLayout layout = InputLayout::Bgr;
    int quality = 100;
    int xDensity = 96;
    int yDensity = 96;
    bool writeJfif = true;
    const uint8_t* app1 = nullptr;
    unsigned app1Length = 0;
    const uint8_t* app2 = nullptr;
    unsigned app2Length = 0;
    // Row y in image order (0 = top), laid out as `layout` says; null fails the encoding.
    const uint8_t* (*fetch)(void* ctx, int y) = nullptr;
    void* fetchCtx = nullptr;
    // Called with (rows done, total rows, user); non-zero cancels.
    int (*progress)(int done, int total, intptr_t user) = nullptr;
    intptr_t progressUser = 0;
    // Appends encoded bytes; returns false when the output cannot grow.
    bool (*write)(void* ctx, const uint8_t* bytes, size_t n) = nullptr;
    void* writeCtx = nullptr;
};

// kOk, kCancelled, kErrRowMissing or a library message code; *written gets the bytes
// delivered to the writer.
int Encode(const EncodeParams* params, uint64_t* written);

// The size of libjpeg's output working buffer; output grows in steps of it.
constexpr size_t kOutputChunk = 1u << 20;
constexpr size_t kInputChunk = 32768;

} // namespace jpegcodec
