// The registry store: typed values under case-insensitive key paths, kept in one text file
// per root so that the programs (and two running instances) share them.
//
// Files:
//   HKEY_CURRENT_USER   <user folder>/HKEY_CURRENT_USER.reg
//   HKEY_LOCAL_MACHINE  <machine folder>/HKEY_LOCAL_MACHINE.reg, written only by the install
//                       step (tools/pvx_setup), overlaid by <user folder>/HKEY_LOCAL_MACHINE.reg,
//                       which takes every write the programs make and is read first.
// The user folder is $PVX_REGISTRY_USER_DIR, else $XDG_CONFIG_HOME/Pelora, else
// $HOME/.config/Pelora. The machine folder is $PVX_REGISTRY_MACHINE_DIR, else "registry" beside
// the module holding this code (the program, or a host plug-in), else "registry" one folder up
// (for Reader/VelostraReader in the installation). Tests set both variables to folders of their own.
//
// Every read sees the file as it is now (its parse is kept while the file is unchanged); every
// write locks "<file>.lock", re-reads, changes and renames a new file into place, so concurrent
// writers never lose each other's values. What is not a regular file where a registry file
// belongs (a named pipe, a device, a folder) is neither read nor written: reads find nothing.
#pragma once

#include "platform/system/RegistryFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The registry roots the system uses. 0 is no root (the settings layer reads it as its default).
enum HKEY : uint32_t { HKEY_NONE = 0, HKEY_CURRENT_USER = 1, HKEY_LOCAL_MACHINE = 2 };

namespace registry {

inline constexpr const char* kUserDirVariable = "PVX_REGISTRY_USER_DIR";
inline constexpr const char* kMachineDirVariable = "PVX_REGISTRY_MACHINE_DIR";
inline constexpr const char* kCurrentUserFileName = "HKEY_CURRENT_USER.reg";
inline constexpr const char* kLocalMachineFileName = "HKEY_LOCAL_MACHINE.reg";

std::string UserFolder();
std::string MachineFolder();
std::string CurrentUserFilePath();
std::string MachineFilePath();
std::string MachineOverlayFilePath();

// Nullopt when the key or the value is missing (or the root is not one of the two).
std::optional<RegValue> QueryValue(HKEY root, std::string_view key, std::string_view name);
bool KeyExists(HKEY root, std::string_view key);

// Writes create the key (and the user folder) as needed; false when nothing was stored.
bool CreateKey(HKEY root, std::string_view key);
bool SetValue(HKEY root, std::string_view key, std::string_view name, const RegValue& value);

// Typed reads: nullopt when missing or stored with another type (a dword must be 4 bytes).
std::optional<std::string> ReadString(HKEY root, std::string_view key, std::string_view name);
std::optional<uint32_t> ReadDword(HKEY root, std::string_view key, std::string_view name);
std::optional<std::vector<uint8_t>> ReadBinary(HKEY root, std::string_view key, std::string_view name);

bool WriteString(HKEY root, std::string_view key, std::string_view name, std::string_view text);
bool WriteDword(HKEY root, std::string_view key, std::string_view name, uint32_t value);
bool WriteBinary(HKEY root, std::string_view key, std::string_view name, const std::vector<uint8_t>& bytes);

// Changes one registry file under its lock: read, apply `change`, write atomically. Used by
// the store and by the install step (which writes the machine file itself).
bool UpdateFile(const std::string& path, std::string_view title,
                const std::function<bool(RegistryFile&)>& change);

} // namespace registry
