/*
 * Keeps the list of EXIF items shown for an image and turns entry values into text. Each item is a
 * string resource split at tabs into a label and a hexadecimal tag; LoadExifItemFlags fills two
 * label-keyed maps, tag and show flag, with the flag read from the settings, and SaveExifItemFlags
 * writes the flags back for the same labels. Both maps are process-wide and every access locks one
 * mutex. FormatExifValue renders one element of an entry by its TIFF type, and GetExifValueText
 * lets a caller's formatter take over before that.
 */
#include "media/exif/ExifDisplay.h"

#include "media/util/ProfileSettings.h"
#include "platform/system/StringResource.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

// Settings section under which each item's show flag is stored, with the item's label as the value
// name.
constexpr uint32_t kPreferenceSection = 7;

// One mutex guards both maps; every function below that touches them takes it for the whole call.
std::mutex g_mapsMutex;
std::map<std::string, uint16_t> g_tags;
std::map<std::string, int16_t> g_shown;

// "%x" of the tag text: an optional "0x", then hexadecimal digits up to the first other one.
uint16_t ParseTag(const std::string& text)
{
    // Example: " 0x010F" skips the blank, then the "0x" (which from_chars would not accept), and
    // reads 010F as 0x10F. Text that is blank or has no hex digit gives 0.
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return 0;
    if (text.compare(start, 2, "0x") == 0 || text.compare(start, 2, "0X") == 0)
        start += 2;
    unsigned value = 0;
    // On failure from_chars leaves `value` unchanged, so the result stays 0.
    std::from_chars(text.data() + start, text.data() + text.size(), value, 16);
    return static_cast<uint16_t>(value);
}

std::string Number(double value, std::chars_format format)
{
    char buffer[64];
    // Precision 6: 2.5 gives "2.500000" fixed or "2.500000e+00" scientific; if the text does not
    // fit the buffer the result is empty.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

} // namespace

std::vector<uint32_t> GetExifItemIds()
{
    std::vector<uint32_t> ids;
    // 35 Exif items and 4 maker-note items, in this order.
    for (uint32_t id = 7000; id <= 7034; ++id)
        ids.push_back(id);
    for (uint32_t id = 7500; id <= 7503; ++id)
        ids.push_back(id);
    return ids;
}

bool ParseExifItemText(uint32_t id, std::vector<std::string>& out)
{
    out.clear();
    const std::string text = LoadResourceString(id);
    size_t start = 0;
    while (true) {
        const size_t tab = text.find('\t', start);
        // The last piece runs to the end of the text, so "A\tB\t" gives "A", "B" and "".
        out.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    // A text with no tab, an empty one included, gives one piece and false, so callers may always
    // index pieces[0] and pieces[1] after true.
    return out.size() > 1;
}

void LoadExifItemFlags()
{
    std::lock_guard lock(g_mapsMutex);
    // Both maps are cleared first, so labels that are no longer in the resources drop out.
    g_tags.clear();
    g_shown.clear();
    std::vector<std::string> pieces;
    for (uint32_t id : GetExifItemIds()) {
        if (!ParseExifItemText(id, pieces))
            continue;
        // A label that appears in two resources keeps the tag and flag of the later one; pieces
        // after the second are ignored.
        g_tags[pieces[0]] = ParseTag(pieces[1]);
        // Flags default to 1, so an item that was never saved is shown.
        g_shown[pieces[0]] = static_cast<int16_t>(ReadSettingInt(kPreferenceSection, pieces[0], 1));
    }
}

void SaveExifItemFlags()
{
    std::lock_guard lock(g_mapsMutex);
    std::vector<std::string> pieces;
    for (uint32_t id : GetExifItemIds()) {
        if (!ParseExifItemText(id, pieces))
            continue;
        auto it = g_shown.find(pieces[0]);
        // Only labels taken from the resources are written; a label added through SetExifItemShown
        // alone is not saved.
        WriteSettingInt(kPreferenceSection, pieces[0], it == g_shown.end() ? 0 : it->second);
    }
}

uint16_t GetExifItemTag(const std::string& label)
{
    std::lock_guard lock(g_mapsMutex);
    auto it = g_tags.find(label);
    return it == g_tags.end() ? 0 : it->second;
}

int16_t GetExifItemShown(const std::string& label)
{
    std::lock_guard lock(g_mapsMutex);
    auto it = g_shown.find(label);
    // Unknown labels read as shown, matching the default used when loading.
    return it == g_shown.end() ? 1 : it->second;
}

void SetExifItemShown(const std::string& label, int16_t shown)
{
    std::lock_guard lock(g_mapsMutex);
    g_shown[label] = shown;
}

std::string FormatExifValue(const CIfdEntry& entry, size_t index)
{
    const uint64_t stored = CIfdEntry::GetValueSize(entry.GetType(), 1);
    // `stored` is one element's size. Example: a SHORT with count 3 and 6 bytes accepts index 2 (3
    // x 2 = 6), but rejects index 3 and any unknown type.
    if (stored == 0 || index >= entry.GetCount() || (index + 1) * stored > entry.GetData().size())
        return {};
    switch (entry.GetType()) {
    case 1:
        return std::to_string(entry.GetByte(index));
    case 2: { // the text from the element on, never past the value
        // ASCII is read from byte `index` up to the first NUL or the end of the value, so a
        // missing terminator cannot make it run past the data.
        const auto data = entry.GetData().subspan(index);
        size_t n = 0;
        while (n < data.size() && data[n] != 0)
            ++n;
        return std::string(reinterpret_cast<const char*>(data.data()), n);
    }
    case 3:
        return std::to_string(entry.GetShort(index));
    case 4:
        return std::to_string(entry.GetLong(index));
    case 6:
        // SBYTE reinterprets the byte, so 0xFF prints as -1.
        return std::to_string(static_cast<int8_t>(entry.GetByte(index)));
    case 7:
        return "Undefined";
    case 8:
        return std::to_string(entry.GetSignedShort(index));
    case 9:
        // SLONG uses the raw 32-bit element and reinterprets its sign.
        return std::to_string(static_cast<int32_t>(entry.GetRawLong(index)));
    case 11:
        return Number(entry.GetFloat(index), std::chars_format::fixed);
    case 12:
        return Number(entry.GetDouble(index), std::chars_format::scientific);
    case 5: {
        // Rationals are printed as stored, not reduced or divided, e.g. "1/250".
        const auto r = entry.GetRational(index);
        return std::to_string(r.numerator) + "/" + std::to_string(r.denominator);
    }
    case 10: {
        const auto r = entry.GetSignedRational(index);
        return std::to_string(r.numerator) + "/" + std::to_string(r.denominator);
    }
    default:
        return {};
    }
}

std::string GetExifValueText(const CExifData& exif, uint16_t tag, const ExifValueFormatter& formatter,
                             intptr_t user)
{
    const CIfdEntry* entry = nullptr;
    // The first entry with the tag in list order wins, whatever its chain index or kind; FindEntry
    // instead needs a chain index.
    for (const CIfdEntry& e : exif.Entries()) {
        if (e.GetTag() == tag) {
            entry = &e;
            break;
        }
    }
    if (!entry)
        return {};
    std::string text;
    // An empty formatter is skipped; the formatter gets `user` as given and decides by its return
    // value whether its text is used.
    if (formatter && formatter(*entry, text, user))
        return text;
    return FormatExifValue(*entry, 0);
}

std::string GetExifModelText(const CExifData& exif, intptr_t user)
{
    // No formatter, so the model is element 0 of the entry as ASCII, up to its first NUL.
    return GetExifValueText(exif, 0x0110, nullptr, user);
}
