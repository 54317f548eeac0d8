// One root of the registry store as a text file: keys in brackets, typed values below them.
//
//   [SOFTWARE\Pelora\PVPI\Preference]
//   "UserName"="text with \"escapes\""
//   "ShowDateTime"=dword:00000001
//   "Rect"=hex:00,00,00,00
//
// Key and value names compare ignoring ASCII letter case and keep the spelling they were
// created with. Lines that cannot be read are skipped, so a damaged file loses only them.
// Reading and looking up take time in proportion to the file, however many values a key holds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The value kinds the system stores, numbered as the platform numbers them.
enum class RegType : uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegValue {
    RegType type = RegType::String;
    std::vector<uint8_t> data; // text in UTF-8 without a terminator, 4 little-endian bytes, or raw bytes
    friend bool operator==(const RegValue&, const RegValue&) = default;

    static RegValue FromString(std::string_view text);
    static RegValue FromDword(uint32_t value);
    static RegValue FromBinary(std::vector<uint8_t> bytes);
};

// One version of a file on disk. A change in place shows in its size or times, a new file
// renamed over it is another inode, and the change time follows both (no caller can set it).
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A registry file opened for reading as it is now. Opening never waits: what is not a regular
// file in its place (a named pipe, a device) is refused unread, as is one past the size limit.
class RegistrySource {
public:
    enum class State { Missing, Unreadable, Open };

    explicit RegistrySource(const std::string& path);
    ~RegistrySource();
    RegistrySource(const RegistrySource&) = delete;
    RegistrySource& operator=(const RegistrySource&) = delete;

    State GetState() const { return m_state; }
    const FileStamp& Stamp() const { return m_stamp; } // of the opened file
    // The whole text; nullopt when it can't be read (or grew past the limit while read).
    std::optional<std::string> ReadText();

private:
    int m_fd = -1;
    State m_state = State::Missing;
    FileStamp m_stamp;
};

class RegistryFile {
public:
    // The canonical form of a key path: pieces split at backslashes, empty pieces dropped.
    // Nullopt when a piece holds a control character (it could not be written back).
    static std::optional<std::string> NormalizeKey(std::string_view key);

    static RegistryFile Parse(std::string_view text);
    std::string Serialize(std::string_view title) const;

    const RegValue* Find(std::string_view key, std::string_view name) const;
    // A key exists when it was created or holds values, or when a key below it does.
    bool HasKey(std::string_view key) const;
    bool CreateKey(std::string_view key);
    // Refused for a key that can't be written back and for a dword that is not 4 bytes.
    bool Set(std::string_view key, std::string_view name, RegValue value);

private:
    struct Key {
        std::string path;
        std::vector<std::pair<std::string, RegValue>> values; // in the order they were added
        std::unordered_map<std::string, size_t> byName;       // letter-case-folded name -> index
    };
    Key* FindOrCreate(const std::string& normalizedPath);
    const Key* FindKey(std::string_view key) const;
    static void Put(Key& key, std::string_view name, RegValue value);

    std::map<std::string, Key> m_keys; // by letter-case-folded path
};
