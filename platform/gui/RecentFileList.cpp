/*
 * Keeps a bounded list of recently used file paths, newest first, stored as numbered string values
 * under one settings key. Load fixes the capacity, the root and the key, and it must run before
 * Save writes anything. Add and Remove change the list and then save it at once. GetMenuText
 * builds an entry's menu label through AbbreviatePath, which measures length in UTF-8 characters
 * rather than bytes.
 */
#include "platform/gui/RecentFileList.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

size_t CountChars(const std::string& text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", stored as two
    // bytes, counts as one character.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string ValueName(size_t index)
{
    // Slot names are 1-based: index 0 reads and writes "File1".
    return "File" + std::to_string(index + 1);
}

} // namespace

void CRecentFileList::Load(size_t count, HKEY root, std::string key)
{
    m_count = count;
    m_root = root;
    m_key = std::move(key);
    m_files.clear();
    for (size_t i = 0; i < m_count; ++i) {
        const auto path = registry::ReadString(m_root, m_key, ValueName(i));
        // Missing or empty values are skipped and the later ones close the gap, so an empty File2
        // followed by File3 "a" puts "a" at index 1.
        if (path && !path->empty())
            m_files.push_back(*path);
    }
}

void CRecentFileList::Save() const
{
    if (m_key.empty())
        return;
    // Every slot up to the capacity is written, with empty strings past the end of the list, so
    // entries left over from a longer list are cleared.
    for (size_t i = 0; i < m_count; ++i)
        registry::WriteString(m_root, m_key, ValueName(i), i < m_files.size() ? m_files[i] : std::string());
}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty() || m_count == 0)
        return;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    // lexically_normal folds "." and ".." so that "/a/./b" and "/a/b" become one entry, and the
    // duplicate check below compares these strings exactly. If the absolute path cannot be made,
    // the raw text is kept.
    const std::string entry = ec ? path : absolute.lexically_normal().string();
    m_files.erase(std::remove(m_files.begin(), m_files.end(), entry), m_files.end());
    m_files.insert(m_files.begin(), entry);
    // The oldest entries beyond the capacity are dropped.
    if (m_files.size() > m_count)
        m_files.resize(m_count);
    Save();
}

void CRecentFileList::Remove(size_t index)
{
    if (index >= m_files.size())
        return;
    m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(index));
    Save();
}

std::string CRecentFileList::GetMenuText(size_t index) const
{
    if (index >= m_files.size())
        return std::string();
    std::string text = "&" + std::to_string(index + 1) + " ";
    for (const char c : AbbreviatePath(m_files[index], kMaxMenuChars)) {
        text += c;
        // Menus read a single '&' as a mnemonic marker, so each '&' in the path is written twice
        // to show one.
        if (c == '&')
            text += '&';
    }
    return text;
}

std::string CRecentFileList::AbbreviatePath(const std::string& path, size_t maxChars)
{
    if (CountChars(path) <= maxChars)
        return path;
    const size_t lastSlash = path.rfind('/');
    // A path with no '/' is returned whole, even when it is too long.
    if (lastSlash == std::string::npos)
        return path;
    const std::string name = path.substr(lastSlash + 1);
    // The root and the first folder below it ("/home/") tell where the file lives.
    const size_t firstEnd = path.find('/', path.find_first_not_of('/'));
    // firstEnd is the slash that ends the first folder. When that slash is also the last one,
    // there is no middle to elide, so only the name is returned.
    if (firstEnd == std::string::npos || firstEnd >= lastSlash)
        return name;
    const std::string head = path.substr(0, firstEnd + 1) + "...";
    std::string tail = "/" + name;
    // When even the first folder, "..." and the name together are too long, the name stands alone
    // and may still be longer than maxChars.
    if (CountChars(head + tail) > maxChars)
        return name;
    // Whole folders are added from the file's end while they fit.
    size_t end = lastSlash;
    // Example with maxChars 30 and "/home/user/projects/src/main.cpp" (32 characters): the head is
    // "/home/...", "/src" fits (22 characters), "/projects" would make 31, so the result is
    // "/home/.../src/main.cpp".
    while (end > firstEnd) {
        const size_t start = path.rfind('/', end - 1);
        if (start == std::string::npos || start < firstEnd)
            break;
        const std::string longer = path.substr(start, end - start) + tail;
        // Reaching firstEnd means the next folder is the first one, which the head already holds,
        // so the loop stops there.
        if (start == firstEnd || CountChars(head + longer) > maxChars)
            break;
        tail = longer;
        end = start;
    }
    return head + tail;
}
