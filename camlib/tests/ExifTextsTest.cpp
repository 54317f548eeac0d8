// EXIF value texts: a table of expected texts per language (Japanese as code page 932 and
// Chinese as code page 936 bytes), the division and sign cases, and the generated tables
// read back against their UTF-8 source.
#include "camlib/Develib2.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sstream>

namespace {

// Kind picks which of the three library converters TextOf calls for a row.
enum class Kind { Rational, Short, Long };

// One row of the table: the converter to call, its selector, the raw value, the model and language
// passed through unchanged, and the exact bytes expected back.
struct TextCase {
    Kind kind;
    int selector;
    // For Short and Long rows only a is passed to the library, so the table leaves b at 0.
    uint32_t a, b;  // value, or numerator and denominator
    const char* model;
    int language;
    const char* expected;
};

// Fills the buffer with 0x5A, runs the converter chosen by kind, then checks three things: a
// return of 0, no write at index DSCExifTextMax, and a terminating zero somewhere in the first
// DSCExifTextMax bytes. It returns the text up to that zero.
std::string TextOf(const TextCase& c)
{
    char out[DSCExifTextMax + 8];
    std::memset(out, 0x5A, sizeof(out));
    // Starting at -1 makes a kind the switch does not handle fail the return-code check instead of
    // passing silently.
    int rc = -1;
    switch (c.kind) {
    case Kind::Rational: rc = DSCExifRationalToChar(c.a, c.b, out, c.selector, c.model, c.language); break;
    case Kind::Short: rc = DSCExifShortToChar(c.a, out, c.selector, c.model, c.language); break;
    case Kind::Long: rc = DSCExifLongToChar(c.a, out, c.selector, c.model, c.language); break;
    }
    EXPECT_EQ(rc, 0);
    // Only the first byte past the documented limit is checked, and the buffer's eight spare bytes
    // keep any overrun inside memory the test owns, so it shows here as a changed 0x5A instead of
    // damaging the stack.
    EXPECT_EQ(out[DSCExifTextMax], 0x5A) << "wrote past the documented size";
    // Converting out to std::string reads up to the first zero, so this check proves that zero
    // lies inside the documented size.
    EXPECT_NE(std::memchr(out, 0, DSCExifTextMax), nullptr);
    return out;
}

// Converts bytes from the named encoding to UTF-8 with one iconv call. The output buffer allows
// four bytes per input byte plus four. Any conversion error, such as a byte sequence invalid in
// from, yields "<invalid>", which can never equal a source column.
std::string Decode(const std::string& bytes, const char* from)
{
    iconv_t cd = iconv_open("UTF-8", from);
    // The input is copied because iconv advances a non-const source pointer.
    std::string in = bytes, out(bytes.size() * 4 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    // iconv moves src and dst forward and counts srcLeft and dstLeft down as it consumes and
    // produces bytes.
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return "<invalid>";
    // dstLeft is the unused tail of the buffer. For 6 input bytes the buffer is 28 bytes; if 9
    // were written, dstLeft is 19 and out is cut to 9.
    out.resize(out.size() - dstLeft);
    return out;
}

// All 32 bits set. The distance selector turns this into a word for infinity in each language,
// while selector 7 prints it as the number 4294967295.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

} // namespace

// Each row goes through TextOf and is compared byte for byte. Japanese rows (language 0) and
// Chinese rows (language 5) hold the raw code-page bytes, so those rows compare the encoded output
// itself. Language 9 falls back to the English text.
TEST(ExifTexts, TableOfCases)
{
    // The placeholder the converters return for anything they cannot express: zero denominators,
    // codes missing from a list, models without a factor, and selectors outside a converter's
    // range.
    const char* none = "-----";
    // Worked rows: a Tv of 8 gives 2^8, so "1/256 (8.0)", and 597/100 = 5.97 shows as 6.0 and
    // 1/64. The numerator uint32_t(-1) over 2 is read as signed -0.5, giving about 1.4 s, written
    // 1"4 with " marking seconds. For the bias selectors, thirds become fractions, so 4/3 is "+1
    // 1/3", and 0x80000000 reads as -2147483648. Selector 7 rounds 2.5 up to "3", while selector 8
    // keeps "2.5".
    const TextCase cases[] = {
        // Shutter speed (APEX Tv), signed.
        {Kind::Rational, 0, 8, 1, "", 1, "1/256 (8.0)"},
        {Kind::Rational, 0, 597, 100, "", 1, "1/64 (6.0)"},
        {Kind::Rational, 0, 0, 1, "", 1, "1\" (0.0)"},
        {Kind::Rational, 0, uint32_t(-1), 2, "", 1, "1\"4 (-0.5)"},
        {Kind::Rational, 0, uint32_t(-2), 1, "", 1, "4\" (-2.0)"},
        {Kind::Rational, 0, 1, 2, "", 1, "0\"7 (0.5)"},
        {Kind::Rational, 0, 0x7FFFFFFF, 1, "", 1, "1/1073741824 (2147483647.0)"},
        {Kind::Rational, 0, 5, 0, "", 1, none},
        // Exposure time.
        {Kind::Rational, 1, 1, 250, "", 1, "1/250"},
        {Kind::Rational, 1, 10, 4, "", 1, "2\"5"},
        {Kind::Rational, 1, 3, 1, "", 1, "3\""},
        {Kind::Rational, 1, 67, 100, "", 1, "2/3"},
        {Kind::Rational, 1, 8, 10, "", 1, "0\"8"},
        {Kind::Rational, 1, 1, 0xFFFFFFFF, "", 1, "1/4294967295"},
        {Kind::Rational, 1, 0, 100, "", 1, none},
        {Kind::Rational, 1, 1, 0, "", 1, none},
        // Aperture value and f-number.
        {Kind::Rational, 2, 3, 1, "", 1, "F2.8 (3.0)"},
        {Kind::Rational, 9, 0, 1, "", 2, "F1.0 (0.0)"},
        {Kind::Rational, 3, 56, 10, "", 1, "F5.6"},
        {Kind::Rational, 3, 56, 0, "", 1, none},
        // Focal lengths.
        {Kind::Rational, 4, 58, 10, "", 1, "5.8 mm"},
        {Kind::Rational, 4, 58, 0, "", 1, none},
        {Kind::Rational, 5, 6, 1, "QV-10", 1, "22.4 mm"},
        {Kind::Rational, 5, 10, 1, "QV-30", 1, "30.2 mm"},
        {Kind::Rational, 5, 20, 1, "QV-40", 1, "129.8 mm"},
        {Kind::Rational, 5, 12, 1, "QV-50", 1, "47.2 mm"},
        {Kind::Rational, 5, 12, 1, "Unknown", 1, none},
        // Exposure bias, signed, thirds as fractions.
        {Kind::Rational, 6, 2, 3, "", 1, "+2/3"},
        {Kind::Rational, 6, uint32_t(-1), 3, "", 1, "-1/3"},
        {Kind::Rational, 30, 4, 3, "", 1, "+1 1/3"},
        {Kind::Rational, 6, uint32_t(-10), 10, "", 1, "-1.0"},
        {Kind::Rational, 6, 5, 10, "", 1, "+0.5"},
        {Kind::Rational, 6, 0, 3, "", 1, "0.0"},
        {Kind::Rational, 6, 0x80000000u, 1, "", 1, "-2147483648.0"},
        // Plain numbers, distance, zoom.
        {Kind::Rational, 7, 25, 10, "", 1, "3"},
        {Kind::Rational, 7, kInfinite, 1, "", 1, "4294967295"},
        {Kind::Rational, 8, 25, 10, "", 1, "2.5"},
        {Kind::Rational, 8, 25, 0, "", 1, none},
        {Kind::Rational, 10, 35, 10, "", 1, "3.5 m"},
        {Kind::Rational, 10, 0, 10, "", 1, none},
        {Kind::Rational, 10, kInfinite, 1, "", 1, "Infinity"},
        {Kind::Rational, 10, kInfinite, 1, "", 2, "Unendlich"},
        {Kind::Rational, 10, kInfinite, 1, "", 3, "Infini"},
        {Kind::Rational, 10, kInfinite, 1, "", 4, "Infinito"},
        {Kind::Rational, 10, kInfinite, 1, "", 0, "\x96\xB3\x8C\xC0\x89\x93"},
        {Kind::Rational, 10, kInfinite, 1, "", 5, "\xCE\xDE\xC7\xEE\xD4\xB6"},
        {Kind::Rational, 10, kInfinite, 1, "", 9, "Infinity"},
        {Kind::Rational, 11, 0, 1, "", 1, "OFF"},
        {Kind::Rational, 11, 20, 10, "", 1, "2.0"},
        {Kind::Rational, 12, 1, 1, "", 1, none},
        // Short values.
        {Kind::Short, 12, 200, 0, "", 1, "ISO 200"},
        {Kind::Short, 12, 200, 0, "", 3, "200 ISO"},
        {Kind::Short, 13, 3, 0, "", 1, "Spot"},
        {Kind::Short, 13, 4, 0, "", 1, "Multi-segment"},
        {Kind::Short, 13, 6, 0, "", 1, "Partial"},
        {Kind::Short, 13, 7, 0, "", 1, none},
        {Kind::Short, 13, 3, 0, "", 0, "\x83\x58\x83\x7C\x83\x62\x83\x67\x91\xAA\x8C\xF5"},
        {Kind::Short, 13, 3, 0, "", 5, "\xB5\xE3\xB2\xE2\xB9\xE2"},
        {Kind::Short, 14, 0x19, 0, "", 1, "Autoflash"},
        {Kind::Short, 14, 0x10, 0, "", 1, "Flash Cancel"},
        {Kind::Short, 14, 0x59, 0, "", 1, "Autoflash with red-eye reduction"},
        {Kind::Short, 14, 0x59, 0, "", 0, "\x83\x49\x81\x5B\x83\x67 \x90\xD4\x96\xDA\x8C\x79\x8C\xB8"},
        {Kind::Short, 14, 0x59, 0, "", 5, "\xD7\xD4\xB6\xAF\xC9\xC1\xB9\xE2 \xB7\xC0\xBA\xEC\xD1\xDB"},
        {Kind::Short, 15, 1, 0, "", 1, "Daylight"},
        {Kind::Short, 15, 3, 0, "", 1, "Tungsten"},
        {Kind::Short, 15, 10, 0, "", 1, "Cloudy"},
        {Kind::Short, 15, 11, 0, "", 1, "Shade"},
        {Kind::Short, 15, 12, 0, "", 1, "Daylight Fluorescent Lamp"},
        {Kind::Short, 15, 17, 0, "", 1, "Light Source A"},
        {Kind::Short, 15, 21, 0, "", 1, "D65"},
        {Kind::Short, 15, 24, 0, "", 1, "ISO studio tungsten"},
        {Kind::Short, 15, 16, 0, "", 1, none},
        {Kind::Short, 15, 5, 0, "", 1, none},
        {Kind::Short, 16, 4, 0, "QV-10", 1, "Pan Focus"},
        {Kind::Short, 16, 4, 0, "QV-40", 1, "Infinity"},
        {Kind::Short, 16, 2, 0, "QV-40", 1, none},
        {Kind::Short, 17, 3, 0, "", 1, "Aperture Priority"},
        {Kind::Short, 17, 4, 0, "", 1, "Shutter Priority"},
        {Kind::Short, 17, 6, 0, "", 1, "Sports Action"},
        {Kind::Short, 17, 8, 0, "", 1, "Landscape"},
        {Kind::Short, 17, 5, 0, "", 1, none},
        {Kind::Short, 18, 0, 0, "", 1, "Auto"},
        {Kind::Short, 18, 2, 0, "", 1, "Auto Bracketing"},
        {Kind::Short, 18, 3, 0, "", 1, "Text"},
        {Kind::Short, 18, 3, 0, "QV-40", 1, "Night Portrait"},
        {Kind::Short, 18, 3, 0, "QV-50", 1, "Sunset"},
        {Kind::Short, 18, 4, 0, "", 1, none},
        {Kind::Short, 19, 2, 0, "", 1, "High"},
        {Kind::Short, 20, 1, 0, "", 2, "Niedrig"},
        {Kind::Short, 21, 1, 0, "", 1, "Soft"},
        {Kind::Short, 21, 2, 0, "", 1, "Hard"},
        {Kind::Short, 22, 1, 0, "", 1, "Background"},
        {Kind::Short, 25, 1, 0, "", 1, "Auto/Custom"},
        {Kind::Short, 22, 2, 0, "", 1, none},
        {Kind::Short, 27, 0, 0, "", 1, none},
        // Long values of the maker note.
        {Kind::Long, 0, 3, 0, "", 1, "Night Portrait"},
        {Kind::Long, 0, 5, 0, "", 4, "Otros"},
        {Kind::Long, 1, 0, 0, "", 2, "Farbe"},
        {Kind::Long, 1, 1, 0, "", 2, "S/W"},
        {Kind::Long, 1, 1, 0, "", 3, "Noir & Blanc"},
        {Kind::Long, 1, 1, 0, "", 4, "Blanco y negro"},
        {Kind::Long, 1, 1, 0, "", 0, "\x94\x92\x8D\x95"},
        {Kind::Long, 1, 1, 0, "", 5, "\xBA\xDA\xB0\xD7"},
        {Kind::Long, 1, 4, 0, "", 4, "ColorIntenso"},
        {Kind::Long, 1, 5, 0, "", 2, "Solarisation"},
        {Kind::Long, 1, 6, 0, "", 3, "Ton rouge"},
        {Kind::Long, 1, 9, 0, "", 3, "AdobeRVB"},
        {Kind::Long, 1, 10, 0, "", 1, none},
        {Kind::Long, 2, 1, 0, "", 1, "Extra fine"},
        {Kind::Long, 2, 1, 0, "", 2, "Extrafein"},
        {Kind::Long, 2, 4, 0, "", 1, "Economy"},
        {Kind::Long, 3, 0, 0, "", 1, none},
    };
    // The streamed details name the failing row, because the loop reports every mismatch without
    // stopping.
    for (const auto& c : cases)
        EXPECT_EQ(TextOf(c), c.expected) << "selector " << c.selector << " value " << c.a << "/" << c.b
                                      << " language " << c.language;
}

// A null output buffer still returns 0. A null model behaves like an unknown one: selector 5 gives
// the placeholder, and selector 16 gives the default "Pan Focus" that QV-10 also gets. Language -3
// falls back to English text.
TEST(ExifTexts, NullArgumentsAreHarmless)
{
    EXPECT_EQ(DSCExifRationalToChar(1, 1, nullptr, 0, nullptr, 1), 0);
    // Sized exactly DSCExifTextMax, with no spare bytes, as a caller would size it.
    char out[DSCExifTextMax];
    EXPECT_EQ(DSCExifRationalToChar(6, 1, out, 5, nullptr, 1), 0);
    EXPECT_STREQ(out, "-----");
    EXPECT_EQ(DSCExifShortToChar(4, out, 16, nullptr, -3), 0);
    EXPECT_STREQ(out, "Pan Focus");
}

// Each usable line of the tab-separated file has seven columns: the key, then one text per
// language, with language n in column n+1 as the comparisons below use them. Japanese and Chinese
// output is decoded before comparing; language 2 or 4 output is compared as it stands.
TEST(ExifTexts, GeneratedBytesReadBackAsTheirSource)
{
    // Every Japanese and Chinese text the library hands out decodes to its UTF-8 source.
    std::ifstream in(PVX_SOURCE_DIR "/camlib/ExifTexts.utf8.txt");
    // Without the file the loop would read nothing, and only the final count check would fail;
    // this assertion stops the test at the real cause.
    ASSERT_TRUE(in);
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' carry no texts.
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        // getline drops an empty last field, so a line ending in a tab yields six columns and
        // fails the size assertion.
        for (std::string col; std::getline(ss, col, '\t');)
            cols.push_back(col);
        ASSERT_EQ(cols.size(), 7u) << line;
        const std::string& key = cols[0];
        int kindSelector = -1;
        uint32_t value = 0;
        // Reads keys like "L1_4", meaning selector 1 and value 4. A key passes only if there is no
        // '_' at index 3 or later; in "L1_4" the only '_' sits at index 2.
        if (std::sscanf(key.c_str(), "L%d_%u", &kindSelector, &value) == 2 && key.find('_', 3) == std::string::npos) {
            char out[DSCExifTextMax];
            DSCExifLongToChar(value, out, kindSelector, "", 0);
            // Language 0 output is code page 932, so it is decoded and then compared with the
            // UTF-8 text in column 1.
            EXPECT_EQ(Decode(out, "CP932"), cols[1]) << key;
            DSCExifLongToChar(value, out, kindSelector, "", 5);
            // Language 5 output is decoded as GB2312 before it is compared with column 6.
            EXPECT_EQ(Decode(out, "GB2312"), cols[6]) << key;
            DSCExifLongToChar(value, out, kindSelector, "", 2);
            // Language 2 output is not decoded, so column 3 must hold exactly the bytes the
            // library returns.
            EXPECT_EQ(std::string(out), cols[3]) << key;
            ++checked;
        } else if (std::sscanf(key.c_str(), "S%d_%u", &kindSelector, &value) == 2 &&
                   key.find('_', 4) == std::string::npos && kindSelector != 16 && kindSelector != 18) {
            char out[DSCExifTextMax];
            DSCExifShortToChar(value, out, kindSelector, "", 0);
            EXPECT_EQ(Decode(out, "CP932"), cols[1]) << key;
            DSCExifShortToChar(value, out, kindSelector, "", 5);
            EXPECT_EQ(Decode(out, "GB2312"), cols[6]) << key;
            DSCExifShortToChar(value, out, kindSelector, "", 4);
            EXPECT_EQ(std::string(out), cols[5]) << key;
            ++checked;
        }
    }
    // Guards against a file whose keys all fail to parse, which would otherwise pass with nothing
    // checked.
    EXPECT_GT(checked, 40);
}
