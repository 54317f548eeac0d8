/*
 * Converts text between UTF-8 and code page 932 through iconv, and between UTF-8 and UTF-16 by
 * hand. Input made only of bytes below 0x80 skips iconv and is copied as it is. Each iconv
 * direction has one descriptor per thread, reset before every conversion; Convert feeds it through
 * a 1 KiB output chunk and either replaces bad bytes or gives up. DecodeUtf8 and AppendUtf8 read
 * and write single code points for the UTF-8 checks and the UTF-16 paths.
 */
#include "platform/system/CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One conversion descriptor per thread and direction: iconv_t keeps shift state, so it must
// not be shared between threads, and opening one per call costs more than the conversion.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (Valid())
            iconv_close(m_cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // iconv_open reports failure as (iconv_t)-1, so that value marks a descriptor that must be
    // neither used nor closed.
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // The descriptor in its initial state.
    iconv_t Reset()
    {
        // A call with null buffers puts the descriptor back in its initial shift state.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return m_cd;
    }

private:
    iconv_t m_cd;
};

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Writes the shortest UTF-8 form; callers pass only values up to U+10FFFF. For U+FFFD the
// three-byte branch gives EF BF BD.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one code point at `pos` and moves past it; nullopt (and a move of one byte) for a
// malformed sequence.
std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2; c = lead & 0x1F; min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3; c = lead & 0x0F; min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4; c = lead & 0x07; min = 0x10000;
    } else {
        ++pos;
        return std::nullopt;
    }
    // A lead byte whose sequence would run past the end is malformed.
    if (length > s.size() - pos) {
        ++pos;
        return std::nullopt;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is read again as
            // the start of the next one.
            ++pos;
            return std::nullopt;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past U+10FFFF
    // and the surrogate range.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += length;
    return c;
}

// Runs the whole input through the converter, appending to `out`. On an undefined or
// cut-off sequence either one input byte becomes U+FFFD and conversion goes on (`replace`),
// or the result is false.
bool Convert(IconvHandle& handle, std::string_view input, std::string& out, bool replace)
{
    iconv_t cd = handle.Reset();
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char chunk[1024];
    while (inLeft > 0) {
        char* outPtr = chunk;
        size_t outLeft = sizeof(chunk);
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // errno is saved at once, since the append below may allocate and change it.
        const int error = errno;
        out.append(chunk, static_cast<size_t>(outPtr - chunk));
        // Any result but -1 means the whole input was consumed.
        if (r != static_cast<size_t>(-1))
            break;
        // The chunk filled up: its bytes are already appended, so the loop goes on with an empty
        // chunk.
        if (error == E2BIG)
            continue;
        if (!replace)
            return false;
        // Any other error (an invalid or incomplete sequence) turns one input byte into U+FFFD and
        // resets the shift state before the rest is tried.
        AppendUtf8(out, kReplacement);
        ++in;
        --inLeft;
        cd = handle.Reset();
    }
    return true;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    size_t pos = 0;
    while (pos < bytes.size())
        if (!DecodeUtf8(bytes, pos))
            return false;
    return true;
}

size_t Utf8PrefixLength(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    const auto continues = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    // Example: "aé" is 61 C3 A9; with limit 2, byte 2 (A9) continues a character, so n steps back
    // to 1, where C3 starts one, and the result is 1.
    size_t n = limit;
    // A character is at most four bytes: three steps back reach its first byte.
    for (int step = 0; step < 3 && n > 0 && continues(n); ++step)
        --n;
    // Still on a continuation byte after three steps means no character can start there, so the
    // limit is kept.
    return continues(n) ? limit : n;
}

bool IsValidCp932(std::string_view bytes)
{
    if (IsAscii(bytes))
        return true;
    // Opened on the first call in each thread and closed when the thread ends.
    thread_local IconvHandle handle("UTF-8", "CP932");
    std::string out;
    // The converted text is thrown away; only whether every byte converted counts.
    return handle.Valid() && Convert(handle, bytes, out, false);
}

std::string Cp932ToUtf8(std::string_view bytes)
{
    if (IsAscii(bytes))
        return std::string(bytes);
    thread_local IconvHandle handle("UTF-8", "CP932");
    std::string out;
    // A guess: a two-byte character becomes three UTF-8 bytes; the string grows past it when
    // needed.
    out.reserve(bytes.size() * 3 / 2 + 4);
    if (!handle.Valid()) {
        // Without a converter, bytes below 0x80 are kept and each other byte becomes one U+FFFD.
        for (char c : bytes)
            AppendUtf8(out, static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c) : kReplacement);
        return out;
    }
    Convert(handle, bytes, out, true);
    return out;
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    // Malformed UTF-8 is refused here, before iconv sees it.
    if (!IsValidUtf8(utf8))
        return std::nullopt;
    thread_local IconvHandle handle("CP932", "UTF-8");
    if (!handle.Valid())
        return std::nullopt;
    std::string out;
    out.reserve(utf8.size());
    if (!Convert(handle, utf8, out, false))
        return std::nullopt;
    // The converter maps some characters one way only (U+00A5 to 0x5C, U+301C to 0x8160);
    // such a text would come back changed, so it does not count as held.
    if (Cp932ToUtf8(out) != utf8)
        return std::nullopt;
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size() * 3);
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one joins: D83D DE00 gives 0x10000 + (0x3D << 10)
            // + 0x200 = U+1F600.
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A lone surrogate, either a high one with no low after it or a low one on its own,
            // becomes U+FFFD.
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::string Utf16LeToUtf8(std::span<const uint8_t> bytes)
{
    // Only whole pairs of bytes become code units, low byte first; an odd last byte is reported
    // after conversion.
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    std::string out = Utf16ToUtf8(units);
    if (bytes.size() % 2)
        AppendUtf8(out, kReplacement);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        // DecodeUtf8 moves one byte past a malformed sequence, so each such byte gives one U+FFFD.
        const char32_t c = DecodeUtf8(utf8, pos).value_or(kReplacement);
        if (c >= 0x10000) {
            // Code points past U+FFFF split into a pair: U+1F600 gives D83D DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8)
{
    const std::u16string units = Utf8ToUtf16(utf8);
    std::string out(units.size() * 2, '\0');
    for (size_t i = 0; i < units.size(); ++i) {
        out[2 * i] = static_cast<char>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return out;
}
