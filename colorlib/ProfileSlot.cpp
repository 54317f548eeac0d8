// The VICC functions: ICC profile access on the current unit's profile slot.
#include "colorlib/Engine.h"
#include "colorlib/FileWrite.h"


using namespace vcm;

namespace vcm {

// Curve, table and text pointers handed to callers point into these maps. They last only until the
// slot is cleared.
void ProfileSlot::Clear()
{
    profile.Clear();
    path.clear();
    hasPath = false;
    curves.clear();
    luts.clear();
    texts.clear();
}

} // namespace vcm

namespace {

// Every VICC call acts on the slot of whichever unit Current() returns.
ProfileSlot& Slot() { return Current().slot; }

// Fails the call and clears the slot, as every failing profile call does.
int Fail(int err)
{
    Slot().Clear();
    return err;
}

// Finds a tag for a reader: 16 without a profile (slot cleared), 20 when the tag is absent.
int FindTag(uint32_t sig, Bytes& out)
{
    // A missing profile clears the slot. A missing tag returns without clearing, so the caller can
    // try another tag.
    ProfileSlot& s = Slot();
    if (!s.profile.Loaded())
        return Fail(VCM_ERR_PROFILE);
    auto tag = s.profile.Tag(sig);
    if (!tag)
        return VCM_ERR_TAG_MISSING;
    out = *tag;
    return VCM_OK;
}

int ReadCurve(uint32_t sig, VICCCurve* curve)
{
    Bytes tag;
    if (int err = FindTag(sig, tag))
        return err;
    // The decoded curve stays in the slot under its signature, so curve->entries remains valid
    // after return. A later read of the same tag decodes into the same entry.
    Curve16& c = Slot().curves[sig];
    if (!curve || DecodeCurve(tag, c) != VCM_OK)
        return Fail(VCM_ERR_PROFILE);
    curve->count = uint32_t(c.size());
    curve->entries = c.data();
    return VCM_OK;
}

int ReadXYZ(uint32_t sig, VICCXYZ* xyz)
{
    Bytes tag;
    if (int err = FindTag(sig, tag))
        return err;
    double v[3];
    if (!xyz || DecodeXYZ(tag, v) != VCM_OK)
        return Fail(VCM_ERR_PROFILE);
    *xyz = {v[0], v[1], v[2]};
    return VCM_OK;
}

int ReadLut(uint32_t sig, VICCLut* lut)
{
    Bytes tag;
    if (int err = FindTag(sig, tag))
        return err;
    LutTable& t = Slot().luts[sig];
    if (!lut || DecodeLut(tag, t) != VCM_OK)
        return Fail(VCM_ERR_PROFILE);
    *lut = t.View();
    return VCM_OK;
}

int ReadText(uint32_t sig, const char** text)
{
    Bytes tag;
    if (int err = FindTag(sig, tag))
        return err;
    std::string& t = Slot().texts[sig];
    if (!text || DecodeText(tag, t) != VCM_OK)
        return Fail(VCM_ERR_PROFILE);
    // Callers copy fixed-size blocks (the camera library takes 100 bytes); zeros after the
    // text keep such a copy inside the buffer.
    constexpr size_t kPadded = 128;
    // A 10-character text, for example, is padded with zeros to 128 bytes. Text already 128 bytes
    // or longer is left as it is.
    if (t.size() < kPadded)
        t.resize(kPadded, '\0');
    *text = t.c_str();
    return VCM_OK;
}

// A writer needs a created profile; anything else clears the slot and gives 16.
int Write(uint32_t sig, std::vector<uint8_t> data)
{
    // Only a profile made by VICCCreate takes tags; a loaded one does not. An empty encoding also
    // fails.
    ProfileSlot& s = Slot();
    if (!s.profile.Created() || data.empty())
        return Fail(VCM_ERR_PROFILE);
    s.profile.SetTag(sig, std::move(data));
    return VCM_OK;
}

int WriteXYZ(uint32_t sig, const VICCXYZ* xyz)
{
    if (!xyz)
        return Fail(VCM_ERR_PROFILE);
    const double v[3] = {xyz->X, xyz->Y, xyz->Z};
    return Write(sig, EncodeXYZ(v));
}

int WriteCurve(uint32_t sig, uint32_t count, const uint16_t* entries)
{
    // Keeps 12 + 2 × count within 32 bits: count may be at most (0xFFFFFFFF − 12) / 2 =
    // 2,147,483,641.
    if ((count && !entries) || count > (0xFFFFFFFFu - 12) / 2)
        return Fail(VCM_ERR_PROFILE);
    return Write(sig, EncodeCurve(count, entries));
}

int WriteLut(uint32_t sig, const VICCLut* lut)
{
    if (!lut)
        return Fail(VCM_ERR_PROFILE);
    return Write(sig, EncodeLut(*lut));
}

const char kNotice[] =
    "Copyright (c) the VCMLDSC2 authors. The ICC header definitions follow the ICC.1 "
    "profile format specification; permission is granted to use, copy and distribute "
    "them with this library.";

} // namespace

extern "C" {

// A null path leaves an empty slot and succeeds. The path is recorded before loading, so Fail on a
// bad load clears it again.
VCM_API int VICCInit(const char* path)
{
    ProfileSlot& s = Slot();
    s.Clear();
    if (!path)
        return VCM_OK;
    s.path = path;
    s.hasPath = true;
    if (int err = s.profile.LoadFile(path))
        return Fail(err);
    return VCM_OK;
}

// The path and hasPath survive the clear, so a path given to VICCInit or VICCCreate stays with the
// slot while the bytes replace the profile.
VCM_API int VICCSetIccProfile(uint32_t size, const void* bytes)
{
    ProfileSlot& s = Slot();
    std::string path = s.path;
    const bool hasPath = s.hasPath;
    s.Clear();
    s.path = path;
    s.hasPath = hasPath;
    if (int err = s.profile.LoadBytes(bytes, size))
        return Fail(err);
    return VCM_OK;
}

// The slot is already cleared when a null header is rejected. Without a path, VICCEnd writes
// nothing.
VCM_API int VICCCreate(const char* path, const VICCNewHeader* header)
{
    ProfileSlot& s = Slot();
    s.Clear();
    if (!header)
        return VCM_ERR_PROFILE;
    if (path) {
        s.path = path;
        s.hasPath = true;
    }
    s.profile.Create(*header);
    return VCM_OK;
}

VCM_API int VICCEnd(void)
{
    ProfileSlot& s = Slot();
    // Only a created profile with a path is written. If the file could not be opened at all, the
    // slot is kept; every other outcome clears it and returns the write's code.
    if (s.profile.Created() && s.hasPath) {
        const std::vector<uint8_t>& bytes = s.profile.Serialize();
        bool opened = false;
        const int err = ReplaceFile(s.path, bytes, true, opened);
        if (err == VCM_ERR_OPEN && !opened)
            return err; // the profile stays open so the caller can try again
        s.Clear();
        return err;
    }
    s.Clear();
    return VCM_OK;
}

VCM_API int VICCGetIccProfile(uint32_t* size, void** bytes)
{
    ProfileSlot& s = Slot();
    // With no created profile it returns VCM_OK and leaves size and bytes untouched. The pointer
    // returned points into the profile's serialized buffer.
    if (!s.profile.Created())
        return VCM_OK;
    if (!size || !bytes)
        return Fail(VCM_ERR_PROFILE);
    const std::vector<uint8_t>& out = s.profile.Serialize();
    *size = uint32_t(out.size());
    *bytes = const_cast<uint8_t*>(out.data());
    return VCM_OK;
}

VCM_API int VICCGetHeader(VICCHeader* h)
{
    ProfileSlot& s = Slot();
    if (!s.profile.Loaded() || !h)
        return Fail(VCM_ERR_PROFILE);
    // A created profile is serialized first, so the header's size field matches the current tags.
    if (s.profile.Created())
        s.profile.Serialize();
    const uint8_t* p = s.profile.Header();
    uint32_t* first[6] = {&h->size, &h->cmm, &h->version, &h->deviceClass, &h->colorSpace, &h->pcs};
    for (int i = 0; i < 6; ++i)
        *first[i] = GetBE32(p + 4 * i);
    uint16_t* date[6] = {&h->year, &h->month, &h->day, &h->hours, &h->minutes, &h->seconds};
    for (int i = 0; i < 6; ++i)
        *date[i] = GetBE16(p + 24 + 2 * i);
    h->signature = GetBE32(p + 36);
    h->platform = GetBE32(p + 40);
    h->flags = GetBE32(p + 44);
    h->manufacturer = GetBE32(p + 48);
    h->model = GetBE32(p + 52);
    h->attributes[0] = GetBE32(p + 56);
    h->attributes[1] = GetBE32(p + 60);
    h->intent = GetBE32(p + 64);
    // The illuminant is returned as raw signed 32-bit header words, with no conversion.
    for (int i = 0; i < 3; ++i)
        h->illuminant[i] = int32_t(GetBE32(p + 68 + 4 * i));
    h->creator = GetBE32(p + 80);
    return VCM_OK;
}

VCM_API uint32_t VICCProfileSize(void)
{
    ProfileSlot& s = Slot();
    if (s.profile.Created())
        s.profile.Serialize();
    // Reads the header's first word, the size field, after serializing a created profile.
    return s.profile.HeaderU32(0);
}

VCM_API uint32_t VICCVersion(void) { return Slot().profile.Version(); }

VCM_API int VICCDeviceClass(uint32_t* deviceClass)
{
    ProfileSlot& s = Slot();
    if (!s.profile.Loaded() || !deviceClass)
        return Fail(VCM_ERR_PROFILE);
    const uint32_t c = s.profile.DeviceClass();
    // Only these seven classes are reported; any other class clears the slot.
    for (uint32_t known : {kClassAbstract, kClassLink, kClassMonitor, kClassNamed, kClassPrinter,
                           kClassInput, kClassSpace}) {
        if (c == known) {
            *deviceClass = c;
            return VCM_OK;
        }
    }
    return Fail(VCM_ERR_PROFILE);
}

VCM_API const char* VICCDorvalicCopyright(void) { return kNotice; }

VCM_API int VICCRedTRC(VICCCurve* c) { return ReadCurve(Sig("rTRC"), c); }
VCM_API int VICCGreenTRC(VICCCurve* c) { return ReadCurve(Sig("gTRC"), c); }
VCM_API int VICCBlueTRC(VICCCurve* c) { return ReadCurve(Sig("bTRC"), c); }
VCM_API int VICCIdealTRC(VICCCurve* c) { return ReadCurve(Sig("iTRC"), c); }
VCM_API int VICCSetRedTRC(uint32_t n, const uint16_t* e) { return WriteCurve(Sig("rTRC"), n, e); }
VCM_API int VICCSetGreenTRC(uint32_t n, const uint16_t* e) { return WriteCurve(Sig("gTRC"), n, e); }
VCM_API int VICCSetBlueTRC(uint32_t n, const uint16_t* e) { return WriteCurve(Sig("bTRC"), n, e); }
VCM_API int VICCSetIdealTRC(uint32_t n, const uint16_t* e) { return WriteCurve(Sig("iTRC"), n, e); }

VCM_API int VICCRedColorant(VICCXYZ* v) { return ReadXYZ(Sig("rXYZ"), v); }
VCM_API int VICCGreenColorant(VICCXYZ* v) { return ReadXYZ(Sig("gXYZ"), v); }
VCM_API int VICCBlueColorant(VICCXYZ* v) { return ReadXYZ(Sig("bXYZ"), v); }
VCM_API int VICCSetRedColorant(const VICCXYZ* v) { return WriteXYZ(Sig("rXYZ"), v); }
VCM_API int VICCSetGreenColorant(const VICCXYZ* v) { return WriteXYZ(Sig("gXYZ"), v); }
VCM_API int VICCSetBlueColorant(const VICCXYZ* v) { return WriteXYZ(Sig("bXYZ"), v); }
VCM_API int VICCMediaWhitePoint(VICCXYZ* v) { return ReadXYZ(Sig("wtpt"), v); }
VCM_API int VICCSetMediaWhitePoint(const VICCXYZ* v) { return WriteXYZ(Sig("wtpt"), v); }
VCM_API int VICCMediaBlackPoint(VICCXYZ* v) { return ReadXYZ(Sig("bkpt"), v); }
VCM_API int VICCSetMediaBlackPoint(const VICCXYZ* v) { return WriteXYZ(Sig("bkpt"), v); }

VCM_API int VICCAToB0(VICCLut* l) { return ReadLut(Sig("A2B0"), l); }
VCM_API int VICCAToB1(VICCLut* l) { return ReadLut(Sig("A2B1"), l); }
VCM_API int VICCAToB2(VICCLut* l) { return ReadLut(Sig("A2B2"), l); }
VCM_API int VICCBToA0(VICCLut* l) { return ReadLut(Sig("B2A0"), l); }
VCM_API int VICCBToA1(VICCLut* l) { return ReadLut(Sig("B2A1"), l); }
VCM_API int VICCBToA2(VICCLut* l) { return ReadLut(Sig("B2A2"), l); }
VCM_API int VICCGamut(VICCLut* l) { return ReadLut(Sig("gamt"), l); }
VCM_API int VICCSetAToB0(const VICCLut* l) { return WriteLut(Sig("A2B0"), l); }
VCM_API int VICCSetAToB1(const VICCLut* l) { return WriteLut(Sig("A2B1"), l); }
VCM_API int VICCSetAToB2(const VICCLut* l) { return WriteLut(Sig("A2B2"), l); }
VCM_API int VICCSetBToA0(const VICCLut* l) { return WriteLut(Sig("B2A0"), l); }
VCM_API int VICCSetBToA1(const VICCLut* l) { return WriteLut(Sig("B2A1"), l); }
VCM_API int VICCSetBToA2(const VICCLut* l) { return WriteLut(Sig("B2A2"), l); }
VCM_API int VICCSetGamut(const VICCLut* l) { return WriteLut(Sig("gamt"), l); }

VCM_API int VICCCopyright(const char** t) { return ReadText(Sig("cprt"), t); }
VCM_API int VICCProfileDescription(const char** t) { return ReadText(Sig("desc"), t); }

VCM_API int VICCSetCopyright(const char* text)
{
    return text ? Write(Sig("cprt"), EncodeText(text)) : Fail(VCM_ERR_PROFILE);
}

VCM_API int VICCSetProfileDescription(const char* text)
{
    return text ? Write(Sig("desc"), EncodeDesc(text)) : Fail(VCM_ERR_PROFILE);
}

VCM_API int VICCTechnology(uint32_t* technology)
{
    Bytes tag;
    if (int err = FindTag(Sig("tech"), tag))
        return err;
    if (!technology || DecodeSignature(tag, *technology) != VCM_OK)
        return Fail(VCM_ERR_PROFILE);
    return VCM_OK;
}

VCM_API int VICCSetTechnology(uint32_t technology)
{
    return Write(Sig("tech"), EncodeSignature(technology));
}

VCM_API int VICCSetProfileSequenceDesc(uint32_t count, const VICCSequenceRecord* records)
{
    // A sequence holds at most four records, and records may be null only when count is 0.
    if (count > 4 || (count && !records))
        return Fail(VCM_ERR_PROFILE);
    return Write(Sig("pseq"), EncodeSequence(count, records));
}

VCM_API int VICCSetColorSyncVCG(uint32_t count, const uint8_t* r, const uint8_t* g, const uint8_t* b)
{
    // Up to 0xFFFF entries per channel are allowed. All three arrays are needed whenever count is
    // above 0.
    if (count > 0xFFFF || (count && (!r || !g || !b)))
        return Fail(VCM_ERR_PROFILE);
    return Write(Sig("vcgt"), EncodeVcgt(count, r, g, b));
}

} // extern "C"
