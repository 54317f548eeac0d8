/*
 * Tests the archive's string form by storing into and loading from memory through the archive_test
 * helpers. It covers the length prefix at each width, code page 932 bytes for text that code page
 * can hold, and a marker-led UTF-16 form for text it cannot. It also checks the endOfFile or
 * badIndex exceptions raised for cut or malformed data.
 */
#include <gtest/gtest.h>

#include "platform/archive/tests/ArchiveTestUtil.h"

namespace {

using namespace archive_test;

const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // 日本語
const std::string kYoshi = "\xF0\xA0\xAE\xB7";                        // 𠮷
const std::string kEmoji = "\xF0\x9F\x98\x80";

// n is clamped to the size, so a stream shorter than expected still yields a comparable prefix
// instead of reading past its end.
Bytes Prefix(const Bytes& bytes, size_t n)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(std::min(n, bytes.size())));
}

std::string ReadBack(const Bytes& bytes)
{
    std::string text;
    EXPECT_EQ(Load(bytes, [&](CArchive& ar) { ar >> text; }), 0u);
    return text;
}

TEST(ArchiveString, LengthFormAtEachBoundary)
{
    struct Case { size_t length; Bytes prefix; };
    // Lengths below 255 take one byte, and 255 escapes to a 16-bit little-endian length, as in FF
    // FF 00. A 16-bit value of 0xFFFF escapes again to 32 bits. 0xFFFE also takes the 32-bit form,
    // because FF then FE FF is the UTF-16 marker.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65536, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A different last character catches a read that drops or shifts the final byte.
        if (!text.empty())
            text.back() = 'y';
        const Bytes stored = Store([&](CArchive& ar) { ar << text; });
        // The stream is exactly the prefix plus one byte per character, so no terminator is
        // stored.
        ASSERT_EQ(stored.size(), c.prefix.size() + c.length);
        EXPECT_EQ(Prefix(stored, c.prefix.size()), c.prefix);
        EXPECT_EQ(ReadBack(stored), text);
    }
}

TEST(ArchiveString, LongerLengthFormsReadForShortStrings)
{
    // Writers of other versions may use a wider form than needed; the value counts.
    EXPECT_EQ(ReadBack({0xFF, 0x03, 0x00, 'a', 'b', 'c'}), "abc");
    // Here 3 is written in the 16-bit form and 2 in the 32-bit form, and both read as the short
    // strings.
    EXPECT_EQ(ReadBack({0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'h', 'i'}), "hi");
}

TEST(ArchiveString, JapaneseIsStoredInCodePage932)
{
    const Bytes stored = Store([&](CArchive& ar) { ar << kNihongo << std::string("A") + kNihongo; });
    // The length counts bytes, not characters: three two-byte characters give 6, and the leading A
    // makes 7.
    const Bytes expected = {0x06, 0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA,
                            0x07, 'A', 0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA};
    EXPECT_EQ(stored, expected);
    std::string a, b;
    Load(stored, [&](CArchive& ar) { ar >> a >> b; });
    EXPECT_EQ(a, kNihongo);
    EXPECT_EQ(b, "A" + kNihongo);
}

TEST(ArchiveString, TextOutsideCodePage932KeepsThroughUtf16)
{
    struct Case { std::string text; Bytes stored; };
    // After the marker FF FE FF comes a length in UTF-16 units, here 2 for one surrogate pair,
    // then the units little-endian.
    const Case cases[] = {
        {kYoshi, {0xFF, 0xFE, 0xFF, 0x02, 0x42, 0xD8, 0xB7, 0xDF}},
        {kEmoji, {0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}},
        // One character code page 932 lacks sends the whole string to the UTF-16 form.
        {"\xE6\x97\xA5" + kYoshi, {0xFF, 0xFE, 0xFF, 0x03, 0xE5, 0x65, 0x42, 0xD8, 0xB7, 0xDF}},
        {"\xC2\xA5" "1", {0xFF, 0xFE, 0xFF, 0x02, 0xA5, 0x00, '1', 0x00}}, // ¥ would turn into '\'
    };
    for (const auto& c : cases) {
        const Bytes stored = Store([&](CArchive& ar) { ar << c.text; });
        EXPECT_EQ(stored, c.stored) << c.text;
        EXPECT_EQ(ReadBack(stored), c.text);
    }
}

TEST(ArchiveString, LongUtf16StringUsesTheLengthFormAfterTheMarker)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += kYoshi; // 600 UTF-16 units
    const Bytes stored = Store([&](CArchive& ar) { ar << text; });
    // After the marker, 0xFF and the 16-bit value 0x0258 give 600 units, which take 1200 bytes.
    const Bytes prefix = {0xFF, 0xFE, 0xFF, 0xFF, 0x58, 0x02};
    EXPECT_EQ(Prefix(stored, prefix.size()), prefix);
    EXPECT_EQ(stored.size(), prefix.size() + 1200);
    EXPECT_EQ(ReadBack(stored), text);
}

TEST(ArchiveString, Utf16StringReadsAsUtf8)
{
    const Bytes stored = {0xFF, 0xFE, 0xFF, 0x04, 'A', 0x00, 0xE5, 0x65, 0x2C, 0x67, 0x9E, 0x8A};
    EXPECT_EQ(ReadBack(stored), "A\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    // A lone surrogate cannot be UTF-8; it reads as the replacement character.
    EXPECT_EQ(ReadBack({0xFF, 0xFE, 0xFF, 0x01, 0x00, 0xD8}), "\xEF\xBF\xBD");
}

TEST(ArchiveString, ByteStringsReadAsCodePage932)
{
    EXPECT_EQ(ReadBack({0x03, 0x82, 0xA0, 0xB1}), "\xE3\x81\x82\xEF\xBD\xB1"); // あｱ
    // A lead byte with no trailing byte becomes the replacement character instead of failing the
    // read.
    EXPECT_EQ(ReadBack({0x02, 'a', 0x81}), "a\xEF\xBF\xBD");                  // cut-off pair
}

TEST(ArchiveString, OverrunsAndBadMarkersRaiseArchiveExceptions)
{
    struct Case { const char* what; Bytes bytes; int cause; };
    // A length beyond the data, even 0xFFFFFFFF bytes or 0x7FFFFFFF UTF-16 units, raises
    // endOfFile. A second marker where the length belongs is a malformed marker and raises
    // badIndex.
    const Case cases[] = {
        {"no length", {}, CArchiveException::endOfFile},
        {"short bytes", {0x05, 'a', 'b'}, CArchiveException::endOfFile},
        {"cut 16-bit length", {0xFF, 0x10}, CArchiveException::endOfFile},
        {"cut 32-bit length", {0xFF, 0xFF, 0xFF, 0x10, 0x00}, CArchiveException::endOfFile},
        {"16-bit length overruns", {0xFF, 0x00, 0x01, 'a'}, CArchiveException::endOfFile},
        {"huge 32-bit length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, CArchiveException::endOfFile},
        {"UTF-16 units overrun", {0xFF, 0xFE, 0xFF, 0x03, 'a', 0x00, 'b'}, CArchiveException::endOfFile},
        {"UTF-16 huge length", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, CArchiveException::endOfFile},
        {"marker without length", {0xFF, 0xFE, 0xFF}, CArchiveException::endOfFile},
        {"marker twice", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x00}, CArchiveException::badIndex},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArchiveCause([&] { Load(c.bytes, [](CArchive& ar) { ar.ReadString(); }); }), c.cause)
            << c.what;
    }
}

TEST(ArchiveString, ManyStringsThroughASmallBuffer)
{
    std::vector<std::string> texts;
    // Lengths stay below 300, and every string whose i is divisible by 3 ends in the UTF-16 form.
    // Both forms therefore pass through Store and Load, which get 16 as their last argument.
    for (int i = 0; i < 200; ++i)
        texts.push_back(std::string(static_cast<size_t>(i * 7 % 300), static_cast<char>('a' + i % 26)) +
                        (i % 3 ? kNihongo : kYoshi));
    const Bytes stored = Store([&](CArchive& ar) {
        for (const auto& t : texts)
            ar << t;
    }, 16);
    Load(stored, [&](CArchive& ar) {
        for (const auto& t : texts)
            EXPECT_EQ(ar.ReadString(), t);
    }, 16);
}

TEST(ArchiveString, CStringsAndViewsWriteTheSameForm)
{
    const Bytes a = Store([](CArchive& ar) { ar << "#7321"; });
    const Bytes b = Store([](CArchive& ar) { ar << std::string_view("#7321"); });
    const Bytes c = Store([](CArchive& ar) { ar.WriteString("#7321"); });
    // A plain char string takes the same one-byte-length form as std::string, and a null pointer
    // stores as an empty string.
    EXPECT_EQ(a, ToBytes("\x05#7321"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(Store([](CArchive& ar) { ar << static_cast<const char*>(nullptr); }), Bytes{0x00});
}

} // namespace
