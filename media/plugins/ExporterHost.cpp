/*
 * Finds exporter plug-in modules that match m_pattern and writes an image through one of them.
 * Each listing method loads every matching module, asks it for its info flag, display name or
 * extensions, and frees it again. LoadExporter keeps the first module that lists the target's
 * extension as m_current. ExportImage calls it through the widest write entry point it exports,
 * falling back through three narrower ones. Export runs both and turns every failure into an
 * ExportError number thrown as int32_t. The progress callback lives in one atomic shared by all
 * hosts, so setting it on one host changes what every host hands its exporter.
 */
#include "media/plugins/ExporterHost.h"

#include "media/image/ImageBuffer.h"
#include "media/plugins/PluginFolder.h"
#include "platform/archive/Exceptions.h"
#include "platform/system/ModuleResource.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace {

// Default progress callback: it returns 0 for every call and never cancels, so exporters always
// receive a callable pointer.
int32_t NeverCancel(int32_t, int32_t, intptr_t) { return 0; }

// Shared by every CExporterHost. It is atomic so a setter on one thread and an export on another
// each read a whole pointer.
std::atomic<ImageProgressProc> g_exportProgress{&NeverCancel};

} // namespace

CExporterHost::CExporterHost() : m_pattern(MakeProgramPluginPattern("Exporter", "*.gex")) {}

// A null pattern keeps the default built by the delegated constructor.
CExporterHost::CExporterHost(const char* pattern) : CExporterHost()
{
    if (pattern)
        m_pattern = pattern;
}

// Only m_current outlives a call. Modules loaded for listing are freed inside the loop that loaded
// them.
CExporterHost::~CExporterHost()
{
    if (m_current)
        FreeModule(m_current);
}

void CExporterHost::SetProgress(ImageProgressProc callback, intptr_t user)
{
    // Null is stored as NeverCancel, so GetProgressCallback never returns null. m_progressUser is
    // kept, but ExportImage passes user 0.
    g_exportProgress.store(callback ? callback : &NeverCancel);
    m_progressUser = user;
}

ImageProgressProc CExporterHost::GetProgressCallback()
{
    return g_exportProgress.load();
}

int32_t CExporterHost::GetInfoFlag(HMODULE module, int32_t imageType)
{
    // A module without ExportInfoProc reports 0 for every type. FindExporter then never picks it,
    // and BuildFilter lists it only for type -1.
    auto infoProc = module ? GetModuleFunction<ExportInfoProcFn>(module, "ExportInfoProc") : nullptr;
    return infoProc ? infoProc(imageType) : 0;
}

void CExporterHost::GetDisplayName(HMODULE module, std::string& out)
{
    // Cleared first, so every early return leaves an empty name.
    out.clear();
    if (!module)
        return;
    // ExportNameProc wins only when it returns non-zero. Otherwise the module's display-name
    // string resource is used, and a missing string gives an empty name.
    if (auto nameProc = GetModuleFunction<ExportNameProcFn>(module, "ExportNameProc")) {
        char name[kExportNameSize] = {};
        if (nameProc(name) != 0) {
            out = SlotText(name, sizeof name);
            return;
        }
    }
    out = LoadModuleString(module, kPluginDisplayNameString).value_or(std::string());
}

void CExporterHost::GetExtensions(HMODULE module, std::vector<std::string>& out)
{
    if (!module)
        return;
    // Results are appended to `out`, which is not cleared. The zeroed slots and the count passed
    // through ClampSlotCount with kMaxExtSlots bound what is read.
    if (auto extProc = GetModuleFunction<ExportExtProcFn>(module, "ExportExtProc")) {
        char slots[kMaxExtSlots][kExtSlotSize] = {};
        const int n = ClampSlotCount(extProc(slots), kMaxExtSlots);
        for (int i = 0; i < n; ++i)
            out.push_back(UpperAscii(WithoutDot(SlotText(slots[i], kExtSlotSize))));
        // Only a positive count ends the search; a proc that reports none falls through to the
        // resource table.
        if (n > 0)
            return;
    }
    auto rows = FindModuleResource(module, kExportInfoResource, kExtInfoResourceId);
    if (!rows)
        return;
    // The count rounds down, so trailing bytes shorter than one ExtInfoRecord are ignored; 2.5
    // records' worth of bytes gives 2 rows.
    const size_t count = rows->size() / sizeof(ExtInfoRecord);
    for (size_t i = 0; i < count; ++i) {
        const char* row = reinterpret_cast<const char*>(rows->data()) + i * sizeof(ExtInfoRecord);
        out.push_back(UpperAscii(WithoutDot(SlotText(row + offsetof(ExtInfoRecord, ext), sizeof(ExtInfoRecord::ext)))));
    }
}

bool CExporterHost::SupportsExtension(const std::string& path, HMODULE module)
{
    // Matches only when the upper-cased PathExtension text equals one listed entry exactly; the
    // list entries are upper case without a dot.
    const std::string ext = UpperAscii(PathExtension(path));
    std::vector<std::string> list;
    GetExtensions(module, list);
    return std::find(list.begin(), list.end(), ext) != list.end();
}

void CExporterHost::BuildFilter(std::string& out, int32_t imageType)
{
    out.clear();
    for (const std::string& file : ListPluginFiles(m_pattern)) {
        HMODULE module = LoadModule(file);
        if (!module)
            continue;
        // With -1 every loadable module is listed, even one without ExportInfoProc.
        if (imageType == -1 || GetInfoFlag(module, imageType) != 0) {
            std::string name;
            std::vector<std::string> exts;
            GetDisplayName(module, name);
            GetExtensions(module, exts);
            const std::string list = JoinFilterPatterns(exts);
            out += name + " (" + list + ")|" + list + "|";
        }
        FreeModule(module);
    }
    // The extra '|' after the last "name|patterns|" pair ends the filter with a double bar.
    out += '|';
}

bool CExporterHost::FindExporter(int32_t imageType, const std::string& ext)
{
    // Normalised like the listed entries, so "jpg" and ".JPG" both match "JPG".
    const std::string wanted = UpperAscii(WithoutDot(ext));
    bool found = false;
    for (const std::string& file : ListPluginFiles(m_pattern)) {
        HMODULE module = LoadModule(file);
        if (!module)
            continue;
        std::vector<std::string> exts;
        GetExtensions(module, exts);
        // `found` is recomputed per module. The extension must be listed and the type taken by the
        // same module.
        found = std::find(exts.begin(), exts.end(), wanted) != exts.end() && GetInfoFlag(module, imageType) != 0;
        FreeModule(module);
        if (found)
            break;
    }
    return found;
}

bool CExporterHost::LoadExporter(const std::string& path)
{
    // The first module in ListPluginFiles order that lists the extension wins.
    for (const std::string& file : ListPluginFiles(m_pattern)) {
        HMODULE module = LoadModule(file);
        if (!module)
            continue;
        if (SupportsExtension(path, module)) {
            // The previous exporter is freed only once a replacement is found, so a failed search
            // leaves it current.
            if (m_current)
                FreeModule(m_current);
            m_current = module;
            return true;
        }
        FreeModule(module);
    }
    return false;
}

BOOL CExporterHost::ExportImage(const std::string& path, CImageBuffer& image, const void* exif,
                                uint32_t exifLength, const void* icc, uint32_t iccLength,
                                const void* tags, uint32_t tagsLength, int32_t jfif)
{
    // Export turns this FALSE into kExportErrFailed.
    if (!m_current || !image.IsValid())
        return FALSE;
    ImageExportArgs a;
    a.path = path.c_str();
    a.imageType = image.GetImageType();
    a.pixels = image.GetBits();
    // The mapping and temp-file handles are set only for their own storage modes; the temp-file
    // block is flushed before its handle is passed.
    if (image.GetStorageMode() == kStorageMapping)
        a.mapping = image.GetMappingHandle();
    if (image.GetStorageMode() == kStorageTempFile)
        a.tempFile = image.GetTempFileBlock().FlushAndGetHandle();
    a.mappingSize = static_cast<uint64_t>(image.GetImageSize());
    a.bottomUp = image.GetBottomUp();
    a.palette = image.GetPaletteData();
    a.width = image.GetWidth();
    a.height = image.GetHeight();
    image.GetResolution(a.dpiX, a.dpiY);
    a.stride = image.GetStride();
    a.channels = image.GetChannels();
    a.bitsPerSample = image.GetBitsPerSample();
    a.quality = image.GetQuality();
    a.exif = exif;
    // A null block is passed with length 0, so a plug-in never sees a length without data.
    a.exifLength = exif ? exifLength : 0;
    a.icc = icc;
    a.iccLength = icc ? iccLength : 0;
    a.tags = tags;
    a.tagsLength = tags ? tagsLength : 0;
    a.jfif = jfif;
    a.progress = GetProgressCallback();
    a.user = 0;

    int32_t result;
    // The most complete entry point is tried first. Only the map variant gets the mapping and
    // temp-file handles. The Ex and plain variants receive no EXIF, ICC, tags or jfif, so those
    // blocks are dropped for such exporters.
    if (auto map = GetModuleFunction<ImageExportMapProcFn>(m_current, "ImageExportMapProc")) {
        result = map(a.path, a.imageType, a.pixels, a.mapping, a.tempFile, a.mappingSize, a.bottomUp,
                     a.palette, a.width, a.height, a.dpiX, a.dpiY, a.stride, a.channels,
                     a.bitsPerSample, a.quality, a.exif, a.exifLength, a.icc, a.iccLength, a.tags,
                     a.tagsLength, a.jfif, a.progress, a.user);
    } else if (auto withData = GetModuleFunction<ImageExportWithDataProcFn>(m_current, "ImageExportWithDataProc")) {
        result = withData(a.path, a.imageType, a.pixels, a.bottomUp, a.palette, a.width, a.height,
                          a.dpiX, a.dpiY, a.stride, a.channels, a.bitsPerSample, a.quality, a.exif,
                          a.exifLength, a.icc, a.iccLength, a.tags, a.tagsLength, a.jfif, a.progress,
                          a.user);
    } else if (auto ex = GetModuleFunction<ImageExportExProcFn>(m_current, "ImageExportExProc")) {
        result = ex(a.path, a.imageType, a.pixels, a.bottomUp, a.palette, a.width, a.height, a.dpiX,
                    a.dpiY, a.stride, a.channels, a.bitsPerSample, a.quality, a.progress, a.user);
    } else if (auto plain = GetModuleFunction<ImageExportProcFn>(m_current, "ImageExportProc")) {
        result = plain(a.path, a.pixels, a.palette, a.width, a.height, a.dpiX, a.dpiY, a.stride,
                       a.channels, a.bitsPerSample, a.quality, a.progress, a.imageType);
    } else {
        return FALSE;
    }
    // Only kImageOk counts as written.
    return ImageStatusOf(result) == kImageOk ? TRUE : FALSE;
}

void CExporterHost::Export(const std::string& path, CImageBuffer& image, const void* exif,
                           uint32_t exifLength, const void* icc, uint32_t iccLength,
                           const void* tags, uint32_t tagsLength, int32_t jfif)
{
    // A missing exporter is thrown as its number directly; a failed write goes through
    // CUserException and becomes kExportErrFailed.
    try {
        if (!LoadExporter(path))
            throw static_cast<int32_t>(kExportErrNoExporter);
        if (!ExportImage(path, image, exif, exifLength, icc, iccLength, tags, tagsLength, jfif))
            throw CUserException();
    } catch (int32_t) {
        // Rethrown unchanged, so kExportErrNoExporter is not remapped to kExportErrOther by the
        // catch-all.
        throw;
    } catch (const CMemoryException&) {
        throw static_cast<int32_t>(kExportErrMemory);
    } catch (const std::bad_alloc&) {
        throw static_cast<int32_t>(kExportErrMemory);
    } catch (const CFileException&) {
        // File errors share the no-exporter number.
        throw static_cast<int32_t>(kExportErrNoExporter);
    } catch (const CUserException&) {
        throw static_cast<int32_t>(kExportErrFailed);
    } catch (...) {
        throw static_cast<int32_t>(kExportErrOther);
    }
}

// Case-insensitive; only "TIF" and "TIFF" count.
bool CExporterHost::IsTiffFile(const std::string& path)
{
    const std::string ext = UpperAscii(PathExtension(path));
    return ext == "TIFF" || ext == "TIF";
}
