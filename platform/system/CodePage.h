// Text conversion at file boundaries. In memory every text is UTF-8; files and records of the
// system store 8-bit text in code page 932 (Japanese) or, where that cannot hold a text,
// UTF-16 little-endian. All functions are reentrant and never fail on bad input: bytes that
// do not decode become U+FFFD.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Code page 932 bytes to UTF-8. Undefined or truncated sequences become U+FFFD.
std::string Cp932ToUtf8(std::string_view bytes);

// UTF-8 to code page 932, or nullopt when code page 932 cannot hold the text exactly (a
// character it lacks, or one it would only approximate, such as U+00A5 or U+301C, or input
// that is not valid UTF-8). A result always converts back to the same UTF-8.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// True when every byte sequence is a character of code page 932 (no undefined codes, no
// lead byte without its trail byte).
bool IsValidCp932(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The length of the longest start of `text` of at most `limit` bytes that ends on a character
// boundary; where no boundary lies within a character's length of the limit (bytes that are not
// UTF-8), the limit itself.
size_t Utf8PrefixLength(std::string_view text, size_t limit);

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);

// UTF-16 little-endian bytes to UTF-8; an odd trailing byte becomes U+FFFD.
std::string Utf16LeToUtf8(std::span<const uint8_t> bytes);

// UTF-8 to UTF-16 code units; malformed UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-8 to UTF-16 little-endian bytes (two per code unit); malformed input as above.
std::string Utf8ToUtf16Le(std::string_view utf8);
