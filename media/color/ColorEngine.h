// CColorEngine: the adapter to Develib2's colour matching. It fills the library's image and
// profile records from a ProfileChoice pair and an image, calls the matching and profile
// functions, and names the camera and monitor profile files. The first engine of the process
// starts Develib2 and the last one ends it. Callers hold g_colorEngineLock around every match;
// the engine takes it itself around its profile queries.
#pragma once

#include "media/image/ImageType.h"
#include "media/exif/ProfileChoice.h"
#include "platform/system/ProcessLocks.h"

#include <cstdint>
#include <mutex>
#include <string>

class CFile;
using ColorProgressProc = int32_t (*)(int32_t done, int32_t total, intptr_t user);

// g_colorEngineLock (platform/system/ProcessLocks.h) guards every call into Develib2, whose
// calls must never overlap.

class CColorEngine {
public:
    CColorEngine();
    virtual ~CColorEngine();
    CColorEngine(const CColorEngine&) = delete;
    CColorEngine& operator=(const CColorEngine&) = delete;

    void SetProgress(ColorProgressProc progress, intptr_t user) { m_progress = progress, m_user = user; }
    // Develib2's result of the last match call (0 success, 7 cancelled, ...).
    int32_t GetLastResult() const { return m_lastResult; }

    // Input, display and printer matching of an image in place; true when Develib2 gave 0.
    // Only the 24- and 48-bit RGB and BGR types are matched; others fail without a call.
    virtual bool MatchColors(const ProfileChoice& source, const ProfileChoice& destination,
                             ImageType type, uint8_t* pixels, int width, int height, int stride);
    virtual bool MatchDisplayColors(const ProfileChoice& source, const ProfileChoice& destination,
                                    ImageType type, uint8_t* pixels, int width, int height, int stride);
    virtual bool MatchPrinterColors(const ProfileChoice& source, const ProfileChoice& destination,
                                    ImageType type, uint8_t* pixels, int width, int height, int stride);
    // Writes the profile's bytes at the file's position, unless raw after the header of a
    // single-chunk JPEG APP2 ICC payload; the number of bytes written, 0 on failure.
    virtual int32_t AppendProfileBytes(const ProfileChoice& profile, CFile& file, bool raw);
    // As AppendProfileBytes with the header only for a JPEG target path.
    virtual int32_t AppendProfileForFile(const ProfileChoice& profile, CFile& file,
                                         const std::string& targetPath);
    virtual bool GetProfileBytes(const ProfileChoice& profile, CByteBlob& out);
    // `profiles` is the colour profile folder (GetProfilesFolder, "Profiles" in the home folder).
    // The given profile when it exists, else its "MonitorProfiles" folder (with '/') when that
    // exists, else "".
    virtual std::string GetMonitorProfilePath(const std::string& profiles, const std::string& profilePath);
    // The camera's profile in its "CameraProfiles" folder, for JPEG (kinds 0, 1) or raw
    // (kind 2) pictures, when it exists; else "".
    virtual std::string GetCameraProfilePath(const std::string& profiles, const std::string& model,
                                             int fileKind);

private:
    enum class Entry { Input, Display, Printer };
    bool Match(Entry entry, const ProfileChoice& source, const ProfileChoice& destination,
               ImageType type, uint8_t* pixels, int width, int height, int stride);

    ColorProgressProc m_progress = nullptr;
    intptr_t m_user = 0;
    int32_t m_lastResult = 0;
    std::string m_sourcePath;
    std::string m_destinationPath;
};
