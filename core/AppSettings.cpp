/*
 * Reads and writes the preference values through the registry store under one "Preference" key,
 * builds the plug-in, reader and thumbnail-sidecar paths from the home folder, and tests files for
 * the document extension and for importability. GetAppSettings holds the one settings object that
 * LoadAppSettings fills and SaveAppSettings writes back. The clipboard functions hand out fixed
 * identifiers, and only once registration has been flagged.
 */
#include "core/AppSettings.h"

#include "media/image/ImageLimits.h"
#include "media/plugins/ExportBlocks.h"
#include "media/plugins/ImporterHost.h"
#include "media/util/ProfileSettings.h"
#include "platform/system/AtomicFile.h"
#include "platform/system/ProgramPath.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The key under which every preference value in this file is read and written, built from the
// "Preference" section name.
std::string PreferenceKey()
{
    return GetSettingsKey(kPreferenceSection);
}

// The cast to unsigned char keeps bytes above 127 out of the negative range that toupper does not
// accept.
std::string ToUpperAscii(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

} // namespace

// A function-local static, made on the first call and shared by every caller for the rest of the
// run.
AppSettings& GetAppSettings()
{
    static AppSettings settings;
    return settings;
}

void LoadAppSettings(HKEY userNameRoot)
{
    AppSettings& s = GetAppSettings();
    const std::string key = PreferenceKey();
    std::string name;
    // A failed read leaves the name empty rather than keeping an earlier value. Only "UserName"
    // uses the caller's root; every other value uses HKEY_NONE.
    s.userName = RegReadString(userNameRoot, key, "UserName", &name) ? name : std::string();
    // Reset to 1 on every load and never read from the store, although SaveAppSettings writes it.
    s.hiFiImage = 1;
    s.showDateTime = RegReadInt(HKEY_NONE, key, "ShowDateTime", 1);
    s.attachPlayer = RegReadInt(HKEY_NONE, key, "AttachPlayer", 0);
    s.resizeMailImage = RegReadInt(HKEY_NONE, key, "ResizeMailImage", 0);
}

void SaveAppSettings(HKEY userNameRoot)
{
    const AppSettings& s = GetAppSettings();
    const std::string key = PreferenceKey();
    // The machine root is not writable on Linux: the registry store sends this write to the
    // user's overlay, which is read first, so the name survives the next start.
    RegWriteString(userNameRoot, key, "UserName", s.userName);
    RegWriteInt(HKEY_NONE, key, "HiFiImage", s.hiFiImage);
    RegWriteInt(HKEY_NONE, key, "ShowDateTime", s.showDateTime);
    RegWriteInt(HKEY_NONE, key, "AttachPlayer", s.attachPlayer);
    RegWriteInt(HKEY_NONE, key, "ResizeMailImage", s.resizeMailImage);
}

int32_t GetCompressionSetting()
{
    // Read from the store on each call rather than kept in AppSettings.
    return RegReadInt(HKEY_LOCAL_MACHINE, PreferenceKey(), "Compression", kDefaultCompression);
}

std::string GetWebSiteURL()
{
    std::string url;
    // A value that is present but empty counts as missing, so both cases give the built-in
    // address.
    if (!RegReadString(HKEY_LOCAL_MACHINE, PreferenceKey(), "URL", &url) || url.empty())
        return std::string(kDefaultWebSiteUrl);
    return url;
}

std::string GetImporterSearchPath()
{
    return GetHomePath() + "Importer/*.gim";
}

std::string GetExporterSearchPath()
{
    return GetHomePath() + "Exporter/*.gex";
}

std::string MakeImporterPattern()
{
    // Joins path parts onto GetHomeFolder, whereas the two search paths above concatenate onto
    // GetHomePath; the importer host is given this form.
    return (fs::path(GetHomeFolder()) / "Importer" / "*.gim").string();
}

std::string GetReaderFolder()
{
    return (fs::path(GetHomeFolder()) / "Reader").string();
}

std::string GetThumbnailSidecarPath(const std::string& picturePath)
{
    const fs::path path(picturePath);
    // "/pics/IMG_01.JPG" gives "/pics/IMG_01.THM". Only the last extension goes, so "a.b.jpg"
    // gives "a.b.THM", and a bare "IMG_01.JPG" gives "IMG_01.THM".
    return (path.parent_path() / path.stem()).string() + ".THM";
}

bool WriteThumbnailSidecar(const std::string& picturePath, std::string_view bytes)
{
    // Empty data counts as success and leaves any existing sidecar as it is.
    if (bytes.empty())
        return true;
    // Replaced in one step, so a failed write keeps the sidecar that was there. The name is the
    // program's own: a link found under it is replaced, never written through.
    return WriteFileAtomically(GetThumbnailSidecarPath(picturePath), bytes, 0644, LinkAtTarget::Replace);
}

bool WriteThumbnailSidecarFromImage(const CImageBuffer& picture, const std::string& picturePath)
{
    SIZE size{};
    // The size is filled by the call and not used here. An empty thumbnail reaches
    // WriteThumbnailSidecar as empty bytes, which returns true without writing.
    const std::vector<uint8_t> thumbnail = CreateExifThumbnail(picture, size);
    return WriteThumbnailSidecar(
        picturePath, std::string_view(reinterpret_cast<const char*>(thumbnail.data()), thumbnail.size()));
}

void RemoveThumbnailSidecar(const std::string& picturePath)
{
    std::error_code ec;
    // With the error_code overload, a missing sidecar or a failed removal throws nothing and is
    // not reported.
    fs::remove(GetThumbnailSidecarPath(picturePath), ec);
}

bool IsPVXFile(std::string_view path)
{
    const std::string ext = fs::path(path).extension().string();
    // extension() keeps the dot, which substr(1) drops. "doc.pvx" gives "PVX" and is true; "pvx"
    // and the dot-file ".pvx" have no extension, so both are false.
    return ext.size() > 1 && ToUpperAscii(ext.substr(1)) == "PVX";
}

namespace {

bool DescribeImportable(const std::string& path, ImageRawInfo* info)
{
    // A new importer host is built on each call and is destroyed when the call returns.
    CImporterHost host(MakeImporterPattern().c_str());
    return host.QueryRawInfo(path, info);
}

} // namespace

bool CanImportFile(const std::string& path)
{
    ImageRawInfo info{};
    return DescribeImportable(path, &info);
}

bool IsImportableImageFile(const std::string& path)
{
    ImageRawInfo info{};
    // The size check runs only when the importer described the file, since QueryRawInfo is what
    // fills the width and height.
    return DescribeImportable(path, &info) && IsImageSizeValid(info.width, info.height);
}

namespace {

// Identifiers as the platform hands out registered formats: from 0xC000 upwards.
constexpr uint32_t kFirstRegisteredFormat = 0xC000;
// These are fixed values, not ones obtained from a platform registration, so repeated registration
// returns the same four.
constexpr std::array<uint32_t, 4> kFormatIds = {kFirstRegisteredFormat, kFirstRegisteredFormat + 1,
                                                kFirstRegisteredFormat + 2, kFirstRegisteredFormat + 3};
// Only a flag: it is set once and never cleared, and it decides whether lookups answer with an
// identifier or 0.
std::atomic<bool> g_formatsRegistered{false};

} // namespace

const std::array<uint32_t, 4>& RegisterClipboardFormats()
{
    g_formatsRegistered.store(true);
    return kFormatIds;
}

uint32_t GetClipboardFormat(ClipboardFormat format)
{
    // The enum's values 0 to 3 index kFormatIds directly, so the enum order must match the array
    // order.
    return g_formatsRegistered.load() ? kFormatIds[static_cast<size_t>(format)] : 0;
}

uint32_t FindClipboardFormat(std::string_view name)
{
    // The position of the matching name picks the identifier, so kClipboardFormatNames and
    // kFormatIds must stay in the same order. A known name still gives 0 before registration.
    for (size_t i = 0; i < kClipboardFormatNames.size(); ++i)
        if (kClipboardFormatNames[i] == name)
            return g_formatsRegistered.load() ? kFormatIds[i] : 0;
    return 0;
}
