// Joining two built sides into a transform: the direct chain (curves, one matrix, curves)
// or the combined table (input curves, a 17-point table, output curves), and the
// device-link profile generated from a combined table.
#include "colorlib/Engine.h"
#include "colorlib/Interpolation.h"
#include "colorlib/Matrix3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vcm {

namespace {

// The cone matrices are published for row vectors (xyz A); our vectors are columns, so
// they are used transposed. Taken the other way round, white has negative cone responses.
// B, the inverse of A, is computed rather than taken in its published three decimals, so
// equal whites give exactly the identity.
constexpr double kConeA[9] = {0.243, 0.757, 0.0, 3.237, -2.237, 0.0, -0.053, -0.166, 1.22};

// Chromatic adaptation from one white to another: B x D x A with D the ratios of the
// whites' cone responses, output over input.
void Adaptation(const double* from, const double* to, double* m)
{
    double a[3], b[3];
    Apply3(kConeA, from, a);
    Apply3(kConeA, to, b);
    double d[9] = {};
    for (int i = 0; i < 3; ++i)
        d[4 * i] = std::fabs(a[i]) > 1e-9 ? b[i] / a[i] : 1.0;
    double coneB[9];
    Invert3(kConeA, coneB);
    Mul3(d, kConeA, m);
    Mul3(coneB, m, m);
}

// Option word 1: the ratio of the whites' X and 0.7 of the differences of their Y and Z, in
// the whites' 16-bit forms; then the hue correction. The connection white (D50) adjusted
// that way keeps its lightness and chroma but is turned to the hue that the white scaled by
// the full ratio of the media whites has; the a* and b* that turn it are the correction.
WhiteAdjustment BuildWhiteAdjustment(const SideState& in, const SideState& out)
{
    WhiteAdjustment w;
    if (in.white16[0] != 0)
        w.xRatio = int32_t((int64_t(out.white16[0]) << 16) / in.white16[0]);
    w.yShift = int32_t((int64_t(out.white16[1]) - in.white16[1]) * 45875 / 65536);
    w.zShift = int32_t((int64_t(out.white16[2]) - in.white16[2]) * 45875 / 65536);

    double adjusted[3] = {kD50[0], kD50[1], kD50[2]};
    ApplyWhiteShifts(w, adjusted);
    double full[3];
    for (int i = 0; i < 3; ++i)
        full[i] = kD50[i] * (in.white[i] > 1e-9 ? out.white[i] / in.white[i] : 1.0);
    double lab[3], lch[3], target[3], targetLch[3];
    XYZToLabD50(adjusted, lab);
    XYZToLabD50(full, target);
    Lab2LCH(lab, lch);
    Lab2LCH(target, targetLch);
    const double turned[3] = {lch[0], lch[1], targetLch[2]};
    double turnedLab[3];
    LCH2Lab(turned, turnedLab);
    w.whiteL = lab[0];
    w.hueA = turnedLab[1] - lab[1];
    w.hueB = turnedLab[2] - lab[2];
    return w;
}

void BuildJoin(UnitState& u)
{
    // Both sides' PCS values are relative to their adopted whites (D50 for profiles and
    // built-in spaces), so adapting between those keeps white on white as other CMMs do.
    Adaptation(u.in.adoptedWhite, u.out.adoptedWhite, u.adaptation);
    u.whiteAdjustment = BuildWhiteAdjustment(u.in, u.out);
}

std::vector<uint16_t> ResampleTable(const uint16_t* table, uint32_t n, uint32_t entries)
{
    std::vector<uint16_t> out(entries);
    for (uint32_t k = 0; k < entries; ++k)
        out[k] = uint16_t(RoundHalfUp(TableAt(table, n, double(k) / (entries - 1)) * 65535.0));
    return out;
}

// The curves of one side of the combined table: a side's own tone curves, its table's
// input or output tables, or straight lines for sides without curves.
std::vector<uint16_t> SideCurves(const SideState& side, uint8_t channels, bool input)
{
    std::vector<uint16_t> out;
    for (int i = 0; i < channels; ++i) {
        std::vector<uint16_t> c;
        // A matrix input side keeps its tone curves inside the nodes: seventeen nodes spaced
        // in linear light leave the dark tones of a printer table several units of CIEDE2000
        // off, spaced in the device's own coding they follow it closely.
        if (side.kind == VCM_KIND_NONE || side.PassThrough() || (input && !side.tableBased))
            c = ResampleTable(nullptr, 0, kCombinedEntries);
        else if (side.tableBased && input)
            c = ResampleTable(side.lut.inTables.data() + size_t(i) * side.lut.inEntries, side.lut.inEntries,
                              kCombinedEntries);
        else if (side.tableBased)
            c = ResampleTable(side.lut.outTables.data() + size_t(i) * side.lut.outEntries, side.lut.outEntries,
                              kCombinedEntries);
        else
            c = ReduceCurve(side.curves[size_t(i)], kCombinedEntries);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// Nodes are sampled between the input side's curves and the output side's curves, so
// each curve runs once: in the table's curves, never also inside a node.
int BuildCombined(UnitState& u)
{
    LutTable& t = u.combined;
    t = LutTable{};
    t.inputs = u.in.deviceChannels;
    t.outputs = uint8_t(OutputChannelsOf(u));
    t.grid = kCombinedGrid;
    t.inEntries = t.outEntries = kCombinedEntries;
    try {
        t.inTables = SideCurves(u.in, t.inputs, true);
        t.outTables = SideCurves(u.out, t.outputs, false);
        size_t nodes = 1;
        for (int i = 0; i < t.inputs; ++i)
            nodes *= kCombinedGrid;
        t.clut.assign(nodes * t.outputs, 0);
        int index[16] = {};
        for (size_t n = 0; n < nodes; ++n) {
            double after[16], pcs[3], joined[3];
            for (int i = 0; i < t.inputs; ++i)
                after[i] = index[i] / double(kCombinedGrid - 1);
            InputAfterCurves(u.in, after, pcs);
            JoinPcs(u, pcs, joined);
            OutputBeforeCurves(u.out, joined, t.clut.data() + n * t.outputs);
            for (int i = t.inputs - 1; i >= 0; --i) { // last input varies fastest
                if (++index[i] < kCombinedGrid)
                    break;
                index[i] = 0;
            }
        }
    } catch (const std::bad_alloc&) {
        return VCM_ERR_MEMORY;
    }
    return VCM_OK;
}

int BuildDirect(UnitState& u)
{
    double m[9];
    if (u.params.option == 2)
        Mul3(u.adaptation, u.in.matrix, m);
    else
        std::memcpy(m, u.in.matrix, sizeof m);
    Mul3(u.out.matrix, m, m);
    // s15Fixed16 shifted right by 6: ten fraction bits.
    for (int i = 0; i < 9; ++i)
        u.directMatrix[i] = int32_t(VICCDoubleToFixed32(m[i], Sig("sf32"))) >> 6;
    return VCM_OK;
}

bool Deferred(const SideState& s) { return s.kind == VCM_KIND_ICC && !s.built; }

int Build(UnitState& u)
{
    for (bool input : {true, false}) {
        SideState& side = input ? u.in : u.out;
        if (!side.built)
            if (int err = BuildSide(u, side, input))
                return err;
    }
    if (Deferred(u.in) || Deferred(u.out))
        return VCM_OK; // a profile set later from memory completes the transform
    if (u.in.kind == VCM_KIND_NONE && u.out.kind == VCM_KIND_NONE)
        return VCM_OK;
    // A side without a source hands on the other side's connection values.
    if (u.out.kind == VCM_KIND_NONE)
        u.out.pcs = u.in.pcs;
    if (u.in.kind == VCM_KIND_NONE)
        u.in.pcs = u.out.pcs;
    const int option = u.params.option;
    if (option != 0 && option != 1 && option != 2 && option != 4)
        return VCM_ERR_REFUSED;
    BuildJoin(u);
    u.sidesApart = false;
    u.combined = LutTable{};
    const bool direct = (option == 0 || option == 2) && u.in.matrixBased && !u.in.tableBased &&
                        u.out.matrixBased && !u.out.tableBased;
    if (direct) {
        u.lutFlag = 0;
        return BuildDirect(u);
    }
    u.lutFlag = kLutCombined;
    if (u.in.PcsDevice() || u.out.PcsDevice() || u.in.kind == VCM_KIND_NONE) {
        u.sidesApart = true;
        return VCM_OK;
    }
    if (u.in.deviceLink) {
        u.combined = u.in.lut;
        return VCM_OK;
    }
    return BuildCombined(u);
}

} // namespace

int BuildTransform(UnitState& u)
{
    // Nothing may throw through the C interface: running out of memory is error 2.
    try {
        return Build(u);
    } catch (const std::bad_alloc&) {
        return VCM_ERR_MEMORY;
    } catch (const std::length_error&) {
        return VCM_ERR_MEMORY; // a combined table of many channels is larger than any vector
    }
}

int GenerateDeviceLink(UnitState& u, const VCMProfileDescriptor* desc)
try {
    for (const SideState* side : {&u.out, &u.in}) {
        if (side->deviceLink) {
            u.deviceLink = side->icc;
            return VCM_OK;
        }
    }
    if (!(u.lutFlag != kLutNotBuilt && (u.lutFlag & kLutCombined)) || u.combined.Empty())
        return VCM_ERR_NO_TABLE;
    IccProfile p;
    VICCNewHeader h{kClassLink, Sig("MSFT"), desc ? desc->model : 0, 0, u.in.colorSpace,
                    u.out.kind == VCM_KIND_NONE ? u.in.pcs : u.out.colorSpace};
    p.Create(h);
    p.SetTag(Sig("desc"), EncodeDesc(desc && desc->description ? desc->description : "Device Link Profile"));
    if (desc && desc->copyright)
        p.SetTag(Sig("cprt"), EncodeText(desc->copyright));
    p.SetTag(Sig("pseq"), EncodeSequence(0, nullptr));
    auto lut = EncodeLut(u.combined.View());
    if (lut.empty())
        return VCM_ERR_NO_TABLE;
    p.SetTag(Sig("A2B0"), std::move(lut));
    u.deviceLink = p.Serialize();
    return VCM_OK;
} catch (const std::bad_alloc&) {
    return VCM_ERR_MEMORY;
}

} // namespace vcm

namespace vcm {

std::vector<uint8_t> DeviceLinkFromInnerLut(const InnerLut& inner)
{
    LutTable t;
    t.inputs = inner.inputs;
    t.outputs = inner.outputs;
    t.grid = InnerLut::kGrid;
    t.inEntries = t.outEntries = 2;
    for (int i = 0; i < t.inputs; ++i)
        t.inTables.insert(t.inTables.end(), {0, 0xFFFF});
    for (int o = 0; o < t.outputs; ++o)
        t.outTables.insert(t.outTables.end(), {0, 0xFFFF});
    const size_t nodes = inner.Nodes();
    t.clut.resize(nodes * t.outputs);
    // The inner table has the first input varying fastest, a profile's table the last.
    for (size_t n = 0; n < nodes; ++n) {
        size_t rest = n, reversed = 0;
        for (int i = 0; i < t.inputs; ++i) {
            reversed = reversed * InnerLut::kGrid + rest % InnerLut::kGrid;
            rest /= InnerLut::kGrid;
        }
        for (int o = 0; o < t.outputs; ++o)
            t.clut[reversed * t.outputs + size_t(o)] = inner.clut[n * t.outputs + size_t(o)];
    }
    IccProfile p;
    const VICCNewHeader h{kClassLink, Sig("MSFT"), 0, 0, inner.inSpace, inner.outSpace};
    p.Create(h);
    p.SetTag(Sig("desc"), EncodeDesc("Device Link Profile"));
    p.SetTag(Sig("pseq"), EncodeSequence(0, nullptr));
    p.SetTag(Sig("A2B0"), EncodeLut(t.View()));
    return p.Serialize();
}

} // namespace vcm
