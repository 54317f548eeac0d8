/*
 * Finds importer plug-ins and loads an image through one of them. FindImporter maps an extension
 * to a module path, first through a process-wide cache and then by scanning the modules. Modules
 * it loads stay in m_modules until the host is destroyed, and LoadImporter makes one of them
 * m_current. ImportRaw validates the importer's description, sizes a mapping-backed buffer, runs
 * the data proc under the process-wide image-load lock and attaches the result. LoadRawImage turns
 * exceptions into ImportError numbers recorded in m_error, and LoadRawImageNoThrow reduces them to
 * BOOL. The progress callback, the extension cache and the fit-to-rect list are shared by all
 * hosts.
 */
#include "media/plugins/ImporterHost.h"

#include "media/image/ImageBuffer.h"
#include "media/plugins/PluginFolder.h"
#include "platform/archive/Exceptions.h"
#include "platform/system/CheckedRead.h"
#include "platform/system/ModuleResource.h"
#include "platform/system/ProcessLocks.h"
#include "platform/system/StringResource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>

namespace {

// Default progress callback that never cancels; stored instead of null.
int32_t NeverCancel(int32_t, int32_t, intptr_t) { return 0; }

std::atomic<ImageProgressProc> g_importProgress{&NeverCancel};

// Extension (upper case, no dot) -> importer path, shared by every host. Loading jobs on
// worker threads and the UI thread fill it at the same time.
std::mutex g_cacheMutex;
// A hit skips the scan for every host. Entries are removed only by ResetExtensionCache, so an
// importer added later for a cached extension is not found until then.
std::map<std::string, std::string> g_extensionCache;

std::mutex g_fitMutex;
// Upper case without a dot; read and replaced only under g_fitMutex.
std::vector<std::string> g_fitToRect;

// String resource numbers BuildFilter loads for its leading "supported files" entry and its
// trailing all-files text.
constexpr uint32_t kSupportedFilesString = 6257;
constexpr uint32_t kAllFilesString = 2022;

// The CUserException becomes kImportErrFailed in LoadRawImage, or kImportErrCancelled when m_error
// already holds a cancel.
[[noreturn]] void Fail() { throw CUserException(); }

// Upper-cases the path's extension and compares it exactly with each entry.
bool ExtensionIn(const std::string& path, std::initializer_list<const char*> list)
{
    const std::string ext = UpperAscii(PathExtension(path));
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == e; });
}


} // namespace

// INFINITE waits without limit. Any other value is a wait in milliseconds, and false means the
// lock was not obtained. On true the caller holds the lock and must release it.
bool TakeImageLoadLock(DWORD timeout)
{
    if (timeout == INFINITE) {
        g_imageLoadLock.acquire();
        return true;
    }
    return g_imageLoadLock.try_acquire_for(std::chrono::milliseconds(timeout));
}

// Precondition: the caller holds g_imageLoadLock. The lock is released on both the normal and the
// exception path, so a throwing plug-in does not block every later load.
int32_t CallImporterDataLocked(ImageRawDataExProcFn proc, const ImageImportArgs& a)
{
    int32_t result;
    try {
        result = proc(a.path, a.reserved, a.pixels, a.palette, a.crop, a.size, a.secondSize, a.progress,
                      a.hostValue, a.flags, a.user);
    } catch (...) {
        g_imageLoadLock.release();
        throw;
    }
    g_imageLoadLock.release();
    return result;
}

CImporterHost::CImporterHost() : m_pattern(MakeProgramPluginPattern("Importer", "*.gim")) {}

CImporterHost::CImporterHost(const char* pattern) : CImporterHost()
{
    if (pattern)
        m_pattern = pattern;
}

// m_current always comes from m_modules, so this frees it as well.
CImporterHost::~CImporterHost()
{
    for (auto& [path, module] : m_modules)
        FreeModule(module);
}

void CImporterHost::SetProgress(ImageProgressProc callback, intptr_t user)
{
    g_importProgress.store(callback ? callback : &NeverCancel);
    m_progressUser = user;
}

ImageProgressProc CImporterHost::GetProgressCallback()
{
    return g_importProgress.load();
}

// Both crop and size are required; if either is null, any earlier request stays as it was. This
// method only sets the two flags and never clears them, and an absent secondSize keeps an earlier
// one.
void CImporterHost::SetCropRequest(const RECT* crop, const SIZE* size, const SIZE* secondSize)
{
    if (!crop || !size)
        return;
    m_crop = *crop;
    m_size = *size;
    m_cropRequest = 1;
    if (secondSize) {
        m_secondSize = *secondSize;
        m_secondSizeSet = 1;
    }
}

// Flag bits passed to the importer's info and data procs.
int32_t CImporterHost::GetFlags() const
{
    return (m_option1 ? kImportFlagOption1 : 0) | (m_cropRequest ? kImportFlagCropRequest : 0) |
           (m_option4 ? kImportFlagOption4 : 0);
}

void CImporterHost::GetExtensions(HMODULE module, std::vector<std::string>& out)
{
    if (!module)
        return;
    // Unlike the exporter host, the entries keep their dot exactly as the plug-in gives them;
    // SupportsExtension matches against that form.
    if (auto extProc = GetModuleFunction<ImportExtProcFn>(module, "ImportExtProc")) {
        char slots[kMaxExtSlots][kExtSlotSize] = {};
        const int n = ClampSlotCount(extProc(slots, kMaxExtSlots), kMaxExtSlots);
        for (int i = 0; i < n; ++i)
            out.push_back(UpperAscii(SlotText(slots[i], kExtSlotSize)));
        if (n > 0)
            return;
    }
    // Used when there is no ImportExtProc or it reports no entries; rows are read like the
    // exporter's resource table.
    auto rows = FindModuleResource(module, kImportInfoResource, kExtInfoResourceId);
    if (!rows)
        return;
    const size_t count = rows->size() / sizeof(ExtInfoRecord);
    for (size_t i = 0; i < count; ++i) {
        const char* row = reinterpret_cast<const char*>(rows->data()) + i * sizeof(ExtInfoRecord);
        out.push_back(UpperAscii(SlotText(row + offsetof(ExtInfoRecord, ext), sizeof(ExtInfoRecord::ext))));
    }
}

void CImporterHost::GetDisplayName(HMODULE module, std::string& out)
{
    // Importers are named only through the display-name string resource; a missing string gives an
    // empty name.
    out = module ? LoadModuleString(module, kPluginDisplayNameString).value_or(std::string()) : std::string();
}

bool CImporterHost::SupportsExtension(const std::string& path, HMODULE module)
{
    // A "." is prefixed, so "a.jpg" matches only a listed ".JPG", not a bare "JPG".
    const std::string ext = "." + UpperAscii(PathExtension(path));
    std::vector<std::string> list;
    GetExtensions(module, list);
    return std::find(list.begin(), list.end(), ext) != list.end();
}

bool CImporterHost::FindImporter(const std::string& path, std::string& dllPath)
{
    // The lock is held only for the lookup, not during the scan, so other threads are not blocked
    // while modules load. Two threads may scan for the same extension, and both then store the
    // same kind of entry.
    const std::string key = UpperAscii(PathExtension(path));
    {
        std::lock_guard lock(g_cacheMutex);
        auto it = g_extensionCache.find(key);
        if (it != g_extensionCache.end()) {
            dllPath = it->second;
            return true;
        }
    }
    for (const std::string& file : ListPluginFiles(m_pattern)) {
        auto known = m_modules.find(file);
        // A module this host already keeps is reused instead of being loaded again.
        HMODULE module = known != m_modules.end() ? known->second : LoadModule(file);
        if (!module)
            continue;
        if (SupportsExtension(path, module)) {
            // Kept in the map, so making it current does not load it a second time.
            m_modules.emplace(file, module);
            std::lock_guard lock(g_cacheMutex);
            g_extensionCache[key] = file;
            dllPath = file;
            return true;
        }
        // Only modules loaded by this loop are freed; kept modules remain for later use.
        if (known == m_modules.end())
            FreeModule(module);
    }
    return false;
}

bool CImporterHost::LoadImporter(const std::string& path, const char* dllPath)
{
    std::string importer;
    // An explicit importer path bypasses both the cache and the scan.
    if (dllPath)
        importer = dllPath;
    else if (!FindImporter(path, importer))
        return false;
    auto it = m_modules.find(importer);
    if (it == m_modules.end()) {
        HMODULE module = LoadModule(importer);
        if (!module)
            return false;
        it = m_modules.emplace(importer, module).first;
    }
    m_current = it->second;
    return m_current != nullptr;
}

bool CImporterHost::QueryRawInfo(const std::string& path, ImageRawInfo* info)
{
    // Plug-ins open the path themselves and would wait for ever on a named pipe.
    std::error_code ec;
    // A path that is not a regular file is rejected before the plug-in opens it. `info` must be
    // non-null.
    if (!info || !std::filesystem::is_regular_file(path, ec) || !LoadImporter(path, nullptr))
        return false;
    auto infoProc = GetModuleFunction<ImageRawInfoExProcFn>(m_current, "ImageRawInfoExProc");
    // The info proc gets no reserved pointer and only the option-4 flag, not the crop flags.
    return infoProc && ImageStatusOf(infoProc(path.c_str(), nullptr, info, m_option4 ? kImportFlagOption4 : 0)) == kImageOk;
}

bool CImporterHost::GetCapabilities(const std::string& path)
{
    if (!LoadImporter(path, nullptr))
        return false;
    auto capProc = GetModuleFunction<ImportCapProcFn>(m_current, "ImportCapProc");
    // True only when the importer reports that it crops by itself.
    return capProc && (capProc() & kImportCapCropsItself) != 0;
}

// The pointers refer into `path` and this host's members, so the args are valid only while both
// live. secondSize is passed only when a crop request is set.
ImageImportArgs CImporterHost::MakeArgs(const std::string& path, void* reserved, void* pixels,
                                        void* palette) const
{
    ImageImportArgs a;
    a.path = path.c_str();
    a.reserved = reserved;
    a.pixels = pixels;
    a.palette = palette;
    if (m_cropRequest) {
        a.crop = &m_crop;
        a.size = &m_size;
        if (m_secondSizeSet)
            a.secondSize = &m_secondSize;
    }
    a.progress = GetProgressCallback();
    a.hostValue = m_hostValue;
    a.flags = GetFlags();
    a.user = m_progressUser;
    return a;
}

bool CImporterHost::ImportRaw(const std::string& path, CImageBuffer& image, void* reserved,
                              const char* dllPath, DWORD timeout)
{
    // Reset first, so a failed load reports no pre-sized result.
    m_preSized = 0;
    if (!LoadImporter(path, dllPath)) {
        if (dllPath)
            Fail(); // the importer the caller named does not load
        return false; // no importer takes the file: no picture and no error
    }
    auto infoProc = GetModuleFunction<ImageRawInfoExProcFn>(m_current, "ImageRawInfoExProc");
    auto dataProc = GetModuleFunction<ImageRawDataExProcFn>(m_current, "ImageRawDataExProc");
    auto capProc = GetModuleFunction<ImportCapProcFn>(m_current, "ImportCapProc");
    std::error_code ec;
    // All three entry points are required. A directory or pipe is rejected before the plug-in
    // opens it.
    if (!infoProc || !dataProc || !capProc || !std::filesystem::is_regular_file(path, ec))
        Fail();
    ImageRawInfo info{};
    if (ImageStatusOf(infoProc(path.c_str(), reserved, &info, GetFlags())) != kImageOk)
        Fail();

    // The plug-in's description must agree with its ImageType, since the buffer is laid out
    // by the type and the plug-in writes rows by its channels and bits.
    if (info.width <= 0 || info.height <= 0 || info.width > kMaxImportExtent ||
        info.height > kMaxImportExtent || info.channels <= 0 || info.bitsPerSample <= 0 ||
        info.channels > 4 || info.bitsPerSample > 16 || GetImageTypePixelBits(info.imageType) <= 0)
        Fail();
    // 15 bits per sample counts as 16. One channel at 15 bits therefore gives a 16-bit row layout.
    const int sampleBits = info.bitsPerSample == 15 ? 16 : info.bitsPerSample;
    const int64_t pluginStride = CImageBuffer::CalcStride(info.width, info.channels * sampleBits, false);
    const int64_t typeStride = CImageBuffer::CalcStride(info.width, GetImageTypePixelBits(info.imageType), false);
    // Comparing row lengths rather than bit counts accepts any description whose rows have the
    // same byte length as the type's rows.
    if (pluginStride <= 0 || pluginStride != typeStride)
        Fail();

    CImageBuffer loaded;
    // A failed Create becomes kImportErrMemory in LoadRawImage.
    if (!loaded.Create(kStorageMapping, SIZE{info.width, info.height}, info.imageType, info.bottomUp ? 1 : 0,
                       nullptr, nullptr, info.dpiX, info.dpiY, 100))
        throw CMemoryException();
    // Computed in size_t, so stride times height does not overflow int.
    const size_t imageBytes = static_cast<size_t>(pluginStride) * static_cast<size_t>(info.height);
    std::vector<uint8_t> heapPixels;
    uint8_t* pixels = loaded.GetBits();
    if (!pixels) { // no whole view of the mapping: let the plug-in fill a zeroed heap block
        heapPixels.assign(imageBytes, 0);
        pixels = heapPixels.data();
    }
    // Types without palette entries get an empty vector, and the plug-in receives a null palette.
    std::vector<RGBQUAD> palette(static_cast<size_t>(ImportPaletteEntries(info.imageType)));

    // m_lockMissed records a timed-out wait; the load then fails as kImportErrFailed.
    if (!TakeImageLoadLock(timeout)) {
        m_lockMissed = 1;
        Fail();
    }
    m_lockMissed = 0;
    const ImageImportArgs a = MakeArgs(path, reserved, pixels, palette.empty() ? nullptr : palette.data());
    // The lock is already released when this returns, before any status is checked.
    const int32_t result = CallImporterDataLocked(dataProc, a);

    const ImageStatus status = ImageStatusOf(result);
    m_preSized = (capProc() & kImportCapCropsItself) != 0 && m_cropRequest != 0;
    // The cancel is recorded before Fail, so LoadRawImage reports kImportErrCancelled instead of
    // kImportErrFailed.
    if (status == kImageCancelled)
        m_error = kImportErrCancelled;
    if (status != kImageOk)
        Fail();
    if (!heapPixels.empty()) {
        // Stored row s receives heap row s. For example, row 2 is copied from offset 2 ×
        // pluginStride, so both layouts must use pluginStride.
        bool ok = loaded.ForEachStoredRow([&](int s, uint8_t* row) {
            std::memcpy(row, heapPixels.data() + static_cast<size_t>(s) * pluginStride, pluginStride);
        });
        if (!ok)
            throw CMemoryException();
    }
    if (RGBQUAD* own = loaded.GetPaletteData())
        std::copy_n(palette.begin(), std::min<size_t>(palette.size(), loaded.GetPaletteSize()), own);
    image.Attach(loaded);
    // Set only after Attach, so only a completed load marks kLoadImporter.
    m_loadKind = kLoadImporter;
    return true;
}

// Returns its argument, so `throw StoreError(n)` both records and throws n.
int32_t CImporterHost::StoreError(int32_t number)
{
    m_error = number;
    return number;
}

void CImporterHost::LoadRawImage(const std::string& path, CImageBuffer& image, void* reserved,
                                 const char* dllPath, DWORD timeout)
{
    try {
        // A false return, meaning no importer takes the file, is not an error: nothing is thrown
        // and the image is untouched.
        ImportRaw(path, image, reserved, dllPath, timeout);
    } catch (const CMemoryException&) {
        throw StoreError(kImportErrMemory);
    } catch (const std::bad_alloc&) {
        throw StoreError(kImportErrMemory);
    } catch (const CFileException&) {
        throw StoreError(kImportErrFile);
    } catch (const CUserException&) {
        throw StoreError(m_error == kImportErrCancelled ? kImportErrCancelled : kImportErrFailed);
    } catch (...) {
        throw StoreError(kImportErrOther);
    }
}

BOOL CImporterHost::LoadRawImageNoThrow(const std::string& path, CImageBuffer& image, void* reserved,
                                        const char* dllPath, DWORD timeout)
{
    // Reset first, so the no-importer path that returns without throwing yields FALSE.
    m_loadKind = kLoadNone;
    try {
        LoadRawImage(path, image, reserved, dllPath, timeout);
    } catch (int) {
        return FALSE;
    }
    return m_loadKind == kLoadImporter && image.IsValid() ? TRUE : FALSE;
}

bool CImporterHost::ExcludedByList(HMODULE module, const std::vector<std::string>* exclude) const
{
    // A null list excludes nothing. One shared extension excludes the whole module. Entries are
    // compared without dots and in upper case, so ".jpg" excludes "JPG".
    if (!exclude)
        return false;
    std::vector<std::string> exts;
    GetExtensions(module, exts);
    for (const std::string& ext : exts) {
        for (const std::string& ex : *exclude) {
            if (UpperAscii(WithoutDot(ext)) == UpperAscii(WithoutDot(ex)))
                return true;
        }
    }
    return false;
}

// Appends the extensions of every loadable, non-excluded module; each module is freed right after.
void CImporterHost::ListExtensions(std::vector<std::string>& out, const std::vector<std::string>* exclude)
{
    for (const std::string& file : ListPluginFiles(m_pattern)) {
        HMODULE module = LoadModule(file);
        if (!module)
            continue;
        if (!ExcludedByList(module, exclude))
            GetExtensions(module, out);
        FreeModule(module);
    }
}

void CImporterHost::BuildFilter(std::string& out, bool allFiles, bool showPatterns,
                                const std::vector<std::string>* extraNames,
                                const std::vector<std::string>* extraExtensions,
                                const std::vector<std::string>* exclude)
{
    out.clear();
    std::vector<std::string> collected;
    ListExtensions(collected, exclude);
    // The caller's extensions come first in the combined pattern, followed by the plug-ins' own.
    std::vector<std::string> all = extraExtensions ? *extraExtensions : std::vector<std::string>();
    all.insert(all.end(), collected.begin(), collected.end());
    const std::string patterns = JoinFilterPatterns(all);
    // The combined entry appears only when some plug-in contributed extensions. With showPatterns
    // the patterns are also repeated in its label.
    if (!collected.empty()) {
        const std::string supported = LoadResourceString(kSupportedFilesString);
        out += showPatterns ? supported + " (" + patterns + ")|" + patterns + "|" : supported + "|" + patterns + "|";
    }
    if (extraNames && extraExtensions) {
        // Names and extensions are paired by index; surplus entries in the longer list are
        // ignored.
        const size_t n = std::min(extraNames->size(), extraExtensions->size());
        for (size_t i = 0; i < n; ++i) {
            const std::string p = FilterPattern((*extraExtensions)[i]);
            out += (*extraNames)[i] + " (" + p + ")|" + p + "|";
        }
    }
    for (const std::string& file : ListPluginFiles(m_pattern)) {
        HMODULE module = LoadModule(file);
        if (!module)
            continue;
        if (!ExcludedByList(module, exclude)) {
            std::string name;
            std::vector<std::string> exts;
            GetDisplayName(module, name);
            GetExtensions(module, exts);
            const std::string list = JoinFilterPatterns(exts);
            if (!exts.empty()) // an entry without patterns would break the filter's pairs
                out += name + " (" + list + ")|" + list + "|";
        }
        FreeModule(module);
    }
    // The all-files text is appended as loaded; the final '|' closes the filter.
    if (allFiles)
        out += LoadResourceString(kAllFilesString);
    out += '|';
}

bool CImporterHost::IsBmpExtension(const std::string& path)
{
    return ExtensionIn(path, {"BMP"});
}

bool CImporterHost::IsTextExtension(const std::string& path)
{
    return ExtensionIn(path, {"TXT", "C", "CPP", "H", "BAT", "INI", "LOG"});
}

bool CImporterHost::IsOleRenderable(const std::string& path)
{
    // Every extension except EXE, SYS and DLL counts as renderable, including files with no
    // extension.
    return !ExtensionIn(path, {"EXE", "SYS", "DLL"});
}

bool CImporterHost::IsFitToRectExtension(const std::string& path)
{
    // Only the query is normalised here; stored entries are normalised by SetFitToRectExtensions.
    const std::string ext = UpperAscii(PathExtension(path));
    std::lock_guard lock(g_fitMutex);
    return std::find(g_fitToRect.begin(), g_fitToRect.end(), ext) != g_fitToRect.end();
}

void CImporterHost::SetFitToRectExtensions(std::vector<std::string> extensions)
{
    // Normalised before locking, then the whole list is replaced at once.
    for (std::string& ext : extensions)
        ext = UpperAscii(WithoutDot(ext));
    std::lock_guard lock(g_fitMutex);
    g_fitToRect = std::move(extensions);
}

void CImporterHost::ResetExtensionCache()
{
    // Affects every host; the next FindImporter for any extension scans the modules again.
    std::lock_guard lock(g_cacheMutex);
    g_extensionCache.clear();
}
