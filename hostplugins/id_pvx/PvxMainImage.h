// The host decoder's own walk through a message document: from the header to the main
// image's JPEG block, reading every byte through the document's decode table unless the
// document is plain, and every length and count against the bytes the host handed over.
// The annotations and everything after the main image are never looked at.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/system/GlobalMemory.h"

struct PvxMainImageHeader {
    bool scrambled = true;
    bool hasDescription = false; // version 1.1 or later: the description section is there
    double version = 0;
    // From the description when there is one, else from the JPEG header.
    int32_t width = 0;
    int32_t height = 0;
    int32_t storedChannels = 0;
    int32_t storedBitsPerSample = 0;
    // The main image block: where its JPEG bytes start and the stored count (may be <= 0,
    // may run past the end: the decode checks that).
    uint64_t jpegOffset = 0;
    int32_t jpegCount = 0;
};

// Nullopt when the walk fails: an unknown signature, or a string or field that runs past the
// end of the bytes; or when the description found is not one a host may size from
// (IsOpenableDescription). Documents without a description are only taken when their JPEG
// block lies inside the bytes and its header reads, since the picture's size comes from it.
// A description the decode will refuse (an empty main image, a size other than its JPEG's)
// still opens: the decode reports the damage.
std::optional<PvxMainImageHeader> ReadPvxMainImageHeader(std::span<const uint8_t> document);

// The size the main image's JPEG header gives.
struct PvxJpegSize {
    int32_t width;
    int32_t height;
};

// What the open asks of a description, since a host sizes from it: each side from 0 to the
// programs' largest extent, and the channels and bits of a pixel type unless the size is
// 0 x 0 (the empty main image).
bool IsOpenableDescription(const PvxMainImageHeader& header);

// What the decode asks of it: a size within the programs' picture limits (IsImageSizeValid)
// and equal to the JPEG's, and the channels and bits of a pixel type, as every program of the
// system stores them.
bool IsDecodableDescription(const PvxMainImageHeader& header, const PvxJpegSize& jpeg);

enum class PvxDecodeResult { Ok, Damaged, NoMemory };

// The largest picture the decoder hands out (header and rows).
constexpr uint64_t kMaxPvxDibBytes = uint64_t(1) << 30;

// Decodes the main image into a new packed DIB (BITMAPINFOHEADER, no palette, 24-bit B, G, R
// rows padded to 4 bytes), bottom-up unless `topDown` (then with a negative height). The
// JPEG's own header gives the size; the description must pass IsDecodableDescription with
// it, else the document is Damaged. *out gets the block, which the caller owns (GlobalFree);
// it stays null unless the result is Ok.
PvxDecodeResult DecodePvxMainImage(std::span<const uint8_t> document, const PvxMainImageHeader& header,
                                   bool topDown, HGLOBAL* out);
