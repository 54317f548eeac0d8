/*
 * Looks up strings and bitmaps by id through function pointers installed at run time. The pointers
 * are held in atomics, so one thread can install a resolver while others read. Each lookup loads
 * the pointer once and calls it; having no resolver and a false return both give nullopt. A static
 * table can also be searched directly.
 */
#include "platform/system/StringResource.h"

#include <atomic>

namespace {
std::atomic<StringResolver> g_resolver{nullptr};
std::atomic<BitmapResolver> g_bitmapResolver{nullptr};
}

void SetStringResolver(StringResolver resolver)
{
    g_resolver.store(resolver);
}

std::optional<std::string> FindResourceString(uint32_t id)
{
    const StringResolver resolver = g_resolver.load();
    std::string text;
    if (!resolver || !resolver(id, &text))
        return std::nullopt;
    return text;
}

std::string LoadResourceString(uint32_t id)
{
    return FindResourceString(id).value_or(std::string());
}

void SetBitmapResolver(BitmapResolver resolver)
{
    g_bitmapResolver.store(resolver);
}

std::optional<std::span<const uint8_t>> FindResourceBitmap(uint32_t id)
{
    const BitmapResolver resolver = g_bitmapResolver.load();
    std::span<const uint8_t> data;
    if (!resolver || !resolver(id, &data))
        return std::nullopt;
    return data;
}

std::optional<std::string> FindInStringTable(std::span<const StringResource> table, uint32_t id)
{
    for (const StringResource& row : table)
        if (row.id == id && row.text)
            return std::string(row.text);
    return std::nullopt;
}
