// CExporterHost: lists the exporter plug-ins (".gex" modules of a folder) for a save dialog and
// writes an image buffer through the one that takes the target's extension. Export throws the
// ExportError numbers as int.
#pragma once

#include "plugins/ImagePlugin.h"
#include "platform/system/Module.h"
#include "platform/system/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CImageBuffer;

enum ExportError : int32_t {
    kExportErrMemory = -10000,
    kExportErrNoExporter = -10001, // no exporter lists the extension, or a file operation failed
    kExportErrResource = -10003,
    kExportErrFailed = -10004, // no current exporter, no write entry point, or a non-zero status
    kExportErrOther = -10006,
};

class CExporterHost {
public:
    CExporterHost();
    explicit CExporterHost(const char* pattern);
    virtual ~CExporterHost();
    CExporterHost(const CExporterHost&) = delete;
    CExporterHost& operator=(const CExporterHost&) = delete;

    // The exporter progress callback is process-wide (the export progress dialog sets it before
    // its job starts); null restores the default, which never cancels. Exporters get user 0.
    void SetProgress(ImageProgressProc callback, intptr_t user);
    static ImageProgressProc GetProgressCallback();

    static int32_t GetInfoFlag(HMODULE module, int32_t imageType);
    static void GetDisplayName(HMODULE module, std::string& out);
    // Upper case, without a dot.
    static void GetExtensions(HMODULE module, std::vector<std::string>& out);
    static bool SupportsExtension(const std::string& path, HMODULE module);

    // "name (*.JPG;*.JPEG)|*.JPG;*.JPEG|" for every exporter that takes the type (-1: all),
    // then a final "|".
    void BuildFilter(std::string& out, int32_t imageType);
    // True when some exporter lists the extension (with or without its dot) and takes the type.
    bool FindExporter(int32_t imageType, const std::string& ext);
    // Makes the first exporter that lists the path's extension current; false leaves the
    // previous one current.
    bool LoadExporter(const std::string& path);
    BOOL ExportImage(const std::string& path, CImageBuffer& image, const void* exif, uint32_t exifLength,
                     const void* icc, uint32_t iccLength, const void* tags, uint32_t tagsLength,
                     int32_t jfif);
    // LoadExporter and ExportImage; failures thrown as ExportError.
    void Export(const std::string& path, CImageBuffer& image, const void* exif, uint32_t exifLength,
                const void* icc, uint32_t iccLength, const void* tags, uint32_t tagsLength,
                int32_t jfif);

    static bool IsTiffFile(const std::string& path);

    HMODULE GetCurrentExporter() const { return m_current; }
    const std::string& GetPattern() const { return m_pattern; }

private:
    HMODULE m_current = nullptr;
    std::string m_pattern;
    intptr_t m_progressUser = 0;
};
