// File names near the longest a folder takes. A name the program makes from a user's name and a
// part of its own (a temporary's mark, a picture's number, a completed extension) keeps within
// the folder's limit by cutting the user's part, in whole characters: Linux takes names of up to
// 255 bytes, and a name the user could give a file must never make the program's name too long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What Linux file systems take when a folder cannot be asked.
inline constexpr size_t kDefaultFileNameLimit = 255;

// The longest file name, in bytes, that `folder` takes (an empty folder is the current one).
size_t GetFileNameLimit(const std::string& folder);
// The same for the folder open as `folderFd`.
size_t GetFileNameLimitAt(int folderFd);

// The longest start of `name` that leaves `reserve` bytes of `limit` free and ends on a
// UTF-8 character boundary: `name` itself when it fits.
std::string_view FitFileNamePart(std::string_view name, size_t reserve, size_t limit);

// `path` with `suffix` added to its file name; the name is cut first when the folder's limit
// leaves no room for the suffix.
std::string AppendToFileName(const std::string& path, std::string_view suffix);

// A hash of a name that is the same in every build and run, for marks that must be found again.
uint64_t StableNameHash(std::string_view name);
