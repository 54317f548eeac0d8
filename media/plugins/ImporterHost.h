// CImporterHost: finds the importer plug-in for a file among the ".gim" modules of a folder,
// keeps the modules it loaded until it goes, and loads pictures through them: raw images into
// a CImageBuffer, and pictures of any file into a CDib (LoadPicture, with its fallbacks for
// files no importer takes, lives with the drawing parts in media/draw).
//
// Failures come out as 32-bit error numbers (ImportError) thrown as int; the NoThrow forms
// return 0 instead.
#pragma once

#include "plugins/ImagePlugin.h"
#include "platform/system/Module.h"
#include "platform/system/WinTypes.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CImageBuffer;
class CDib;

// The numbers LoadRawImage and LoadPicture throw.
enum ImportError : int32_t {
    kImportErrMemory = -11000,   // memory could not be had
    kImportErrFile = -11001,     // a file operation failed (a fallback could not read the file)
    kImportErrRender = -11002,   // a file that claims a picture format could not be rendered
    kImportErrResource = -11003, // a picture surface could not be made
    kImportErrFailed = -11004,   // a step failed: missing export, bad status or size, lock missed
    kImportErrOther = -11005,    // anything else
    kImportErrCancelled = 7,     // the progress callback cancelled a raw import
};

// How the last picture was made.
enum ImportLoadKind : int32_t {
    kLoadNone = 0,
    kLoadRendered = 2,
    kLoadText = 3,
    kLoadImporter = 4,
    kLoadPlatformBmp = 5,
    kLoadIcon = 6,
};

// A DIB as an importer delivered it, already in a form a DIB section takes: bit count 1, 4,
// 8, 16 (with BI_BITFIELDS masks), 24 or 32; rows bottom-up, padded to 4 bytes.
struct ImportedDib {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colors; // colour table (bit counts up to 8)
    DWORD masks[3] = {0, 0, 0};  // red, green, blue for BI_BITFIELDS
    std::vector<uint8_t> bits;
};

// Takes g_imageLoadLock, waiting at most `timeout` ms (INFINITE: without limit).
bool TakeImageLoadLock(DWORD timeout);

// Calls an importer's data entry (raw or DIB: both have this form) while the caller holds
// g_imageLoadLock, and gives the lock back however the call ends.
int32_t CallImporterDataLocked(ImageRawDataExProcFn proc, const ImageImportArgs& a);

// Sides of a picture an importer may report; larger ones are refused.
inline constexpr int32_t kMaxImportExtent = 65535;

class CImporterHost {
public:
    CImporterHost();
    explicit CImporterHost(const char* pattern);
    virtual ~CImporterHost();
    CImporterHost(const CImporterHost&) = delete;
    CImporterHost& operator=(const CImporterHost&) = delete;

    // The importer progress callback is process-wide; null restores the default, which never
    // cancels. The user value belongs to this host and is handed to the callback.
    void SetProgress(ImageProgressProc callback, intptr_t user);
    static ImageProgressProc GetProgressCallback();

    void SetCropRequest(const RECT* crop, const SIZE* size, const SIZE* secondSize);
    void SetHostValue(int32_t value) { m_hostValue = value; }
    void SetOption1(int32_t value) { m_option1 = value; }
    void SetOption4(int32_t value) { m_option4 = value; }
    int32_t GetFlags() const;

    static void GetExtensions(HMODULE module, std::vector<std::string>& out);
    static void GetDisplayName(HMODULE module, std::string& out);
    static bool SupportsExtension(const std::string& path, HMODULE module);

    bool FindImporter(const std::string& path, std::string& dllPath);
    bool LoadImporter(const std::string& path, const char* dllPath);
    bool QueryRawInfo(const std::string& path, ImageRawInfo* info);
    bool GetCapabilities(const std::string& path);

    void LoadRawImage(const std::string& path, CImageBuffer& image, void* reserved,
                      const char* dllPath, DWORD timeout);
    // 1 only when a picture was loaded: a file no importer takes gives 0 here.
    BOOL LoadRawImageNoThrow(const std::string& path, CImageBuffer& image, void* reserved,
                             const char* dllPath, DWORD timeout);

    // Defined in media/draw (pvx_media_draw).
    void LoadPicture(const std::string& path, CDib& picture, const RECT* rect, const char* dllPath,
                     DWORD timeout);
    BOOL LoadPictureNoThrow(const std::string& path, CDib& picture, const RECT* rect,
                            const char* dllPath, DWORD timeout);

    // The importer step of LoadPicture: the current importer's DIB of the file. Throws
    // CUserException for a failed step (error number 7 kept for a cancel or missed lock).
    void ImportDib(const std::string& path, ImportedDib& out, DWORD timeout);

    void ListExtensions(std::vector<std::string>& out, const std::vector<std::string>* exclude);
    void BuildFilter(std::string& out, bool allFiles, bool showPatterns,
                     const std::vector<std::string>* extraNames,
                     const std::vector<std::string>* extraExtensions,
                     const std::vector<std::string>* exclude);

    static bool IsBmpExtension(const std::string& path);
    static bool IsTextExtension(const std::string& path);
    static bool IsOleRenderable(const std::string& path);
    static bool IsFitToRectExtension(const std::string& path);
    // The process-wide list of types rendered into the caller's rectangle (upper-case, no dot).
    static void SetFitToRectExtensions(std::vector<std::string> extensions);

    // Forgets the process-wide extension cache (tests that swap plug-in folders).
    static void ResetExtensionCache();

    int32_t GetErrorNumber() const { return m_error; }
    bool GetLockMissed() const { return m_lockMissed != 0; }
    bool IsPreSized() const { return m_preSized != 0; }
    int32_t GetLoadKind() const { return m_loadKind; }
    HMODULE GetCurrentImporter() const { return m_current; }
    const std::string& GetPattern() const { return m_pattern; }

private:
    bool ImportRaw(const std::string& path, CImageBuffer& image, void* reserved, const char* dllPath,
                   DWORD timeout);
    ImageImportArgs MakeArgs(const std::string& path, void* reserved, void* pixels,
                             void* palette) const;
    bool ExcludedByList(HMODULE module, const std::vector<std::string>* exclude) const;
    int32_t StoreError(int32_t number);

    int32_t m_error = 0;
    int32_t m_lockMissed = 0;
    HMODULE m_current = nullptr;
    std::string m_pattern;
    intptr_t m_progressUser = 0;
    int32_t m_option1 = 1;
    int32_t m_cropRequest = 0;
    int32_t m_secondSizeSet = 0;
    int32_t m_option4 = 1;
    int32_t m_preSized = 0;
    RECT m_crop{-1, 0, 0, 0};
    SIZE m_size{-1, 0};
    SIZE m_secondSize{};
    int32_t m_hostValue = 0;
    int32_t m_loadKind = kLoadNone;
    std::unordered_map<std::string, HMODULE> m_modules;
};
