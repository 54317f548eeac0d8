// Collects the string ids that source code asks for: every call of a string lookup whose id
// argument is a number or a named integer constant. An id the scan cannot tell (a variable)
// is reported, unless a forwarder entry says where its ids come from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace stringscan {

// A function that looks a string up by id, and which of its arguments (from 0) are ids.
// textOrId: the function takes a text in that place as well (a message box by text), so an
// argument that is not a named integer constant is taken as a text.
struct Lookup {
    std::string name;
    std::vector<size_t> idArguments;
    bool textOrId = false;
};

// A lookup whose id is not named at the call (a function passing on its caller's id):
// matched by file name and argument as written. The ids then come from `ids` when given, or
// are named by the callers of `wrapper` in the same file (its first argument), or by callers
// that other lookup entries already cover.
struct Forwarder {
    std::string file;
    std::string argument;
    std::vector<uint32_t> ids;
    std::string wrapper;
};

// Where an id was asked for, for the failure messages.
struct Site {
    std::string file;
    int line = 0;
    std::string call;
};

struct ScanResult {
    std::map<uint32_t, std::vector<Site>> ids;
    std::vector<std::string> problems; // calls whose id the scan cannot tell
    size_t calls = 0;
};

// Integer constants by name, from every source file below the folders (tests excluded).
class Constants {
public:
    void AddFolder(const std::filesystem::path& folder);
    // The value a name has in `file` (its own definition first); false when the name is
    // unknown or has different values in different files.
    bool Resolve(const std::string& name, const std::string& file, uint32_t& value, std::string& why) const;

private:
    void AddFile(const std::filesystem::path& file);
    std::map<std::string, std::map<std::string, uint32_t>> m_values; // name -> file -> value
};

// The source files (.cpp, .h) below the folders, outside every "tests" folder.
std::vector<std::filesystem::path> SourceFiles(const std::vector<std::filesystem::path>& folders);

// The source with comments blanked and string literals emptied (kept as ""), lines kept.
std::string StripCommentsAndStrings(const std::string& source);

ScanResult Scan(const std::vector<std::filesystem::path>& files, const std::vector<Lookup>& lookups,
                const std::vector<Forwarder>& forwarders, const Constants& constants);

} // namespace stringscan
