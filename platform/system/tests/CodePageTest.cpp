#include "platform/system/CodePage.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
const std::string kNihongoCp932 = "\x93\xFA\x96\x7B\x8C\xEA";
const std::string kReplacement = "\xEF\xBF\xBD";                       // U+FFFD
const std::string kYoshi = "\xF0\xA0\xAE\xB7";                         // 𠮷, outside the BMP

TEST(CodePage, AsciiIsUnchangedBothWays)
{
    std::string all;
    for (int c = 0; c < 0x80; ++c)
        all.push_back(static_cast<char>(c));
    EXPECT_EQ(Cp932ToUtf8(all), all);
    EXPECT_EQ(Utf8ToCp932(all), all);
}

TEST(CodePage, JapaneseConvertsBothWays)
{
    struct Case { std::string utf8, cp932; };
    const Case cases[] = {
        {kNihongo, kNihongoCp932},
        {"\xE3\x81\x82\xE3\x82\xA2", "\x82\xA0\x83\x41"},       // あア
        {"\xEF\xBD\xB1", "\xB1"},                               // half-width katakana ｱ
        {"a\xEF\xBD\x9E" "b", "a\x81\x60" "b"},                 // full-width tilde
        {"\xE2\x91\xA0", "\x87\x40"},                           // ① (NEC special row)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
    }
}

TEST(CodePage, DuplicateCodesReadAsOneCharacterAndWriteAsOne)
{
    // The NEC-selected and the IBM row hold the same ideograph; either reads, one is written.
    const std::string kanji = "\xE7\xBA\x8A"; // 纊
    EXPECT_EQ(Cp932ToUtf8("\xED\x40"), kanji);
    EXPECT_EQ(Cp932ToUtf8("\xFA\x5C"), kanji);
    ASSERT_TRUE(Utf8ToCp932(kanji));
    EXPECT_EQ(Cp932ToUtf8(*Utf8ToCp932(kanji)), kanji);
}

TEST(CodePage, TextCodePage932CannotHoldExactlyIsRefused)
{
    const std::string cases[] = {
        kYoshi,
        "\xF0\x9F\x98\x80",          // emoji
        "caf\xC3\xA9",               // é
        "\xC2\xA5",                  // ¥, which the converter would turn into a backslash
        "\xE2\x80\xBE",              // overline, which would become a tilde
        "\xE3\x80\x9C",              // wave dash, which would come back as full-width tilde
        "\xE2\x88\x92",              // minus sign
        kNihongo + "\xFF",           // not UTF-8 at all
        "\xC0\xAF",                  // overlong '/'
        "\xED\xA0\x80",              // an encoded surrogate
    };
    for (const auto& text : cases)
        EXPECT_FALSE(Utf8ToCp932(text)) << text;
}

TEST(CodePage, UndefinedBytesBecomeReplacementCharacters)
{
    struct Case { std::string cp932, utf8; };
    const Case cases[] = {
        {"\x81", kReplacement},                            // lead byte cut off
        {"A\xA0" "B", "A" + kReplacement + "B"},           // undefined single byte
        {"\x81\x20", kReplacement + " "},                  // lead byte with a bad trail byte
        {"\xFD\xFE\xFF", kReplacement + kReplacement + kReplacement},
        {kNihongoCp932 + "\x93", kNihongo + kReplacement},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
        EXPECT_FALSE(IsValidCp932(c.cp932));
    }
    EXPECT_TRUE(IsValidCp932("plain"));
    EXPECT_TRUE(IsValidCp932(kNihongoCp932 + "\xB1")); // with a half-width katakana
    EXPECT_FALSE(IsValidCp932(kNihongo)) << "these UTF-8 bytes end in a lead byte";
}

TEST(CodePage, LongTextConvertsWhole)
{
    std::string utf8, cp932;
    for (int i = 0; i < 3000; ++i) {
        utf8 += kNihongo;
        cp932 += kNihongoCp932;
    }
    EXPECT_EQ(Cp932ToUtf8(cp932), utf8);
    EXPECT_EQ(Utf8ToCp932(utf8), cp932);
}

TEST(CodePage, ConvertsConcurrentlyWithoutMixingState)
{
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 500; ++i) {
                if (Cp932ToUtf8(kNihongoCp932 + "\x81") != kNihongo + kReplacement)
                    ++failures[t];
                if (Utf8ToCp932(kNihongo) != kNihongoCp932)
                    ++failures[t];
                if (Utf8ToCp932(kYoshi))
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST(CodePage, Utf16ConvertsBothWaysWithSurrogatePairs)
{
    const std::string text = "A" + kNihongo + kYoshi;
    const std::u16string units = u"A\u65E5\u672C\u8A9E\xD842\xDFB7";
    EXPECT_EQ(Utf8ToUtf16(text), units);
    EXPECT_EQ(Utf16ToUtf8(units), text);

    const std::string le = Utf8ToUtf16Le(text);
    ASSERT_EQ(le.size(), units.size() * 2);
    EXPECT_EQ(le.substr(0, 2), std::string("A\0", 2));
    EXPECT_EQ(le.substr(8, 4), "\x42\xD8\xB7\xDF");
    EXPECT_EQ(Utf16LeToUtf8({reinterpret_cast<const uint8_t*>(le.data()), le.size()}), text);
}

TEST(CodePage, MalformedUtf16AndUtf8BecomeReplacementCharacters)
{
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800" "b"), "a" + kReplacement + "b");   // lone high surrogate
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), kReplacement);                    // lone low surrogate
    const uint8_t odd[] = {'a', 0, 'b'};
    EXPECT_EQ(Utf16LeToUtf8(odd), "a" + kReplacement);
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\xFFFD" "b");
    EXPECT_EQ(Utf8ToUtf16("\xE6\x97"), u"\xFFFD\xFFFD");                // cut-off sequence
    EXPECT_TRUE(IsValidUtf8(kNihongo + kYoshi));
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));                      // above U+10FFFF
}

} // namespace

TEST(CodePage, APrefixEndsOnACharacterBoundary)
{
    const struct {
        std::string_view text;
        size_t limit;
        size_t length;
    } cases[] = {
        {"abc", 5, 3},
        {"abc", 2, 2},
        {"写真", 6, 6},
        {"写真", 5, 3},
        {"写真", 3, 3},
        {"写真", 2, 0}, // no room for the first character
        {"a😀b", 4, 1},  // a 4-byte character
        {"a😀b", 5, 5},
        {"\x80\x80\x80\x80\x80", 2, 2}, // no character at all: cut where asked
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8PrefixLength(c.text, c.limit), c.length) << c.text << " " << c.limit;
}
