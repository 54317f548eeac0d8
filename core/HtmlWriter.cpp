/*
 * Builds the HTML page as text. EscapeHtmlText makes text safe between tags and inside
 * double-quoted attributes, and MakeHtmlFileUrl percent-encodes file references. The Write
 * functions stream fixed tags, ending each line with a newline.
 */
#include "core/HtmlWriter.h"

namespace {

constexpr std::string_view kLineEnd = "\n";

// The unreserved URL characters plus '/', which is kept so folder separators still separate.
bool IsUrlSafe(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// Each byte is encoded on its own, so a space gives "%20" and the two-byte UTF-8 "é" (C3 A9) gives
// "%C3%A9".
void AppendPercentEncoded(std::string* out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUrlSafe(c)) {
            *out += ch;
        } else {
            *out += '%';
            *out += kHex[c >> 4];
            *out += kHex[c & 0x0F];
        }
    }
}

} // namespace

std::string EscapeHtmlText(std::string_view text)
{
    std::string out;
    // Reserves room for the case with no escapes; each escape grows the string beyond that. A
    // single quote passes unchanged, so results belong in double-quoted attributes.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string MakeHtmlFileUrl(std::string_view folder, std::string_view name)
{
    std::string url;
    AppendPercentEncoded(&url, folder);
    url += '/';
    AppendPercentEncoded(&url, name);
    return url;
}

void WriteHtmlHeader(std::ostream& out, std::string_view title)
{
    out << "<HTML>" << kLineEnd << "<HEAD>" << kLineEnd
        << "<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">" << kLineEnd
        << "<TITLE>" << EscapeHtmlText(title) << "</TITLE>" << kLineEnd << "</HEAD>" << kLineEnd
        << "<BODY>" << kLineEnd;
}

void WriteHtmlFooter(std::ostream& out)
{
    out << "</BODY>" << kLineEnd << "</HTML>" << kLineEnd;
}

void WriteHtmlBreak(std::ostream& out)
{
    out << "<br>" << kLineEnd;
}

void WriteHtmlRule(std::ostream& out)
{
    out << "<hr>" << kLineEnd;
}

void WriteHtmlImage(std::ostream& out, std::string_view folder, std::string_view name)
{
    // The URL needs no further escaping: percent-encoding leaves no quote or '&' in it.
    out << "<IMG SRC=\"" << MakeHtmlFileUrl(folder, name) << "\">" << kLineEnd;
}

void WriteHtmlLink(std::ostream& out, std::string_view folder, std::string_view name, std::string_view text)
{
    out << "<A HREF=\"" << MakeHtmlFileUrl(folder, name) << "\">" << EscapeHtmlText(text) << "</A>" << kLineEnd;
}
