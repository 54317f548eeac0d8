// The application's list of recently opened files, newest first, kept in the settings as the
// values "File1" ... "FileN" of one key, and the text a menu shows for an entry.
#pragma once

#include "platform/system/Registry.h"

#include <cstddef>
#include <string>
#include <vector>

class CRecentFileList {
public:
    // Reads the list from `key` under `root`; at most `count` entries are kept.
    void Load(size_t count, HKEY root, std::string key);
    // Writes every slot (empty ones as empty texts); nothing before Load.
    void Save() const;

    // Puts the file (made absolute) first; an entry already there moves up. Saved at once.
    void Add(const std::string& path);
    // Drops entry `index` and saves.
    void Remove(size_t index);

    const std::vector<std::string>& GetFiles() const { return m_files; }
    size_t GetCapacity() const { return m_count; }

    // What a menu shows for entry `index`: "&<n> " and the path shortened to kMaxMenuChars
    // characters, with an ampersand of the path doubled so it is no mnemonic.
    std::string GetMenuText(size_t index) const;

    // Characters of a path a menu entry shows at most.
    static constexpr size_t kMaxMenuChars = 30;
    // The path shortened to at most `maxChars` characters: the first folder, "...", and as
    // many of the last folders as fit with the file name; a name longer than that alone
    // stands by itself.
    static std::string AbbreviatePath(const std::string& path, size_t maxChars);

private:
    std::vector<std::string> m_files;
    size_t m_count = 0;
    HKEY m_root = HKEY_NONE;
    std::string m_key;
};
