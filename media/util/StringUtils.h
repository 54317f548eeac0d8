// Text splitting and character-aware editing of UTF-8 strings: a "character" is one code point,
// so limits the system gives in characters count code points and no edit ever splits one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

void SplitString(std::string_view text, std::vector<std::string>& out, char separator, bool skipEmpty);
// Any byte of `separators` separates; the array is appended to. With `quotes` a double quote
// toggles a quoted state (and is dropped) in which separators are text.
void SplitStringEx(std::string_view text, std::vector<std::string>& out, std::string_view separators,
                   bool skipEmpty, bool quotes);
// Removes every occurrence of a character (a code point given as UTF-8).
void RemoveChar(std::string& text, std::string_view character);
int GetCharCount(std::string_view text);
// Byte offset where character n begins; the length for exactly n characters; n itself when fewer.
int CharIndexToByteOffset(std::string_view text, int n);
// Characters passed walking from the start to the offset (or the end).
int ByteOffsetToCharIndex(std::string_view text, int offset);
// Cuts the text to at most `maxChars` characters, never inside one.
void TruncateChars(std::string& text, int maxChars);

// What a length-limited edit becomes after typing: text over the limit loses the characters
// just before the caret (never more than lie before it), then the end; the caret follows.
struct LimitedEdit {
    std::string text;
    int selStart = 0;
    int selEnd = 0;
};
LimitedEdit LimitEditText(std::string_view text, int selStart, int selEnd, int maxChars);

// The text with only '0'..'9' kept, selection adjusted for the dropped bytes.
LimitedEdit FilterDigits(std::string_view text, int selStart, int selEnd);

// Copies pixels of four bytes, exchanging bytes 0 and 2.
void SwapRedBlue(void* destination, const void* source, int pixelCount);
