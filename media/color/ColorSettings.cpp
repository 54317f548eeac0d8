#include "media/color/ColorSettings.h"

#include <mutex>

namespace {

// The dialog writes on the user-interface thread while loading jobs make matchers on
// theirs; the copy in and out is kept whole.
std::mutex g_settingsMutex;
ColorSettings g_colorSettings;

} // namespace

bool SetColorSettings(const ColorSettings& settings)
{
    std::lock_guard lock(g_settingsMutex);
    const bool changed = !(g_colorSettings == settings);
    g_colorSettings = settings;
    return changed;
}

void GetColorSettings(ColorSettings& settings)
{
    std::lock_guard lock(g_settingsMutex);
    settings = g_colorSettings;
}

int MapProfileKind(int32_t kind)
{
    if (kind >= 1 && kind <= 5)
        return kind;
    if (kind >= 6 && kind <= 18)
        return kind + 10;
    if (kind >= 19 && kind <= 22)
        return kind + 13;
    return 0;
}
