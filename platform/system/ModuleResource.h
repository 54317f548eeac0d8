// Resources of a module (extension tables, display names, string tables, pictures) are data
// compiled into it: the module exports one table, "PvxResourceTable", of {type, name, data,
// size} rows ending with a row whose type is null. Types and names are texts compared ignoring
// letter case; a numeric id is written "#<id>", so "#1000" and id 1000 name the same resource.
// Strings of a string table are rows of type "STRING" named "#<id>", holding UTF-8 text
// without a terminator.
//
// In a module:
//   PVX_RESOURCE_TABLE = {
//       {"IMPORTINFO", "#1000", kImportInfo, sizeof kImportInfo},
//       PVX_STRING_RESOURCE(2000, "Pelora Velostra"),
//       {},
//   };
#pragma once

#include "platform/system/Module.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

extern "C" {
struct PvxResource {
    const char* type;
    const char* name;
    const void* data;
    uint32_t size;
};
}

inline constexpr const char* kResourceTableSymbol = "PvxResourceTable";
inline constexpr const char* kStringResourceType = "STRING";

#define PVX_RESOURCE_TABLE \
    extern "C" __attribute__((visibility("default"))) const PvxResource PvxResourceTable[]
// Declares the module's own table where it is read from inside the module.
#define PVX_DECLARE_RESOURCE_TABLE PVX_RESOURCE_TABLE
#define PVX_STRING_RESOURCE(id, text) \
    PvxResource { "STRING", "#" #id, text, sizeof(text) - 1 }

// The bytes of a resource of the module, or nullopt when it has none of that type and name.
std::optional<std::span<const uint8_t>> FindModuleResource(HMODULE module, std::string_view type,
                                                           std::string_view name);
std::optional<std::span<const uint8_t>> FindModuleResource(HMODULE module, std::string_view type,
                                                           uint32_t id);

// The string `id` of the module's string table; nullopt when it has none.
std::optional<std::string> LoadModuleString(HMODULE module, uint32_t id);

// The module's exported table; null when it has none.
const PvxResource* ModuleResourceTable(HMODULE module);

// The same look-ups over a table directly: a module reads its own resources this way
// (FindTableResource(PvxResourceTable, ...)), with no handle to itself.
std::optional<std::span<const uint8_t>> FindTableResource(const PvxResource* table, std::string_view type,
                                                          std::string_view name);
std::optional<std::string> LoadTableString(const PvxResource* table, uint32_t id);
