/*
 * UTF-8 helpers built on CharLength, which takes a lead byte's sequence length and falls back to
 * one byte for ASCII, stray or truncated sequences. As a result, every walk advances and never
 * splits a well-formed sequence. Counting, offset conversion and truncation build on each other,
 * and LimitEditText combines all three to cut typed text down to a character limit. Splitting
 * works on single bytes and ignores character boundaries. SwapRedBlue stands apart and reorders
 * four-byte pixels.
 */
#include "media/util/StringUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes of the UTF-8 character starting at text[i]; stray bytes count as one character.
size_t CharLength(std::string_view text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Lead bytes 110xxxxx give 2, 1110xxxx give 3 and 11110xxx give 4; for example 0xE5 >> 4 is
    // 14, giving 3. Anything else counts as one byte.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > text.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

} // namespace

void SplitString(std::string_view text, std::vector<std::string>& out, char separator, bool skipEmpty)
{
    // Clears first, whereas SplitStringEx only appends.
    out.clear();
    SplitStringEx(text, out, std::string_view(&separator, 1), skipEmpty, false);
}

void SplitStringEx(std::string_view text, std::vector<std::string>& out, std::string_view separators,
                   bool skipEmpty, bool quotes)
{
    std::string piece;
    bool quoted = false;
    for (char c : text) {
        // Quotes are dropped; an unclosed quote makes every later separator literal text.
        if (quotes && c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && separators.find(c) != std::string_view::npos) {
            // Without skipEmpty, "a,,b" gives "a", "", "b". A trailing empty piece is still never
            // added, so "a," gives only "a".
            if (!piece.empty() || !skipEmpty)
                out.push_back(piece);
            piece.clear();
            continue;
        }
        piece += c;
    }
    if (!piece.empty())
        out.push_back(piece);
}

void RemoveChar(std::string& text, std::string_view character)
{
    if (character.empty())
        return;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = CharLength(text, i);
        // Whole code points are compared, so bytes inside other multi-byte characters are never
        // removed.
        if (std::string_view(text).substr(i, n) != character)
            out.append(text, i, n);
        i += n;
    }
    text = std::move(out);
}

int GetCharCount(std::string_view text)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        ++count;
    return count;
}

int CharIndexToByteOffset(std::string_view text, int n)
{
    size_t i = 0;
    int chars = 0;
    while (chars < n && i < text.size()) {
        i += CharLength(text, i);
        ++chars;
    }
    // With fewer than n characters, the result is n itself, not the text's length; for "ab" and n
    // = 5 it is 5.
    return chars == n ? static_cast<int>(i) : n;
}

int ByteOffsetToCharIndex(std::string_view text, int offset)
{
    int chars = 0;
    // An offset inside a multi-byte character counts that character; in a two-byte "é", offset 1
    // gives 1.
    for (size_t i = 0; i < text.size() && static_cast<int>(i) < offset; i += CharLength(text, i))
        ++chars;
    return chars;
}

void TruncateChars(std::string& text, int maxChars)
{
    // A negative limit empties the text.
    if (maxChars < 0)
        maxChars = 0;
    if (GetCharCount(text) > maxChars)
        text.resize(static_cast<size_t>(CharIndexToByteOffset(text, maxChars)));
}

LimitedEdit LimitEditText(std::string_view text, int selStart, int selEnd, int maxChars)
{
    LimitedEdit r{std::string(text), std::clamp(selStart, 0, static_cast<int>(text.size())),
                  std::clamp(selEnd, 0, static_cast<int>(text.size()))};
    const int length = static_cast<int>(r.text.size());
    // Only a caret strictly inside the text takes this path; a caret at the end, or a selection,
    // falls through to cutting the end.
    if (r.selStart == r.selEnd && r.selStart > 0 && r.selStart < length) {
        // Drop what was just typed before the caret, but never more than lies before it.
        int caret = r.selStart;
        // Example: limit 5, 7 characters, caret after character 4: excess 2, so characters 2 and 3
        // are erased and the caret moves to character 2.
        int excess = GetCharCount(r.text) - maxChars;
        const int caretChar = ByteOffsetToCharIndex(r.text, caret);
        const int remove = std::min(std::max(excess, 0), caretChar);
        if (remove > 0) {
            const int from = CharIndexToByteOffset(r.text, caretChar - remove);
            r.text.erase(static_cast<size_t>(from), static_cast<size_t>(caret - from));
            caret = from;
        }
        // Still needed when the excess exceeded the characters before the caret, so that the end
        // is cut too.
        TruncateChars(r.text, maxChars);
        caret = std::min(caret, static_cast<int>(r.text.size()));
        r.selStart = r.selEnd = caret;
        return r;
    }
    TruncateChars(r.text, maxChars);
    r.selStart = std::min(r.selStart, static_cast<int>(r.text.size()));
    r.selEnd = std::min(r.selEnd, static_cast<int>(r.text.size()));
    return r;
}

LimitedEdit FilterDigits(std::string_view text, int selStart, int selEnd)
{
    LimitedEdit r{{}, selStart, selEnd};
    // Walks backwards over bytes so each non-digit at index i shifts only selection positions
    // after it; "1a2" with selection 3..3 becomes 2..2.
    for (int i = static_cast<int>(text.size()) - 1; i >= 0; --i) {
        if (text[i] >= '0' && text[i] <= '9')
            continue;
        if (r.selStart > i)
            --r.selStart;
        if (r.selEnd > i)
            --r.selEnd;
    }
    for (char c : text)
        if (c >= '0' && c <= '9')
            r.text += c;
    return r;
}

void SwapRedBlue(void* destination, const void* source, int pixelCount)
{
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    for (int i = 0; i < pixelCount; ++i, d += 4, s += 4) {
        // All four bytes are read before any is written, so destination may equal source.
        const uint8_t r = s[2], g = s[1], b = s[0], a = s[3];
        d[0] = r;
        d[1] = g;
        d[2] = b;
        d[3] = a;
    }
}
