/*
 * Looks up resources in a module's exported table of rows. FindTableResource scans rows until it
 * meets a null type or reaches kMaxRows, matching type and name without regard to ASCII letter
 * case, and the first match wins. The module overloads fetch the table through GetModuleSymbol,
 * and numeric ids become "#<id>" names, so every lookup ends in the same scan.
 */
#include "platform/system/ModuleResource.h"

namespace {

// Resource tables hold at most this many rows; a longer one has lost its end marker.
constexpr size_t kMaxRows = 65536;

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Only ASCII letters are folded; bytes outside a-z are compared as they are.
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::span<const uint8_t>> FindTableResource(const PvxResource* table, std::string_view type,
                                                          std::string_view name)
{
    if (!table)
        return std::nullopt;
    for (size_t i = 0; i < kMaxRows && table[i].type; ++i) {
        const PvxResource& row = table[i];
        // Rows without a name are skipped rather than compared.
        if (!row.name || !SameIgnoringCase(row.type, type) || !SameIgnoringCase(row.name, name))
            continue;
        // A matching row without data gives an empty span, which still counts as found.
        if (!row.data)
            return std::span<const uint8_t>();
        return std::span<const uint8_t>(static_cast<const uint8_t*>(row.data), row.size);
    }
    return std::nullopt;
}

std::optional<std::string> LoadTableString(const PvxResource* table, uint32_t id)
{
    // Example: id 2000 looks for type STRING and name "#2000", and the bytes are copied as they
    // stand, with no terminator expected.
    auto bytes = FindTableResource(table, kStringResourceType, "#" + std::to_string(id));
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::span<const uint8_t>> FindModuleResource(HMODULE module, std::string_view type,
                                                           std::string_view name)
{
    return FindTableResource(ModuleResourceTable(module), type, name);
}

std::optional<std::span<const uint8_t>> FindModuleResource(HMODULE module, std::string_view type,
                                                           uint32_t id)
{
    return FindModuleResource(module, type, "#" + std::to_string(id));
}

std::optional<std::string> LoadModuleString(HMODULE module, uint32_t id)
{
    return LoadTableString(ModuleResourceTable(module), id);
}

const PvxResource* ModuleResourceTable(HMODULE module)
{
    return static_cast<const PvxResource*>(GetModuleSymbol(module, kResourceTableSymbol));
}
