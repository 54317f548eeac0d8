// Path and file-name handling, file-type tests by extension, folder listing and unique names.
// Paths are UTF-8; the separator is a parameter (the system's own paths use '/').
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr char kPathSeparator = '/';

// The extension (with or without its dot); false and empty when the last dot is missing or lies
// before the last separator.
bool GetFileExt(std::string_view path, std::string& ext, bool withDot = false, char separator = kPathSeparator);
// The text after the last separator, without its extension unless asked; true when not empty.
bool GetFileNamePart(std::string_view path, std::string& name, bool withExt = true, char separator = kPathSeparator);
// The folder part without a trailing separator (empty for a bare name).
bool GetFolderPart(std::string_view path, std::string& folder, char separator = kPathSeparator);
// folder + separator + name; no doubled separator; the name alone for an empty folder.
std::string JoinPath(std::string_view folder, std::string_view name, char separator = kPathSeparator);
// The running program's folder, ending in the separator.
std::string GetModuleFolder();

// True when the name holds any of \ / : , ; * ? " < > |.
bool HasInvalidFileNameChar(std::string_view name);
// The eleven characters as the user is shown them.
std::string_view InvalidFileNameChars();

bool IsTiffName(std::string_view ext);
bool IsTiffFile(std::string_view path);
bool IsBmpFile(std::string_view path);
bool IsJpegFile(std::string_view path);
bool IsZrwFile(std::string_view path);

// The title (without a trailing "<separator><digits>" counter) made unique in the path's folder:
// the title itself when the path does not exist, else the first "title<sep>n" whose file does
// not exist. The result holds no folder; the extension only when asked.
bool MakeUniqueFileName(std::string_view path, std::string& out, bool withExt, char separator = '~');

// Extensions (without dot) of the n-th pattern (1-based) of a filter of "description|pattern|"
// pairs; false when there is no such pattern or it is empty.
bool GetFilterExtensions(const char* filter, int n, std::vector<std::string>& out, char separator = '|');

// The entries of a folder: files (full paths) whose extension is in the list (any with an empty
// list or "*"; compared ignoring case), folders appended to `folders`. Hidden entries skipped;
// order sorted by name so listings are the same on every machine.
bool ListFolder(const std::string& folder, const std::vector<std::string>& extensions,
                std::vector<std::string>& files, std::vector<std::string>& folders);
