// Characterisation data: header keywords in a fixed order, white and black points, rows.
#include "colorlib/CharacterisationReader.h"
#include "colorlib/Engine.h"
#include "platform/system/CheckedRead.h"

#include <charconv>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace vcm {

namespace {

constexpr int kBad = VCM_ERR_READ;
// Upper bound on the CLUT values (nodes × 3), checked before the table is sized. Three inputs at
// grid 255 give 16,581,375 nodes, far above it.
constexpr uint64_t kMaxClutEntries = uint64_t(1) << 24;

// Splits on commas, tabs and line ends. Spaces are only trimmed from each token's ends, so "a b"
// stays one token. Empty or all-space fields are dropped rather than kept as empty tokens, which
// shifts the positions of later fields.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        const size_t b = cur.find_first_not_of(' ');
        const size_t e = cur.find_last_not_of(' ');
        if (b != std::string::npos)
            out.push_back(cur.substr(b, e - b + 1));
        cur.clear();
    };
    for (char c : line) {
        if (c == ',' || c == '\t' || c == '\r' || c == '\n')
            flush();
        else
            cur += c;
    }
    flush();
    return out;
}

// Accepts a token only when the whole token is a number. A leading '+' is stepped over because
// from_chars rejects it, so "+1.5" parses while "1.5x" and "" do not.
std::optional<double> Number(const std::string& s)
{
    double v = 0;
    const char* first = s.data();
    if (!s.empty() && s[0] == '+')
        ++first;
    auto [p, ec] = std::from_chars(first, s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Unlike Number, a leading '+' makes this fail.
std::optional<int> Integer(const std::string& s)
{
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Skips to the next line containing the keyword and returns its values (the tokens after
// the first). Lines are read whole, however long.
std::optional<std::vector<std::string>> Keyword(std::istream& in, const char* keyword)
{
    std::string line;
    // The keyword may appear anywhere in a line as a substring. Lines skipped here are consumed,
    // so each call resumes where the last one stopped; this is why header keywords must come in
    // the order ReadCharacterisation asks for them.
    while (std::getline(in, line)) {
        if (line.find(keyword) == std::string::npos)
            continue;
        auto tokens = Tokens(line);
        if (tokens.empty())
            continue;
        // The first token is dropped as the keyword, whatever it actually holds.
        tokens.erase(tokens.begin());
        return tokens;
    }
    return std::nullopt;
}

std::optional<int> IntegerKeyword(std::istream& in, const char* keyword)
{
    auto values = Keyword(in, keyword);
    if (!values || values->empty())
        return std::nullopt;
    return Integer((*values)[0]);
}

// Only the first three values are read. Extra values are ignored; fewer than three, or any
// non-numeric value, fails.
bool ReadTriple(std::istream& in, const char* keyword, double* out)
{
    auto values = Keyword(in, keyword);
    if (!values || values->size() < 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        auto v = Number((*values)[size_t(i)]);
        if (!v)
            return false;
        out[i] = *v;
    }
    return true;
}

// Lab rows use the L encoding for component 0 and the a/b encoding for components 1 and 2; XYZ
// rows use one encoding for all three.
uint16_t Encode(uint32_t pcs, int component, double v)
{
    if (pcs == kSigXYZ)
        return VICCPcsToFixed16(v, kSigXYZ);
    return VICCPcsToFixed16(v, component == 0 ? kPcsL : kPcsAb);
}

// A white or black point of the file as PCS XYZ (D50 white).
void PointToXYZ(uint32_t pcs, const double* in, double* xyz)
{
    // LAB2XYZ gives XYZ relative to a white of 1, so Lab points are scaled by kD50 to reach the
    // PCS scale.
    if (pcs == kSigXYZ) {
        for (int i = 0; i < 3; ++i)
            xyz[i] = in[i];
        return;
    }
    LAB2XYZ(in, xyz);
    for (int i = 0; i < 3; ++i)
        xyz[i] *= kD50[i];
}

void StorePoint(const double* xyz, double* out, uint16_t* out16, uint16_t* lab16)
{
    for (int i = 0; i < 3; ++i) {
        out[i] = xyz[i];
        out16[i] = VICCPcsToFixed16(xyz[i], kSigXYZ);
    }
    XYZ2Lab16(out16, lab16);
}

// Other channel counts take the "2CLR" signature with (channels − 2) added to its first character.
// For example, 5 gives "5CLR" and 8 gives "8CLR".
uint32_t SpaceFor(int channels)
{
    switch (channels) {
    case 1: return Sig("GRAY");
    case 3: return kSigRGB;
    case 4: return kSigCMYK;
    default: return Sig("2CLR") + (uint32_t(channels - 2) << 24);
    }
}

} // namespace

int ReadCharacterisation(std::istream& in, SideState& side)
{
    // Each header search resumes after the previous one, so a keyword that appears only earlier in
    // the file is never found.
    if (!Keyword(in, "BEGIN_DATA_FORMAT"))
        return kBad;
    auto cls = Keyword(in, "Class");
    if (!cls || cls->empty())
        return kBad;
    const std::string& c = (*cls)[0];
    // Any class naming neither Display nor Input is treated as a printer, which changes how rows
    // are read below.
    const uint32_t deviceClass = c.find("Display") != std::string::npos ? kClassMonitor
                                 : c.find("Input") != std::string::npos ? kClassInput
                                                                        : kClassPrinter;
    auto inputs = IntegerKeyword(in, "InputChannels");
    auto outputs = IntegerKeyword(in, "OutputChannels");
    // Rows carry three PCS values; other channel counts would not fit the table.
    if (!inputs || !outputs || *inputs < 1 || *inputs > 8 || *outputs != 3)
        return kBad;
    auto axis = Keyword(in, "Axis");
    // Axis needs at least inputs + 1 names. The first name after the device axes decides the PCS:
    // XYZ if it contains CIE_X, otherwise Lab.
    if (!axis || axis->size() < size_t(*inputs) + 1)
        return kBad;
    const uint32_t pcs = (*axis)[size_t(*inputs)].find("CIE_X") != std::string::npos ? kSigXYZ : kSigLab;
    auto dim = IntegerKeyword(in, "DimData");
    if (!dim || *dim < 2 || *dim > 255)
        return kBad;
    // nodes = dim^inputs, with overflow checked at each step. A failed multiply empties the
    // optional and ends the loop. For example, 4 inputs at grid 17 give 83,521 nodes and 250,563
    // values.
    std::optional<uint64_t> nodes = 1;
    for (int i = 0; i < *inputs && nodes; ++i)
        nodes = checked::Mul<uint64_t>(*nodes, uint64_t(*dim));
    if (!nodes || *nodes * 3 > kMaxClutEntries)
        return kBad;
    double white[3], black[3];
    if (!ReadTriple(in, "WHITE_POINT", white) || !ReadTriple(in, "BLACK_POINT", black))
        return kBad;
    if (!Keyword(in, "BEGIN_DATA"))
        return kBad;

    LutTable lut;
    lut.inputs = uint8_t(*inputs);
    lut.outputs = 3;
    lut.grid = uint8_t(*dim);
    // Every input and output gets a two-entry identity curve (0 to 0xFFFF), so the table's whole
    // effect lies in the CLUT.
    lut.inEntries = lut.outEntries = 2;
    try {
        for (int i = 0; i < *inputs; ++i)
            lut.inTables.insert(lut.inTables.end(), {0, 0xFFFF});
        lut.outTables = {0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF};
        lut.clut.resize(*nodes * 3);
    } catch (const std::bad_alloc&) {
        return VCM_ERR_MEMORY;
    }
    // Printer rows start with an identifier before their device values.
    const size_t skip = size_t(*inputs) + (deviceClass == kClassPrinter ? 1 : 0);
    std::string line;
    // Blank lines are skipped without counting. Rows must come in node order, and exactly nodes
    // non-empty rows are read; a file that ends first fails. Tokens after the three PCS values are
    // ignored.
    for (uint64_t row = 0; row < *nodes;) {
        if (!std::getline(in, line))
            return kBad;
        auto tokens = Tokens(line);
        if (tokens.empty())
            continue;
        if (tokens.size() < skip + 3)
            return kBad;
        for (int k = 0; k < 3; ++k) {
            auto v = Number(tokens[skip + size_t(k)]);
            if (!v)
                return kBad;
            lut.clut[row * 3 + uint64_t(k)] = Encode(pcs, k, *v);
        }
        ++row;
    }

    // The side is written only after every row has parsed, so any failure above leaves it
    // unchanged.
    side.deviceClass = deviceClass;
    side.deviceChannels = uint8_t(*inputs);
    side.pcsChannels = 3;
    side.colorSpace = SpaceFor(*inputs);
    side.pcs = pcs;
    side.tableBased = true;
    side.lut = std::move(lut);
    double xyz[3];
    PointToXYZ(pcs, white, xyz);
    StorePoint(xyz, side.white, side.white16, side.whiteLab16);
    // Measured data is relative to its own white; the join adapts it to the other side's.
    for (int i = 0; i < 3; ++i)
        side.adoptedWhite[i] = xyz[i];
    // The black point is stored the same way, but nothing like adoptedWhite is set for it.
    PointToXYZ(pcs, black, xyz);
    StorePoint(xyz, side.black, side.black16, side.blackLab16);
    return VCM_OK;
}

// A null path, or a file that cannot be opened, gives VCM_ERR_OPEN; every other error comes from
// ReadCharacterisation.
int BuildCharacterisationSide(SideState& side, const char* path)
{
    if (!path)
        return VCM_ERR_OPEN;
    std::ifstream in(path);
    if (!in)
        return VCM_ERR_OPEN;
    return ReadCharacterisation(in, side);
}

} // namespace vcm
