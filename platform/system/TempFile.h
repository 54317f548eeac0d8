// Temporary files and folders. Files get unique names from mkstemp in the temporary folder
// ($TMPDIR, else /tmp) with the system's prefixes; where a fixed name is needed it goes into
// a folder private to the user (mode 0700), so no other user can plant or read it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

// Creates a new empty file "<folder>/<prefix>XXXXXX<suffix>" (mode 0600), exclusively: never
// through a link planted under that name. An empty folder means the temporary folder. Nullopt
// when it can't be made.
std::optional<TempFile> CreateTempFile(std::string_view prefix, const std::string& folder = {},
                                       std::string_view suffix = ".tmp");

// As CreateTempFile, in the folder open as `folderFd`; `path` gets the file's name alone. Made
// relative to the folder, the file is bound only by the longest name the folder takes, however
// long the folder's own path.
std::optional<TempFile> CreateTempFileAt(int folderFd, std::string_view prefix, std::string_view suffix = ".tmp");

// As CreateTempFile, but the file is closed and only its path is returned.
std::optional<std::string> CreateTempFileName(std::string_view prefix, const std::string& folder = {},
                                              std::string_view suffix = ".tmp");

// A new folder "<folder>/<prefix>XXXXXX" of mode 0700, unique to this call (`folder` empty: the
// temporary folder).
std::optional<std::string> CreatePrivateTempFolder(std::string_view prefix, const std::string& folder = {});

// True when `name` (no folder) is one CreatePrivateTempFolder gives with `prefix`: the prefix and
// its six unique letters, nothing else.
bool IsPrivateTempFolderName(std::string_view name, std::string_view prefix);

// Makes `folder` (its parent must exist) a folder of this user's that no one else can enter
// (mode 0700) when it is missing, and tightens its mode when it is there. False when that name
// is anything else: a link, a file, another user's folder.
bool MakeUserPrivateFolder(const std::string& folder);

// Opens `path` as a folder only when its last name is a real folder, not a link to one, that
// belongs to this user and that no one else may enter (mode 0700): a name that another user could
// have planted or pointed elsewhere is never taken for one of ours. The descriptor (the caller
// closes it), or -1.
int OpenOwnPrivateFolder(const std::string& path);

// Removes `path` with everything in it when it is such a folder of this user's, working relative
// to the folder's descriptor and following no link inside it. False when it is not one or not all
// of it could be removed.
bool RemoveOwnPrivateFolder(const std::string& path);

// The user's own folder "<temp folder>/Pelora-<uid>" (mode 0700) for files with fixed names.
// Refused (nullopt) when that name exists as anything but a folder of this user.
std::optional<std::string> GetUserPrivateTempFolder();

// A folder of one run for files with fixed names that other programs are given (a help page):
// made on first use under the temporary folder with a unique name and mode 0700, so no other
// user can plant, swap or read what is in it. The folder and its files go with the object.
class CRunFolder {
public:
    explicit CRunFolder(std::string prefix) : m_prefix(std::move(prefix)) {}
    ~CRunFolder();
    CRunFolder(const CRunFolder&) = delete;
    CRunFolder& operator=(const CRunFolder&) = delete;

    // Writes `bytes` as the file `name` (no folders in it), replacing an earlier file of that
    // name; never follows a link. The file's path, or nullopt when it could not be written.
    std::optional<std::string> WriteFile(std::string_view name, std::span<const uint8_t> bytes);
    // The folder; empty before the first file.
    const std::string& GetPath() const { return m_path; }
    void Remove();

private:
    bool IsOurs() const;

    std::string m_prefix;
    std::string m_path;
};
