// Build-time generator of the EXIF value text tables: reads the UTF-8 table (key, then one
// column per language) and writes a C++ table with the Japanese column as code page 932
// bytes and the Chinese column as GB2312 (code page 936) bytes. Fails the build when a text
// cannot be converted or a European text is not plain ASCII.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Convert(const std::string& text, const char* toCode, std::string& out)
{
    iconv_t cd = iconv_open(toCode, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in = text;
    out.assign(text.size() * 4 + 4, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || srcLeft != 0)
        return false;
    out.resize(out.size() - dstLeft);
    return true;
}

std::string Literal(const std::string& bytes)
{
    std::string out = "\"";
    bool lastWasHex = false;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            // A hex escape would swallow a following hex digit: close and reopen the literal.
            if (lastWasHex && std::isxdigit(c))
                out += "\" \"";
            out += char(c);
            lastWasHex = false;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof(buf), "\\x%02X", c);
            out += buf;
            lastWasHex = true;
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s table.utf8.txt output.inc\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream body;
    std::string line;
    int lineNo = 0, count = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');)
            cols.push_back(col);
        if (cols.size() != 7) {
            std::fprintf(stderr, "%s:%d: expected 7 columns\n", argv[1], lineNo);
            return 1;
        }
        std::string texts[6];
        if (!Convert(cols[1], "CP932", texts[0]) || !Convert(cols[6], "GB2312", texts[5])) {
            std::fprintf(stderr, "%s:%d: text not convertible\n", argv[1], lineNo);
            return 1;
        }
        for (int i = 1; i <= 4; ++i) {
            for (unsigned char c : cols[size_t(i) + 1]) {
                if (c >= 0x80) {
                    std::fprintf(stderr, "%s:%d: European text must be ASCII\n", argv[1], lineNo);
                    return 1;
                }
            }
            texts[i] = cols[size_t(i) + 1];
        }
        body << "    {" << Literal(cols[0]) << ", {";
        for (size_t i = 0; i < 6; ++i)
            body << (i ? ", " : "") << Literal(texts[i]);
        body << "}},\n";
        ++count;
    }
    std::ofstream out(argv[2], std::ios::trunc);
    out << "// Generated from ExifTexts.utf8.txt; do not edit.\n"
        << "struct ExifTextRow {\n    const char* key;\n    const char* text[6];\n};\n"
        << "inline constexpr int kExifTextRowCount = " << count << ";\n"
        << "inline constexpr ExifTextRow kExifTextRows[" << count << "] = {\n"
        << body.str() << "};\n";
    return out ? 0 : 1;
}
