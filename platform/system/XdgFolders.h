// The user's base folders as the XDG Base Directory and user-dirs rules name them, in one place
// so that every module agrees on where the settings, caches and desktop entries lie.
// An environment value counts only when it is an absolute path; the defaults lie under $HOME,
// which counts only when absolute too. A folder neither gives is empty: the caller then keeps
// nothing there rather than writing relative to whatever folder the program runs in.
// Header-only, so the camera library, which links nothing of ours, finds its folders the same way.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace xdgdetail {

inline std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// A user-dirs.dirs value: "$HOME/<path>" or "/<path>" in double quotes, with the shell's
// backslash escapes; nullopt for any other form, which the rules do not allow.
inline std::optional<std::string> UserDirValue(const std::string& quoted, const std::string& home)
{
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return std::nullopt;
    std::string value;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 2 < quoted.size())
            ++i;
        value += quoted[i];
    }
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
        if (home.empty())
            return std::nullopt;
        return home + value.substr(5);
    }
    if (value.empty() || value[0] != '/')
        return std::nullopt;
    return value;
}

inline std::string EnvOrUnderHome(const char* name, const char* belowHome)
{
    std::string folder = AbsoluteEnv(name);
    if (!folder.empty())
        return folder;
    const std::string home = AbsoluteEnv("HOME");
    return home.empty() ? std::string() : home + belowHome;
}

} // namespace xdgdetail

// $HOME.
inline std::string XdgHomeFolder()
{
    return xdgdetail::AbsoluteEnv("HOME");
}

// $XDG_CONFIG_HOME, else ~/.config.
inline std::string XdgConfigHome()
{
    return xdgdetail::EnvOrUnderHome("XDG_CONFIG_HOME", "/.config");
}

// $XDG_DATA_HOME, else ~/.local/share.
inline std::string XdgDataHome()
{
    return xdgdetail::EnvOrUnderHome("XDG_DATA_HOME", "/.local/share");
}

// $XDG_CACHE_HOME, else ~/.cache.
inline std::string XdgCacheHome()
{
    return xdgdetail::EnvOrUnderHome("XDG_CACHE_HOME", "/.cache");
}

// $XDG_RUNTIME_DIR; it has no default.
inline std::string XdgRuntimeDir()
{
    return xdgdetail::AbsoluteEnv("XDG_RUNTIME_DIR");
}

// The absolute entries of $XDG_DATA_DIRS in their order, else /usr/local/share and /usr/share.
inline std::vector<std::string> XdgDataDirs()
{
    std::vector<std::string> folders;
    const char* value = std::getenv("XDG_DATA_DIRS");
    const std::string dirs = value ? value : "";
    size_t start = 0;
    while (start < dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (dirs[start] == '/' && end > start)
            folders.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
    if (folders.empty())
        folders = {"/usr/local/share", "/usr/share"};
    return folders;
}

enum class XdgUserDir { Music, Pictures };

// The folder user-dirs.dirs (in the config folder) names for the kind, else its usual name
// under the home folder (~/Music, ~/Pictures). The folder need not exist.
inline std::string XdgUserFolder(XdgUserDir kind)
{
    const std::string home = XdgHomeFolder();
    const std::string key = kind == XdgUserDir::Music ? "XDG_MUSIC_DIR" : "XDG_PICTURES_DIR";
    const std::string config = XdgConfigHome();
    std::optional<std::string> folder;
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::string line;
        // The last valid line for the key holds, as when the shell reads the file.
        while (std::getline(in, line)) {
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line.compare(start, key.size() + 1, key + "=") != 0)
                continue;
            std::string value = line.substr(start + key.size() + 1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
                value.pop_back();
            if (auto parsed = xdgdetail::UserDirValue(value, home))
                folder = std::move(parsed);
        }
    }
    if (folder)
        return *folder;
    if (home.empty())
        return {};
    return home + (kind == XdgUserDir::Music ? "/Music" : "/Pictures");
}
