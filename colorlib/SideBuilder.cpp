// Building one side of a transform from its kind: an ICC profile (matrix and curves, or
// tables), a characterisation file, a built-in space, or plain XYZ or Lab.
#include "colorlib/Engine.h"
#include "colorlib/Interpolation.h"
#include "colorlib/Matrix3.h"

#include <cctype>
#include <cstring>

namespace vcm {

namespace {

// The ideal curve has no stage of its own in the chain; it is kept with the side so a
// generated profile or a caller can see it. Profiles without one get a straight line.
Curve16 DefaultIdealCurve()
{
    Curve16 c(17);
    for (int k = 0; k < 17; ++k)
        c[size_t(k)] = uint16_t(std::min(255, k * 16) * 257);
    return c;
}

void SetWhite(SideState& side, const double* white)
{
    for (int i = 0; i < 3; ++i) {
        side.white[i] = white[i];
        side.white16[i] = VICCPcsToFixed16(white[i], kSigXYZ);
    }
    XYZ2Lab16(side.white16, side.whiteLab16);
}

void SetBlack(SideState& side, const double* black)
{
    for (int i = 0; i < 3; ++i) {
        side.black[i] = black[i];
        side.black16[i] = VICCPcsToFixed16(black[i], kSigXYZ);
    }
    XYZ2Lab16(side.black16, side.blackLab16);
}

// Device channels of a colour space; 0 for one this library does not know.
int SpaceChannels(uint32_t space)
{
    switch (space) {
    case Sig("GRAY"):
        return 1;
    case Sig("RGB "): case Sig("Lab "): case Sig("XYZ "): case Sig("CMY "): case Sig("HSV "):
    case Sig("HLS "): case Sig("YCbr"): case Sig("Yxy "): case Sig("Luv "):
        return 3;
    case Sig("CMYK"):
        return 4;
    default:
        break;
    }
    // "2CLR" to "FCLR": n colours, n in hexadecimal.
    const char n = char(space >> 24);
    if ((space & 0xFFFFFF) == (Sig("xCLR") & 0xFFFFFF) && std::isxdigit(static_cast<unsigned char>(n)))
        return n <= '9' ? n - '0' : std::toupper(static_cast<unsigned char>(n)) - 'A' + 10;
    return 0;
}

// A table must have as many device channels as the profile's colour space says: the
// combined table grows by 17 nodes per channel, so a table claiming eight channels in an RGB
// profile would ask for gigabytes.
bool ChannelsAgree(uint32_t space, int channels)
{
    const int expected = SpaceChannels(space);
    return expected == 0 || expected == channels;
}

int ReadTable(const IccProfile& p, uint32_t sig, LutTable& lut)
{
    auto tag = p.Tag(sig);
    if (!tag)
        return VCM_ERR_TAG_MISSING;
    return DecodeLut(*tag, lut);
}

// The intent's table of a side, or intent 0's when the profile has none for the intent.
int ReadIntentTable(const IccProfile& p, bool input, uint32_t intent, LutTable& lut)
{
    const char* names[2][3] = {{"B2A0", "B2A1", "B2A2"}, {"A2B0", "A2B1", "A2B2"}};
    const uint32_t sig = SigOf(names[input ? 1 : 0][intent]);
    if (p.HasTag(sig))
        return ReadTable(p, sig, lut);
    return ReadTable(p, SigOf(names[input ? 1 : 0][0]), lut);
}

int ReadMatrixAndCurves(const IccProfile& p, SideState& side, bool input)
{
    const char* colorants[3] = {"rXYZ", "gXYZ", "bXYZ"};
    const char* trcs[3] = {"rTRC", "gTRC", "bTRC"};
    double m[9];
    std::vector<uint16_t> previous;
    for (int c = 0; c < 3; ++c) {
        auto col = p.Tag(SigOf(colorants[c]));
        auto trc = p.Tag(SigOf(trcs[c]));
        if (!col || !trc)
            return VCM_ERR_TAG_MISSING;
        double xyz[3];
        std::vector<uint16_t> entries;
        if (DecodeXYZ(*col, xyz) || DecodeCurve(*trc, entries))
            return VCM_ERR_PROFILE;
        for (int r = 0; r < 3; ++r)
            m[3 * r + c] = xyz[r];
        // Most profiles give the three channels one curve: it is expanded once.
        if (c > 0 && entries == previous) {
            side.curves[size_t(c)] = side.curves[size_t(c - 1)];
            continue;
        }
        Curve16 curve = ExpandCurve(entries);
        side.curves[size_t(c)] = input ? std::move(curve) : InvertCurve(curve);
        previous = std::move(entries);
    }
    if (input)
        std::memcpy(side.matrix, m, sizeof m);
    else if (!Invert3(m, side.matrix))
        return VCM_ERR_SINGULAR;
    side.matrixBased = true;
    return VCM_OK;
}

// From the side's profile bytes, or from the profile they were just read into.
int BuildIccSide(UnitState& unit, SideState& side, bool input, const IccProfile* loaded = nullptr)
{
    IccProfile own;
    if (!loaded)
        if (int err = own.LoadBytes(side.icc.data(), uint32_t(side.icc.size())))
            return err;
    const IccProfile& p = loaded ? *loaded : own;
    side.deviceClass = p.DeviceClass();
    side.colorSpace = p.ColorSpace();
    side.pcs = p.Pcs();
    side.version = p.Version();
    if (auto tech = p.Tag(Sig("tech")))
        DecodeSignature(*tech, side.technology);
    const uint32_t intent = unit.params.intent;
    if (intent > 2)
        return VCM_ERR_REFUSED;
    const uint32_t cls = side.deviceClass;
    if (cls == kClassLink) {
        if (int err = ReadTable(p, Sig("A2B0"), side.lut))
            return err;
        if (!ChannelsAgree(side.colorSpace, side.lut.inputs) || !ChannelsAgree(side.pcs, side.lut.outputs))
            return VCM_ERR_PROFILE;
        side.tableBased = side.deviceLink = true;
        side.deviceChannels = side.lut.inputs;
        side.pcsChannels = side.lut.outputs;
        return VCM_OK;
    }
    if (cls != kClassMonitor && cls != kClassInput && cls != kClassPrinter && cls != kClassSpace)
        return VCM_ERR_PROFILE;
    if (side.pcs != kSigXYZ && side.pcs != kSigLab)
        return VCM_ERR_PROFILE;
    auto wtpt = p.Tag(Sig("wtpt"));
    if (!wtpt)
        return VCM_ERR_TAG_MISSING;
    double white[3];
    if (DecodeXYZ(*wtpt, white))
        return VCM_ERR_PROFILE;
    // Version-4 profiles store D50 as their white; their actual white is what the
    // chromatic adaptation tag took to D50.
    double chad[9], chadInv[9];
    if (auto tag = p.Tag(Sig("chad")); tag && side.version >= 0x04000000 &&
                                       DecodeMatrix(*tag, chad) == VCM_OK && Invert3(chad, chadInv)) {
        double actual[3];
        Apply3(chadInv, white, actual);
        std::memcpy(white, actual, sizeof white);
    }
    SetWhite(side, white);
    double black[3];
    if (auto bkpt = p.Tag(Sig("bkpt")); bkpt && DecodeXYZ(*bkpt, black) == VCM_OK)
        SetBlack(side, black);

    const bool matrixClass = cls == kClassMonitor || cls == kClassInput;
    const char* tableName = input ? "A2B0" : "B2A0";
    const bool hasTable = p.HasTag(SigOf(tableName));
    if (hasTable || !matrixClass) {
        if (int err = ReadIntentTable(p, input, intent, side.lut))
            return err;
        const uint8_t pcsSide = input ? side.lut.outputs : side.lut.inputs;
        if (pcsSide != 3)
            return VCM_ERR_PROFILE;
        const uint8_t deviceSide = input ? side.lut.inputs : side.lut.outputs;
        if (!ChannelsAgree(side.colorSpace, deviceSide))
            return VCM_ERR_PROFILE;
        side.tableBased = true;
        side.deviceChannels = deviceSide;
        // Colorants and curves are read too when the profile has them; only the table runs.
        if (matrixClass && ReadMatrixAndCurves(p, side, input) != VCM_OK)
            side.matrixBased = false;
    } else {
        if (side.colorSpace != kSigRGB)
            return VCM_ERR_PROFILE;
        if (int err = ReadMatrixAndCurves(p, side, input))
            return err;
        side.deviceChannels = 3;
    }
    std::vector<uint16_t> ideal;
    if (auto tag = p.Tag(Sig("iTRC")); tag && DecodeCurve(*tag, ideal) == VCM_OK)
        side.ideal = std::move(ideal);
    else
        side.ideal = DefaultIdealCurve();
    return VCM_OK;
}

} // namespace

int BuildSide(UnitState& unit, SideState& side, bool input)
{
    const std::string& path = input ? unit.inputPath : unit.outputPath;
    const bool hasPath = input ? unit.params.inputPath != nullptr : unit.params.outputPath != nullptr;
    switch (side.kind) {
    case VCM_KIND_NONE:
        break;
    case VCM_KIND_ICC:
        if (side.icc.empty()) {
            if (!hasPath)
                return VCM_OK; // the profile comes later from memory
            IccProfile p;
            if (int err = p.LoadFile(path.c_str()))
                return err;
            side.icc = p.Data();
            if (int err = BuildIccSide(unit, side, input, &p))
                return err;
            break;
        }
        if (int err = BuildIccSide(unit, side, input))
            return err;
        break;
    case VCM_KIND_CHARACTERISATION:
        if (!input)
            return VCM_ERR_REFUSED;
        if (int err = BuildCharacterisationSide(side, hasPath ? path.c_str() : nullptr))
            return err;
        break;
    case VCM_KIND_XYZ:
    case VCM_KIND_LAB:
        side.colorSpace = side.pcs = side.kind == VCM_KIND_XYZ ? kSigXYZ : kSigLab;
        side.deviceChannels = 3;
        break;
    default:
        if (!VCMIsBuiltinSpace(side.kind))
            return VCM_ERR_REFUSED;
        if (int err = BuildBuiltinSide(side, side.kind, input))
            return err;
        break;
    }
    side.pcsKind = side.pcs == kSigXYZ ? 1 : 2;
    side.built = true;
    return VCM_OK;
}

} // namespace vcm
