// The ten transform units: opening, closing, running and the accessors of the current unit.
#include "colorlib/Engine.h"
#include "colorlib/Interpolation.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vcm {

// Every unit's state, indexed by unit number. g_current is the unit that the functions without a
// unit argument use. SVCMInit, SVCMEnd, SVCMExec and SVCMGetDeviceLinkIccProfile move it to their
// unit, while SVCMSetOption and VCMIsUseLut leave it where it is.
std::array<UnitState, VCM_UNIT_COUNT> g_units;
int g_current = 0;

// Restores the default state except for the profile slot, the inner table, the two CMP colour
// spaces and the busy flag, which are moved out and back in around the assignment. Sides,
// parameters, buffers and the device link are all cleared.
void ResetUnit(UnitState& u)
{
    ProfileSlot slot = std::move(u.slot);
    InnerLut inner = std::move(u.inner);
    const uint32_t inSpace = u.cmpInSpace, outSpace = u.cmpOutSpace;
    const bool busy = u.busy;
    u = UnitState{};
    u.slot = std::move(slot);
    u.inner = std::move(inner);
    u.cmpInSpace = inSpace;
    u.cmpOutSpace = outSpace;
    u.busy = busy;
}

// Unlike ResetUnit, this also empties the inner table and clears busy. Afterwards every SVCM call
// on the unit except SVCMInit returns VCM_ERR_UNIT. It always returns VCM_OK.
int EndUnit(UnitState& u)
{
    ResetUnit(u);
    u.inner.Clear();
    u.busy = false;
    return VCM_OK;
}

} // namespace vcm

using namespace vcm;

namespace {

// Kinds 0 to 5 and 16 to 27 pass, so an sRGB side (24) is accepted. Kinds 6 to 15, negatives and
// anything from 28 upwards are refused.
bool AcceptedKind(int kind)
{
    return (kind >= 0 && kind <= 5) || (kind >= 16 && kind <= 27);
}

// Fails a call on the current unit: the unit is ended first.
int FailCurrent(int err)
{
    EndUnit(Current());
    return err;
}

// Only a busy unit whose side is of the ICC kind takes bytes, and the first four bytes must give
// size big-endian. For example, 3144 bytes whose header says 3144 pass, while a header saying 3000
// is refused and ends the unit. The copy goes into a fresh side that keeps only kind and inUse, so
// values derived from the old profile are dropped.
int SetSideProfile(bool input, uint32_t size, const void* bytes)
{
    UnitState& u = Current();
    if (!u.busy)
        return VCM_ERR_UNIT;
    SideState& side = input ? u.in : u.out;
    // The size field is only read once the bytes are known to hold a header.
    if (side.kind != VCM_KIND_ICC || !bytes || size < kMinProfileSize ||
        GetBE32(static_cast<const uint8_t*>(bytes)) != size)
        return FailCurrent(VCM_ERR_REFUSED);
    SideState fresh;
    fresh.kind = side.kind;
    fresh.inUse = side.inUse;
    try {
        const auto* p = static_cast<const uint8_t*>(bytes);
        fresh.icc.assign(p, p + size);
    } catch (const std::bad_alloc&) {
        return FailCurrent(VCM_ERR_MEMORY);
    }
    side = std::move(fresh);
    // The built flag and the device link are cleared so that neither describes the old profile
    // while BuildTransform runs again; a failed rebuild ends the unit.
    u.lutFlag = kLutNotBuilt;
    u.deviceLink.clear();
    if (int err = BuildTransform(u))
        return FailCurrent(err);
    return VCM_OK;
}

// Hands back the side's own buffer, which stays owned by the unit until the side is replaced or
// reset. An empty side gets a generated profile only if it is a built-in space. A descriptor makes
// a built-in side regenerate its profile even when bytes already exist.
int GetSideProfile(bool input, uint32_t* size, void** bytes, const VCMProfileDescriptor* desc)
{
    UnitState& u = Current();
    if (!u.busy)
        return VCM_ERR_UNIT;
    SideState& side = input ? u.in : u.out;
    if (!size || !bytes)
        return FailCurrent(VCM_ERR_REFUSED);
    if (side.icc.empty() || (desc && VCMIsBuiltinSpace(side.kind))) {
        if (!VCMIsBuiltinSpace(side.kind))
            return FailCurrent(VCM_ERR_REFUSED);
        if (int err = GenerateBuiltinProfile(side, desc, side.icc))
            return FailCurrent(err);
    }
    *size = GetBE32(side.icc.data());
    *bytes = side.icc.data();
    return VCM_OK;
}

const SideState& InSide() { return Current().in; }
const SideState& OutSide() { return Current().out; }

// Reads the big-endian device model word at offset 52 of the ICC header; a side with fewer than
// the 128 header bytes gives 0.
uint32_t ModelOf(const SideState& s) { return s.icc.size() >= 128 ? GetBE32(s.icc.data() + 52) : 0; }

} // namespace

extern "C" {

VCM_API uint32_t VCMVersion(void) { return 0x01040104; }

VCM_API int SVCMInit(int unit, const VCMParams* params)
{
    // A bad or busy unit is refused before g_current moves, so the unit-less calls keep working on
    // their unit.
    if (!ValidUnit(unit) || g_units[size_t(unit)].busy)
        return VCM_ERR_UNIT;
    g_current = unit;
    UnitState& u = g_units[size_t(unit)];
    if (u.in.inUse || u.out.inUse) {
        // Left over from an earlier transform that was not closed completely.
        EndUnit(u);
        return VCM_ERR_REFUSED;
    }
    ResetUnit(u);
    // The check above refuses a unit that still carries this mark while not busy, and ends it so
    // that the next open proceeds.
    u.in.inUse = 1;
    u.lutFlag = kLutNotBuilt;
    if (!params || !AcceptedKind(params->inputKind) || !AcceptedKind(params->outputKind))
        return FailCurrent(VCM_ERR_REFUSED);
    u.params = *params;
    u.in.kind = params->inputKind;
    u.out.kind = params->outputKind;
    try {
        if (params->inputPath)
            u.inputPath = params->inputPath;
        if (params->outputPath)
            u.outputPath = params->outputPath;
        // A width of 8 gives 32 entries in each buffer. A zero or negative width gives empty
        // buffers and a lastCount of 0.
        const size_t width = params->width > 0 ? size_t(params->width) : 0;
        u.runIn.resize(width * 4);
        u.runOut.resize(width * 4);
    } catch (const std::bad_alloc&) {
        return FailCurrent(VCM_ERR_MEMORY);
    }
    u.lastCount = params->width > 0 ? params->width : 0;
    if (int err = BuildTransform(u))
        return FailCurrent(err);
    if (u.lutFlag == kLutNotBuilt)
        u.params.sampleOption = 0;
    // Busy is set only here, so every failure above leaves the unit not busy.
    u.busy = true;
    return VCM_OK;
}

VCM_API int VCMInit(const VCMParams* params) { return SVCMInit(0, params); }

VCM_API int SVCMEnd(int unit)
{
    if (!ValidUnit(unit) || !g_units[size_t(unit)].busy)
        return VCM_ERR_UNIT;
    g_current = unit;
    return EndUnit(g_units[size_t(unit)]);
}

VCM_API int VCMEnd(void) { return EndUnit(Current()); }

VCM_API int SVCMSetOption(int unit, int option)
{
    if (!ValidUnit(unit) || !g_units[size_t(unit)].busy)
        return VCM_ERR_UNIT;
    UnitState& u = g_units[size_t(unit)];
    // Repeating the present option succeeds. Anything but kByteSamples is refused without ending
    // the unit, so once byte samples are set, asking for 0 again is refused.
    if (option == u.params.sampleOption)
        return VCM_OK;
    if (option != kByteSamples)
        return VCM_ERR_REFUSED;
    u.params.sampleOption = kByteSamples;
    return VCM_OK;
}

VCM_API int SVCMExec(int unit, const void* source, void* destination, int count)
{
    if (!ValidUnit(unit) || !g_units[size_t(unit)].busy)
        return VCM_ERR_UNIT;
    g_current = unit;
    UnitState& u = g_units[size_t(unit)];
    // A failed run ends the unit, which must then be opened again.
    if (int err = RunPixels(u, source, destination, count))
        return FailCurrent(err);
    return VCM_OK;
}

VCM_API int VCMExec(const void* source, void* destination)
{
    return SVCMExec(g_current, source, destination, 0);
}

// Always runs unit 0, whichever unit is current.
VCM_API int VCMExec2(const void* source, void* destination, int count)
{
    return SVCMExec(0, source, destination, count);
}

VCM_API int VCMSetInIccProfile(uint32_t size, const void* bytes) { return SetSideProfile(true, size, bytes); }
VCM_API int VCMSetOutIccProfile(uint32_t size, const void* bytes) { return SetSideProfile(false, size, bytes); }

VCM_API int VCMGetInIccProfile(uint32_t* size, void** bytes, const VCMProfileDescriptor* desc)
{
    return GetSideProfile(true, size, bytes, desc);
}

VCM_API int VCMGetOutIccProfile(uint32_t* size, void** bytes, const VCMProfileDescriptor* desc)
{
    return GetSideProfile(false, size, bytes, desc);
}

VCM_API int SVCMGetDeviceLinkIccProfile(int unit, uint32_t* size, void** bytes, const VCMProfileDescriptor* desc)
{
    if (!ValidUnit(unit) || !g_units[size_t(unit)].busy)
        return VCM_ERR_UNIT;
    g_current = unit;
    UnitState& u = g_units[size_t(unit)];
    if (!size || !bytes)
        return FailCurrent(VCM_ERR_REFUSED);
    // The returned pointer is the unit's link buffer. Each call regenerates it, and it is cleared
    // when a side profile is replaced or the unit is reset.
    if (int err = GenerateDeviceLink(u, desc))
        return FailCurrent(err);
    *size = uint32_t(u.deviceLink.size());
    *bytes = u.deviceLink.data();
    return VCM_OK;
}

VCM_API int VCMGetDeviceLinkIccProfile(uint32_t* size, void** bytes, const VCMProfileDescriptor* desc)
{
    return SVCMGetDeviceLinkIccProfile(g_current, size, bytes, desc);
}

// These read the current unit without checking busy, so a closed unit gives its reset values.
VCM_API int VCMWidth(void) { return Current().params.width; }
VCM_API uint8_t VCMInputChannels(void) { return InSide().deviceChannels; }
VCM_API uint8_t VCMOutputChannels(void) { return OutSide().deviceChannels; }
VCM_API uint8_t VCMInputPCSChannels(void) { return InSide().pcsChannels; }
VCM_API uint8_t VCMOutputPCSChannels(void) { return OutSide().pcsChannels; }
VCM_API uint32_t VCMInputPCS(void) { return InSide().pcs; }
VCM_API uint32_t VCMOutputPCS(void) { return OutSide().pcs; }
VCM_API uint32_t VCMInputDeviceColorSpace(void) { return InSide().colorSpace; }
VCM_API uint32_t VCMOutputDeviceColorSpace(void) { return OutSide().colorSpace; }
VCM_API uint32_t VCMInputTechnology(void) { return InSide().technology; }
VCM_API uint32_t VCMOutputTechnology(void) { return OutSide().technology; }
VCM_API uint32_t VCMInputModel(void) { return ModelOf(InSide()); }
VCM_API uint32_t VCMOutputModel(void) { return ModelOf(OutSide()); }

// An out-of-range unit gives kLutNotBuilt instead of an error; a closed unit gives the last flag
// it held.
VCM_API uint8_t VCMIsUseLut(int unit)
{
    if (!ValidUnit(unit))
        return kLutNotBuilt;
    return g_units[size_t(unit)].lutFlag;
}

// Inputs are scaled by 1/65535, so 32768 becomes about 0.500008, and outputs are rounded back, so
// 0.5 gives lround(32767.5) = 32768. The fixed arrays hold up to 16 channels. A refusal returns
// VCM_ERR_NO_TABLE without ending the unit.
VCM_API int VCMGetInputLut(const uint16_t* inputs, uint16_t* outputs)
{
    const SideState& side = InSide();
    if (!inputs || !outputs || !side.tableBased || side.lut.Empty())
        return VCM_ERR_NO_TABLE;
    double in[16], out[16];
    for (int i = 0; i < side.lut.inputs; ++i)
        in[i] = inputs[i] / 65535.0;
    EvalLut(side.lut, in, out, side.colorSpace == kSigXYZ);
    for (int o = 0; o < side.lut.outputs; ++o)
        outputs[o] = uint16_t(std::lround(out[o] * 65535.0));
    return VCM_OK;
}

} // extern "C"
