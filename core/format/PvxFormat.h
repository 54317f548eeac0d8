// Constants of the message document stream (".pvx") that every reader and writer shares:
// the authoring program, the reader, the PVX.GIM importer and the host decoder ID_PVX.
//
// The stream is one archive stream (little-endian, CArchive) whose every byte is passed
// through a nibble substitution; a block whose bytes 1..5 read a signature is plain.
//
// Strings are archive strings (CArchive::ReadString/WriteString): a length below 255 as
// one byte, else 0xFF and a 16-bit length below 0xFFFE, else 0xFF 0xFFFF and a 32-bit length,
// then the bytes in code page 932. A text code page 932 cannot hold is written as 0xFF 0xFFFE
// followed by its length in UTF-16 units (same scheme) and the little-endian units; readers
// accept both forms. Integers are signed 32-bit unless said otherwise.
#pragma once

#include <array>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pvx {

constexpr char kSignature[] = "#7321";      // written
constexpr char kSignatureOld[] = "#7320";   // also accepted on load
constexpr char kCurrentVersion[] = "1.51";  // every document is written at this version
constexpr double kCurrentVersionNumber = 1.51;

// Version thresholds of the document sections (compared >=) ...
constexpr double kVersionImageDescription = 1.1; // description section; name and image in the body
constexpr double kVersionImageState = 1.2;       // tail carries the image state
// ... and of the sections compared strictly greater.
constexpr double kVersionProfilePath = 1.5;      // profile path and code after the blob
// Item fields, each read when the version is strictly greater.
constexpr double kItemVersionAuthor = 1.0;
constexpr double kItemVersionKindShape = 1.01;
constexpr double kItemVersionAttachment = 1.2;
constexpr double kItemVersionThumbnail = 1.2;
constexpr double kItemVersionFont = 1.3;
constexpr double kItemVersionPoints = 1.4;

// Every block of the stream states its length in a signed 32-bit count, and a document is
// built, written and read in one piece: the whole stream stays below the same bound. Writers
// refuse to go past it and readers refuse files past it before reading them.
constexpr uint64_t kMaxDocumentBytes = 0x7FFFFFFF;

// Outline tokens (32-bit).
constexpr int32_t kTokenLevelDown = 1; // the next item is one level deeper
constexpr int32_t kTokenLevelUp = 2;   // one level back up
constexpr int32_t kTokenItem = 3;      // an item follows
// The most entries an outline holds and its deepest level (0 = top): the programs add none
// beyond them, and a loader stops reading at an entry beyond either.
constexpr int32_t kMaxEntries = 256;
constexpr int32_t kMaxOutlineLevel = 7;

// Saved time: year, month, day, hour, minute, second.
constexpr char kSaveTimeFormat[] = "%4d/%02d/%02d/%02d/%02d/%02d";

// The version string read as a decimal number: its leading number only, independent of
// the locale ("1.51abc" is 1.51, text without a number is 0).
inline double ParseVersion(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    double v = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

// The nibble permutation applied to the high and the low half of every byte, and its
// inverse. Fixed for all time: changing it makes every stored document unreadable.
constexpr std::array<uint8_t, 16> kNibbleEncode = {0x7, 0xC, 0x5, 0x9, 0xE, 0x0, 0xB, 0x2,
                                                   0x3, 0xF, 0x8, 0x1, 0xD, 0x6, 0x4, 0xA};

constexpr std::array<uint8_t, 16> InvertNibbles(const std::array<uint8_t, 16>& p)
{
    std::array<uint8_t, 16> inv{};
    for (uint8_t i = 0; i < 16; ++i)
        inv[p[i]] = i;
    return inv;
}
constexpr std::array<uint8_t, 16> kNibbleDecode = InvertNibbles(kNibbleEncode);

using ByteTable = std::array<uint8_t, 256>;

constexpr ByteTable BuildByteTable(const std::array<uint8_t, 16>& p)
{
    ByteTable t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<uint8_t>(p[b >> 4] * 16 + p[b & 15]);
    return t;
}
constexpr ByteTable kEncodeTable = BuildByteTable(kNibbleEncode);
constexpr ByteTable kDecodeTable = BuildByteTable(kNibbleDecode);

static_assert([] {
    for (int b = 0; b < 256; ++b)
        if (kDecodeTable[kEncodeTable[b]] != b)
            return false;
    return true;
}(), "the decode table must undo the encode table");

inline void ApplyTable(const ByteTable& table, std::span<uint8_t> bytes)
{
    for (uint8_t& b : bytes)
        b = table[b];
}

namespace detail {

#if defined(__x86_64__) || defined(__i386__)
// Sixteen bytes at a time: each half of a byte looked up in the nibble permutation with one
// byte shuffle. Returns the bytes done (a multiple of 16).
__attribute__((target("ssse3"))) inline size_t SubstituteBy16(const std::array<uint8_t, 16>& nibbles,
                                                              const uint8_t* in, uint8_t* out, size_t n)
{
    std::array<uint8_t, 16> high{};
    for (int i = 0; i < 16; ++i)
        high[size_t(i)] = static_cast<uint8_t>(nibbles[size_t(i)] << 4);
    const __m128i lowTable = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles.data()));
    const __m128i highTable = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high.data()));
    const __m128i mask = _mm_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i low = _mm_shuffle_epi8(lowTable, _mm_and_si128(v, mask));
        const __m128i up = _mm_shuffle_epi8(highTable, _mm_and_si128(_mm_srli_epi16(v, 4), mask));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(low, up));
    }
    return i;
}

inline bool CanShuffleBytes()
{
    static const bool can = __builtin_cpu_supports("ssse3");
    return can;
}
#endif

inline void Substitute(const std::array<uint8_t, 16>& nibbles, const ByteTable& table, const uint8_t* in,
                       uint8_t* out, size_t n)
{
    size_t done = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (CanShuffleBytes())
        done = SubstituteBy16(nibbles, in, out, n);
#endif
    for (; done < n; ++done)
        out[done] = table[in[done]];
}

} // namespace detail

// The format's byte substitution over a whole block, from `in` to `out` (the same bytes or
// as many others). Stored documents are scrambled; Unscramble undoes Scramble.
inline void Scramble(std::span<const uint8_t> in, uint8_t* out)
{
    detail::Substitute(kNibbleEncode, kEncodeTable, in.data(), out, in.size());
}

inline void Unscramble(std::span<const uint8_t> in, uint8_t* out)
{
    detail::Substitute(kNibbleDecode, kDecodeTable, in.data(), out, in.size());
}

// True when bytes 1..5 (after the signature's length byte) are a plain signature.
inline bool IsPlainBlock(std::span<const uint8_t> block)
{
    if (block.size() < 6)
        return false;
    const std::string_view s(reinterpret_cast<const char*>(block.data()) + 1, 5);
    return s == kSignature || s == kSignatureOld;
}

// The block as a loader reads it: decoded in place unless it is plain.
inline void DecodeBlock(std::span<uint8_t> block)
{
    if (!IsPlainBlock(block))
        Unscramble(block, block.data());
}

} // namespace pvx
