/*
 * Adapts images and profile choices to Develib2's records and calls its matching and profile
 * functions. A process-wide count of live engines, under its own mutex, starts the library with
 * the first engine and ends it with the last. Match checks the image type and the 16-bit sizes,
 * fills a DSCImage and a DSCProfilePair, then calls the input, display or printer entry under
 * g_colorEngineLock. The three public match methods only choose that entry. Profile bytes come
 * from a size query followed by a data query. Camera and monitor profile paths are built under the
 * profiles folder and returned only when they exist.
 */
#include "media/color/ColorEngine.h"

#include "camlib/Develib2.h"
#include "media/color/ColorSettings.h"
#include "media/plugins/ExportBlocks.h"
#include "platform/archive/File.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Guards only g_engineCount; the constructor and destructor take g_colorEngineLock after this one.
std::mutex g_stateMutex;
// Counts live CColorEngine objects. Copying is deleted, so each construction is matched by exactly
// one destruction.
int g_engineCount = 0;

// Written before the profile when AppendProfileBytes is not raw; its 14 bytes are added to the
// returned count.
constexpr uint8_t kApp2Header[14] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};

// A camera model from EXIF as one file-name component: separators become '_'; a name that
// could still climb out of the folder, or is empty, gives "".
std::string SafeModelName(const std::string& model)
{
    std::string name;
    for (char c : model) {
        // A model with an embedded NUL is refused outright, so "QV-10\0x" gives "".
        if (c == '\0')
            return {};
        name += (c == '/' || c == '\\') ? '_' : c;
    }
    // The check runs after the replacement: "../CameraProfiles/QV-10" becomes
    // "..__CameraProfiles_QV-10", which still holds ".." and is refused, as is any name with two
    // dots in a row.
    if (name.empty() || name.find("..") != std::string::npos)
        return {};
    return name;
}

bool IsFile(const std::string& path)
{
    // The error_code overload gives false instead of throwing; an empty path is false without a
    // query.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

} // namespace

CColorEngine::CColorEngine()
{
    std::lock_guard lock(g_stateMutex);
    // Post-increment, so only the step from 0 to 1 starts the library.
    if (g_engineCount++ == 0) {
        std::lock_guard engine(g_colorEngineLock);
        DevelibInit();
    }
}

CColorEngine::~CColorEngine()
{
    std::lock_guard lock(g_stateMutex);
    // Pre-decrement, so only the step from 1 to 0 ends it.
    if (--g_engineCount == 0) {
        std::lock_guard engine(g_colorEngineLock);
        DevelibEnd();
    }
}

bool CColorEngine::Match(Entry entry, const ProfileChoice& source, const ProfileChoice& destination,
                         ImageType type, uint8_t* pixels, int width, int height, int stride)
{
    DSCImage image{};
    switch (type) {
    case kImageTypeBgr24: image.layout = 1, image.depth = 0; break;
    case kImageTypeBgr48: image.layout = 1, image.depth = 4; break;
    case kImageTypeRgb24: image.layout = 0, image.depth = 0; break;
    case kImageTypeRgb48: image.layout = 0, image.depth = 4; break;
    default:
        // Recording the error here lets GetLastResult report the refusal even though the library
        // was never called.
        m_lastResult = DSC_ERR_MATCHING;
        return false;
    }
    // The record's sizes are 16-bit: a larger image is refused rather than cut.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF || stride < 0 || stride > 0xFFFF) {
        m_lastResult = DSC_ERR_MATCHING;
        return false;
    }
    image.pixels = pixels;
    image.byteOrder = 0x4949;
    image.width = uint16_t(width);
    image.height = uint16_t(height);
    image.stride = uint16_t(stride);

    DSCProfilePair pair{};
    pair.sourceId = MapProfileKind(source.GetKind());
    // Embedded bytes win over a path; with neither, the source is described by its mapped id
    // alone.
    if (source.HasBytes()) {
        pair.sourceBytes = source.GetBytes().GetData().data();
        pair.sourceByteCount = uint32_t(source.GetBytes().GetLength());
    } else if (source.HasPath()) {
        // The pair holds only c_str, so the string lives in a member through the library call; the
        // next Match overwrites it.
        m_sourcePath = source.GetPath();
        pair.sourcePath = m_sourcePath.c_str();
    }
    // The destination is given by id and an optional path, never by bytes.
    pair.destinationId = MapProfileKind(destination.GetKind());
    if (destination.HasPath()) {
        m_destinationPath = destination.GetPath();
        pair.destinationPath = m_destinationPath.c_str();
    }

    // The records are built before the lock is taken, so only the library call is serialised.
    std::lock_guard lock(g_colorEngineLock);
    switch (entry) {
    case Entry::Input: m_lastResult = DSCColorMatchingExec(0, &image, pair, m_progress, m_user); break;
    case Entry::Display: m_lastResult = DSCDisplayColorMatchingExec(0, &image, pair, m_progress, m_user); break;
    case Entry::Printer: m_lastResult = DSCPrinterColorMatchingExec(0, &image, pair, m_progress, m_user); break;
    }
    // Any nonzero code stays in m_lastResult; for example, 7 when the progress callback cancels.
    return m_lastResult == 0;
}

bool CColorEngine::MatchColors(const ProfileChoice& source, const ProfileChoice& destination,
                               ImageType type, uint8_t* pixels, int width, int height, int stride)
{
    return Match(Entry::Input, source, destination, type, pixels, width, height, stride);
}

bool CColorEngine::MatchDisplayColors(const ProfileChoice& source, const ProfileChoice& destination,
                                      ImageType type, uint8_t* pixels, int width, int height, int stride)
{
    return Match(Entry::Display, source, destination, type, pixels, width, height, stride);
}

bool CColorEngine::MatchPrinterColors(const ProfileChoice& source, const ProfileChoice& destination,
                                      ImageType type, uint8_t* pixels, int width, int height, int stride)
{
    return Match(Entry::Printer, source, destination, type, pixels, width, height, stride);
}

bool CColorEngine::GetProfileBytes(const ProfileChoice& profile, CByteBlob& out)
{
    const int id = MapProfileKind(profile.GetKind());
    // Without a path, the library is asked by id alone.
    const char* path = profile.HasPath() ? profile.GetPath().c_str() : nullptr;
    std::lock_guard lock(g_colorEngineLock);
    uint32_t size = 0;
    // A failing query or a zero size returns false and leaves out unchanged.
    if (DSCGetProfileSize(id, path, &size) != 0 || size == 0)
        return false;
    std::vector<uint8_t> bytes(size);
    if (DSCGetProfileData(id, path, bytes.data()) != 0)
        return false;
    out.SetData(bytes);
    return true;
}

int32_t CColorEngine::AppendProfileBytes(const ProfileChoice& profile, CFile& file, bool raw)
{
    CByteBlob bytes;
    if (!GetProfileBytes(profile, bytes))
        return 0;
    // Example: an N-byte profile written with the header produces 14 + N bytes and returns N + 14;
    // written raw, it produces and returns N.
    if (!raw)
        file.Write(kApp2Header, sizeof(kApp2Header));
    file.Write(bytes.GetData().data(), UINT(bytes.GetLength()));
    return bytes.GetLength() + (raw ? 0 : int32_t(sizeof(kApp2Header)));
}

int32_t CColorEngine::AppendProfileForFile(const ProfileChoice& profile, CFile& file,
                                           const std::string& targetPath)
{
    // Only a target whose image file type is JPEG gets the header.
    return AppendProfileBytes(profile, file, GetImageFileType(targetPath) != kExifSourceJpeg);
}

std::string CColorEngine::GetMonitorProfilePath(const std::string& profiles, const std::string& profilePath)
{
    if (IsFile(profilePath))
        return profilePath;
    if (profiles.empty())
        return {};
    // Example: profiles "/h/Profiles" gives "/h/Profiles/MonitorProfiles/", including the trailing
    // '/', when that folder exists.
    const std::string folder = (std::filesystem::path(profiles) / "MonitorProfiles").string() + "/";
    return IsFolder(folder) ? folder : std::string();
}

std::string CColorEngine::GetCameraProfilePath(const std::string& profiles, const std::string& model,
                                               int fileKind)
{
    // Kinds 0 and 1 take the JPEG suffix and kind 2 the raw one; any other kind gives "".
    const char* suffix = fileKind == 0 || fileKind == 1 ? "_jprof.icc" : fileKind == 2 ? "_rprof.icc" : nullptr;
    const std::string name = SafeModelName(model);
    if (!suffix || name.empty() || profiles.empty())
        return {};
    // Example: "QV-10" with kind 2 gives <profiles>/CameraProfiles/QV-10_rprof.icc, returned only
    // if that regular file exists.
    const std::string path = (std::filesystem::path(profiles) / "CameraProfiles" / (name + suffix)).string();
    return IsFile(path) ? path : std::string();
}
