// The library's global state: ten transform units, each with its two sides, its profile
// slot and its inner look-up table, and the number of the current unit.
#pragma once

#include "colorlib/IccProfile.h"
#include "colorlib/InnerLut.h"
#include "colorlib/Signatures.h"
#include "colorlib/VCMLDSC2.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vcm {

constexpr uint8_t kLutNotBuilt = 255;
constexpr uint8_t kLutCombined = 0x01;
constexpr uint8_t kLutInner = 0x02;
constexpr int16_t kByteSamples = 256;
constexpr int16_t kByteCurvesReady = 272;
constexpr int kCurveSize = 65536;
constexpr int kCombinedGrid = 17;
constexpr uint16_t kCombinedEntries = 4096;

using Curve16 = std::vector<uint16_t>;

// A side's tone curve (65,536 entries), never changed once made: channels with the same
// curve share one copy.
class SharedCurve {
public:
    SharedCurve() = default;
    SharedCurve(Curve16 curve) : m_curve(std::make_shared<const Curve16>(std::move(curve))) {}
    const uint16_t* data() const { return Get().data(); }
    uint16_t operator[](size_t i) const { return Get()[i]; }
    operator const Curve16&() const { return Get(); }

private:
    const Curve16& Get() const
    {
        static const Curve16 none;
        return m_curve ? *m_curve : none;
    }
    std::shared_ptr<const Curve16> m_curve;
};

// The VICC functions' profile: the profile and the decoded tags handed to callers.
struct ProfileSlot {
    IccProfile profile;
    std::string path;
    bool hasPath = false;
    std::map<uint32_t, Curve16> curves;
    std::map<uint32_t, LutTable> luts;
    std::map<uint32_t, std::string> texts;

    void Clear();
};

// One side of a transform, as its stages use it.
struct SideState {
    int kind = VCM_KIND_NONE;
    int inUse = 0;
    bool built = false;
    uint8_t deviceChannels = 3;
    uint8_t pcsChannels = 3;
    int pcsKind = 2;
    uint32_t colorSpace = kSigUnset;
    uint32_t pcs = kSigXYZ;
    uint32_t technology = 0;
    uint32_t deviceClass = 0;
    uint32_t version = 0;
    std::vector<uint8_t> icc; // the side's profile bytes, read or generated
    double white[3] = {kD50[0], kD50[1], kD50[2]};
    double black[3] = {0, 0, 0};
    uint16_t white16[3] = {0x7B6B, 0x8000, 0x6996};
    uint16_t whiteLab16[3] = {0xFF00, 0x8000, 0x8000};
    uint16_t black16[3] = {0, 0, 0};
    uint16_t blackLab16[3] = {0, 0x8000, 0x8000};
    // The white the side's PCS values are relative to: D50 for profiles and built-in spaces,
    // whose colorants and tables are already adapted to the connection space; the measured
    // white for characterisation data.
    double adoptedWhite[3] = {kD50[0], kD50[1], kD50[2]};
    int builtinId = 0;

    bool matrixBased = false;
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // device to XYZ (input) or XYZ to device (output)
    std::array<SharedCurve, 3> curves;               // 65536 entries each
    Curve16 ideal;

    bool tableBased = false;
    bool deviceLink = false;
    LutTable lut;

    bool PcsDevice() const { return colorSpace == kSigXYZ || colorSpace == kSigLab; }
    // Plain XYZ or Lab sides hand their values on unchanged.
    bool PassThrough() const { return kind == VCM_KIND_XYZ || kind == VCM_KIND_LAB; }
};

// The white adjustment of option word 1, kept at build time from the two media whites: X
// scaled by their ratio (16.16), Y and Z moved by 0.7 of their differences (1.15) in
// proportion to the pixel's Y, then a* and b* moved in proportion to L* by what turns the
// adjusted white to the hue it would have under the full ratio of the whites.
struct WhiteAdjustment {
    int32_t xRatio = 0x10000;   // 16.16
    int32_t yShift = 0;         // 1.15, signed
    int32_t zShift = 0;         // 1.15, signed
    double whiteL = 100;        // L* of the adjusted white
    double hueA = 0, hueB = 0;  // the hue correction at that white
};

struct UnitState {
    bool busy = false;
    VCMParams params{};
    std::string inputPath, outputPath;
    uint8_t lutFlag = kLutNotBuilt;
    SideState in, out;

    // Combined table (flag 1): input curves, CLUT and output curves in one table.
    LutTable combined;
    bool sidesApart = false;
    // Direct chain (flag 0): device-linear to device-linear, 10 fraction bits.
    int32_t directMatrix[9] = {};
    double adaptation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    WhiteAdjustment whiteAdjustment;
    std::array<std::vector<uint8_t>, 3> byteIn;   // 256 entries -> 16 bits, when option 272
    std::array<Curve16, 3> byteInCurves;
    std::array<std::vector<uint8_t>, 3> byteOut;  // 65536 entries -> 8 bits
    // The matrix rows times each byte's input curve value, per input channel and byte (four
    // words per byte, the rounding half of the first row's shift in the first channel's);
    // empty when a sum could leave 32 bits.
    std::vector<int32_t> byteProducts;

    std::vector<uint16_t> runIn, runOut;
    int lastCount = 0;
    std::vector<uint8_t> deviceLink;
    std::vector<uint8_t> generatedIn, generatedOut;

    ProfileSlot slot;
    InnerLut inner;
    uint32_t cmpInSpace = 0, cmpOutSpace = 0;
};

extern std::array<UnitState, VCM_UNIT_COUNT> g_units;
extern int g_current;

// Device channels of the output: a device link alone gives its table's outputs.
inline int OutputChannelsOf(const UnitState& u)
{
    if (u.out.kind != VCM_KIND_NONE)
        return u.out.deviceChannels;
    return u.in.deviceLink ? u.in.lut.outputs : 3;
}

inline UnitState& Current() { return g_units[size_t(g_current)]; }
inline bool ValidUnit(int unit) { return unit >= 0 && unit < VCM_UNIT_COUNT; }

// Frees every buffer of a unit and restores its defaults (the unit's profile slot and
// inner look-up table are kept).
void ResetUnit(UnitState& unit);
int EndUnit(UnitState& unit);

// Building (transform builder): the sides that are not built yet, then the join.
int BuildTransform(UnitState& unit);
int BuildSide(UnitState& unit, SideState& side, bool input);
int BuildCharacterisationSide(SideState& side, const char* path);
int BuildBuiltinSide(SideState& side, int id, bool input);
// Generated profiles, owned by the unit.
int GenerateBuiltinProfile(const SideState& side, const VCMProfileDescriptor* desc,
                           std::vector<uint8_t>& out);
int GenerateDeviceLink(UnitState& unit, const VCMProfileDescriptor* desc);

// Side stages in double precision: device values (16 bits) to PCS and back. PCS values are
// XYZ (1.0 = white) or Lab as the side's pcs says.
void InputToPcs(const SideState& side, const uint16_t* device, double* pcs);
void PcsToOutput(const SideState& side, const double* pcs, uint16_t* device);
// The join of the two sides' PCS values by the unit's option word.
void JoinPcs(const UnitState& unit, const double* in, double* out);
// Lab relative to the connection white (D50) from XYZ on the scale where D50 is white, and back.
void XYZToLabD50(const double* xyz, double* lab);
void LabD50ToXYZ(const double* lab, double* xyz);
// Option word 1: the X ratio and the Y and Z shifts alone (in place), and the whole adjustment.
void ApplyWhiteShifts(const WhiteAdjustment& w, double* xyz);
void ApplyWhiteAdjustment(const WhiteAdjustment& w, const double* xyz, double* out);
// The stages of each side that run inside the combined table's nodes: the input side's
// after the table's input curves, the output side's before its output curves.
void InputAfterCurves(const SideState& side, const double* afterCurves01, double* pcs);
void OutputBeforeCurves(const SideState& side, const double* pcs, uint16_t* beforeCurves);

// A device link holding an inner look-up table (identity curves, the same grid).
std::vector<uint8_t> DeviceLinkFromInnerLut(const InnerLut& lut);

// Execution.
int RunPixels(UnitState& unit, const void* source, void* destination, int count);

} // namespace vcm
