/*
 * Builds the draft .eml message from a MailMessage and supplies the encoders it is made of.
 * BuildMimeMessage writes the headers (date, encoded subject, a random boundary), then the note as
 * one base64 text part, then one base64 part per attachment read whole from its path. Each encoder
 * returns a new string and shares no state with the others, so they can be called and tested
 * alone.
 */
#include "core/MailMessage.h"

#include "platform/system/CodePage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

namespace {

constexpr std::string_view kCrlf = "\r\n";

// Two random 32-bit values as 16 hex digits make a clash with another message's boundary unlikely;
// "=_" cannot occur in base64 lines, since '_' is not in the alphabet.
std::string MakeBoundary()
{
    std::random_device device;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "=_PeloraMail_%08x%08x", device(), device());
    return buffer;
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() counts as a read error here, because reading to the end always sets eof and fail.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

std::string EncodeBase64(std::string_view bytes, size_t lineLength)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters per three input bytes, rounded up, plus a CRLF per 57 input bytes, which
    // fill one 76-character line.
    out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 * 2 + 2);
    size_t column = 0;
    auto put = [&](char c) {
        // The break is written before the next character, so the output never ends in CRLF, and
        // lineLength 0 keeps everything on one line.
        if (lineLength && column == lineLength) {
            out += kCrlf;
            column = 0;
        }
        out += c;
        ++column;
    };
    // For example "Ma" gives n=2 and v=0x4D6100, so the four characters are 'T', 'W', 'E' and '='.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (n > 1)
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (n > 2)
            v |= static_cast<uint8_t>(bytes[i + 2]);
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(n > 1 ? kAlphabet[(v >> 6) & 63] : '=');
        put(n > 2 ? kAlphabet[v & 63] : '=');
    }
    return out;
}

std::string EncodeMimeHeaderWords(std::string_view utf8)
{
    // An encoded word is at most 75 characters: 12 of framing leave 63 of base64, 45 bytes.
    constexpr size_t kBytesPerWord = 45;
    std::string out;
    while (!utf8.empty()) {
        // Takes at most 45 bytes per word, so a multi-byte character is not split across two
        // words; an empty subject yields an empty string.
        const size_t n = Utf8PrefixLength(utf8, kBytesPerWord);
        // Every word after the first goes on a folded continuation line, a CRLF followed by a
        // space.
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + EncodeBase64(utf8.substr(0, n), 0) + "?=";
        utf8.remove_prefix(n);
    }
    return out;
}

std::string EncodeRfc2231Value(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "UTF-8''";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        // Every other byte, including each byte of a multi-byte UTF-8 character, becomes %XX, so
        // "a b" gives UTF-8''a%20b.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '!' || c == '+';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string FormatMailDate(std::time_t date)
{
    // Written by hand: the program runs under the user's locale, and mail wants English names.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // gmtime_r gives UTC, which is why the zone is always written as +0000.
    std::tm tm{};
    ::gmtime_r(&date, &tm);
    char buffer[64];
    // The % 7 and % 12 keep the index inside the tables.
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday % 7],
                  tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

std::optional<std::string> BuildMimeMessage(const MailMessage& message, std::time_t date)
{
    const std::string boundary = MakeBoundary();
    std::string out;
    out += "MIME-Version: 1.0\r\n";
    out += "Date: " + FormatMailDate(date) + "\r\n";
    out += "Subject: " + EncodeMimeHeaderWords(message.GetSubject()) + "\r\n";
    out += "X-Unsent: 1\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";

    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += EncodeBase64(message.GetNoteText()) + "\r\n";

    for (const MailAttachment& attachment : message.GetAttachments()) {
        const auto bytes = ReadWholeFile(attachment.path);
        // A single unreadable attachment fails the whole message rather than sending it without
        // that attachment.
        if (!bytes)
            return std::nullopt;
        const std::string name = EncodeRfc2231Value(attachment.displayName);
        out += "--" + boundary + "\r\n";
        out += "Content-Type: application/octet-stream; name*=" + name + "\r\n";
        out += "Content-Disposition: attachment; filename*=" + name + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += EncodeBase64(*bytes) + "\r\n";
    }
    // The closing delimiter has two trailing dashes and ends the multipart body.
    out += "--" + boundary + "--\r\n";
    return out;
}
