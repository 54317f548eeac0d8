// The JPEG service: decodes JPEG streams into bottom-up DIB rows or image buffers and encodes
// pixel rows into JPEG streams with optional APP1 (EXIF) and APP2 (ICC) segments, a progress
// callback that can cancel, and three row sources (memory, page-file mapping, file).
//
// Library errors are thrown as CUserException; a stream that does not suit the destination is
// refused with FALSE. Encoders return 0 on success and 0xFFFF (cancelled) in the low 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "media/image/ImageType.h"
#include "platform/system/FileMapping.h"
#include "platform/system/GlobalMemory.h"
#include "platform/system/WinTypes.h"

class CImageBuffer;
class CDib;
namespace jpegcodec {
struct StreamSource;
}

// Called with (rows done, total rows, user value); non-zero cancels.
using JpegProgressProc = int (*)(int done, int total, intptr_t user);

constexpr int kJpegCancelled = 0xFFFF;

// Every decoder here refuses, as damaged, a stream whose header claims more pixels than its
// bytes can plausibly hold (jpegcodec::IsPlausibleSize), before anything is allocated.

// The header of a JPEG stream as a DIB header: bit count 8 for grey, 24 for colour. FALSE for
// other colour spaces (CMYK, YCCK) and for damaged headers.
BOOL ReadJpegHeader(std::span<const uint8_t> jpeg, BITMAPINFOHEADER& out);
BOOL ReadJpegHeader(HGLOBAL jpeg, BITMAPINFOHEADER& out);

// Decodes into a bottom-up DIB block the caller describes: width x height pixels of bitCount 8
// (grey) or 24 (B, G, R), rows of `stride` bytes. FALSE (nothing written) when the stream's
// size differs, its colour space cannot become the requested one, or the stride is too small;
// throws CUserException for a damaged stream. Row padding is left as it is.
BOOL DecodeJpegToDib(std::span<const uint8_t> jpeg, uint8_t* bits, int width, int height,
                     int stride, int bitCount);
BOOL DecodeJpegToDib(HGLOBAL jpeg, uint8_t* bits, int width, int height, int stride, int bitCount);
inline BOOL DecodeJpeg(HGLOBAL jpeg, uint8_t* bits, int width, int height, int stride, int bitCount)
{
    return DecodeJpegToDib(jpeg, bits, width, height, stride, bitCount);
}

// Decodes into a new DIB: 8 bits with a grey-ramp colour table for grey streams, 24 bits
// (B, G, R, top row stored last) for colour ones. FALSE for refused or damaged streams.
BOOL JpegToDib(std::span<const uint8_t> jpeg, CDib& out);
BOOL JpegToDib(HGLOBAL jpeg, CDib& out);

// Decodes straight into a new bottom-up image buffer of type 11 (colour) or 14 (grey) in the
// given storage mode, so a large picture is held only once. FALSE when the stream is refused,
// damaged or too large.
BOOL DecodeJpegToImage(std::span<const uint8_t> jpeg, CImageBuffer& out, int storageMode);
// The same from a stream of `streamBytes` bytes handed over in pieces, which is never held
// whole. With `acceptSize`, a stream whose header gives a size it refuses is refused (FALSE)
// before anything is allocated for it.
using JpegSizeCheck = bool (*)(long long width, long long height);
BOOL DecodeJpegToImage(const jpegcodec::StreamSource& stream, uint64_t streamBytes, CImageBuffer& out,
                       int storageMode, JpegSizeCheck acceptSize = nullptr);

// Encodes one picture, appending the stream to `output` (a moveable global block). Exactly one
// source is used: the pixels when not null, else the mapping, else the file descriptor; rows
// are DWORD-aligned DIB rows of `sourceSize` bytes in all. Types 11 (B, G, R), 14 (grey),
// 16 (R, G, B) and 20 (CMYK) are accepted. A row the source cannot deliver is an error.
// Throws CUserException on any error; *outBytes receives the bytes appended.
int EncodeDibToJpeg(const void* pixels, MappingHandle mapping, int fileHandle, uint64_t sourceSize,
                    ImageType type, int bottomUp, int width, int height, int quality,
                    int xDensity, int yDensity, BOOL writeJfif, const BYTE* app1, UINT app1Length,
                    const BYTE* app2, UINT app2Length, HGLOBAL output, DWORD* outBytes,
                    JpegProgressProc progress, intptr_t user = 0);

// The memory-source form of EncodeDibToJpeg.
int EncodeDibToJpegNoMarkers(const void* pixels, ImageType type, int bottomUp, int width,
                             int height, int quality, int xDensity, int yDensity, BOOL writeJfif,
                             const BYTE* app1, UINT app1Length, const BYTE* app2, UINT app2Length,
                             HGLOBAL output, DWORD* outBytes, JpegProgressProc progress,
                             intptr_t user = 0);

// Encodes an image buffer of type 11, 14, 16 or 20 (any storage mode) into `output`.
int EncodeImageToJpeg(const CImageBuffer& image, int quality, int xDensity, int yDensity,
                      BOOL writeJfif, const BYTE* app1, UINT app1Length, const BYTE* app2,
                      UINT app2Length, HGLOBAL output, DWORD* outBytes, JpegProgressProc progress,
                      intptr_t user = 0);

// Hands an encoded stream on piece by piece (1 MiB at most each); false from `write` fails
// the encoding. It is called from inside the JPEG library, so it must not throw.
struct JpegByteSink {
    bool (*write)(void* ctx, const uint8_t* bytes, size_t n) = nullptr;
    void* ctx = nullptr;
};
// Encodes an image buffer as above straight into the sink, without markers beyond JFIF's.
// Throws CUserException on any error; *outBytes receives the bytes handed on.
void EncodeImageToJpeg(const CImageBuffer& image, int quality, int xDensity, int yDensity, BOOL writeJfif,
                       const JpegByteSink& sink, uint64_t* outBytes);
