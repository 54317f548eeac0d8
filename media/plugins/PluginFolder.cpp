/*
 * Builds and reads plug-in search patterns, and turns extensions and plug-in text slots into
 * strings. ListPluginFiles splits a pattern at its last slash into a folder and a mask, and
 * returns the folder's regular files whose names match the mask ignoring case, sorted by full
 * path. The other functions are pure string helpers; JoinFilterPatterns builds on FilterPattern.
 */
#include "media/plugins/PluginFolder.h"

#include "platform/system/ProgramPath.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <system_error>

std::string MakeProgramPluginPattern(std::string_view folder, std::string_view mask)
{
    std::string pattern = GetProgramFolder();
    pattern += '/';
    pattern += folder;
    pattern += '/';
    pattern += mask;
    return pattern;
}

std::vector<std::string> ListPluginFiles(const std::string& pattern)
{
    const size_t slash = pattern.rfind('/');
    // A pattern such as "/x.gim" keeps "/" as its folder instead of an empty path.
    const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash == 0 ? 1 : slash);
    const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::vector<std::string> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // A missing or unreadable folder gives an empty list rather than an error.
    if (ec)
        return files;
    for (const auto& entry : it) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        const std::string name = entry.path().filename().string();
        // FNM_PERIOD makes a leading dot match only a literal dot, so "*.gim" skips names that
        // start with a dot.
        if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0)
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string PathExtension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string SlotText(const char* slot, size_t size)
{
    // strnlen stops at `size`, so a slot with no NUL gives all of its bytes, and a null slot gives
    // empty text.
    return slot ? std::string(slot, strnlen(slot, size)) : std::string();
}

int ClampSlotCount(long count, int max)
{
    // Example: a reported count of -3 gives 0, and 300 with max 256 gives 256.
    return count <= 0 ? 0 : count > max ? max : static_cast<int>(count);
}

std::string FilterPattern(std::string_view ext)
{
    return !ext.empty() && ext[0] == '.' ? "*" + std::string(ext) : "*." + std::string(ext);
}

std::string JoinFilterPatterns(const std::vector<std::string>& exts)
{
    std::string out;
    for (const std::string& ext : exts) {
        if (!out.empty())
            out += ';';
        out += FilterPattern(ext);
    }
    return out;
}

std::string WithoutDot(std::string_view ext)
{
    return std::string(!ext.empty() && ext[0] == '.' ? ext.substr(1) : ext);
}
