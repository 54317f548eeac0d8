// File names at and near the longest Linux takes (255 bytes), in ASCII and in 3-byte Japanese
// characters, for tests of everything that names a file after a user's name.
#pragma once

#include "platform/system/CodePage.h"

#include <algorithm>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Short, at the old limits of the save's temporary (238 and 247 bytes), just over them, and the
// longest.
inline constexpr size_t kLongNameLengths[] = {12, 238, 239, 247, 250, 255};

// A name of exactly `bytes` bytes ending in `ending`: Japanese characters from the start where
// `japanese` says so (a few ASCII letters fill up to the length), else ASCII letters.
inline std::string NameOfLength(size_t bytes, bool japanese, std::string_view ending)
{
    static constexpr std::string_view kCharacter = "写"; // 3 bytes in UTF-8
    std::string name;
    while (japanese && name.size() + kCharacter.size() + ending.size() <= bytes)
        name += kCharacter;
    while (name.size() + ending.size() < bytes)
        name += static_cast<char>('a' + name.size() % 26);
    return name + std::string(ending);
}

// A name a user chooses in a save question, at every length of kLongNameLengths in ASCII and in
// Japanese with the extension, and for each a bare one without it, too long for the extension
// the program adds.
struct ChosenName {
    std::string chosen;
    bool bare = false;
};

inline std::vector<ChosenName> ChosenNames(std::string_view extension)
{
    std::vector<ChosenName> names;
    for (const bool japanese : {false, true}) {
        for (const size_t length : kLongNameLengths)
            names.push_back({NameOfLength(length, japanese, extension)});
        names.push_back({NameOfLength(254, japanese, ""), true});
    }
    return names;
}

// True when `saved` is the name a save of `name` should write: the chosen name itself, or a
// bare one with the extension, cut in whole characters no further than 255 bytes need.
inline bool IsSavedNameOf(const std::string& saved, const ChosenName& name, std::string_view extension)
{
    if (!name.bare)
        return saved == name.chosen;
    if (saved.size() > 255 || !saved.ends_with(extension) || !IsValidUtf8(saved))
        return false;
    const std::string start = saved.substr(0, saved.size() - extension.size());
    return name.chosen.starts_with(start) && start.size() + extension.size() + 3 > 255;
}

// A new folder whose path is exactly `length` bytes, made below `base` one level at a time: a
// path near the longest the system takes (PATH_MAX) cannot be made in one call. Empty when it
// cannot be made.
inline std::string MakeDeepFolder(const std::string& base, size_t length)
{
    constexpr size_t kLevel = 200;
    std::string path = base;
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0 && path.size() + 1 < length) {
        size_t name = std::min(kLevel, length - path.size() - 1);
        if (length - path.size() - 1 - name == 1) // no room for a name of the next level
            --name;
        const std::string level(name, 'd');
        const int next = ::mkdirat(fd, level.c_str(), 0700) == 0
                             ? ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
        path += "/" + level;
    }
    if (fd < 0 || path.size() != length)
        path.clear();
    if (fd >= 0)
        ::close(fd);
    return path;
}
