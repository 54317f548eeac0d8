// The eleven built-in RGB spaces: their colorants (adapted to D50), curves and whites, and
// the profiles generated for them.
#include "colorlib/Engine.h"
#include "colorlib/Interpolation.h"
#include "colorlib/Matrix3.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace vcm {

namespace {

// One entry of the white table: the code a Space's white field refers to, and the white's X and Z.
// WhiteXYZ fills in Y as 1.
struct WhiteCode {
    int code;
    double x, z; // X and Z for Y = 1
};

constexpr WhiteCode kWhites[] = {
    {1, 0.9643, 0.8251}, {2, 0.9505, 1.0891}, {5, 0.9568, 0.9217}, {6, 1.0987, 0.3559},
    {7, 1.0, 1.0},       {9, 0.9807, 1.1818}, {16, 0.9495, 1.2261}, {17, 0.9638, 0.8241},
    {18, 0.9523, 1.008}, {19, 0.9502, 1.0875}, {20, 0.9502, 1.284}, {21, 0.9529, 1.413},
};

// One built-in space, keyed by the id callers pass. It holds the gamma that sets both the side's
// tone curve and the profile's curve tags, and the code of its white in kWhites. The primaries are
// stored as x, y pairs in red, green, blue order.
struct Space {
    int id;
    double gamma;
    int white;
    double primaries[6]; // x, y of red, green and blue
};

// Published primaries; EFI RGB takes the PAL primaries on a D50 white.
constexpr Space kSpaces[] = {
    {17, 2.2, 2, {0.64, 0.33, 0.21, 0.71, 0.15, 0.06}},
    {18, 1.8, 2, {0.625, 0.34, 0.28, 0.595, 0.155, 0.07}},
    {19, 2.2, 7, {0.735, 0.265, 0.274, 0.717, 0.167, 0.009}},
    {20, 1.8, 1, {0.63, 0.34, 0.295, 0.605, 0.15, 0.075}},
    {21, 2.2, 9, {0.67, 0.33, 0.21, 0.71, 0.14, 0.08}},
    {22, 2.2, 2, {0.64, 0.33, 0.29, 0.60, 0.15, 0.06}},
    {23, 2.2, 2, {0.63, 0.34, 0.31, 0.595, 0.155, 0.07}},
    {24, 2.2, 2, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06}},
    {25, 2.2, 1, {0.735, 0.265, 0.115, 0.826, 0.157, 0.018}},
    {26, 2.2, 2, {0.64, 0.33, 0.21, 0.71, 0.15, 0.06}},
    {27, 2.2, 1, {0.64, 0.33, 0.29, 0.60, 0.15, 0.06}},
};

// Linear search of kSpaces. Any id not in the table gives null, which BuildBuiltinSide turns into
// VCM_ERR_REFUSED.
const Space* FindSpace(int id)
{
    for (const Space& s : kSpaces)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Looks the id up in the public kVCMBuiltinSpaces list, which is a separate table from kSpaces. An
// id missing there gives an empty name, so the default description is only the suffix.
const char* SpaceName(int id)
{
    for (const VCMColorSpaceEntry& e : kVCMBuiltinSpaces)
        if (e.id == id)
            return e.name;
    return "";
}

// Writes xyz only on a match, so on false the caller's array keeps whatever it held.
bool WhiteXYZ(int code, double* xyz)
{
    for (const WhiteCode& w : kWhites) {
        if (w.code == code) {
            xyz[0] = w.x;
            xyz[1] = 1.0;
            xyz[2] = w.z;
            return true;
        }
    }
    return false;
}

// Colorants from the primaries and white, adapted to D50 by the Bradford cone matrix.
bool Colorants(const Space& s, const double* white, double* m)
{
    // Each column of p is one primary as XYZ with Y = 1. For red x = 0.64, y = 0.33 this gives X =
    // 0.64 / 0.33 ≈ 1.939, Y = 1 and Z = 0.03 / 0.33 ≈ 0.091.
    double p[9];
    for (int c = 0; c < 3; ++c) {
        const double x = s.primaries[2 * c], y = s.primaries[2 * c + 1];
        p[c] = x / y;
        p[3 + c] = 1.0;
        p[6 + c] = (1.0 - x - y) / y;
    }
    double inv[9], scale[3];
    // Collinear primaries make p singular; BuildBuiltinSide then reports VCM_ERR_SINGULAR.
    if (!Invert3(p, inv))
        return false;
    // scale is the Y each primary needs so that full red, green and blue sum to the white.
    // Multiplying each column of p by its scale makes rgb2xyz map (1, 1, 1) exactly to the white.
    Apply3(inv, white, scale);
    double rgb2xyz[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rgb2xyz[3 * r + c] = p[3 * r + c] * scale[c];
    static const double bradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                                       0.0367, 0.0389, -0.0685, 1.0296};
    double bradfordInv[9], src[3], dst[3];
    Invert3(bradford, bradfordInv);
    Apply3(bradford, white, src);
    Apply3(bradford, kD50, dst);
    // Von Kries step in the cone space: each cone response is scaled by D50's response over the
    // source white's, so the whole adaptation takes the white onto kD50.
    double d[9] = {dst[0] / src[0], 0, 0, 0, dst[1] / src[1], 0, 0, 0, dst[2] / src[2]};
    double adapt[9];
    // adapt becomes bradfordInv × d × bradford, and m applies it after rgb2xyz, so m's columns are
    // the colorants relative to D50.
    Mul3(d, bradford, adapt);
    Mul3(bradfordInv, adapt, adapt);
    Mul3(adapt, rgb2xyz, m);
    return true;
}

// Keeps the white three ways: as doubles, in the 16-bit XYZ encoding, and as 16-bit Lab derived
// from that encoding.
void PutWhite(SideState& side, const double* white)
{
    for (int i = 0; i < 3; ++i) {
        side.white[i] = white[i];
        side.white16[i] = VICCPcsToFixed16(white[i], kSigXYZ);
    }
    XYZ2Lab16(side.white16, side.whiteLab16);
}

} // namespace

// Unknown ids and ids whose white code has no kWhites entry are refused before the side is
// touched.
int BuildBuiltinSide(SideState& side, int id, bool input)
{
    const Space* s = FindSpace(id);
    double white[3];
    if (!s || !WhiteXYZ(s->white, white))
        return VCM_ERR_REFUSED;
    double m[9];
    if (!Colorants(*s, white, m))
        return VCM_ERR_SINGULAR;
    side.builtinId = id;
    side.colorSpace = kSigRGB;
    side.pcs = kSigXYZ;
    side.deviceClass = kClassMonitor;
    side.deviceChannels = 3;
    side.matrixBased = true;
    // An input side keeps the device-to-XYZ matrix. An output side stores its inverse; if that
    // inverse fails, the side is left with the fields above already set.
    if (input) {
        std::memcpy(side.matrix, m, sizeof m);
    } else if (!Invert3(m, side.matrix)) {
        return VCM_ERR_SINGULAR;
    }
    // One curve is shared by all three channels. Output sides take the inverse: SrgbCurve with its
    // flag set, or the reciprocal gamma, so 2.2 becomes about 0.4545.
    const SharedCurve curve(id == VCM_SPACE_SRGB ? SrgbCurve(!input) : GammaCurve(input ? s->gamma : 1.0 / s->gamma));
    side.curves = {curve, curve, curve};
    PutWhite(side, white);
    return VCM_OK;
}

// Rebuilds the colorants from builtinId rather than reading side.matrix, so it gives the same tags
// for an input or an output side. A bad_alloc from any step becomes VCM_ERR_MEMORY.
int GenerateBuiltinProfile(const SideState& side, const VCMProfileDescriptor* desc, std::vector<uint8_t>& out)
try {
    const Space* s = FindSpace(side.builtinId);
    double white[3], m[9];
    if (!s || !WhiteXYZ(s->white, white) || !Colorants(*s, white, m))
        return VCM_ERR_REFUSED;
    IccProfile p;
    VICCNewHeader h{kClassMonitor, Sig("MSFT"), desc ? desc->model : 0, 0, kSigRGB, kSigXYZ};
    p.Create(h);
    // Each descriptor field replaces its default only when it is non-null; a null desc keeps both
    // defaults and uses model 0.
    const char* copyright = desc && desc->copyright ? desc->copyright : "Copyright (c) the VCMLDSC2 authors";
    std::string name = desc && desc->description ? std::string(desc->description)
                                                  : std::string(SpaceName(side.builtinId)) + " (VCMLDSC2)";
    p.SetTag(Sig("cprt"), EncodeText(copyright));
    p.SetTag(Sig("desc"), EncodeDesc(name.c_str()));
    const char* colorants[3] = {"rXYZ", "gXYZ", "bXYZ"};
    const char* curves[3] = {"rTRC", "gTRC", "bTRC"};
    // The curve tag holds the gamma as a single 8.8 fixed-point entry: 2.2 × 256 rounds to 563,
    // and 1.8 × 256 rounds to 461.
    const uint16_t gamma = uint16_t(std::lround(s->gamma * 256.0));
    for (int c = 0; c < 3; ++c) {
        // Column c of m is one colorant's XYZ, so the r, g and b tags take columns 0, 1 and 2.
        const double xyz[3] = {m[c], m[3 + c], m[6 + c]};
        p.SetTag(SigOf(colorants[c]), EncodeXYZ(xyz));
        p.SetTag(SigOf(curves[c]), EncodeCurve(1, &gamma));
    }
    // The white point tag gets the space's own white, not the D50 that the colorants were adapted
    // to.
    p.SetTag(Sig("wtpt"), EncodeXYZ(white));
    out = p.Serialize();
    return VCM_OK;
} catch (const std::bad_alloc&) {
    return VCM_ERR_MEMORY;
}

} // namespace vcm
