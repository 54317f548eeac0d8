// EXIF value texts in six languages. Japanese texts are code page 932 bytes and Chinese
// texts code page 936 bytes (tables generated at build time); the others are ASCII.
#include "camlib/ExifTexts.h"

#include "camlib/ExifTextBytes.inc"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace develib {
namespace {

// Shown wherever a value has no text: a zero denominator, an unknown selector, or a key without a
// row.
constexpr const char* kNone = "-----";
constexpr const char* kModelNames[8] = {"QV-10", "QV-20", "QV-30", "QV-40",
                                        "QV-50", "QV-60", "QV-70", "QV-80"};

// Languages 0..5 select a column of each text row; any other value falls back to column 1.
int Language(int language) { return language >= 0 && language <= 5 ? language : 1; }

// Linear search by exact key; nullptr when no row matches, which Put then shows as the dash text.
const char* Text(const char* key, int language)
{
    for (const auto& row : kExifTextRows) {
        if (std::strcmp(row.key, key) == 0)
            return row.text[Language(language)];
    }
    return nullptr;
}

// Text of a selector's value, or nullptr when the value has no row.
const char* ValueText(char prefix, int selector, uint32_t value, int language)
{
    char key[32];
    // For example, prefix 'S', selector 13 and value 2 give the key "S13_2".
    std::snprintf(key, sizeof(key), "%c%d_%u", prefix, selector, value);
    return Text(key, language);
}

void Put(char* out, const char* text)
{
    // Longer texts are cut, so out must hold DSCExifTextMax bytes.
    std::snprintf(out, DSCExifTextMax, "%s", text ? text : kNone);
}

// "seconds", then the mark and tenths; the tenths alone show only when not zero.
void FormatLongTime(char* out, double seconds)
{
    long long whole = static_cast<long long>(seconds);
    // Tenths round to nearest and carry into whole seconds: 2.5 prints 2"5, while 1.96 rounds to
    // 10 tenths and prints 2".
    int tenths = static_cast<int>(std::lround((seconds - double(whole)) * 10));
    if (tenths >= 10)
        ++whole, tenths = 0;
    if (tenths == 0)
        std::snprintf(out, DSCExifTextMax, "%lld\"", whole);
    else
        std::snprintf(out, DSCExifTextMax, "%lld\"%d", whole, tenths);
}

void FormatReciprocal(char* out, double reciprocal)
{
    const long long r = std::llround(std::clamp(reciprocal, 1.0, 4294967295.0));
    std::snprintf(out, DSCExifTextMax, "1/%lld", r);
}

void FormatShutter(char* out, double tv)
{
    // Within these bounds the time and its reciprocal stay finite and printable.
    const double rounded = std::clamp(std::round(tv * 2) / 2, -30.0, 30.0);
    // tv is first snapped to half steps. For example, tv 5 gives t = 1/32 and "1/32 (5.0)", tv 0.5
    // gives t of about 0.707 and 0"7, and tv -1 gives 2"; the bracketed note shows the unsnapped
    // tv.
    const double t = std::pow(2.0, -rounded);
    if (t >= 1.0)
        FormatLongTime(out, t);
    else if (t >= 0.5)
        std::snprintf(out, DSCExifTextMax, "0\"%d", static_cast<int>(std::lround(t * 10)) % 10);
    else
        FormatReciprocal(out, 1.0 / t);
    const size_t used = std::strlen(out);
    std::snprintf(out + used, DSCExifTextMax - used, " (%.1f)", tv);  // |tv| < 2^31: fits
}

void FormatExposureTime(char* out, uint32_t num, uint32_t den)
{
    // Only reached with num and den nonzero. 1/60 prints "1/60", ratios from 0.665 up to below
    // 0.675 print "2/3", and exactly 0.5 takes the reciprocal branch and prints "1/2".
    const double t = double(num) / den;
    if (t >= 1.0)
        FormatLongTime(out, t);
    else if (std::lround(t * 100) == 67)
        Put(out, "2/3");
    else if (t > 0.5)
        std::snprintf(out, DSCExifTextMax, "0\"%d", static_cast<int>(std::lround(t * 10)) % 10);
    else
        FormatReciprocal(out, double(den) / num);
}

void FormatBias(char* out, double v)
{
    // Values within 0.02 of a non-whole third print as fractions: 0.6667 gives "+2/3", and -1.333
    // gives n = -4 and "-1 1/3". Whole values such as 1.0 (n = 3) fall through and print "+1.0".
    const double thirds = v * 3;
    const long long n = std::llround(std::clamp(thirds, -1e12, 1e12));
    if (std::fabs(thirds - double(n)) < 0.02 && n % 3 != 0) {
        const char sign = n < 0 ? '-' : '+';
        const long long a = n < 0 ? -n : n;
        if (a / 3 == 0)
            std::snprintf(out, DSCExifTextMax, "%c%lld/3", sign, a % 3);
        else
            std::snprintf(out, DSCExifTextMax, "%c%lld %lld/3", sign, a / 3, a % 3);
        return;
    }
    if (std::fabs(v) < 0.05)
        Put(out, "0.0");
    else
        std::snprintf(out, DSCExifTextMax, "%+.1f", std::clamp(v, -1e12, 1e12));
}

// Lens factors of the model rows that have them, chosen by the focal length's range.
double LensFactor(int row, double focal)
{
    // The factor multiplies the focal length. Rows 1 to 3 share their factors, and rows 0 and 6 to
    // 8 have none, so their text is the dash.
    if (row >= 1 && row <= 3)
        return focal < 8.0 ? 3.7382813 : focal < 15.0 ? 3.0234375 : 4.916;
    if (row == 4)
        return focal < 8.0 ? 3.4335938 : focal < 15.0 ? 3.0390625 : 6.491;
    if (row == 5)
        return focal < 10.0 ? 3.640625 : 3.933;
    return 0.0;
}

void FlashText(char* out, uint32_t value, int language)
{
    // Bits 3 and 4 hold the mode, and only mode 0 falls back to bit 0 (fired or not). For example,
    // 0x19 has mode 3 (FlashAuto), and 0x41 reads FlashFired with the red-eye text appended after
    // a space.
    const int mode = (value >> 3) & 3;
    const char* key = mode == 1 ? "FlashOn" : mode == 2 ? "FlashCancel" : mode == 3 ? "FlashAuto"
                    : (value & 1) ? "FlashFired" : "FlashNotFired";
    if (value & 0x40)
        std::snprintf(out, DSCExifTextMax, "%s %s", Text(key, language), Text("FlashRedEye", language));
    else
        Put(out, Text(key, language));
}

} // namespace

int ModelRow(const char* model)
{
    if (!model)
        return 0;
    // Exact, case-sensitive match; null and unknown names give 0.
    for (int i = 0; i < 8; ++i) {
        if (std::strcmp(model, kModelNames[i]) == 0)
            return i + 1;
    }
    return 0;
}

void RationalText(uint32_t num, uint32_t den, char* out, int selector, const char* model, int language)
{
    // Selectors 0, 6 and 30 read the numerator as signed 32-bit, so 0xFFFFFFFF over 1 is -1 rather
    // than about 4.29e9.
    const bool signedValue = selector == 0 || selector == 6 || selector == 30;
    const double value = den == 0 ? 0.0
                         : signedValue ? double(static_cast<int32_t>(num)) / den
                                       : double(num) / den;
    if (den == 0) {
        Put(out, kNone);
        return;
    }
    switch (selector) {
    case 0: FormatShutter(out, value); return;
    case 1:
        if (num == 0)
            Put(out, kNone);
        else
            FormatExposureTime(out, num, den);
        return;
    case 2:
    case 9: {
        // The f-number is the square root of two raised to av, with av clamped to ±64 so pow stays
        // finite; av 4 prints "F4.0 (4.0)".
        const double av = std::clamp(value, -64.0, 64.0);
        std::snprintf(out, DSCExifTextMax, "F%.1f (%.1f)", std::pow(1.4142135623730951, av), av);
        return;
    }
    case 3: std::snprintf(out, DSCExifTextMax, "F%.1f", value); return;
    case 4: std::snprintf(out, DSCExifTextMax, "%.1f mm", value); return;
    case 5: {
        const double factor = LensFactor(ModelRow(model), value);
        if (factor == 0.0)
            Put(out, kNone);
        else
            std::snprintf(out, DSCExifTextMax, "%.1f mm", value * factor);
        return;
    }
    case 6:
    case 30: FormatBias(out, value); return;
    case 7:
        // Clamping keeps llround in range, so any value prints as a whole number.
        std::snprintf(out, DSCExifTextMax, "%lld", std::llround(std::clamp(value, -2147483648.0, 4294967295.0)));
        return;
    case 8: std::snprintf(out, DSCExifTextMax, "%.1f", value); return;
    case 10:
        // A zero numerator prints the dash, and an all-ones numerator prints the Infinity text,
        // before any division is shown.
        if (num == 0)
            Put(out, kNone);
        else if (num == 0xFFFFFFFFu)
            Put(out, Text("Infinity", language));
        else
            std::snprintf(out, DSCExifTextMax, "%.1f m", value);
        return;
    // Zero reads as the Off text rather than 0.0.
    case 11:
        if (num == 0)
            Put(out, Text("Off", language));
        else
            std::snprintf(out, DSCExifTextMax, "%.1f", value);
        return;
    default: Put(out, kNone); return;
    }
}

void ShortText(uint32_t value, char* out, int selector, const char* model, int language)
{
    const int row = ModelRow(model);
    switch (selector) {
    case 12:
        // Language 3 puts ISO after the number; the other languages, including out-of-range ones
        // mapped to 1, put it before.
        std::snprintf(out, DSCExifTextMax, Language(language) == 3 ? "%u ISO" : "ISO %u", value);
        return;
    case 14: FlashText(out, value, language); return;
    case 13:
    case 15:
    case 17: Put(out, ValueText('S', selector, value, language)); return;
    case 16:
        // Rows 4 and 5 have their own text for value 4, while values 0 and 2 have no text and
        // print the dash.
        if (value == 4 && (row == 4 || row == 5))
            Put(out, Text("S16_4_new", language));
        else
            Put(out, value == 1 || value >= 3 ? ValueText('S', 16, value, language) : nullptr);
        return;
    case 18:
        // Value 3 on rows 4 and 5 uses a row-specific key instead of the generic "S18_3".
        if (value == 3 && (row == 4 || row == 5))
            Put(out, Text(row == 4 ? "S18_3_row4" : "S18_3_row5", language));
        else
            Put(out, ValueText('S', 18, value, language));
        return;
    default: break;
    }
    static const struct {
        int selector;
        const char* keys[3];
    } kChoices[] = {
        {19, {"Normal", "Low", "High"}},  {20, {"Normal", "Low", "High"}},
        {21, {"Normal", "Soft", "Hard"}}, {22, {"Foreground", "Background", nullptr}},
        {23, {"Auto", "Manual", "S18_2"}}, {24, {"Auto", "Custom", nullptr}},
        {25, {"Normal", "AutoCustom", nullptr}}, {26, {nullptr, "sRGB", "L1_9"}},
    };
    for (const auto& c : kChoices) {
        if (c.selector == selector) {
            // The value picks a key column; a nullptr key or a value of 3 or more prints the dash,
            // as selector 26 does with value 0.
            Put(out, value < 3 && c.keys[value] ? Text(c.keys[value], language) : nullptr);
            return;
        }
    }
    Put(out, kNone);
}

void LongText(uint32_t value, char* out, int selector, const char*, int language)
{
    // Only selectors 0..2 have value rows, and the model is not used.
    Put(out, selector >= 0 && selector <= 2 ? ValueText('L', selector, value, language) : nullptr);
}

} // namespace develib

DEVELIB2_API int DSCExifRationalToChar(uint32_t numerator, uint32_t denominator, char* out,
                                       int selector, const char* model, int language)
{
    // A null out is ignored, and 0 is returned whatever text results.
    if (out)
        develib::RationalText(numerator, denominator, out, selector, model, language);
    return 0;
}

DEVELIB2_API int DSCExifShortToChar(uint32_t value, char* out, int selector, const char* model,
                                    int language)
{
    if (out)
        develib::ShortText(value, out, selector, model, language);
    return 0;
}

DEVELIB2_API int DSCExifLongToChar(uint32_t value, char* out, int selector, const char* model,
                                   int language)
{
    if (out)
        develib::LongText(value, out, selector, model, language);
    return 0;
}
