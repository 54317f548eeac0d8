#include "platform/system/Registry.h"

#include "platform/system/AtomicFile.h"
#include "platform/system/FileLock.h"
#include "platform/system/ProgramPath.h"
#include "platform/system/XdgFolders.h"

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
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

// On the clock of the files' change times.
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The programs read and write some fifty values each as they start, and the store reads the
// file again for each, since the other program may have written it since; parsing a file of
// many values every time made the start take minutes. A parse is kept for as long as
// the file's stamp stays the same, and a write keeps what it wrote. A stamp alone can't tell
// apart two writes within one tick of the file system's clock, so while the file is that
// young a read also compares its text with the text parsed.
class ParsedFiles {
public:
    // The file as it is now; empty when it is missing or can't be read.
    std::shared_ptr<const RegistryFile> Get(const std::string& path)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        bool unreadable = false;
        const Entry* entry = Current(path, unreadable);
        return entry ? entry->file : m_empty;
    }

    // The file as it is now, for a writer to change: nullopt when it can't be read. The parse
    // kept is handed over without a copy where no reader holds it.
    std::optional<RegistryFile> Take(const std::string& path)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        bool unreadable = false;
        Entry* entry = Current(path, unreadable);
        if (!entry)
            return unreadable ? std::nullopt : std::optional<RegistryFile>(RegistryFile{});
        std::optional<RegistryFile> file;
        if (entry->file.use_count() == 1)
            file.emplace(std::move(*entry->file));
        else
            file.emplace(*entry->file);
        m_entries.erase(path);
        return file;
    }

    // After a write of `text` from `file`: kept as the parse of the file when the file holds
    // just that text now.
    void Keep(const std::string& path, RegistryFile file, std::string_view text)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        const int64_t openedAfter = NowNs();
        RegistrySource source(path);
        auto onDisk = source.GetState() == RegistrySource::State::Open ? source.ReadText() : std::nullopt;
        if (!onDisk || *onDisk != text)
            return;
        Store(path, source.Stamp(), openedAfter, std::move(*onDisk),
              std::make_shared<RegistryFile>(std::move(file)));
    }

private:
    // Well above the clock tick of any local file system, and of one with 2-second times.
    static constexpr int64_t kSettleNs = 3'000'000'000;

    struct Entry {
        FileStamp stamp;
        bool settled = false;
        std::string text; // while not settled
        std::shared_ptr<RegistryFile> file;
    };

    // The entry for the file as it is now, parsed again when it changed; nullptr when the file
    // is missing or (`unreadable`) can't be read. Called with the mutex held.
    Entry* Current(const std::string& path, bool& unreadable)
    {
        const int64_t openedAfter = NowNs();
        RegistrySource source(path);
        unreadable = source.GetState() == RegistrySource::State::Unreadable;
        if (source.GetState() != RegistrySource::State::Open) {
            m_entries.erase(path);
            return nullptr;
        }
        const FileStamp& stamp = source.Stamp();
        auto it = m_entries.find(path);
        Entry* kept = it != m_entries.end() && it->second.stamp == stamp ? &it->second : nullptr;
        if (kept && kept->settled)
            return kept;
        auto text = source.ReadText();
        if (!text) {
            m_entries.erase(path);
            unreadable = true;
            return nullptr;
        }
        if (kept && kept->text == *text) {
            auto file = std::move(kept->file);
            return Store(path, stamp, openedAfter, std::move(*text), std::move(file));
        }
        auto file = std::make_shared<RegistryFile>(RegistryFile::Parse(*text));
        return Store(path, stamp, openedAfter, std::move(*text), std::move(file));
    }

    Entry* Store(const std::string& path, const FileStamp& stamp, int64_t openedAfter, std::string text,
                 std::shared_ptr<RegistryFile> file)
    {
        Entry& entry = m_entries[path];
        entry.stamp = stamp;
        // Any change after the file was opened gets a later change time than one this old.
        entry.settled = openedAfter - stamp.changedNs >= kSettleNs;
        entry.text = entry.settled ? std::string() : std::move(text);
        entry.file = std::move(file);
        return &entry;
    }

    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    const std::shared_ptr<const RegistryFile> m_empty = std::make_shared<const RegistryFile>();
};

ParsedFiles& Parsed()
{
    // Never destroyed: the destructor of another static may still read or write a setting.
    static ParsedFiles* const files = new ParsedFiles;
    return *files;
}

std::shared_ptr<const RegistryFile> LoadOrEmpty(const std::string& path)
{
    return Parsed().Get(path);
}

} // namespace

std::string UserFolder()
{
    std::string dir = Env(kUserDirVariable);
    if (!dir.empty())
        return dir;
    const std::string config = XdgConfigHome();
    return config.empty() ? std::string() : config + "/Pelora";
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
    auto file = Parsed().Take(path);
    if (!file || !change(*file))
        return false;
    const std::string text = file->Serialize(title);
    if (!WriteFileAtomically(path, text, 0600))
        return false;
    Parsed().Keep(path, std::move(*file), text);
    return true;
}

std::optional<RegValue> QueryValue(HKEY root, std::string_view key, std::string_view name)
{
    const RegValue* found = nullptr;
    std::shared_ptr<const RegistryFile> primary;
    std::shared_ptr<const RegistryFile> machine;
    switch (root) {
    case HKEY_CURRENT_USER:
        primary = LoadOrEmpty(CurrentUserFilePath());
        found = primary->Find(key, name);
        break;
    case HKEY_LOCAL_MACHINE:
        primary = LoadOrEmpty(MachineOverlayFilePath());
        found = primary->Find(key, name);
        if (!found) {
            machine = LoadOrEmpty(MachineFilePath());
            found = machine->Find(key, name);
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
        return LoadOrEmpty(CurrentUserFilePath())->HasKey(key);
    case HKEY_LOCAL_MACHINE:
        return LoadOrEmpty(MachineOverlayFilePath())->HasKey(key)
            || LoadOrEmpty(MachineFilePath())->HasKey(key);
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
