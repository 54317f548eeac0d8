#include "platform/system/Registry.h"

#include "platform/system/AtomicFile.h"
#include "platform/system/FileLock.h"
#include "platform/system/ProgramPath.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace registry {
namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Creates the folder and its missing parents; the last one private to the user.
bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = FolderOfPath(folder);
    if (!parent.empty() && parent != folder && !MakeFolders(parent))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

const char* Title(const std::string& path)
{
    return path == CurrentUserFilePath() ? "Registry: HKEY_CURRENT_USER"
                                         : "Registry: HKEY_LOCAL_MACHINE";
}

// The file a root's writes go to; empty for an unknown root.
std::string WriteTarget(HKEY root)
{
    switch (root) {
    case HKEY_CURRENT_USER: return CurrentUserFilePath();
    case HKEY_LOCAL_MACHINE: return MachineOverlayFilePath();
    default: return {};
    }
}

RegistryFile LoadOrEmpty(const std::string& path)
{
    auto file = RegistryFile::Load(path);
    return file ? std::move(*file) : RegistryFile{};
}

} // namespace

std::string UserFolder()
{
    std::string dir = Env(kUserDirVariable);
    if (!dir.empty())
        return dir;
    dir = Env("XDG_CONFIG_HOME");
    if (dir.empty() || dir[0] != '/') {
        const std::string home = Env("HOME");
        if (home.empty())
            return {};
        dir = home + "/.config";
    }
    return dir + "/Pelora";
}

std::string MachineFolder()
{
    std::string dir = Env(kMachineDirVariable);
    if (!dir.empty())
        return dir;
    // The module this code is linked into, not the running program: a host plug-in loaded by
    // an outside program must still find the file of its own installation. Programs in a
    // subfolder of the installation (Reader/) use the installation's file one level up.
    static const char anchor = 0;
    const std::string module = GetModuleFolder(&anchor);
    if (module.empty())
        return {};
    for (const std::string& folder : {module, FolderOfPath(module)}) {
        struct stat st{};
        if (!folder.empty() && ::stat((folder + "/registry").c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return folder + "/registry";
    }
    return module + "/registry";
}

std::string CurrentUserFilePath()
{
    const std::string dir = UserFolder();
    return dir.empty() ? dir : dir + "/" + kCurrentUserFileName;
}

std::string MachineFilePath()
{
    const std::string dir = MachineFolder();
    return dir.empty() ? dir : dir + "/" + kLocalMachineFileName;
}

std::string MachineOverlayFilePath()
{
    const std::string dir = UserFolder();
    return dir.empty() ? dir : dir + "/" + kLocalMachineFileName;
}

bool UpdateFile(const std::string& path, std::string_view title,
                const std::function<bool(RegistryFile&)>& change)
{
    if (path.empty() || !MakeFolders(FolderOfPath(path)))
        return false;
    auto lock = FileLock::Acquire(path + ".lock", FileLock::Mode::Exclusive);
    if (!lock)
        return false;
    // A file that exists but can't be read is left alone rather than replaced by a new one.
    auto file = RegistryFile::Load(path);
    if (!file || !change(*file))
        return false;
    return WriteFileAtomically(path, file->Serialize(title), 0600);
}

std::optional<RegValue> QueryValue(HKEY root, std::string_view key, std::string_view name)
{
    const RegValue* found = nullptr;
    RegistryFile primary;
    RegistryFile machine;
    switch (root) {
    case HKEY_CURRENT_USER:
        primary = LoadOrEmpty(CurrentUserFilePath());
        found = primary.Find(key, name);
        break;
    case HKEY_LOCAL_MACHINE:
        primary = LoadOrEmpty(MachineOverlayFilePath());
        found = primary.Find(key, name);
        if (!found) {
            machine = LoadOrEmpty(MachineFilePath());
            found = machine.Find(key, name);
        }
        break;
    default:
        break;
    }
    return found ? std::optional<RegValue>(*found) : std::nullopt;
}

bool KeyExists(HKEY root, std::string_view key)
{
    switch (root) {
    case HKEY_CURRENT_USER:
        return LoadOrEmpty(CurrentUserFilePath()).HasKey(key);
    case HKEY_LOCAL_MACHINE:
        return LoadOrEmpty(MachineOverlayFilePath()).HasKey(key)
            || LoadOrEmpty(MachineFilePath()).HasKey(key);
    default:
        return false;
    }
}

bool CreateKey(HKEY root, std::string_view key)
{
    if (!RegistryFile::NormalizeKey(key))
        return false;
    const std::string path = WriteTarget(root);
    return UpdateFile(path, Title(path), [&](RegistryFile& file) { return file.CreateKey(key); });
}

bool SetValue(HKEY root, std::string_view key, std::string_view name, const RegValue& value)
{
    if (!RegistryFile::NormalizeKey(key))
        return false;
    const std::string path = WriteTarget(root);
    return UpdateFile(path, Title(path),
                      [&](RegistryFile& file) { return file.Set(key, name, value); });
}

std::optional<std::string> ReadString(HKEY root, std::string_view key, std::string_view name)
{
    auto value = QueryValue(root, key, name);
    if (!value || value->type != RegType::String)
        return std::nullopt;
    return std::string(value->data.begin(), value->data.end());
}

std::optional<uint32_t> ReadDword(HKEY root, std::string_view key, std::string_view name)
{
    auto value = QueryValue(root, key, name);
    if (!value || value->type != RegType::Dword || value->data.size() != 4)
        return std::nullopt;
    return static_cast<uint32_t>(value->data[0]) | static_cast<uint32_t>(value->data[1]) << 8
        | static_cast<uint32_t>(value->data[2]) << 16 | static_cast<uint32_t>(value->data[3]) << 24;
}

std::optional<std::vector<uint8_t>> ReadBinary(HKEY root, std::string_view key, std::string_view name)
{
    auto value = QueryValue(root, key, name);
    if (!value || value->type != RegType::Binary)
        return std::nullopt;
    return std::move(value->data);
}

bool WriteString(HKEY root, std::string_view key, std::string_view name, std::string_view text)
{
    return SetValue(root, key, name, RegValue::FromString(text));
}

bool WriteDword(HKEY root, std::string_view key, std::string_view name, uint32_t value)
{
    return SetValue(root, key, name, RegValue::FromDword(value));
}

bool WriteBinary(HKEY root, std::string_view key, std::string_view name, const std::vector<uint8_t>& bytes)
{
    return SetValue(root, key, name, RegValue::FromBinary(bytes));
}

} // namespace registry
