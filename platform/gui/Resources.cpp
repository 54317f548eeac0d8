/*
 * Holds a process-wide list of static resource tables and answers lookups by id. The search goes
 * through the registered modules, the newest first, and through each module's chain of bases.
 * Finds return pointers into those tables, so a module has to stay registered and alive while its
 * results are used. The loaders on top turn these entries into strings, substrings, byte spans,
 * and Qt images, pixmaps and cursors. One mutex guards the list for registering, unregistering and
 * every search.
 */
#include "platform/gui/Resources.h"

#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The lock is held for a whole search, including every match callback, so a callback must not
// register or look up resources.
std::mutex g_modulesLock;

std::vector<const ResourceModule*>& Modules()
{
    static std::vector<const ResourceModule*> modules;
    return modules;
}

// A module's bases are few; the bound only stops a module that names itself through others.
constexpr int kMaxBaseDepth = 8;

// The first entry that `match` accepts: the most recent module first, each module before its bases.
template <class T, class Get, class Match>
const T* FindFirst(Get get, Match match)
{
    std::lock_guard lock(g_modulesLock);
    for (auto it = Modules().rbegin(); it != Modules().rend(); ++it) {
        int depth = 0;
        // Each registered module and its bases are searched together, at most kMaxBaseDepth
        // modules in all, so a chain of bases that loops comes to an end.
        for (const ResourceModule* m = *it; m && depth < kMaxBaseDepth; m = m->base, ++depth) {
            for (const T& entry : get(*m)) {
                if (match(entry))
                    return &entry;
            }
        }
    }
    return nullptr;
}

template <class T, class Get>
const T* FindIn(UINT id, Get get)
{
    return FindFirst<T>(get, [id](const T& entry) { return entry.id == id; });
}

bool SameTypeName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Only ASCII letters are folded, 'A'..'Z' by adding 32, so "help" matches "HELP". The
        // four-iterator std::equal also requires both names to have the same length.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

void RegisterResourceModule(const ResourceModule* module)
{
    if (!module)
        return;
    std::lock_guard lock(g_modulesLock);
    auto& modules = Modules();
    // Registering a module a second time does nothing, so it does not move ahead of modules
    // registered after it.
    if (std::find(modules.begin(), modules.end(), module) == modules.end())
        modules.push_back(module);
}

void UnregisterResourceModule(const ResourceModule* module)
{
    std::lock_guard lock(g_modulesLock);
    auto& modules = Modules();
    // Every copy of the pointer is removed; a null or unknown pointer leaves the list unchanged.
    modules.erase(std::remove(modules.begin(), modules.end(), module), modules.end());
}

std::optional<std::string> FindStringResource(UINT id)
{
    const StringResource* s = FindIn<StringResource>(id, [](const ResourceModule& m) { return m.strings; });
    // An entry whose text is null counts as missing.
    if (!s || !s->text)
        return std::nullopt;
    return std::string(s->text);
}

bool ResolveResourceString(uint32_t id, std::string* text)
{
    std::optional<std::string> s = FindStringResource(id);
    if (!s)
        return false;
    // A null text pointer only asks whether the string exists.
    if (text)
        *text = std::move(*s);
    return true;
}

std::string LoadStringResource(UINT id)
{
    // A missing string and an empty string both give "".
    return FindStringResource(id).value_or(std::string());
}

std::string LoadSubString(UINT id, int index)
{
    const std::string s = LoadStringResource(id);
    size_t start = 0;
    // Skips index newlines. For "Doc\nDocs\n.txt", index 1 gives "Docs", index 2 gives ".txt" and
    // index 3 gives "". A negative index gives piece 0.
    for (int i = 0; i < index; ++i) {
        const size_t nl = s.find('\n', start);
        if (nl == std::string::npos)
            return std::string();
        start = nl + 1;
    }
    const size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

const MenuResource* FindMenuResource(UINT id)
{
    return FindIn<MenuResource>(id, [](const ResourceModule& m) { return m.menus; });
}

const AccelTableResource* FindAccelResource(UINT id)
{
    return FindIn<AccelTableResource>(id, [](const ResourceModule& m) { return m.accelerators; });
}

const DialogResource* FindDialogResource(UINT id)
{
    return FindIn<DialogResource>(id, [](const ResourceModule& m) { return m.dialogs; });
}

const ImageResource* FindImageResource(UINT id)
{
    return FindIn<ImageResource>(id, [](const ResourceModule& m) { return m.images; });
}

std::optional<std::span<const uint8_t>> FindDataResource(std::string_view type, UINT id)
{
    const DataResource* r = FindFirst<DataResource>([](const ResourceModule& m) { return m.data; },
                                                    [&](const DataResource& entry) {
                                                        // An entry with a null type never matches.
                                                        return entry.id == id && entry.type &&
                                                               SameTypeName(entry.type, type);
                                                    });
    if (!r || !r->data)
        return std::nullopt;
    // Unlike images, a data resource with size 0 and non-null bytes is returned as an empty span.
    return std::span<const uint8_t>(r->data, r->size);
}

bool ResolveResourceBitmap(uint32_t id, std::span<const uint8_t>* data)
{
    const ImageResource* r = FindImageResource(id);
    if (!r || !r->data || r->size == 0)
        return false;
    if (data)
        *data = std::span<const uint8_t>(r->data, r->size);
    return true;
}

QImage LoadImageResource(UINT id)
{
    const ImageResource* r = FindImageResource(id);
    // QImage::fromData takes an int length, so larger images are treated as unreadable.
    if (!r || !r->data || r->size == 0 || r->size > size_t(INT32_MAX))
        return QImage();
    return QImage::fromData(r->data, static_cast<int>(r->size));
}

QPixmap LoadMaskedStrip(UINT id, COLORREF maskColor)
{
    QImage image = LoadImageResource(id);
    if (image.isNull())
        return QPixmap();
    // ARGB32 lets each row be read as QRgb and lets a pixel be made fully transparent.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb mask = qRgb(GetRValue(maskColor), GetGValue(maskColor), GetBValue(maskColor));
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only the RGB bits are compared, ignoring alpha; a matching pixel becomes 0, which is
            // transparent black.
            if ((row[x] & 0xFFFFFF) == (mask & 0xFFFFFF))
                row[x] = 0;
        }
    }
    return QPixmap::fromImage(image);
}

QCursor LoadCursorResource(UINT id)
{
    const ImageResource* r = FindImageResource(id);
    const QImage image = LoadImageResource(id);
    // An entry that exists but does not decode also falls back to the arrow.
    if (!r || image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(image), r->hotX, r->hotY);
}
