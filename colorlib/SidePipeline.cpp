// The stages of each side in double precision, and the join of the two sides' PCS values.
// They fill the combined table's nodes and run sides whose device space is XYZ or Lab.
#include "colorlib/Engine.h"
#include "colorlib/Interpolation.h"
#include "colorlib/Matrix3.h"

#include <algorithm>

namespace vcm {

namespace {

// PCS values in 16 bits (XYZ 1.15; Lab in the version-2 16-bit encoding) and back. A table
// read from an 8-bit tag codes Lab as its bytes widened: L* 100 is 0xFFFF and a* or b* of 0
// is 128 x 257. Taking those tables in the 16-bit coding moves every colour by half a unit
// of a* and b* towards green and blue, and darkens it.
struct LabCoding {
    double l, ab; // 16-bit units per unit of L*, of a* and b*
};

LabCoding LabCodingOf(bool eightBitTable)
{
    return eightBitTable ? LabCoding{655.35, 257.0} : LabCoding{652.8, 256.0};
}

void DecodePcs16(uint32_t pcs, const double* v16, double* out, bool eightBitTable = false)
{
    if (pcs == kSigLab) {
        const LabCoding k = LabCodingOf(eightBitTable);
        out[0] = v16[0] / k.l;
        out[1] = v16[1] / k.ab - 128.0;
        out[2] = v16[2] / k.ab - 128.0;
    } else {
        for (int i = 0; i < 3; ++i)
            out[i] = v16[i] / 32768.0;
    }
}

void EncodePcs16(uint32_t pcs, const double* in, double* v16, bool eightBitTable = false)
{
    if (pcs == kSigLab) {
        const LabCoding k = LabCodingOf(eightBitTable);
        v16[0] = in[0] * k.l;
        v16[1] = (in[1] + 128.0) * k.ab;
        v16[2] = (in[2] + 128.0) * k.ab;
    } else {
        for (int i = 0; i < 3; ++i)
            v16[i] = in[i] * 32768.0;
    }
    for (int i = 0; i < 3; ++i)
        v16[i] = std::clamp(v16[i], 0.0, 65535.0);
}

uint16_t To16(double unit) { return uint16_t(RoundHalfUp(std::clamp(unit, 0.0, 1.0) * 65535.0)); }

// A 65,536-entry curve at a fractional position.
double CurveAt(const Curve16& c, double x01)
{
    const double pos = std::clamp(x01, 0.0, 1.0) * 65535.0;
    const size_t k = std::min<size_t>(size_t(pos), 65534);
    const double t = pos - double(k);
    return c[k] * (1.0 - t) + c[k + 1] * t;
}

void TableToPcs(const SideState& side, const double* out01, double* pcs)
{
    double v16[3];
    for (int i = 0; i < 3; ++i)
        v16[i] = out01[i] * 65535.0;
    DecodePcs16(side.pcs, v16, pcs, side.lut.eightBit);
}

void ToXYZ(uint32_t pcs, const double* in, double* xyz)
{
    if (pcs == kSigLab)
        LabD50ToXYZ(in, xyz);
    else
        std::copy(in, in + 3, xyz);
}

void FromXYZ(uint32_t pcs, const double* xyz, double* out)
{
    if (pcs == kSigLab)
        XYZToLabD50(xyz, out);
    else
        std::copy(xyz, xyz + 3, out);
}

} // namespace

void XYZToLabD50(const double* xyz, double* lab)
{
    const double n[3] = {xyz[0] / kD50[0], xyz[1] / kD50[1], xyz[2] / kD50[2]};
    XYZ2LAB(n, lab);
}

void LabD50ToXYZ(const double* lab, double* xyz)
{
    LAB2XYZ(lab, xyz);
    for (int i = 0; i < 3; ++i)
        xyz[i] *= kD50[i];
}

void ApplyWhiteShifts(const WhiteAdjustment& w, double* xyz)
{
    // Y and Z move with the pixel's share of the white's luminance, so black stays black.
    const double share = std::max(0.0, xyz[1]);
    xyz[0] *= w.xRatio / 65536.0;
    xyz[1] += w.yShift / 32768.0 * share;
    xyz[2] += w.zShift / 32768.0 * share;
}

void ApplyWhiteAdjustment(const WhiteAdjustment& w, const double* xyz, double* out)
{
    double shifted[3] = {xyz[0], xyz[1], xyz[2]};
    ApplyWhiteShifts(w, shifted);
    if (w.hueA == 0 && w.hueB == 0) {
        std::copy(shifted, shifted + 3, out);
        return;
    }
    // The white's hue correction, in proportion to lightness up to the white's.
    double lab[3];
    XYZToLabD50(shifted, lab);
    const double share = w.whiteL > 0 ? std::clamp(lab[0] / w.whiteL, 0.0, 1.0) : 0.0;
    lab[1] += w.hueA * share;
    lab[2] += w.hueB * share;
    LabD50ToXYZ(lab, out);
}

void InputAfterCurves(const SideState& side, const double* after01, double* pcs)
{
    if (side.kind == VCM_KIND_NONE || side.PassThrough()) {
        double v16[3] = {after01[0] * 65535.0, after01[1] * 65535.0, after01[2] * 65535.0};
        DecodePcs16(side.pcs, v16, pcs);
    } else if (side.tableBased) {
        double clut[16], out01[16];
        EvalClut(side.lut, after01, clut);
        for (int o = 0; o < side.lut.outputs; ++o)
            out01[o] = TableAt(side.lut.outTables.data() + size_t(o) * side.lut.outEntries,
                               side.lut.outEntries, clut[o]);
        TableToPcs(side, out01, pcs);
    } else {
        double lin[3];
        for (int i = 0; i < 3; ++i)
            lin[i] = CurveAt(side.curves[size_t(i)], after01[i]) / 65535.0;
        Apply3(side.matrix, lin, pcs);
    }
}

void InputToPcs(const SideState& side, const uint16_t* device, double* pcs)
{
    double in01[16];
    for (int i = 0; i < side.deviceChannels; ++i)
        in01[i] = device[i] / 65535.0;
    if (side.kind == VCM_KIND_NONE || side.PassThrough()) {
        InputAfterCurves(side, in01, pcs);
    } else if (side.tableBased) {
        double out01[16];
        EvalLut(side.lut, in01, out01, side.colorSpace == kSigXYZ);
        TableToPcs(side, out01, pcs);
    } else {
        double lin[3];
        for (int i = 0; i < 3; ++i)
            lin[i] = side.curves[size_t(i)][device[i]] / 65535.0;
        Apply3(side.matrix, lin, pcs);
    }
}

void OutputBeforeCurves(const SideState& side, const double* pcs, uint16_t* before)
{
    if (side.kind == VCM_KIND_NONE || side.PassThrough()) {
        double v16[3];
        EncodePcs16(side.kind == VCM_KIND_NONE ? side.pcs : side.colorSpace, pcs, v16);
        for (int i = 0; i < 3; ++i)
            before[i] = uint16_t(RoundHalfUp(v16[i]));
    } else if (side.tableBased) {
        double v16[3], x[16], y[16];
        EncodePcs16(side.pcs, pcs, v16, side.lut.eightBit);
        for (int i = 0; i < 3; ++i)
            x[i] = v16[i] / 65535.0;
        if (side.pcs == kSigXYZ) {
            double m[9], t[3];
            for (int i = 0; i < 9; ++i)
                m[i] = side.lut.matrix[i] / 65536.0;
            Apply3(m, x, t);
            std::copy(t, t + 3, x);
        }
        for (int i = 0; i < 3; ++i)
            x[i] = TableAt(side.lut.inTables.data() + size_t(i) * side.lut.inEntries, side.lut.inEntries, x[i]);
        EvalClut(side.lut, x, y);
        for (int o = 0; o < side.lut.outputs; ++o)
            before[o] = To16(y[o]);
    } else {
        double lin[3];
        Apply3(side.matrix, pcs, lin);
        for (int i = 0; i < 3; ++i)
            before[i] = To16(lin[i]);
    }
}

void PcsToOutput(const SideState& side, const double* pcs, uint16_t* device)
{
    uint16_t before[16];
    OutputBeforeCurves(side, pcs, before);
    if (side.kind == VCM_KIND_NONE || side.PassThrough()) {
        std::copy(before, before + 3, device);
    } else if (side.tableBased) {
        for (int o = 0; o < side.lut.outputs; ++o)
            device[o] = To16(TableAt(side.lut.outTables.data() + size_t(o) * side.lut.outEntries,
                                     side.lut.outEntries, before[o] / 65535.0));
    } else {
        // The linear values before rounding keep the dark end of steep curves accurate.
        double lin[3];
        Apply3(side.matrix, pcs, lin);
        for (int i = 0; i < 3; ++i)
            device[i] = uint16_t(RoundHalfUp(CurveAt(side.curves[size_t(i)], lin[i])));
    }
}

void JoinPcs(const UnitState& unit, const double* in, double* out)
{
    const uint32_t inPcs = unit.in.kind == VCM_KIND_NONE ? unit.out.pcs : unit.in.pcs;
    const uint32_t outPcs = unit.out.kind == VCM_KIND_NONE ? inPcs : unit.out.pcs;
    double xyz[3], joined[3];
    ToXYZ(inPcs, in, xyz);
    switch (unit.params.option) {
    case 1:
        ApplyWhiteAdjustment(unit.whiteAdjustment, xyz, joined);
        break;
    case 2:
    case 4:
        Apply3(unit.adaptation, xyz, joined);
        if (unit.params.option == 4)
            for (int i = 0; i < 3; ++i)
                joined[i] = std::max(0.0, joined[i] - unit.out.black16[i] / 32768.0);
        break;
    default:
        std::copy(xyz, xyz + 3, joined);
        break;
    }
    FromXYZ(outPcs, joined, out);
}

} // namespace vcm
