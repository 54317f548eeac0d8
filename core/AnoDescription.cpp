/*
 * Reads an annotation description, a CP932 tag text whose Annotation element names a main image
 * and holds posLink tags giving rectangles, each followed by linkedImg or linkedSnd tags naming
 * files for that rectangle. Load reads what the archive has left, Parse converts it to UTF-8, and
 * ParseText walks the tags with TagScanner, filling three parallel vectors of kind, rectangle and
 * path. Every entry point first calls Reset, which clears earlier results and derives the folder
 * and its parent from the description's path. Relative link paths are resolved against that parent
 * folder. IsAnoDescriptionFile recognises a description by its name alone.
 */
#include "core/AnoDescription.h"

#include "platform/archive/Archive.h"
#include "platform/archive/Exceptions.h"
#include "platform/archive/File.h"
#include "platform/system/CheckedRead.h"
#include "platform/system/CodePage.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct Attribute {
    std::string_view name;
    std::string_view value;
};

struct Tag {
    std::string_view name;
    std::vector<Attribute> attributes;

    // With duplicate names the first attribute wins.
    std::optional<std::string_view> Find(std::string_view attr) const
    {
        for (const Attribute& a : attributes)
            if (a.name == attr)
                return a.value;
        return std::nullopt;
    }
};

// Walks the tags of a text in order. Text between tags is skipped; a value in double quotes
// may hold '>' and blanks.
class TagScanner {
public:
    explicit TagScanner(std::string_view text) : m_text(text) {}

    bool Next(Tag* tag)
    {
        // Any text before the next '<' is skipped.
        const size_t open = m_text.find('<', m_pos);
        if (open == std::string_view::npos)
            return false;
        m_pos = open + 1;
        size_t end = m_pos;
        // The name ends at a blank or '>', so in "<br/>" the name is "br/".
        while (end < m_text.size() && !IsBlank(m_text[end]) && m_text[end] != '>')
            ++end;
        tag->name = m_text.substr(m_pos, end - m_pos);
        tag->attributes.clear();
        m_pos = end;
        // Reads up to and past the tag's closing '>', so the next search starts after it.
        ReadAttributes(tag);
        return true;
    }

private:
    void ReadAttributes(Tag* tag)
    {
        while (m_pos < m_text.size()) {
            while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
                ++m_pos;
            if (m_pos >= m_text.size())
                return;
            if (m_text[m_pos] == '>') {
                ++m_pos;
                return;
            }
            // Skips the '/' of a form such as "<x a=\"1\" />".
            if (m_text[m_pos] == '/') { // a lone "/" is no attribute
                ++m_pos;
                continue;
            }
            const size_t nameStart = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != '=' && m_text[m_pos] != '>' &&
                   !IsBlank(m_text[m_pos]))
                ++m_pos;
            const std::string_view name = m_text.substr(nameStart, m_pos - nameStart);
            // A bare word is dropped; if the scan stopped on '>', the next round closes the tag.
            if (m_pos >= m_text.size() || m_text[m_pos] != '=')
                continue; // a bare word: no attribute
            ++m_pos;
            // In a=1 the value is skipped here, and the next round reads "1" as a bare word.
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                continue; // a value must be quoted
            const size_t valueStart = ++m_pos;
            const size_t close = m_text.find('"', valueStart);
            // An unclosed quote makes the value run to the end of the text, which ends the scan.
            const size_t valueEnd = close == std::string_view::npos ? m_text.size() : close;
            tag->attributes.push_back({name, m_text.substr(valueStart, valueEnd - valueStart)});
            m_pos = close == std::string_view::npos ? m_text.size() : close + 1;
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

// Two decimal numbers separated by blanks, read the way the C library's scanf reads "%d %d"
// (leading blanks and a sign allowed, anything after the second number ignored).
std::optional<std::pair<LONG, LONG>> ParseTwoNumbers(std::optional<std::string_view> value)
{
    if (!value)
        return std::nullopt;
    std::string_view text = *value;
    LONG numbers[2] = {};
    for (LONG& number : numbers) {
        size_t i = 0;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        // std::from_chars rejects a leading '+', so it is skipped here; a '-' is accepted by
        // from_chars itself.
        if (i < text.size() && text[i] == '+')
            ++i;
        // Fails when there is no digit or the number does not fit in LONG; "10 20px" gives 10 and
        // 20, while "10" alone fails on the second number.
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), number);
        if (ec != std::errc())
            return std::nullopt;
        // The remaining text, starting after the digits, is where the second number is read.
        text.remove_prefix(static_cast<size_t>(ptr - text.data()));
    }
    return std::make_pair(numbers[0], numbers[1]);
}

std::string ToUpperAscii(std::string text)
{
    // Only a to z change; bytes from 0x80 up pass unchanged, so UTF-8 text is not damaged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return text;
}

} // namespace

bool CAnoDescReader::Load(CArchive& ar)
{
    // An archive without a file gives an empty path, so no folders are derived.
    const std::string path = ar.GetFile() ? ar.GetFile()->GetFilePath() : std::string();
    Reset(path);
    try {
        const ULONGLONG size = ar.GetRemaining();
        // The size is checked before anything is read.
        if (size > kMaxFileSize) {
            m_error = Error::TooLarge;
            return false;
        }
        const std::vector<BYTE> bytes = ar.ReadBytes(size);
        // An empty file counts as unreadable.
        if (bytes.empty()) {
            m_error = Error::Unreadable;
            return false;
        }
        return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
    } catch (const CException&) {
        m_error = Error::Unreadable;
        return false;
    }
}

bool CAnoDescReader::LoadFile(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        // Reset records the path even though nothing could be read.
        Reset(path);
        m_error = Error::Unreadable;
        return false;
    }
    CArchive ar(&file, CArchive::load);
    return Load(ar);
}

bool CAnoDescReader::Parse(std::string_view cp932Text, const std::string& descriptionPath)
{
    Reset(descriptionPath);
    // Checked here as well because Parse can be called without Load.
    if (cp932Text.size() > kMaxFileSize) {
        m_error = Error::TooLarge;
        return false;
    }
    // Converted before parsing: a double-byte character's trail byte can be a backslash,
    // which must not be taken for a path separator.
    m_text = Cp932ToUtf8(cp932Text);
    // A bad number discards every link and the main image, so no partial result is kept; the
    // converted text stays.
    if (!ParseText(m_text)) {
        m_mainImage.clear();
        m_linkKinds.clear();
        m_linkRects.clear();
        m_linkPaths.clear();
        m_error = Error::BadNumbers;
        return false;
    }
    return true;
}

void CAnoDescReader::Reset(const std::string& descriptionPath)
{
    m_path = descriptionPath;
    const fs::path path(descriptionPath);
    // For "/d/ANN1/ANN1.TXT" the folder is "/d/ANN1" and the root folder "/d".
    m_folder = path.parent_path().string();
    m_rootFolder = path.parent_path().parent_path().string();
    m_text.clear();
    m_mainImage.clear();
    m_linkKinds.clear();
    m_linkRects.clear();
    m_linkPaths.clear();
    m_error = Error::None;
}

bool CAnoDescReader::ParseText(std::string_view text)
{
    TagScanner scanner(text);
    Tag tag;
    // Tags before the first Annotation tag are ignored.
    bool started = false;
    RECT current{};
    while (scanner.Next(&tag)) {
        if (!started) {
            if (tag.name != "Annotation")
                continue;
            started = true;
        }
        if (tag.name == "Annotation") {
            // An empty mainImage is ignored; a later Annotation tag with a value replaces the
            // earlier one.
            if (const auto main = tag.Find("mainImage"); main && !main->empty())
                m_mainImage = ResolveLinkPath(*main);
        } else if (tag.name == "/Annotation") {
            // Tags after the closing tag are never read.
            break;
        } else if (tag.name == "posLink") {
            const auto position = ParseTwoNumbers(tag.Find("position"));
            const auto size = ParseTwoNumbers(tag.Find("areaSize"));
            // A missing or malformed position or areaSize fails the whole description.
            if (!position || !size)
                return false;
            // Position "10 20" with size "30 40" gives {10, 20, 40, 60}; a sum that overflows LONG
            // fails the parse.
            const auto right = checked::Add(position->first, size->first);
            const auto bottom = checked::Add(position->second, size->second);
            if (!right || !bottom)
                return false;
            current = RECT{position->first, position->second, *right, *bottom};
        } else if (tag.name == "linkedImg" || tag.name == "linkedSnd") {
            const auto source = tag.Find("source");
            // Nothing is appended, so the three vectors stay the same length.
            if (!source || source->empty())
                continue; // nothing to link
            m_linkKinds.push_back(tag.name == "linkedImg" ? kAnoDescLinkImage : kAnoDescLinkSound);
            // A link before any posLink gets the empty rectangle {0, 0, 0, 0}.
            m_linkRects.push_back(current);
            m_linkPaths.push_back(ResolveLinkPath(*source));
        }
        // "/posLink" and any other tag: the current rectangle stays until the next "posLink".
    }
    return true;
}

std::string CAnoDescReader::ResolveLinkPath(std::string_view link) const
{
    std::string path(link);
    // Backslashes become slashes: "img\a.bmp" with root "/d" resolves to "/d/img/a.bmp".
    std::replace(path.begin(), path.end(), '\\', '/');
    // A path starting with '/' is kept as it is.
    if (!path.empty() && path.front() == '/')
        return path;
    // Without a root folder the relative path is returned unchanged.
    return m_rootFolder.empty() ? path : (fs::path(m_rootFolder) / path).string();
}

bool IsAnoDescriptionFile(std::string_view path)
{
    const fs::path p(path);
    const std::string ext = p.extension().string();
    // The extension needs a dot and at least one character and must be TXT in any case.
    if (ext.size() < 2 || ToUpperAscii(ext.substr(1)) != "TXT")
        return false;
    const std::string stem = ToUpperAscii(p.stem().string());
    // The file name without its extension must start with ANN, in any case.
    if (stem.rfind("ANN", 0) != 0)
        return false;
    // The containing folder's name must equal that name, ignoring case: ann1/Ann1.txt passes,
    // ANN1/ANN2.TXT does not.
    return ToUpperAscii(p.parent_path().filename().string()) == stem;
}
