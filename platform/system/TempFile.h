// Temporary files and folders. Files get unique names from mkstemp in the temporary folder
// ($TMPDIR, else /tmp) with the system's prefixes; where a fixed name is needed it goes into
// a folder private to the user (mode 0700), so no other user can plant or read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kTempPrefixRaw = "Raw"; // image storage
inline constexpr std::string_view kTempPrefixExport = "Exp"; // exports over their source, recordings
inline constexpr std::string_view kTempPrefixMail = "afx"; // mail copies

// $TMPDIR when it names an absolute path, else /tmp; no trailing separator.
std::string GetTempFolder();

struct TempFile {
    int fd = -1; // open for reading and writing; the caller closes it
    std::string path;
};

// Creates a new empty file "<folder>/<prefix>XXXXXX.tmp" (mode 0600). An empty folder means the
// temporary folder. Nullopt when it can't be made.
std::optional<TempFile> CreateTempFile(std::string_view prefix, const std::string& folder = {});

// As CreateTempFile, but the file is closed and only its path is returned.
std::optional<std::string> CreateTempFileName(std::string_view prefix, const std::string& folder = {});

// A new folder "<temp folder>/<prefix>XXXXXX" of mode 0700, unique to this call.
std::optional<std::string> CreatePrivateTempFolder(std::string_view prefix);

// The user's own folder "<temp folder>/Pelora-<uid>" (mode 0700) for files with fixed names.
// Refused (nullopt) when that name exists as anything but a folder of this user.
std::optional<std::string> GetUserPrivateTempFolder();
