/*
 * Finds, by matching text rather than parsing, the string ids that source files pass to named
 * lookup functions. Constants must be filled first: it collects const or constexpr definitions,
 * one-line #defines and explicit enum values, keyed by name and file name. Scan then blanks
 * comments, empties literals, finds each whole-word call of a lookup, splits its arguments and
 * skips declarations. Each id argument is unwrapped from casts, split at a conditional and
 * resolved as a number or through Constants. Whatever stays unresolved becomes a problem unless
 * textOrId or a forwarder covers it.
 */
#include "StringIdScan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <cstring>
#include <sstream>

namespace fs = std::filesystem;

namespace stringscan {

namespace {

std::string ReadText(const fs::path& path)
{
    // Binary mode keeps the bytes and newlines as they are on disk. A file that cannot be opened
    // yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsIdentChar(char c)
{
    // The cast keeps UTF-8 bytes above 127, which are negative as plain char, inside the range
    // isalnum accepts.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool IsIdentStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

// A decimal or hexadecimal literal with an optional integer suffix.
std::optional<uint32_t> ParseNumber(const std::string& text)
{
    // Trailing u, U, l and L are dropped, so "0x10u" gives 16 and "6173UL" gives 6173. Base 0
    // reads a leading 0 as octal, so "010" gives 8. "0x" alone and any name fail the digit check.
    size_t end = text.size();
    while (end > 0 && std::strchr("uUlL", text[end - 1]))
        --end;
    const std::string digits = text.substr(0, end);
    if (digits.empty())
        return std::nullopt;
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    for (size_t i = hex ? 2 : 0; i < digits.size(); ++i)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(digits[i])) : std::isdigit(static_cast<unsigned char>(digits[i]))))
            return std::nullopt;
    return static_cast<uint32_t>(std::stoull(digits, nullptr, 0));
}

bool IsQualifiedName(const std::string& s)
{
    if (s.empty() || !IsIdentStart(s[0]))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return IsIdentChar(c) || c == ':'; });
}

// Identifiers, numbers and single punctuation characters, each with its line.
struct Token {
    std::string text;
    int line;
};

// Digits count as identifier characters, so "0x10" stays one token while "1.5" splits into three.
// "::" is kept whole so AddFile can walk scoped type names, and "#define X 5" gives "#", "define",
// "X" and "5".
std::vector<Token> Tokenize(const std::string& text)
{
    std::vector<Token> tokens;
    int line = 1;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (IsIdentChar(c)) {
            size_t j = i;
            while (j < text.size() && IsIdentChar(text[j]))
                ++j;
            tokens.push_back({text.substr(i, j - i), line});
            i = j;
        } else if (c == ':' && i + 1 < text.size() && text[i + 1] == ':') {
            tokens.push_back({"::", line});
            i += 2;
        } else {
            tokens.push_back({std::string(1, c), line});
            ++i;
        }
    }
    return tokens;
}

// The arguments of the call whose "(" is at `open`, split at top-level commas; false when
// the parentheses do not close.
bool SplitArguments(const std::string& text, size_t open, std::vector<std::string>& args, size_t& close)
{
    // `open` must index an opening bracket. All three bracket kinds share one depth, and the outer
    // pair is not collected: "(a, f(b, c))" gives "a" and "f(b, c)" with close at the last ')',
    // while "()" gives no arguments.
    args.clear();
    int depth = 0;
    std::string current;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '[' || c == '{') {
            if (depth++ > 0)
                current += c;
            continue;
        }
        if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                if (!Trim(current).empty() || !args.empty())
                    args.push_back(Trim(current));
                close = i;
                return true;
            }
            current += c;
            continue;
        }
        if (c == ',' && depth == 1) {
            args.push_back(Trim(current));
            current.clear();
            continue;
        }
        current += c;
    }
    return false;
}

// "uint32_t id", "const PvxResource* table", "UINT type = MB_OK": a parameter, so the match
// is the function's declaration or definition, not a call.
bool IsParameterDeclaration(std::string arg)
{
    // A '?' marks a conditional, which is never a parameter.
    if (arg.find('?') != std::string::npos)
        return false;
    // A default value is dropped, and the trailing identifier is taken as the name. "const
    // PvxResource* table" passes with type "PvxResource". "kMsgA" has nothing before its name, and
    // "a + b" leaves a '+' in the type, so both count as arguments.
    arg = Trim(arg.substr(0, arg.find('=')));
    size_t nameStart = arg.size();
    while (nameStart > 0 && IsIdentChar(arg[nameStart - 1]))
        --nameStart;
    if (nameStart == 0 || nameStart == arg.size() || !IsIdentStart(arg[nameStart]))
        return false;
    if (!std::strchr(" \t*&", arg[nameStart - 1]))
        return false;
    std::string type = arg.substr(0, nameStart);
    while (!type.empty() && std::strchr(" \t*&", type.back()))
        type.pop_back();
    if (type.rfind("const ", 0) == 0)
        type = Trim(type.substr(6));
    return !type.empty() && IsIdentStart(type[0]) &&
           std::all_of(type.begin(), type.end(), [](char c) { return IsIdentChar(c) || c == ':' || c == '<' || c == '>'; });
}

int LineOf(const std::string& text, size_t pos)
{
    // Stripped text keeps every newline, so this count matches the line in the source file.
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

// Position of the ':' that ends the first top-level "?" branch, or npos.
size_t TernaryColon(const std::string& s, size_t question)
{
    // "::" is skipped as a scope operator, and each nested '?' consumes one later ':'. In "a ? b ?
    // c : d : e" the second ':' is returned.
    int depth = 0, nested = 0;
    for (size_t i = question + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}')
            --depth;
        else if (depth == 0 && c == '?')
            ++nested;
        else if (depth == 0 && c == ':' && (i + 1 >= s.size() || s[i + 1] != ':') && (s[i - 1] != ':')) {
            if (nested == 0)
                return i;
            --nested;
        }
    }
    return std::string::npos;
}

size_t TopLevelQuestion(const std::string& s)
{
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}')
            --depth;
        else if (depth == 0 && c == '?')
            return i;
    }
    return std::string::npos;
}

// Ids means every value was found. Unknown means a name or conditional could not be told. Text
// means a literal or an expression built at the call.
enum class Resolution { Ids, Unknown, Text };

// The ids an argument names: a number, a named constant, a cast of one, or either branch
// of a conditional.
Resolution ResolveArgument(std::string arg, const std::string& file, const Constants& constants,
                           std::vector<uint32_t>& ids, std::string& why)
{
    arg = Trim(arg);
    // Casts and parentheses are peeled while they wrap the whole argument, so
    // "static_cast<UINT>((kOther))" becomes "(kOther)" and then "kOther". "(a) + (b)" stops,
    // because its first closing ')' is not the last character.
    while (true) {
        // static_cast<T>(x), UINT(x), (x)
        size_t open = std::string::npos;
        if (arg.rfind("static_cast", 0) == 0 && arg.find('>') != std::string::npos)
            open = arg.find('(', arg.find('>'));
        for (const char* type : {"UINT(", "uint32_t(", "int(", "unsigned("})
            if (arg.rfind(type, 0) == 0)
                open = std::strlen(type) - 1;
        if (arg.size() > 1 && arg.front() == '(')
            open = 0;
        std::vector<std::string> inner;
        size_t close = 0;
        if (open == std::string::npos || arg.back() != ')' || !SplitArguments(arg, open, inner, close) ||
            close != arg.size() - 1 || inner.size() != 1)
            break;
        arg = inner[0];
    }
    // Literals survive stripping as "", so any quote marks the argument as text.
    if (arg.find('"') != std::string::npos)
        return Resolution::Text;
    // Both branches append to ids even when the other fails, and the result is Ids only when both
    // resolve. "b ? 61441 : static_cast<UINT>(kOther)" gives 61441 and 16.
    if (const size_t q = TopLevelQuestion(arg); q != std::string::npos) {
        const size_t colon = TernaryColon(arg, q);
        if (colon == std::string::npos)
            return Resolution::Unknown;
        const Resolution a = ResolveArgument(arg.substr(q + 1, colon - q - 1), file, constants, ids, why);
        const Resolution b = ResolveArgument(arg.substr(colon + 1), file, constants, ids, why);
        return a == Resolution::Ids && b == Resolution::Ids ? Resolution::Ids : Resolution::Unknown;
    }
    if (std::optional<uint32_t> n = ParseNumber(arg)) {
        ids.push_back(*n);
        return Resolution::Ids;
    }
    // Scan treats Text as unresolved too, unless the lookup has textOrId or a forwarder matches.
    if (!IsQualifiedName(arg))
        return Resolution::Text; // an expression: a text made at the call
    // Only the last part of a scoped name is looked up, so "Ns::kId" resolves as "kId".
    const size_t scope = arg.rfind("::");
    uint32_t value = 0;
    if (!constants.Resolve(scope == std::string::npos ? arg : arg.substr(scope + 2), file, value, why))
        return Resolution::Unknown;
    ids.push_back(value);
    return Resolution::Ids;
}

} // namespace

std::string StripCommentsAndStrings(const std::string& src)
{
    std::string out;
    out.reserve(src.size());
    size_t i = 0;
    // Comments become spaces of the same length with their newlines kept, so line counts stay
    // those of the source.
    auto blank = [&](char c) { out += c == '\n' ? '\n' : ' '; };
    while (i < src.size()) {
        const char c = src[i];
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n')
                blank(src[i++]);
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            const size_t end = src.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? src.size() : end + 2;
            while (i < stop)
                blank(src[i++]);
        } else if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"' && (i == 0 || !IsIdentChar(src[i - 1]))) {
            const size_t paren = src.find('(', i + 2);
            const std::string delimiter = ")" + src.substr(i + 2, paren - i - 2) + "\"";
            const size_t end = src.find(delimiter, paren);
            const size_t stop = end == std::string::npos ? src.size() : end + delimiter.size();
            out += "\"\"";
            for (size_t k = i; k < stop; ++k)
                if (src[k] == '\n')
                    out += '\n';
            i = stop;
        } else if (c == '"' || (c == '\'' && (i == 0 || !IsIdentChar(src[i - 1])))) {
            out += c;
            ++i;
            while (i < src.size() && src[i] != c && src[i] != '\n') {
                if (src[i] == '\\')
                    ++i;
                ++i;
            }
            out += c;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void Constants::AddFolder(const fs::path& folder)
{
    for (const fs::path& file : SourceFiles({folder}))
        AddFile(file);
}

void Constants::AddFile(const fs::path& path)
{
    // Values are keyed by file name without its folder. Two files with one name therefore share an
    // entry, and the one read later in sorted order overwrites the other.
    const std::vector<Token> t = Tokenize(StripCommentsAndStrings(ReadText(path)));
    const std::string file = path.filename().string();
    auto number = [&](size_t i) { return i < t.size() ? ParseNumber(t[i].text) : std::nullopt; };
    auto is = [&](size_t i, const char* text) { return i < t.size() && t[i].text == text; };
    for (size_t i = 0; i < t.size(); ++i) {
        // [inline] constexpr|const <type words> NAME = N;   or   NAME{N};
        if (is(i, "constexpr") || is(i, "const")) {
            // The loop walks type words while this token and the next are both names or "::". For
            // "constexpr UINT kMsgA = 6173 ;" j lands on kMsgA, and ';' is expected at j + 3. For
            // "const UINT k { 5 } ;" it is expected at j + 4. At least one type word is required.
            size_t j = i + 1;
            while (j + 1 < t.size() && (IsIdentStart(t[j].text[0]) || t[j].text == "::") &&
                   (IsIdentStart(t[j + 1].text[0]) || t[j + 1].text == "::"))
                ++j;
            if (j > i + 1 && IsIdentStart(t[j].text[0]) && (is(j + 1, "=") || is(j + 1, "{"))) {
                const size_t end = j + 3 + (is(j + 1, "{") ? 1 : 0);
                if (std::optional<uint32_t> v = number(j + 2); v && is(end, ";"))
                    m_values[t[j].text][file] = *v;
            }
        }
        // #define NAME N   (alone on its line)
        if (is(i, "#") && is(i + 1, "define") && i + 3 < t.size() && IsIdentStart(t[i + 2].text[0])) {
            // The value must end its line, so "#define X 5 + 1" is not recorded while "#define X
            // 0x10" is.
            const std::optional<uint32_t> v = number(i + 3);
            if (v && (i + 4 >= t.size() || t[i + 4].line != t[i + 3].line))
                m_values[t[i + 2].text][file] = *v;
        }
        // enum ... { NAME = N, ... }
        if (is(i, "enum")) {
            // Only entries with an explicit value count: "enum { kSection = 7, kOther = 0x10 }"
            // gives 7 and 16, and an entry without '=' gives nothing.
            size_t j = i + 1;
            while (j < t.size() && !is(j, "{") && !is(j, ";"))
                ++j;
            for (++j; j < t.size() && !is(j, "}"); ++j)
                if (IsIdentStart(t[j].text[0]) && is(j + 1, "="))
                    if (std::optional<uint32_t> v = number(j + 2))
                        m_values[t[j].text][file] = *v;
        }
    }
}

bool Constants::Resolve(const std::string& name, const std::string& file, uint32_t& value, std::string& why) const
{
    const auto found = m_values.find(name);
    if (found == m_values.end()) {
        why = name + " is not a named integer constant";
        return false;
    }
    // With kId = 5 in A.h and 6 in B.h, A.h gets 5 and B.h gets 6, but any other file fails. With
    // 5 in both files, every file gets 5.
    if (const auto own = found->second.find(file); own != found->second.end()) {
        value = own->second;
        return true;
    }
    std::set<uint32_t> values;
    for (const auto& [where, v] : found->second)
        values.insert(v);
    if (values.size() != 1) {
        why = name + " has different values in different files";
        return false;
    }
    value = *values.begin();
    return true;
}

std::vector<fs::path> SourceFiles(const std::vector<fs::path>& folders)
{
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        // Paths that are not directories are skipped, and a "tests" folder is pruned at any depth.
        // Sorting gives a stable order for scan output and for which same-named file's constant
        // survives.
        if (!fs::is_directory(folder))
            continue;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && it->path().filename() == "tests") {
                it.disable_recursion_pending();
                continue;
            }
            const std::string ext = it->path().extension().string();
            if (it->is_regular_file() && (ext == ".cpp" || ext == ".h"))
                files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

ScanResult Scan(const std::vector<fs::path>& files, const std::vector<Lookup>& lookups,
                const std::vector<Forwarder>& forwarders, const Constants& constants)
{
    ScanResult result;
    for (const fs::path& path : files) {
        const std::string text = StripCommentsAndStrings(ReadText(path));
        const std::string file = path.filename().string();
        // A wrapper's callers name the ids; wrappers are local helpers, so only in their file.
        std::vector<Lookup> fileLookups = lookups;
        for (const Forwarder& f : forwarders)
            if (!f.wrapper.empty() && f.file == file)
                fileLookups.push_back({f.wrapper, {0}, false});
        for (const Lookup& lookup : fileLookups) {
            for (size_t at = text.find(lookup.name); at != std::string::npos; at = text.find(lookup.name, at + 1)) {
                const size_t after = at + lookup.name.size();
                // The neighbour checks keep whole words only, so "MyLoadResourceString" is not a
                // match.
                if ((at > 0 && IsIdentChar(text[at - 1])) || (after < text.size() && IsIdentChar(text[after])))
                    continue;
                // A call, or a construction through make_unique<Name>(...).
                size_t open = text.find_first_not_of(" \t\n", after);
                // One '>' is passed over, so std::make_unique<CDocTemplate>(129, nullptr) counts
                // as a call with 129.
                if (open != std::string::npos && text[open] == '>')
                    open = text.find_first_not_of(" \t\n", open + 1);
                if (open == std::string::npos || text[open] != '(')
                    continue;
                std::vector<std::string> args;
                size_t close = 0;
                if (!SplitArguments(text, open, args, close))
                    continue;
                // A single argument shaped like a parameter marks the match as a declaration or
                // definition, and the whole match is skipped.
                if (std::any_of(args.begin(), args.end(), IsParameterDeclaration))
                    continue;
                const Site site{path.string(), LineOf(text, at), lookup.name + "(" + [&] {
                                    std::string joined;
                                    for (const std::string& a : args)
                                        joined += (joined.empty() ? "" : ", ") + a;
                                    return joined;
                                }() + ")"};
                // Each id position present counts as one call, whether resolved or not. Positions
                // beyond the given arguments are neither counted nor checked.
                for (size_t index : lookup.idArguments) {
                    if (index >= args.size())
                        continue;
                    ++result.calls;
                    std::vector<uint32_t> ids;
                    std::string why;
                    const Resolution r = ResolveArgument(args[index], file, constants, ids, why);
                    if (r == Resolution::Ids) {
                        for (uint32_t id : ids)
                            result.ids[id].push_back(site);
                        continue;
                    }
                    // For a lookup that also takes text, anything not resolved to ids is accepted
                    // silently.
                    if (lookup.textOrId)
                        continue;
                    // The forwarder is matched by file name and the exact trimmed argument. Its
                    // ids, possibly none, are credited, and no problem is reported.
                    const auto forwarder = std::find_if(forwarders.begin(), forwarders.end(), [&](const Forwarder& f) {
                        return f.file == file && f.argument == args[index];
                    });
                    if (forwarder != forwarders.end()) {
                        for (uint32_t id : forwarder->ids)
                            result.ids[id].push_back(site);
                        continue;
                    }
                    // why holds a reason only when a name lookup in Constants failed.
                    result.problems.push_back(site.file + ":" + std::to_string(site.line) + ": " + site.call +
                                              ": cannot tell the string id" + (why.empty() ? "" : " (" + why + ")"));
                }
            }
        }
    }
    return result;
}

} // namespace stringscan
