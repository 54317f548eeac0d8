/*
 * Reads and writes one registry root as text. Parse splits the text into lines, turns each
 * bracketed line into a key through NormalizeKey and FindOrCreate, and turns each following
 * name=data line into a value through ReadQuoted and ParseData, storing it with Put. Serialize
 * walks the keys in the order of their folded paths and writes each value back through
 * AppendQuoted and AppendValue, in the escaped form ReadQuoted accepts. Keys sit in a map keyed by
 * the path with ASCII letters lower-cased; each key keeps its values in a vector in insertion
 * order, and byName maps a folded name to its index in that vector. RegistrySource opens the file
 * without blocking, takes its stamp from the opened descriptor, and ReadText reads it whole up to
 * the size limit.
 */
#include "platform/system/RegistryFile.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Registry files are small; anything larger than this is not one of ours.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;

// Only ASCII A to Z are folded; bytes of 0x80 and above pass through unchanged, so names match
// regardless of letter case only in their ASCII letters.
char FoldChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Fold(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = FoldChar(c);
    return folded;
}

// Seconds and nanoseconds become one count: {2 s, 500 ns} gives 2000000500.
int64_t Nanoseconds(const struct timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

const char kHex[] = "0123456789abcdef";

// High nibble first, lower-case digits: 0x1F gives "1f".
void AppendHexByte(std::string& out, uint8_t b)
{
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

// These bytes would break a quoted field or a line if written raw; bytes of 0x80 and above go out
// unchanged, so UTF-8 text stays readable.
bool NeedsEscape(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '\\' || c == '"';
}

// Unescaped characters are copied in runs, one append per run: for a"b the run "a" is appended,
// then the escaped quote, then the tail "b" after the loop.
void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    size_t plain = 0; // the start of the run of characters that go out as they are
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c))
            continue;
        // Flushes the plain run that ends before this character; the next run starts after it.
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // Any other control byte or DEL becomes \x and two hex digits (0x01 gives \x01), which
        // ReadQuoted's x case decodes.
        default:
            out += "\\x";
            AppendHexByte(out, c);
        }
    }
    // The run after the last escaped character, or the whole text when nothing needed escaping.
    out.append(text.substr(plain));
    out += '"';
}

// Accepts digits in either letter case; -1 lets callers reject the character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = FoldChar(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads a quoted, escaped text at the start of `line`; advances `line` past it.
std::optional<std::string> ReadQuoted(std::string_view& line)
{
    // `line` is advanced only when the closing quote is found, so on failure the caller's view is
    // left as it was.
    if (line.empty() || line[0] != '"')
        return std::nullopt;
    std::string out;
    size_t i = 1;
    while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
            line.remove_prefix(i);
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has no escape letter to read.
        if (i >= line.size())
            return std::nullopt;
        const char e = line[i++];
        switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Exactly two hex digits must follow: "\x4" at the end of the line fails.
            if (i + 2 > line.size())
                return std::nullopt;
            const int hi = HexDigit(line[i]);
            const int lo = HexDigit(line[i + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            // An unknown escape rejects the whole field rather than being kept literally.
            return std::nullopt;
        }
    }
    return std::nullopt; // no closing quote
}

// Accepts exactly the three forms AppendValue writes; anything after the closing quote of a
// string, even a space, rejects it.
std::optional<RegValue> ParseData(std::string_view data)
{
    if (!data.empty() && data[0] == '"') {
        auto text = ReadQuoted(data);
        if (!text || !data.empty())
            return std::nullopt;
        return RegValue::FromString(*text);
    }
    if (data.starts_with("dword:")) {
        data.remove_prefix(6);
        uint32_t v = 0;
        // At most eight digits, so the value fits 32 bits; "dword:2a" and "dword:0000002a" both
        // give 42.
        if (data.empty() || data.size() > 8)
            return std::nullopt;
        auto [end, ec] = std::from_chars(data.data(), data.data() + data.size(), v, 16);
        // A trailing non-hex character leaves `end` short of the view's end and rejects the value.
        if (ec != std::errc() || end != data.data() + data.size())
            return std::nullopt;
        return RegValue::FromDword(v);
    }
    if (data.starts_with("hex:")) {
        data.remove_prefix(4);
        std::vector<uint8_t> bytes;
        // Pairs of digits joined by single commas: "hex:00,ff" gives {0x00, 0xFF}, "hex:" gives no
        // bytes, and "hex:00," is refused by the check below.
        while (!data.empty()) {
            if (data.size() < 2)
                return std::nullopt;
            const int hi = HexDigit(data[0]);
            const int lo = HexDigit(data[1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
            data.remove_prefix(2);
            if (!data.empty()) {
                if (data[0] != ',' || data.size() == 1)
                    return std::nullopt;
                data.remove_prefix(1);
            }
        }
        return RegValue::FromBinary(std::move(bytes));
    }
    return std::nullopt;
}

void AppendValue(std::string& out, const std::string& name, const RegValue& value)
{
    AppendQuoted(out, name);
    out += '=';
    switch (value.type) {
    case RegType::String:
        // The stored bytes are written as they are; they are not checked to be UTF-8.
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                           value.data.size()));
        break;
    case RegType::Dword: {
        uint32_t v = 0;
        // The number is rebuilt from little-endian bytes: {0x2a, 0, 0, 0} gives dword:0000002a.
        // Fewer than four bytes leave the high bytes zero.
        for (size_t i = 0; i < value.data.size() && i < 4; ++i)
            v |= static_cast<uint32_t>(value.data[i]) << (8 * i);
        out += "dword:";
        // Always eight digits, the highest first.
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kHex[(v >> shift) & 15];
        break;
    }
    case RegType::Binary:
        out += "hex:";
        for (size_t i = 0; i < value.data.size(); ++i) {
            if (i)
                out += ',';
            AppendHexByte(out, value.data[i]);
        }
        break;
    }
    out += '\n';
}

} // namespace

RegValue RegValue::FromString(std::string_view text)
{
    return RegValue{RegType::String, std::vector<uint8_t>(text.begin(), text.end())};
}

// Low byte first: 0x12345678 is stored as {0x78, 0x56, 0x34, 0x12}.
RegValue RegValue::FromDword(uint32_t value)
{
    return RegValue{RegType::Dword,
                    {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}};
}

RegValue RegValue::FromBinary(std::vector<uint8_t> bytes)
{
    return RegValue{RegType::Binary, std::move(bytes)};
}

// The loop runs while `start` has not passed the end, so a trailing backslash still ends a piece:
// "\a\\b\" gives the pieces "", "a", "", "b", "" and the result "a\b". An empty key gives the
// empty root path.
std::optional<std::string> RegistryFile::NormalizeKey(std::string_view key)
{
    std::string out;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string_view::npos)
            end = key.size();
        const std::string_view piece = key.substr(start, end - start);
        for (char ch : piece) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c == 0x7F)
                return std::nullopt;
        }
        if (!piece.empty()) {
            if (!out.empty())
                out += '\\';
            out += piece;
        }
        start = end + 1;
    }
    // A closing bracket would end the key line early when the file is read back.
    if (out.find(']') != std::string::npos)
        return std::nullopt;
    return out;
}

// Never fails. Lines outside a key, broken key lines and unreadable values are skipped one by one.
RegistryFile RegistryFile::Parse(std::string_view text)
{
    RegistryFile file;
    Key* current = nullptr;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // Consumes the newline as well; a last line without one takes the rest of the text.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // CRLF line endings read the same as LF.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // Cleared before any check, so the values under a broken or refused key line are
            // dropped rather than added to the previous key.
            current = nullptr;
            if (line.back() != ']')
                continue;
            // Strips the brackets, so "[a]" gives "a". NormalizeKey refuses ']' inside, so "[a]b]"
            // is skipped.
            if (auto key = NormalizeKey(line.substr(1, line.size() - 2)))
                current = file.FindOrCreate(*key);
            continue;
        }
        if (!current)
            continue;
        // ReadQuoted advances `line` past the name, so the '=' test looks at what follows it.
        auto name = ReadQuoted(line);
        if (!name || line.empty() || line[0] != '=')
            continue;
        line.remove_prefix(1);
        // A later line whose name differs only in letter case replaces the earlier value, keeping
        // the first spelling and position (see Put).
        if (auto value = ParseData(line))
            Put(*current, *name, std::move(*value));
    }
    return file;
}

// Keys come out in the order of their folded paths, not the order they were read. Values keep
// their insertion order. The header lines start with ';', so Parse skips them when reading back.
std::string RegistryFile::Serialize(std::string_view title) const
{
    std::string out = "; ";
    out += title;
    out += "\n; Edit only while none of the programs runs.\n";
    for (const auto& [folded, key] : m_keys) {
        out += "\n[";
        out += key.path;
        out += "]\n";
        for (const auto& [name, value] : key.values)
            AppendValue(out, name, value);
    }
    return out;
}

RegistrySource::RegistrySource(const std::string& path)
{
    // Without O_NONBLOCK opening a named pipe waits for a writer that may never come. Links are
    // followed, as the atomic write that replaces the file follows them.
    do {
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        // Only a missing file counts as Missing; every other open error is Unreadable.
        m_state = errno == ENOENT ? State::Missing : State::Unreadable;
        return;
    }
    // The type is checked on what was opened: a name checked first could be swapped after.
    struct stat st{};
    // Refuses anything but a regular file, and files over 64 MiB, before a byte is read.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        ::close(m_fd);
        m_fd = -1;
        m_state = State::Unreadable;
        return;
    }
    m_state = State::Open;
    // Taken from fstat on the open descriptor, so it describes the file that ReadText will read.
    m_stamp = FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

RegistrySource::~RegistrySource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Reads from the descriptor's current offset until end of file. A second call therefore finds the
// end at once and returns empty text.
std::optional<std::string> RegistrySource::ReadText()
{
    if (m_fd < 0)
        return std::nullopt;
    std::string text;
    text.reserve(static_cast<size_t>(m_stamp.size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The limit is checked on each chunk, so a file that grew after fstat still cannot pass
        // kMaxFileSize.
        if (n < 0 || text.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxFileSize))
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

const RegistryFile::Key* RegistryFile::FindKey(std::string_view key) const
{
    auto normalized = NormalizeKey(key);
    if (!normalized)
        return nullptr;
    // Normalized then folded, so "\A\\b" finds the key stored as "a\B".
    auto it = m_keys.find(Fold(*normalized));
    return it == m_keys.end() ? nullptr : &it->second;
}

// Expects an already normalized path. The spelling is recorded only when the key is first made, so
// later spellings in another letter case keep the first.
RegistryFile::Key* RegistryFile::FindOrCreate(const std::string& normalizedPath)
{
    auto [it, inserted] = m_keys.try_emplace(Fold(normalizedPath));
    if (inserted)
        it->second.path = normalizedPath;
    return &it->second;
}

const RegValue* RegistryFile::Find(std::string_view key, std::string_view name) const
{
    const Key* k = FindKey(key);
    if (!k)
        return nullptr;
    auto it = k->byName.find(Fold(name));
    return it == k->byName.end() ? nullptr : &k->values[it->second].second;
}

bool RegistryFile::HasKey(std::string_view key) const
{
    auto normalized = NormalizeKey(key);
    if (!normalized)
        return false;
    if (normalized->empty())
        return true; // the root itself
    // Keys below this one sort together from "<key>\\" on; siblings such as "a\\b c" sort
    // between, and there may be any number of them.
    std::string folded = Fold(*normalized);
    // An exact hit covers a created key or one holding values.
    if (m_keys.contains(folded))
        return true;
    folded += '\\';
    // For keys "a\b c" and "a\b\d", asking for "a\b" searches from "a\b\". The space sorts below
    // the backslash, so "a\b c" comes before that point, and lower_bound lands on "a\b\d", which
    // starts with the prefix.
    auto below = m_keys.lower_bound(folded);
    return below != m_keys.end() && below->first.starts_with(folded);
}

bool RegistryFile::CreateKey(std::string_view key)
{
    auto normalized = NormalizeKey(key);
    if (!normalized)
        return false;
    // An empty key gives the root an entry with an empty path, which Serialize writes as "[]" and
    // Parse reads back.
    FindOrCreate(*normalized);
    return true;
}

bool RegistryFile::Set(std::string_view key, std::string_view name, RegValue value)
{
    auto normalized = NormalizeKey(key);
    // String and binary data of any length are accepted; only a dword's length is checked.
    if (!normalized || (value.type == RegType::Dword && value.data.size() != 4))
        return false;
    Put(*FindOrCreate(*normalized), name, std::move(value));
    return true;
}

void RegistryFile::Put(Key& key, std::string_view name, RegValue value)
{
    // The index offered is values.size() before the append, which is the new element's position.
    // On a repeat the existing index is kept and only the value changes.
    auto [it, added] = key.byName.try_emplace(Fold(name), key.values.size());
    if (added)
        key.values.emplace_back(std::string(name), std::move(value));
    else
        key.values[it->second].second = std::move(value);
}
