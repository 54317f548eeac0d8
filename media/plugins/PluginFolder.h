// What both plug-in hosts share: listing a plug-in folder by its search pattern, extension
// texts of paths, and the defensive reading of the fixed-size text slots plug-ins fill.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// "<program folder>/<folder>/<mask>", the default search pattern of a host.
std::string MakeProgramPluginPattern(std::string_view folder, std::string_view mask);

// The regular files of "<folder>/<mask>" whose names match the mask ignoring letter case
// ("*.gim" takes "JPEG.GIM"), sorted by name so every machine finds plug-ins in one order.
// A pattern without a separator names files of the current folder.
std::vector<std::string> ListPluginFiles(const std::string& pattern);

// ASCII letters upper-cased; other bytes (UTF-8 sequences) kept.
std::string UpperAscii(std::string_view text);

// The text after the last dot of the path's file name, without the dot; empty when the file
// name has no dot (a dot in a folder name does not count).
std::string PathExtension(std::string_view path);

// A slot of `size` bytes as text: up to its first NUL, never past the slot.
std::string SlotText(const char* slot, size_t size);

// A slot count as a plug-in reported it, held to [0, max].
int ClampSlotCount(long count, int max);

// A file-dialog pattern for an extension: "*.TIF" for ".TIF" and for "TIF".
std::string FilterPattern(std::string_view ext);

// The patterns of the extensions joined with ";".
std::string JoinFilterPatterns(const std::vector<std::string>& exts);

// The extension without a leading dot.
std::string WithoutDot(std::string_view ext);
