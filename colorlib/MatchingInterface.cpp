// The CMP matching interface: opening a unit from two profile sources, sampling combined
// transforms into an inner look-up table, matching 8- and 16-bit pixels, and saving and
// loading inner tables and device links.
#include "colorlib/Engine.h"
#include "colorlib/FileWrite.h"
#include "colorlib/PixelPacking.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

using namespace vcm;

namespace {

// Memory profiles (kind 2 sources) must have a byte count above 0 and no larger than this.
// FillSide rejects any other size as an argument error before it loads anything.
constexpr int32_t kMaxMemoryProfile = 0x400000;

// Translates engine codes into the CMP codes this interface returns. A singular matrix and a bad
// unit both become argument errors. The profile, read, missing-tag and no-table failures all
// become profile errors. Any code not listed becomes CMP_ERR_OTHER.
uint16_t Map(int err)
{
    switch (err) {
    case VCM_OK: return CMP_OK;
    case VCM_ERR_MEMORY: return CMP_ERR_MEMORY;
    case VCM_ERR_SINGULAR:
    case VCM_ERR_UNIT: return CMP_ERR_ARGUMENT;
    case VCM_ERR_PROFILE:
    case VCM_ERR_READ:
    case VCM_ERR_TAG_MISSING:
    case VCM_ERR_NO_TABLE: return CMP_ERR_PROFILE;
    case 17: return CMP_ERR_NO_FILE;
    case VCM_ERR_OPEN: return CMP_ERR_OPEN;
    default: return CMP_ERR_OTHER;
    }
}

// True only for a non-null, non-empty path that stat can reach. Callers check this first, so a
// missing file reports CMP_ERR_NO_FILE rather than a load error.
bool FileExists(const char* path)
{
    struct stat st{};
    return path && *path && ::stat(path, &st) == 0;
}

// The engine only ever sees intents 0, 1 or 2. Values outside 0..3 fall back to 0, and 3 is folded
// onto 1. For example, 3 gives 1, 7 gives 0 and -1 gives 0.
int NormaliseIntent(int intent)
{
    if (intent < 0 || intent > 3)
        return 0;
    return intent == 3 ? 1 : intent;
}

bool PrinterWithXYZ(const IccProfile& p) { return p.DeviceClass() == kClassPrinter && p.Pcs() == kSigXYZ; }

// Fills one side of the parameter block from a profile source; a CMP code.
uint16_t FillSide(const CMPProfileSource& s, int32_t& kind, const char*& path, int32_t& option)
{
    IccProfile p;
    // Kind 1 is a file path in data, kind 2 is value bytes of profile at data, and kind 3 is a
    // colour-space id in value with no profile. For kinds 1 and 2 the profile is loaded here to
    // check it and to read its class and PCS.
    switch (s.kind) {
    case 1: {
        const char* file = static_cast<const char*>(s.data);
        if (!FileExists(file))
            return CMP_ERR_NO_FILE;
        if (int err = p.LoadFile(file))
            return Map(err);
        path = file;
        break;
    }
    case 2:
        if (!s.data || s.value <= 0 || s.value > kMaxMemoryProfile)
            return CMP_ERR_ARGUMENT;
        if (int err = p.LoadBytes(s.data, uint32_t(s.value)))
            return Map(err);
        // Memory profiles leave the block's path null. OpenEngine hands their bytes to the engine
        // after SVCMInit, through VCMSetInIccProfile or VCMSetOutIccProfile.
        path = nullptr;
        break;
    case 3:
        if (!VCMIsColorSpaceId(s.value))
            return CMP_ERR_ARGUMENT;
        // The colour-space id itself becomes the side's kind. No profile is read, so the shared
        // option is left as it is.
        kind = s.value;
        path = nullptr;
        return CMP_OK;
    default:
        return CMP_ERR_ARGUMENT;
    }
    // The option is shared by both sides. If either side is a printer whose PCS is XYZ, it is
    // zeroed for the whole block.
    kind = VCM_KIND_ICC;
    if (PrinterWithXYZ(p))
        option = 0;
    return CMP_OK;
}

// Opens the engine transform of a unit from two sources (the open steps 1 to 4).
uint16_t OpenEngine(int unit, int intent, const CMPProfileSource* src, const CMPProfileSource* dst,
                    bool eightBit, int32_t outputKindOverride = -1)
{
    // A null destination is allowed only when outputKindOverride names the output kind.
    // Device-link loading relies on this, passing VCM_KIND_NONE.
    if (!ValidUnit(unit) || !src || (!dst && outputKindOverride < 0))
        return CMP_ERR_ARGUMENT;
    intent = NormaliseIntent(intent);
    VCMParams block{};
    // The option starts at 2. FillSide may zero it, and any normalised intent other than 0 zeroes
    // it below. For example, intent 3 normalises to 1, which sets the option to 0.
    block.option = 2;
    if (uint16_t e = FillSide(*src, block.inputKind, block.inputPath, block.option))
        return e;
    if (dst) {
        if (uint16_t e = FillSide(*dst, block.outputKind, block.outputPath, block.option))
            return e;
    } else {
        block.outputKind = outputKindOverride;
    }
    // The block always asks the engine for 16-bit samples with these fixed settings. 8-bit callers
    // differ only in sampleOption.
    block.bitsPerSample = 16;
    block.rawSamples = 0;
    block.width = 100;
    block.intent = uint32_t(intent);
    if (intent != 0)
        block.option = 0;
    block.sampleOption = eightBit ? kByteSamples : 0;
    if (int err = SVCMInit(unit, &block))
        return Map(err);
    // Memory profiles can only be handed to the engine once SVCMInit has set the unit up, so this
    // comes last.
    if (src->kind == 2)
        if (int err = VCMSetInIccProfile(uint32_t(src->value), src->data))
            return Map(err);
    if (dst && dst->kind == 2)
        if (int err = VCMSetOutIccProfile(uint32_t(dst->value), dst->data))
            return Map(err);
    return CMP_OK;
}

// kLutNotBuilt is excluded first, so its bits are never taken as the kLutCombined flag.
bool RunsCombined(const UnitState& u) { return u.lutFlag != kLutNotBuilt && (u.lutFlag & kLutCombined); }

// Samples the unit's engine transform at every node of a 17-point grid.
uint16_t SampleInto(int unit, InnerLut& lut)
{
    UnitState& u = g_units[size_t(unit)];
    const int in = u.in.deviceChannels, out = OutputChannelsOf(u);
    // Setup fails either for channel counts outside 3..4, reported as a profile error that Init
    // uses to stay on the engine, or, for counts in range, for lack of memory.
    if (!lut.Setup(uint8_t(in), uint8_t(out)))
        return in < 3 || in > 4 || out < 3 || out > 4 ? CMP_ERR_PROFILE : CMP_ERR_MEMORY;
    const size_t nodes = lut.Nodes();
    std::vector<uint16_t> grid;
    try {
        grid.resize(nodes * size_t(in));
    } catch (const std::bad_alloc&) {
        lut.Clear();
        return CMP_ERR_MEMORY;
    }
    // Each node index is written in base kGrid, with digit i giving input i's grid position. With
    // 17 points and three inputs, n = 18 gives digits 1, 1, 0. Inputs 0 and 1 then take
    // NodeValue(1) and input 2 takes NodeValue(0).
    for (size_t n = 0; n < nodes; ++n) {
        size_t rest = n;
        for (int i = 0; i < in; ++i) { // first input varies fastest
            grid[n * size_t(in) + size_t(i)] = InnerLut::NodeValue(unsigned(rest % InnerLut::kGrid));
            rest /= InnerLut::kGrid;
        }
    }
    // The whole grid goes through the engine in one call, writing straight into the table's CLUT.
    // On failure the partly filled table is cleared, so Present() stays false.
    if (int err = SVCMExec(unit, grid.data(), lut.clut.data(), int(nodes))) {
        lut.Clear();
        return Map(err);
    }
    return CMP_OK;
}

// There are three outcomes. A unit without a combined table stays on the engine. A combined table
// is resampled into an inner table alongside the engine. A Lab-input unit is handed over to the
// inner table alone.
uint16_t Init(int unit, int intent, const CMPProfileSource* src, const CMPProfileSource* dst, bool eightBit)
{
    if (!ValidUnit(unit) || !src || !dst)
        return CMP_ERR_ARGUMENT;
    if (uint16_t e = OpenEngine(unit, intent, src, dst, eightBit))
        return e;
    UnitState& u = g_units[size_t(unit)];
    // Drops any inner table from an earlier open, since exec and the queries prefer an inner table
    // whenever one is present.
    u.inner.Clear();
    u.cmpInSpace = u.in.colorSpace;
    u.cmpOutSpace = u.out.colorSpace;
    const bool labIn = u.in.kind == VCM_KIND_LAB;
    if (!RunsCombined(u)) {
        // Only a direct chain (lutFlag 0) opened for 8-bit samples needs byte tables. If they
        // cannot be built, the unit is ended before the memory error is reported.
        if (u.lutFlag == 0 && eightBit && !PrepareByteTables(u)) {
            EndUnit(u);
            return CMP_ERR_MEMORY;
        }
        return CMP_OK;
    }
    InnerLut lut;
    if (uint16_t e = SampleInto(unit, lut)) {
        // Channel counts the inner table cannot hold stay on the engine.
        if (e == CMP_ERR_PROFILE && !labIn && g_units[size_t(unit)].busy)
            return CMP_OK;
        EndUnit(u);
        return e;
    }
    lut.inSpace = u.cmpInSpace;
    lut.outSpace = u.cmpOutSpace;
    // With Lab input the engine is ended, and busy and lutFlag are set again by hand. The unit
    // then matches only through the inner table. Otherwise kLutInner is added to the engine's
    // existing flags.
    if (labIn) {
        EndUnit(u);
        u.busy = true;
        u.lutFlag = kLutInner;
    } else {
        u.lutFlag |= kLutInner;
    }
    u.inner = std::move(lut);
    return CMP_OK;
}

// Matching, saving and all the queries require a unit that an init or load left busy.
bool BusyUnit(int unit) { return ValidUnit(unit) && g_units[size_t(unit)].busy; }

// Runs pixels where the output may be wider than the input in the same buffer.
template <typename T, typename Fn>
uint16_t RunInPlaceSafe(const T* src, T* dst, size_t count, int inCh, int outCh, Fn run)
{
    // Different widths in one buffer, such as 3 inputs to 4 outputs, would overwrite input not yet
    // read. Output therefore goes to a temporary buffer of count × outCh samples. It is copied
    // back only when the run succeeds.
    if (src != dst || outCh == inCh) {
        return run(src, dst);
    }
    std::unique_ptr<T[]> temp(new (std::nothrow) T[count * size_t(outCh)]);
    if (!temp)
        return CMP_ERR_MEMORY;
    const uint16_t e = run(src, temp.get());
    if (e == CMP_OK)
        std::memcpy(dst, temp.get(), count * size_t(outCh) * sizeof(T));
    return e;
}

uint16_t WriteBytes(const char* path, const std::vector<uint8_t>& bytes)
{
    bool created = false;
    const int err = ReplaceFile(path, bytes, false, created);
    if (err == VCM_OK)
        return CMP_OK;
    // A read error becomes CMP_ERR_OTHER, and every other failure becomes CMP_ERR_OPEN.
    return err == VCM_ERR_READ ? CMP_ERR_OTHER : CMP_ERR_OPEN;
}

// Maps signatures to the interface's own space codes. Any other signature reports 0.
uint32_t SpaceCode(uint32_t sig)
{
    switch (sig) {
    case kSigRGB: return 16;
    case kSigCMYK: return 32;
    case kSigCMY: return 48;
    case kSigXYZ: return 4;
    case kSigLab: return 5;
    default: return 0;
    }
}

} // namespace

extern "C" {

VCM_API uint16_t CMPColorMatching_init16(int unit, int intent, const CMPProfileSource* source,
                                         const CMPProfileSource* destination)
{
    return Init(unit, intent, source, destination, false);
}

// Same as the 16-bit init except for eightBit, which selects byte samples and, for direct chains,
// the byte tables.
VCM_API uint16_t CMPColorMatching_init(int unit, int intent, const CMPProfileSource* source,
                                       const CMPProfileSource* destination)
{
    return Init(unit, intent, source, destination, true);
}

VCM_API uint16_t CMPColorMatching_exec16(int unit, const uint16_t* source, uint16_t* destination, int32_t count)
{
    // A negative count is an argument error. A count of 0 succeeds without touching either buffer.
    if (!BusyUnit(unit) || !source || !destination || count < 0)
        return CMP_ERR_ARGUMENT;
    if (count == 0)
        return CMP_OK; // nothing to match (an image of width 0)
    UnitState& u = g_units[size_t(unit)];
    // An inner table, when present, always takes precedence over the engine, and its own channel
    // counts size the buffers.
    if (u.inner.Present()) {
        const InnerLut& lut = u.inner;
        return RunInPlaceSafe(source, destination, size_t(count), lut.inputs, lut.outputs,
                              [&](const uint16_t* s, uint16_t* d) {
                                  lut.Run16(s, d, size_t(count));
                                  return uint16_t(CMP_OK);
                              });
    }
    return RunInPlaceSafe(source, destination, size_t(count), u.in.deviceChannels, OutputChannelsOf(u),
                          [&](const uint16_t* s, uint16_t* d) { return Map(SVCMExec(unit, s, d, count)); });
}

VCM_API uint16_t CMPColorMatching_exec(int unit, const uint8_t* source, uint8_t* destination, int32_t count)
{
    if (!BusyUnit(unit) || !source || !destination || count < 0)
        return CMP_ERR_ARGUMENT;
    if (count == 0)
        return CMP_OK;
    UnitState& u = g_units[size_t(unit)];
    const size_t n = size_t(count);
    if (u.inner.Present()) {
        // The table's byte form is prepared on first 8-bit use, and that can fail for memory.
        if (!u.inner.PrepareBytes())
            return CMP_ERR_MEMORY;
        const InnerLut& lut = u.inner;
        return RunInPlaceSafe(source, destination, n, lut.inputs, lut.outputs,
                              [&](const uint8_t* s, uint8_t* d) {
                                  lut.Run8(s, d, n);
                                  return uint16_t(CMP_OK);
                              });
    }
    // A direct chain whose byte tables are ready takes bytes straight through the engine.
    if (u.lutFlag == 0 && u.params.sampleOption == kByteCurvesReady)
        return Map(SVCMExec(unit, source, destination, count));
    if (RunsCombined(u) && !u.sidesApart)
        return CMP_ERR_ARGUMENT;
    // Bytes widened to 16 bits, run, and the high byte kept.
    const int inCh = u.in.kind == VCM_KIND_NONE ? 3 : u.in.deviceChannels;
    const int outCh = OutputChannelsOf(u);
    std::unique_ptr<uint16_t[]> in16(new (std::nothrow) uint16_t[n * size_t(inCh)]);
    std::unique_ptr<uint16_t[]> out16(new (std::nothrow) uint16_t[n * size_t(outCh)]);
    if (!in16 || !out16)
        return CMP_ERR_MEMORY;
    // Multiplying by 257 maps 0..255 exactly onto 0..65535, so 255 becomes 65535 and 128 becomes
    // 32896. Keeping the high byte on the way out maps 32896 back to 128.
    for (size_t i = 0; i < n * size_t(inCh); ++i)
        in16[i] = uint16_t(source[i] * 257);
    if (uint16_t e = Map(SVCMExec(unit, in16.get(), out16.get(), count)))
        return e;
    for (size_t i = 0; i < n * size_t(outCh); ++i)
        destination[i] = uint8_t(out16[i] >> 8);
    return CMP_OK;
}

VCM_API uint16_t CMPColorMatching_end16(int unit)
{
    if (!BusyUnit(unit))
        return CMP_ERR_ARGUMENT;
    // Whatever the unit runs (direct chain, combined table, inner table or nothing built),
    // closing leaves no engine state behind for the next open.
    g_current = unit;
    EndUnit(g_units[size_t(unit)]);
    return CMP_OK;
}

VCM_API uint16_t CMPColorMatching_end(int unit) { return CMPColorMatching_end16(unit); }

// Needs exactly three sources and intents. Source 0 to 1 is sampled into one table. The engine is
// then reopened from 1 to 2 and run on that table's CLUT, so the final table maps source 0's grid
// straight to source 2's space.
VCM_API uint16_t CMPColorMatching_Proofinit16(int unit, int count, const int* intents, const CMPProfileSource* sources)
{
    if (!ValidUnit(unit) || count != 3 || !intents || !sources)
        return CMP_ERR_ARGUMENT;
    InnerLut first;
    if (uint16_t e = OpenEngine(unit, intents[0], &sources[0], &sources[1], false))
        return e;
    UnitState& u = g_units[size_t(unit)];
    const uint32_t inSpace = u.in.colorSpace;
    uint16_t e = SampleInto(unit, first);
    // The first engine is ended whether or not sampling worked, which frees the unit for the
    // second open.
    EndUnit(u);
    if (e)
        return e;
    if ((e = OpenEngine(unit, intents[1], &sources[1], &sources[2], false)))
        return e;
    const uint32_t outSpace = u.out.colorSpace;
    InnerLut final;
    const int proofCh = u.in.deviceChannels, outCh = OutputChannelsOf(u);
    // The first table's outputs become the second engine's inputs, so the proof profile's channel
    // count must equal them. The final table keeps the first table's input count.
    if (proofCh != first.outputs || !final.Setup(first.inputs, uint8_t(outCh))) {
        EndUnit(u);
        return CMP_ERR_PROFILE;
    }
    const int err = SVCMExec(unit, first.clut.data(), final.clut.data(), int(first.Nodes()));
    EndUnit(u);
    if (err)
        return Map(err);
    // The input space comes from the first open and the output space from the second. Busy is set
    // by hand because both engines are already ended.
    final.inSpace = u.cmpInSpace = inSpace;
    final.outSpace = u.cmpOutSpace = outSpace;
    u.inner = std::move(final);
    u.busy = true;
    u.lutFlag = kLutInner;
    return CMP_OK;
}

VCM_API uint16_t CMPColorMatching_Proofinit(int unit, int count, const int* intents, const CMPProfileSource* sources)
{
    return CMPColorMatching_Proofinit16(unit, count, intents, sources);
}

// Accepts only device-link class profiles. The link is opened as a file source with no destination
// and must run as a combined table, otherwise it is an argument error. It is then sampled into an
// inner table and the engine is ended.
VCM_API uint16_t CMPLoadDeviceLinkProfile(int unit, const char* path)
{
    if (!ValidUnit(unit) || !path)
        return CMP_ERR_ARGUMENT;
    if (!FileExists(path))
        return CMP_ERR_NO_FILE;
    IccProfile p;
    if (int err = p.LoadFile(path))
        return Map(err);
    if (p.DeviceClass() != kClassLink)
        return CMP_ERR_PROFILE;
    const CMPProfileSource src{1, 0, path};
    if (uint16_t e = OpenEngine(unit, 0, &src, nullptr, false, VCM_KIND_NONE))
        return e;
    UnitState& u = g_units[size_t(unit)];
    if (!RunsCombined(u)) {
        EndUnit(u);
        return CMP_ERR_ARGUMENT;
    }
    InnerLut lut;
    const uint16_t e = SampleInto(unit, lut);
    EndUnit(u);
    if (e)
        return e;
    // For a device link the input space is the header's colour space and the output space is its
    // PCS field.
    lut.inSpace = u.cmpInSpace = p.ColorSpace();
    lut.outSpace = u.cmpOutSpace = p.Pcs();
    u.inner = std::move(lut);
    u.busy = true;
    u.lutFlag = kLutInner;
    return CMP_OK;
}

VCM_API uint16_t CMPSaveDeviceLinkProfile(int unit, const char* path)
{
    if (!BusyUnit(unit) || !path)
        return CMP_ERR_ARGUMENT;
    UnitState& u = g_units[size_t(unit)];
    if (!u.inner.Present())
        return CMP_ERR_PROFILE;
    std::vector<uint8_t> bytes;
    // While a combined table still exists, the link is generated from it into u.deviceLink.
    // Otherwise it is built from the sampled inner table.
    if (RunsCombined(u) && !u.combined.Empty()) {
        if (int err = GenerateDeviceLink(u, nullptr))
            return Map(err);
        bytes = u.deviceLink;
    } else {
        bytes = DeviceLinkFromInnerLut(u.inner);
    }
    return WriteBytes(path, bytes);
}

VCM_API uint16_t CMPSaveInnerLut(int unit, const char* path)
{
    if (!BusyUnit(unit) || !path)
        return CMP_ERR_ARGUMENT;
    const UnitState& u = g_units[size_t(unit)];
    if (!u.inner.Present())
        return CMP_ERR_PROFILE;
    return WriteBytes(path, u.inner.Serialize());
}

VCM_API uint16_t CMPLoadInnerLut(int unit, const char* path)
{
    if (!ValidUnit(unit) || !path)
        return CMP_ERR_ARGUMENT;
    UnitState& u = g_units[size_t(unit)];
    // A unit still open is closed first, so no engine stays in use behind the table.
    if (u.busy)
        EndUnit(u);
    // Any earlier table is cleared before the file is checked, so a failed load leaves the unit
    // with no table.
    u.inner.Clear();
    if (!FileExists(path))
        return CMP_ERR_NO_FILE;
    // The file is closed by the unique_ptr on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
    if (!f)
        return CMP_ERR_OPEN;
    // The largest table is 17^4 nodes of four outputs; anything longer is not ours.
    constexpr size_t kMaxFile = 3 + 83521 * 4 * 2 + 16 * 4 + 1;
    std::vector<uint8_t> bytes(kMaxFile);
    // At most kMaxFile bytes are read (3 + 668,168 + 64 + 1 = 668,236). Parse is given only the
    // count actually read.
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f.get());
    if (uint16_t e = uint16_t(u.inner.Parse(bytes.data(), n)))
        return e;
    // The file carries no colour space, so it is taken from the channel counts: 3 gives RGB and
    // any other count gives CMYK.
    u.inner.inSpace = u.inner.inputs == 3 ? kSigRGB : kSigCMYK;
    u.inner.outSpace = u.inner.outputs == 3 ? kSigRGB : kSigCMYK;
    u.cmpInSpace = u.inner.inSpace;
    u.cmpOutSpace = u.inner.outSpace;
    u.busy = true;
    u.lutFlag = kLutInner;
    g_current = unit;
    return CMP_OK;
}

VCM_API uint16_t CMPGetInputChannels(int unit, uint8_t* channels)
{
    if (!BusyUnit(unit) || !channels)
        return CMP_ERR_ARGUMENT;
    // An inner table's counts take precedence over the engine's, matching the counts that exec
    // uses.
    const UnitState& u = g_units[size_t(unit)];
    *channels = u.inner.Present() ? u.inner.inputs : u.in.deviceChannels;
    return CMP_OK;
}

VCM_API uint16_t CMPGetOutputChannels(int unit, uint8_t* channels)
{
    if (!BusyUnit(unit) || !channels)
        return CMP_ERR_ARGUMENT;
    const UnitState& u = g_units[size_t(unit)];
    *channels = u.inner.Present() ? u.inner.outputs : uint8_t(OutputChannelsOf(u));
    return CMP_OK;
}

// Reports the space that the last init, proof, link or table load stored in cmpInSpace.
VCM_API uint16_t CMPGetInputColorSpace(int unit, uint32_t* space)
{
    if (!BusyUnit(unit) || !space)
        return CMP_ERR_ARGUMENT;
    *space = SpaceCode(g_units[size_t(unit)].cmpInSpace);
    return CMP_OK;
}

VCM_API uint16_t CMPGetOutputColorSpace(int unit, uint32_t* space)
{
    if (!BusyUnit(unit) || !space)
        return CMP_ERR_ARGUMENT;
    *space = SpaceCode(g_units[size_t(unit)].cmpOutSpace);
    return CMP_OK;
}

VCM_API uint16_t CMPGetColorMatching_unitno(int* count)
{
    if (!count)
        return CMP_ERR_ARGUMENT;
    *count = VCM_UNIT_COUNT;
    return CMP_OK;
}

VCM_API uint16_t CMPGetVersion(CMPVersionInfo* v)
{
    if (!v)
        return CMP_ERR_ARGUMENT;
    *v = CMPVersionInfo{1, 0, 0, 0, 4, 2002, 12, 13};
    return CMP_OK;
}

} // extern "C"
