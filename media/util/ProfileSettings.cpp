/*
 * Builds registry key paths for settings sections and reads and writes strings, 32-bit integers
 * and rectangles through the registry wrapper. A key path comes either from a shared base path or,
 * when that is empty, from a framework key and application name. The default root is an atomic;
 * the three texts sit behind one mutex, and the setters are expected to run before the section
 * functions. Any root argument of HKEY_NONE becomes the current default root at the moment of the
 * call. Rectangles travel as 16 little-endian bytes, and FitRectToScreen moves a stored one into
 * the area given by GetScreenArea.
 */
#include "media/util/ProfileSettings.h"

#include "platform/system/ScreenArea.h"
#include "platform/system/StringResource.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Read on every call that passes HKEY_NONE, and atomic so that SetSettingsRoot needs no lock
// against concurrent reads.
std::atomic<HKEY> g_root{HKEY_CURRENT_USER};
std::mutex g_mutex; // guards the texts below
std::string g_basePath;
std::string g_registryKey;
std::string g_appName;

// Resolved at call time, so a later SetSettingsRoot changes where every HKEY_NONE read or write
// goes, including those in the section-level functions.
HKEY Resolve(HKEY root)
{
    return root == HKEY_NONE ? g_root.load() : root;
}

// Four 32-bit fields: left, top, right, bottom.
constexpr size_t kRectBytes = 16;

// Id 0 skips the resource lookup and gives an empty section, which GetSettingsKey turns into the
// base key itself.
std::string SectionText(uint32_t sectionId)
{
    return sectionId == 0 ? std::string() : LoadResourceString(sectionId);
}

// Writes byte by byte, least significant first, so the stored layout does not depend on host byte
// order; -5 becomes 0xFFFFFFFB, stored as FB FF FF FF.
void PutInt32(uint8_t* out, LONG v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Reverses PutInt32; the final cast back to LONG restores the sign of values such as INT_MIN.
LONG GetInt32(const uint8_t* in)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<LONG>(u);
}

} // namespace

void SetSettingsRoot(HKEY root)
{
    g_root.store(root);
}

HKEY GetSettingsRoot()
{
    return g_root.load();
}

void SetSettingsPath(std::string_view basePath)
{
    std::lock_guard lock(g_mutex);
    g_basePath = basePath;
}

std::string GetSettingsPath()
{
    std::lock_guard lock(g_mutex);
    return g_basePath;
}

void SetSettingsFrameworkKey(std::string_view registryKey, std::string_view appName)
{
    std::lock_guard lock(g_mutex);
    g_registryKey = registryKey;
    g_appName = appName;
}

std::string GetSettingsKey(std::string_view section)
{
    // All three texts are read under one lock, so a key is never built from a mix of old and new
    // settings.
    std::lock_guard lock(g_mutex);
    // With no section, the result is the registry key alone, not the "Software\..." form used for
    // named sections.
    if (section.empty())
        return g_basePath.empty() ? g_registryKey : g_basePath;
    // For example, a base path "A\B" and section "S" give "A\B\S"; with no base path, key "K" and
    // application "P" give "Software\K\P\S".
    if (!g_basePath.empty())
        return g_basePath + "\\" + std::string(section);
    return "Software\\" + g_registryKey + "\\" + g_appName + "\\" + std::string(section);
}

std::string GetSettingsKeyById(uint32_t sectionId)
{
    return GetSettingsKey(SectionText(sectionId));
}

bool RegReadString(HKEY root, std::string_view key, std::string_view name, std::string* text)
{
    auto value = registry::ReadString(Resolve(root), key, name);
    // On failure, *text is left as it was; callers such as ReadSettingString rely on their own
    // empty default.
    if (!value || !text)
        return false;
    *text = std::move(*value);
    return true;
}

void RegWriteString(HKEY root, std::string_view key, std::string_view name, std::string_view text)
{
    registry::WriteString(Resolve(root), key, name, text);
}

int32_t RegReadInt(HKEY root, std::string_view key, std::string_view name, int32_t defaultValue)
{
    auto value = registry::ReadDword(Resolve(root), key, name);
    // A missing value, or one the wrapper does not return as a DWORD, yields defaultValue.
    return value ? static_cast<int32_t>(*value) : defaultValue;
}

void RegWriteInt(HKEY root, std::string_view key, std::string_view name, int32_t value)
{
    // Stored as the unsigned bit pattern; -5 is written as 0xFFFFFFFB and comes back as -5 through
    // the cast in RegReadInt.
    registry::WriteDword(Resolve(root), key, name, static_cast<uint32_t>(value));
}

bool RegReadBinary(HKEY root, std::string_view key, std::string_view name, void* buffer,
                   size_t size, size_t* read)
{
    auto value = registry::ReadBinary(Resolve(root), key, name);
    // Fails for a missing value, a value longer than size, or a non-empty value with a null
    // buffer; an empty value succeeds and reports 0 bytes read.
    if (!value || value->size() > size || (!buffer && !value->empty()))
        return false;
    // Skipped for an empty value, so a null buffer is never touched.
    if (!value->empty())
        std::memcpy(buffer, value->data(), value->size());
    if (read)
        *read = value->size();
    return true;
}

void RegWriteBinary(HKEY root, std::string_view key, std::string_view name, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A null data pointer stores an empty value whatever size says.
    registry::WriteBinary(Resolve(root), key, name,
                          bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>());
}

std::string ReadSettingString(uint32_t sectionId, std::string_view name, HKEY root)
{
    std::string text;
    // Any failed read gives an empty text, so an empty stored string cannot be told apart from a
    // missing one.
    return RegReadString(root, GetSettingsKeyById(sectionId), name, &text) ? text : std::string();
}

void WriteSettingString(uint32_t sectionId, std::string_view name, std::string_view text, HKEY root)
{
    RegWriteString(root, GetSettingsKeyById(sectionId), name, text);
}

int32_t ReadSettingInt(uint32_t sectionId, std::string_view name, int32_t defaultValue, HKEY root)
{
    return RegReadInt(root, GetSettingsKeyById(sectionId), name, defaultValue);
}

void WriteSettingInt(uint32_t sectionId, std::string_view name, int32_t value, HKEY root)
{
    RegWriteInt(root, GetSettingsKeyById(sectionId), name, value);
}

BOOL ReadSettingRect(std::string_view section, std::string_view name, RECT* rect)
{
    uint8_t bytes[kRectBytes];
    size_t read = 0;
    // Shorter values fail on the length check here and longer ones inside RegReadBinary; on any
    // failure *rect is not written.
    if (!rect || !RegReadBinary(HKEY_NONE, GetSettingsKey(section), name, bytes, sizeof bytes, &read)
        || read != kRectBytes)
        return FALSE;
    *rect = RECT{GetInt32(bytes), GetInt32(bytes + 4), GetInt32(bytes + 8), GetInt32(bytes + 12)};
    return TRUE;
}

void WriteSettingRect(std::string_view section, std::string_view name, const RECT& rect)
{
    uint8_t bytes[kRectBytes];
    PutInt32(bytes, rect.left);
    PutInt32(bytes + 4, rect.top);
    PutInt32(bytes + 8, rect.right);
    PutInt32(bytes + 12, rect.bottom);
    RegWriteBinary(HKEY_NONE, GetSettingsKey(section), name, bytes, sizeof bytes);
}

BOOL ReadSettingRectById(uint32_t sectionId, uint32_t nameId, RECT* rect)
{
    // The section id may be 0, meaning no section, but the name id is always looked up as a
    // resource.
    return ReadSettingRect(SectionText(sectionId), LoadResourceString(nameId), rect);
}

void WriteSettingRectById(uint32_t sectionId, uint32_t nameId, const RECT& rect)
{
    WriteSettingRect(SectionText(sectionId), LoadResourceString(nameId), rect);
}

BOOL IsRectOnScreen(const RECT& rect)
{
    // Compared, not subtracted: a stored rectangle may hold any values.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return FALSE;
    RECT screen;
    // Without a screen-area provider, no rectangle counts as on the screen.
    if (!GetScreenArea(&screen))
        return FALSE;
    // Touching an edge is not enough: on a 0..1920 screen, a rectangle starting at x = 1920 has an
    // empty intersection.
    return IntersectRects(rect, screen).IsEmpty() ? FALSE : TRUE;
}

BOOL FitRectToScreen(RECT* rect)
{
    RECT screen;
    // IsRectOnScreen fetches the area for its own test; it is fetched again here to be used for
    // fitting.
    if (!rect || !IsRectOnScreen(*rect) || !GetScreenArea(&screen))
        return FALSE;
    // A window takes memory by its size (its backing store, the X server's shared memory), so
    // a settings file may not choose it: nothing larger than the screen is restored. In 64 bits,
    // as a stored rectangle may span the whole int32 range.
    auto fit = [](LONG low, LONG high, LONG screenLow, LONG screenHigh, LONG* outLow, LONG* outHigh) {
        // The length is capped at the screen's length. Example: on a 0..1920 screen, a stored span
        // 1800..2200 keeps length 400, and its start is clamped into 0..1520, giving 1520..1920.
        const int64_t length = std::min<int64_t>(int64_t(high) - low, int64_t(screenHigh) - screenLow);
        // The upper bound is never below screenLow because length is at most the screen's length,
        // so the clamp range is valid.
        const int64_t start = std::clamp<int64_t>(low, screenLow, screenHigh - length);
        *outLow = LONG(start);
        *outHigh = LONG(start + length);
    };
    RECT fitted;
    // Each axis is fitted independently, so a rectangle may move along only one of them.
    fit(rect->left, rect->right, screen.left, screen.right, &fitted.left, &fitted.right);
    fit(rect->top, rect->bottom, screen.top, screen.bottom, &fitted.top, &fitted.bottom);
    *rect = fitted;
    return TRUE;
}
