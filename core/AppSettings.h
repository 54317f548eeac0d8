// The process-wide preferences of the authoring program and the paths that the document core
// and the user interface share: the home folder and the plug-in, profile and reader folders
// below it, ".THM" thumbnail sidecars, the message-document extension test and the four
// registered clipboard formats.
#pragma once

#include "media/util/HomeFolder.h"
#include "platform/system/Registry.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CImageBuffer;

// Loaded at start-up (LoadAppSettings), saved at exit (SaveAppSettings).
struct AppSettings {
    std::string userName; // "UserName", machine root (the user's overlay takes the write)
    int32_t hiFiImage = 1; // "HiFiImage": never read, always 1
    int32_t showDateTime = 1; // "ShowDateTime"
    int32_t attachPlayer = 0; // "AttachPlayer": mail attaches the reader program
    int32_t resizeMailImage = 0; // "ResizeMailImage": mail sends a reduced copy
};

inline constexpr std::string_view kPreferenceSection = "Preference";
inline constexpr int32_t kDefaultCompression = 95;
inline constexpr std::string_view kDefaultWebSiteUrl = "https://www.pelora.example/velostra/";
inline constexpr std::string_view kDocumentExtension = ".pvx";

AppSettings& GetAppSettings();
// `userNameRoot` is where "UserName" lives: the machine root for the authoring program, the
// user's own root for the reader; every other value is under the default root.
void LoadAppSettings(HKEY userNameRoot = HKEY_LOCAL_MACHINE);
void SaveAppSettings(HKEY userNameRoot = HKEY_LOCAL_MACHINE);

// "Compression" (machine root): JPEG quality of stored main images and exports.
int32_t GetCompressionSetting();
// "URL" (machine root), or the built-in address when it is empty.
std::string GetWebSiteURL();

// The home folder (GetHomePath, GetHomeFolder) and the profile folder (GetProfilesFolder)
// are the media layer's, which the colour matching shares: media/util/HomeFolder.h.
std::string GetImporterSearchPath(); // home + "Importer/*.gim"
std::string GetExporterSearchPath(); // home + "Exporter/*.gex"
std::string MakeImporterPattern();
std::string GetReaderFolder(); // home + "Reader"

// "<folder>/<name without extension>.THM" of a picture path.
std::string GetThumbnailSidecarPath(const std::string& picturePath);
// Replaces the sidecar of `picturePath` with `bytes` (a link under the sidecar's name is
// replaced, not followed); nothing happens for empty data. False when the sidecar could not
// be written.
bool WriteThumbnailSidecar(const std::string& picturePath, std::string_view bytes);
// Writes the picture's 160 x 120 EXIF thumbnail as the sidecar; nothing when no thumbnail
// can be made. False when the sidecar could not be written.
bool WriteThumbnailSidecarFromImage(const CImageBuffer& picture, const std::string& picturePath);
// Deletes the sidecar; a missing one is no failure.
void RemoveThumbnailSidecar(const std::string& picturePath);

// True when the path's extension, ignoring case, is "pvx".
bool IsPVXFile(std::string_view path);

// True when an importer among the plug-ins of MakeImporterPattern describes the file.
bool CanImportFile(const std::string& path);
// CanImportFile, and the picture's size passes IsImageSizeValid (8..3840 pixels each way).
bool IsImportableImageFile(const std::string& path);

// The four registered clipboard formats, in registration order. Only the path list is read
// anywhere; nothing puts data in the other three.
enum class ClipboardFormat { FileCopy = 0, FileCut, Folder, PathList };
inline constexpr std::array<std::string_view, 4> kClipboardFormatNames = {
    "VarosenKezFileCopyCF", "VarosenKezFileCutCF", "VarosenKezFolderCF", "VarosenKezPathListCF"};

// Registers the four formats in order (repeating it keeps the identifiers) and returns them.
const std::array<uint32_t, 4>& RegisterClipboardFormats();
// The identifier of a format, 0 before RegisterClipboardFormats.
uint32_t GetClipboardFormat(ClipboardFormat format);
// The identifier of a registered format name, or 0 for an unknown one.
uint32_t FindClipboardFormat(std::string_view name);
