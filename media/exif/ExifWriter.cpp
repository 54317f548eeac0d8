/*
 * Turns the entries read by CExifData into a little-endian EXIF block for export. That block is
 * either a JPEG APP1 payload ("Exif\0\0", a TIFF header, IFD0, Exif, Interop, GPS and IFD1
 * followed by a JPEG thumbnail) or, in TIFF form, a bare Exif IFD. The constructor copies the IFD0
 * and IFD1 entries of known types and reverses big-endian values. PrepareForExport then drops
 * entries tied to the source's picture layout, adds required ones from the template tables, and
 * sets versions, sizes and resolutions. WriteExif passes the list to Layout, which groups and
 * sorts the IFDs, places them, and fills the pointer entries with offsets. BuildExport runs this
 * on copies and drops the thumbnail, then the maker note, until the block fits kMaxMarkerPayload.
 */
#include "media/exif/ExifWriter.h"

#include "media/exif/ExifTags.h"
#include "plugins/ImagePlugin.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace exif;

// Exif IFD tag that PrepareForExport overwrites with the lightSource argument when that is not
// negative.
constexpr uint16_t kTagLightSource = 0x9208;
constexpr uint16_t kTagFlashpixVersionTag = kTagFlashpixVersion;
// Maker-note tags Layout leaves out of a rebuilt maker note; 0x0081 is the same number as
// kTagMakerNoteJpegAlt.
constexpr uint16_t kMakerNotePreview = 0x0081;
constexpr uint16_t kMakerNoteExtra = 0x0E00;
// The six bytes in front of the TIFF header in an APP1 payload; every offset written into the
// block counts from just after them.
constexpr char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// Little-endian, matching the "II" byte order the block declares; callers size the buffer
// beforehand, so `at` plus the width is always inside it.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes a value takes in an IFD's value area (none when it fits the entry).
uint64_t AreaSize(uint64_t size)
{
    // A value of up to 4 bytes sits in the entry itself; a longer one takes its size rounded up to
    // even, e.g. 5 bytes take 6, 20 take 20, 4 take none.
    return size > 4 ? (size + 1) / 2 * 2 : 0;
}

// How AddMissing fills a new entry: Zero keeps the zeros Insert gave it, Blanks and Zeros put ' '
// or '0' in every element (an ASCII entry's last byte stays NUL), and Number stores `number` in
// every element.
enum class Init { Zero, Blanks, Zeros, Number };

// One entry that AddMissing inserts when no entry with this tag, chain index and kind exists yet.
struct Template {
    int chain;
    int kind;
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    Init init;
    uint32_t number;
};

// IFD0 tags removed for a JPEG export: the image size, strip, sample and colour layout tags, and
// the tags ExifTags.h names kTagInterColorProfile, kTagPhotoshop and kTagPrintIm.
const uint16_t kJpegRemovals[] = {256, 257, 258, 259, 273, 262, 277, 284, 530, 278, 279, 34675, 34377, 50341};
// Exif IFD tags removed in TIFF form; kTiffAdditions does not put them back, so the
// ComponentsConfiguration, PixelX/YDimension and Interop steps of PrepareForExport find nothing to
// change there.
const uint16_t kTiffRemovals[] = {37121, 37122, 40962, 40963, 40965, 50341};
// IFD1 strip-thumbnail tags removed before kThumbnailAdditions describes the thumbnail as JPEG
// data.
const uint16_t kThumbnailRemovals[] = {256, 257, 258, 273, 262, 284, 530, 278, 279, 34377, 277};

// Entries a JPEG export needs. The ASCII ones become 19 blanks and a NUL, and the version entries
// become "0000", which PrepareForExport then replaces.
const Template kJpegAdditions[] = {
    {0, kKindMain, 270, kAscii, 20, Init::Blanks, 0},
    {0, kKindMain, 271, kAscii, 20, Init::Blanks, 0},
    {0, kKindMain, 272, kAscii, 20, Init::Blanks, 0},
    {0, kKindMain, 274, kShort, 1, Init::Number, 1},
    {0, kKindMain, 282, kRational, 1, Init::Zero, 0},
    {0, kKindMain, 283, kRational, 1, Init::Zero, 0},
    {0, kKindMain, 296, kShort, 1, Init::Number, 2},
    {0, kKindMain, 531, kShort, 1, Init::Zero, 0},
    {0, kKindMain, 34665, kLong, 1, Init::Zero, 0},
    {0, kKindExif, 36864, kUndefined, 4, Init::Zeros, 0},
    {0, kKindExif, 36867, kAscii, 20, Init::Blanks, 0},
    {0, kKindExif, 36868, kAscii, 20, Init::Blanks, 0},
    {0, kKindExif, 37121, kUndefined, 4, Init::Zero, 0},
    {0, kKindExif, 40960, kUndefined, 4, Init::Zeros, 0},
    {0, kKindExif, 40961, kShort, 1, Init::Number, 1},
    {0, kKindExif, 40962, kLong, 1, Init::Zero, 0},
    {0, kKindExif, 40963, kLong, 1, Init::Zero, 0},
    {0, kKindExif, 40965, kLong, 1, Init::Zero, 0},
    {0, kKindInterop, 1, kAscii, 4, Init::Zero, 0},
    {0, kKindInterop, 2, kUndefined, 4, Init::Zeros, 0},
};

// TIFF form writes only the Exif IFD, so only its ExifVersion, FlashpixVersion and ColorSpace
// entries are ensured.
const Template kTiffAdditions[] = {
    {0, kKindExif, 36864, kUndefined, 4, Init::Zeros, 0},
    {0, kKindExif, 40960, kUndefined, 4, Init::Zeros, 0},
    {0, kKindExif, 40961, kShort, 1, Init::Number, 1},
};

// IFD1 entries of a JPEG thumbnail: compression 6, resolution and the offset and length pair,
// which PrepareForExport and Layout fill in.
const Template kThumbnailAdditions[] = {
    {1, kKindMain, 259, kShort, 1, Init::Number, 6},
    {1, kKindMain, 282, kRational, 1, Init::Zero, 0},
    {1, kKindMain, 283, kRational, 1, Init::Zero, 0},
    {1, kKindMain, 296, kShort, 1, Init::Number, 2},
    {1, kKindMain, 513, kLong, 1, Init::Zero, 0},
    {1, kKindMain, 514, kLong, 1, Init::Zero, 0},
};

// The value as the 4-byte text it holds ("0000", "0210").
bool ValueIs(const ExifExportEntry* e, const char* text)
{
    // A null entry or a value under 4 bytes never matches, so callers can pass a Find result
    // unchecked.
    return e && e->value.size() >= 4 && std::memcmp(e->value.data(), text, 4) == 0;
}

void SetBytes(ExifExportEntry* e, const char* text, size_t n)
{
    // Likewise a no-op for a null entry or a value shorter than `n`.
    if (e && e->value.size() >= n)
        std::memcpy(e->value.data(), text, n);
}

struct Group {
    int chain;
    int kind;
};

} // namespace

CExifWriter::CExifWriter(const CExifData& source)
{
    for (const CIfdEntry& e : source.Entries()) {
        const uint32_t width = TypeSize(e.GetType());
        // Types with no element size cannot be byte-swapped and are skipped; only chain 0 (IFD0
        // and its sub-IFDs) and chain 1 (IFD1) are exported.
        if (width == 0 || e.GetChainIndex() > 1)
            continue;
        ExifExportEntry out{e.GetTag(), e.GetType(), e.GetCount(), e.GetChainIndex(), e.GetKind(), {}};
        const uint64_t size = CIfdEntry::GetValueSize(e.GetType(), e.GetCount());
        const auto data = e.GetData();
        // Sized from type and count and zero-padded when fewer bytes were read, so every entry
        // holds count x element size bytes from here on.
        out.value.assign(size, 0);
        std::copy_n(data.begin(), std::min<uint64_t>(size, data.size()), out.value.begin());
        // Rationals are two 32-bit numbers; every other multi-byte type is one number.
        const uint32_t unit = e.GetType() == kRational || e.GetType() == kSRational ? 4 : width;
        // Example: a big-endian SHORT 01 02 becomes 02 01; each 4-byte half of a RATIONAL is
        // reversed on its own, while a DOUBLE reverses all 8 bytes.
        if (e.IsBigEndian() && unit > 1) {
            for (uint64_t at = 0; at + unit <= size; at += unit)
                std::reverse(out.value.begin() + at, out.value.begin() + at + unit);
        }
        m_entries.push_back(std::move(out));
    }
}

// First match in list order; kind 0 matches any kind, but the chain index must match exactly.
ExifExportEntry* CExifWriter::Find(uint16_t tag, int chain, int kind)
{
    for (ExifExportEntry& e : m_entries) {
        if (e.tag == tag && e.chain == chain && (kind == 0 || e.kind == kind))
            return &e;
    }
    return nullptr;
}

const ExifExportEntry* CExifWriter::Find(uint16_t tag, int chain, int kind) const
{
    return const_cast<CExifWriter*>(this)->Find(tag, chain, kind);
}

// Appends a zero-filled entry sized from type and count; the reference stays valid only until the
// next change to m_entries.
ExifExportEntry& CExifWriter::Insert(int chain, int kind, uint16_t tag, uint16_t type, uint32_t count)
{
    ExifExportEntry e{tag, type, count, static_cast<int16_t>(chain), static_cast<int16_t>(kind), {}};
    e.value.assign(CIfdEntry::GetValueSize(type, count), 0);
    m_entries.push_back(std::move(e));
    return m_entries.back();
}

void CExifWriter::Remove(uint16_t tag, int chain, int kind)
{
    // Removes every matching entry, not just the first.
    std::erase_if(m_entries, [&](const ExifExportEntry& e) {
        return e.tag == tag && e.chain == chain && (kind == 0 || e.kind == kind);
    });
}

// Handles only 1-, 2- and 4-byte integer and text types; other types are left unchanged.
void CExifWriter::SetValue(ExifExportEntry& entry, int index, uint32_t value)
{
    uint32_t width = 0;
    switch (entry.type) {
    case kAscii: case kUndefined: case kByte: width = 1; break;
    case kShort: case kSShort: width = 2; break;
    case kLong: case kSLong: width = 4; break;
    default: return;
    }
    // Element count from the value's real size; a trailing partial element is never written.
    const uint32_t n = static_cast<uint32_t>(entry.value.size() / width);
    auto store = [&](uint32_t i, uint32_t v) {
        for (uint32_t k = 0; k < width; ++k)
            entry.value[i * width + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    // Index >= 0 sets that element only, and does nothing past the end; values keep only their low
    // bytes, so 0x12345 into a SHORT stores 0x2345.
    if (index >= 0) {
        if (static_cast<uint32_t>(index) < n)
            store(static_cast<uint32_t>(index), value);
        return;
    }
    // A negative index fills every element; for ASCII the last byte stays NUL, so a 20-byte text
    // becomes 19 copies and a terminator.
    for (uint32_t i = 0; i < n; ++i)
        store(i, entry.type == kAscii && i + 1 == n ? 0 : value);
}

void CExifWriter::SetRational(ExifExportEntry& entry, int index, uint32_t numerator, uint32_t denominator)
{
    // A negative index sets every element, otherwise only that one; numerator and denominator are
    // stored little-endian in that order.
    if (entry.type != kRational && entry.type != kSRational)
        return;
    const uint32_t n = static_cast<uint32_t>(entry.value.size() / 8);
    for (uint32_t i = 0; i < n; ++i) {
        if (index >= 0 && i != static_cast<uint32_t>(index))
            continue;
        Put32(entry.value, i * 8, numerator);
        Put32(entry.value, i * 8 + 4, denominator);
    }
}

namespace {

void AddMissing(CExifWriter& w, std::span<const Template> table)
{
    for (const Template& t : table) {
        // An entry already present keeps its value whatever it is; only missing ones are inserted,
        // and `e` is filled before the next Insert can move the vector.
        if (w.Find(t.tag, t.chain, t.kind))
            continue;
        ExifExportEntry& e = w.Insert(t.chain, t.kind, t.tag, t.type, t.count);
        if (t.init == Init::Blanks)
            CExifWriter::SetValue(e, -1, ' ');
        else if (t.init == Init::Zeros)
            CExifWriter::SetValue(e, -1, '0');
        else if (t.init == Init::Number)
            CExifWriter::SetValue(e, -1, t.number);
    }
}

// X/YResolution of the chain become 72/1. With onlyWhenZero that happens only when the numerator
// bytes are zero, as in a freshly added template entry. Values shorter than one rational are
// skipped.
void SetResolution72(CExifWriter& w, int chain, bool onlyWhenZero)
{
    for (uint16_t tag : {uint16_t(282), uint16_t(283)}) {
        ExifExportEntry* e = w.Find(tag, chain, kKindMain);
        if (!e || e->value.size() < 8)
            continue;
        const bool zero = e->value[0] == 0 && e->value[1] == 0 && e->value[2] == 0 && e->value[3] == 0;
        if (!onlyWhenZero || zero)
            CExifWriter::SetRational(*e, 0, 72, 1);
    }
}

} // namespace

// Reshapes the list in place. `width` and `height` go to PixelX/YDimension, a negative lightSource
// leaves LightSource as it is, and a positive thumbnailLength in JPEG form makes IFD1 a
// JPEG-thumbnail IFD.
void CExifWriter::PrepareForExport(uint32_t thumbnailLength, int width, int height, bool tiffForm,
                                   int lightSource)
{
    if (tiffForm) {
        for (uint16_t tag : kTiffRemovals)
            Remove(tag, 0, kKindExif);
        AddMissing(*this, kTiffAdditions);
    } else {
        for (uint16_t tag : kJpegRemovals)
            Remove(tag, 0, kKindMain);
        AddMissing(*this, kJpegAdditions);
        // YCbCrPositioning is set to 2 whether it was read from the source or just added.
        if (ExifExportEntry* e = Find(kTagYCbCrPositioning, 0, kKindMain))
            SetValue(*e, 0, 2);
    }
    // IFD0 resolutions the source really gave are kept; only zero ones are replaced.
    SetResolution72(*this, 0, true);

    ExifExportEntry* version = Find(kTagExifVersion, 0, kKindExif);
    // Only a placeholder "0000", as the addition tables create, is replaced; a version read from
    // the source stays as it is.
    if (ValueIs(version, "0000"))
        SetBytes(version, "0210", 4);
    if (ExifExportEntry* e = Find(kTagComponentsConfiguration, 0, kKindExif))
        SetBytes(e, "\x01\x02\x03\x00", 4);
    ExifExportEntry* flashpix = Find(kTagFlashpixVersionTag, 0, kKindExif);
    if (ValueIs(flashpix, "0000"))
        SetBytes(flashpix, "0100", 4);
    if (ExifExportEntry* e = Find(kTagPixelXDimension, 0, kKindExif))
        SetValue(*e, 0, static_cast<uint32_t>(width));
    if (ExifExportEntry* e = Find(kTagPixelYDimension, 0, kKindExif))
        SetValue(*e, 0, static_cast<uint32_t>(height));
    if (ExifExportEntry* e = Find(kTagInteropIndex, 0, kKindInterop))
        SetBytes(e, "R98\0", 4);
    ExifExportEntry* interopVersion = Find(kTagInteropVersion, 0, kKindInterop);
    if (ValueIs(interopVersion, "0000"))
        SetBytes(interopVersion, "0100", 4);

    // Versions up to "0210" have no Interoperability IFD.
    version = Find(kTagExifVersion, 0, kKindExif);
    // The version is looked up again after the placeholder change above; the four text bytes are
    // packed with the first byte lowest, and the pointer and both Interop entries are removed
    // together.
    if (version && version->value.size() >= 4) {
        const uint32_t v = version->value[0] | version->value[1] << 8 | version->value[2] << 16 |
                           static_cast<uint32_t>(version->value[3]) << 24;
        if (v <= 0x30323030) {
            Remove(kTagInteropIfd, 0, kKindExif);
            Remove(kTagInteropIndex, 0, kKindInterop);
            Remove(kTagInteropVersion, 0, kKindInterop);
        }
    }
    if (lightSource >= 0) {
        if (ExifExportEntry* e = Find(kTagLightSource, 0, kKindExif))
            SetValue(*e, 0, static_cast<uint32_t>(lightSource));
    }
    // Only JPEG form with a thumbnail rebuilds IFD1; with no thumbnail, Layout drops IFD1
    // entirely.
    if (!tiffForm && thumbnailLength >= 1) {
        for (uint16_t tag : kThumbnailRemovals)
            Remove(tag, 1, kKindMain);
        AddMissing(*this, kThumbnailAdditions);
        // IFD1 resolution is forced to 72/1 even when the source had another value.
        SetResolution72(*this, 1, false);
        if (ExifExportEntry* e = Find(kTagJpegIfOffset, 1, kKindMain))
            SetValue(*e, 0, 0);
        // Length of the thumbnail bytes appended after IFD1.
        if (ExifExportEntry* e = Find(kTagJpegIfByteCount, 1, kKindMain))
            SetValue(*e, 0, thumbnailLength);
    }
}

namespace {

using EntryList = std::vector<const ExifExportEntry*>;

// The maker note in its own IFD layout (entry count, entries, a zero next offset, values),
// with value offsets counting from the TIFF base as the note will lie at `position`. The
// entries the export leaves out (the large preview and the extra block) are gone already.
std::vector<uint8_t> MakerNoteBytes(const EntryList& notes, uint64_t position)
{
    // The size does not depend on `position`, so ValueSize can measure it by building with
    // position 0.
    uint64_t size = 2 + 12 * notes.size() + 4;
    for (const ExifExportEntry* e : notes)
        size += AreaSize(e->value.size());
    std::vector<uint8_t> out(size, 0);
    Put16(out, 0, static_cast<uint16_t>(notes.size()));
    uint64_t at = 2;
    uint64_t valueAt = 2 + 12 * notes.size() + 4;
    for (const ExifExportEntry* e : notes) {
        Put16(out, at, e->tag);
        Put16(out, at + 2, e->type);
        Put32(out, at + 4, e->count);
        std::vector<uint8_t> value = e->value;
        // Only the copy written out is lowered; the stored entry keeps "KRS0".
        if (e->tag == kTagMakerNoteVersion) { // written lower-cased: "krs0"
            for (uint8_t& c : value)
                c = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        // Values of up to 4 bytes go into the entry; longer ones go to the note's value area at
        // even offsets.
        if (value.size() <= 4) {
            std::copy(value.begin(), value.end(), out.begin() + at + 8);
        } else {
            // The offset counts from the TIFF base: the note's own start plus the value's place in
            // it.
            Put32(out, at + 8, static_cast<uint32_t>(position + valueAt));
            std::copy(value.begin(), value.end(), out.begin() + valueAt);
            valueAt += AreaSize(value.size());
        }
        at += 12;
    }
    return out;
}

// Splits the entries into IFDs, computes where each IFD lands, and writes them with their pointer
// entries aimed at those places. A Layout is built for one Write call.
class Layout {
public:
    Layout(const std::vector<ExifExportEntry>& entries, bool tiffForm)
    {
        for (const ExifExportEntry& e : entries) {
            if (e.kind == kKindMakerNote) {
                // A rebuilt maker note leaves out the preview and the extra block; any entry of
                // maker-note kind with the version tag turns rebuilding on.
                if (e.tag != kMakerNotePreview && e.tag != kMakerNoteExtra)
                    m_notes.push_back(&e);
                m_rebuildNote = m_rebuildNote || e.tag == kTagMakerNoteVersion;
            }
        }
        // Without a version entry the maker note is not rebuilt, and the Exif IFD's MakerNote
        // entry is written with the bytes it holds.
        if (!m_rebuildNote)
            m_notes.clear();
        auto group = [&](int chain, int kind) {
            EntryList list;
            for (const ExifExportEntry& e : entries)
                if (e.chain == chain && e.kind == kind)
                    list.push_back(&e);
            // A stable sort by tag gives the ascending tag order of an IFD; entries with equal
            // tags keep their list order.
            std::stable_sort(list.begin(), list.end(),
                             [](const ExifExportEntry* a, const ExifExportEntry* b) { return a->tag < b->tag; });
            return list;
        };
        m_exif = group(0, kKindExif);
        // In TIFF form only the Exif IFD is collected; the other lists stay empty.
        if (tiffForm)
            return;
        m_ifd0 = group(0, kKindMain);
        m_interop = group(0, kKindInterop);
        m_gps = group(0, kKindGps);
        m_ifd1 = group(1, kKindMain);
    }

    std::vector<uint8_t> Write(std::span<const uint8_t> thumbnail, bool tiffForm)
    {
        auto has = [](const EntryList& l, uint16_t tag) {
            return std::any_of(l.begin(), l.end(), [&](const ExifExportEntry* e) { return e->tag == tag; });
        };
        auto drop = [](EntryList& l, uint16_t tag) {
            std::erase_if(l, [&](const ExifExportEntry* e) { return e->tag == tag; });
        };
        if (tiffForm) {
            if (m_exif.empty())
                return {};
            const uint64_t size = IfdSize(m_exif);
            // Every offset is stored in 32 bits, so a larger block is refused with an empty
            // result.
            if (size > UINT32_MAX)
                return {};
            std::vector<uint8_t> out(size, 0);
            WriteIfd(out, 0, 0, m_exif, 0);
            return out;
        }
        if (m_ifd0.empty() && m_exif.empty())
            return {};
        // Only pointers to IFDs that are written stay, so none points at unrelated bytes.
        const bool interop = has(m_exif, kTagInteropIfd) && has(m_interop, kTagInteropIndex);
        if (!interop)
            drop(m_exif, kTagInteropIfd), m_interop.clear();
        if (!has(m_ifd0, kTagGpsIfd) || m_gps.empty())
            drop(m_ifd0, kTagGpsIfd), m_gps.clear();
        if (m_exif.empty())
            drop(m_ifd0, kTagExifIfd);
        if (thumbnail.empty() || !has(m_ifd1, kTagJpegIfOffset))
            m_ifd1.clear();

        // Order after the 8-byte header: IFD0, Exif, Interop, GPS, IFD1 and the thumbnail.
        // Example: IFD0 with 10 short-valued entries takes 2 + 120 + 4 = 126, so the Exif IFD
        // starts at 134.
        uint64_t pos = 8;
        const uint64_t ifd0 = pos;
        pos += IfdSize(m_ifd0);
        const uint64_t exifPos = pos;
        pos += m_exif.empty() ? 0 : IfdSize(m_exif);
        const uint64_t interopPos = pos;
        pos += m_interop.empty() ? 0 : IfdSize(m_interop);
        const uint64_t gpsPos = pos;
        pos += m_gps.empty() ? 0 : IfdSize(m_gps);
        const uint64_t ifd1 = pos;
        // The thumbnail follows IFD1's value area; with no IFD1, its position and the end are both
        // where GPS ends.
        const uint64_t thumbPos = m_ifd1.empty() ? pos : pos + IfdSize(m_ifd1);
        const uint64_t end = m_ifd1.empty() ? pos : thumbPos + thumbnail.size();
        if (end > UINT32_MAX)
            return {};
        // Set before any WriteIfd, because PointerValue reads them while writing; the position of
        // an empty Interop or GPS IFD is never used, as its pointer was dropped.
        m_pointers = {{kTagExifIfd, exifPos}, {kTagGpsIfd, gpsPos}, {kTagInteropIfd, interopPos}};
        m_thumbPos = thumbPos; // the thumbnail follows IFD1's whole value area

        // The six-byte Exif prefix plus the TIFF data; zero-filled, so padding bytes and unused
        // gaps are 0.
        std::vector<uint8_t> out(sizeof kExifHeader + end, 0);
        std::memcpy(out.data(), kExifHeader, sizeof kExifHeader);
        const size_t base = sizeof kExifHeader;
        out[base] = 'I';
        out[base + 1] = 'I';
        Put16(out, base + 2, 42);
        Put32(out, base + 4, 8);
        // IFD0's next-IFD offset links to IFD1 only when IFD1 is written, otherwise 0 ends the
        // chain.
        WriteIfd(out, base, ifd0, m_ifd0, m_ifd1.empty() ? 0 : static_cast<uint32_t>(ifd1));
        if (!m_exif.empty())
            WriteIfd(out, base, exifPos, m_exif, 0);
        if (!m_interop.empty())
            WriteIfd(out, base, interopPos, m_interop, 0);
        if (!m_gps.empty())
            WriteIfd(out, base, gpsPos, m_gps, 0);
        if (!m_ifd1.empty()) {
            WriteIfd(out, base, ifd1, m_ifd1, 0);
            std::copy(thumbnail.begin(), thumbnail.end(), out.begin() + base + thumbPos);
        }
        return out;
    }

private:
    // The entries whose value Layout replaces with an offset: the Exif and GPS pointers in IFD0,
    // the Interop pointer in the Exif IFD, and IFD1's JPEG offset.
    bool IsPointer(const ExifExportEntry& e) const
    {
        return (e.chain == 0 && e.kind == kKindMain && (e.tag == kTagExifIfd || e.tag == kTagGpsIfd)) ||
               (e.chain == 0 && e.kind == kKindExif && e.tag == kTagInteropIfd) ||
               (e.chain == 1 && e.kind == kKindMain && e.tag == kTagJpegIfOffset);
    }
    bool IsRebuiltNote(const ExifExportEntry& e) const
    {
        return m_rebuildNote && e.kind == kKindExif && e.tag == kTagMakerNote;
    }
    // The number of bytes an entry will really write: 4 for a pointer, the rebuilt length for the
    // maker note, otherwise the stored value.
    uint64_t ValueSize(const ExifExportEntry& e) const
    {
        if (IsPointer(e))
            return 4;
        if (IsRebuiltNote(e))
            return MakerNoteBytes(m_notes, 0).size();
        return e.value.size();
    }
    // Count, 12-byte entries, next offset and value area. Example: values of 2, 4 and 20 bytes
    // give 2 + 36 + 4 + 20 = 62.
    uint64_t IfdSize(const EntryList& list) const
    {
        uint64_t size = 2 + 12 * list.size() + 4;
        for (const ExifExportEntry* e : list)
            size += AreaSize(ValueSize(*e));
        return size;
    }
    // JpegIfOffset gets the thumbnail's position; any pointer tag not in m_pointers gets 0.
    uint32_t PointerValue(const ExifExportEntry& e) const
    {
        if (e.tag == kTagJpegIfOffset)
            return static_cast<uint32_t>(m_thumbPos);
        for (const auto& [tag, value] : m_pointers)
            if (tag == e.tag)
                return static_cast<uint32_t>(value);
        return 0;
    }

    // `pos` and the value offsets count from the TIFF header; `base` is added only to index the
    // buffer, which starts with the Exif prefix.
    void WriteIfd(std::vector<uint8_t>& out, size_t base, uint64_t pos, const EntryList& list, uint32_t next) const
    {
        Put16(out, base + pos, static_cast<uint16_t>(list.size()));
        uint64_t at = pos + 2;
        uint64_t valueAt = pos + 2 + 12 * list.size() + 4;
        for (const ExifExportEntry* e : list) {
            std::vector<uint8_t> value;
            uint16_t type = e->type;
            uint32_t count = e->count;
            // A pointer is always written as one LONG, whatever type and count the source gave it.
            if (IsPointer(*e)) {
                type = kLong;
                count = 1;
                value.assign(4, 0);
                Put32(value, 0, PointerValue(*e));
            } else if (IsRebuiltNote(*e)) {
                // The note is built for the spot it will occupy, so its inner offsets are right;
                // its count becomes its real length in bytes.
                value = MakerNoteBytes(m_notes, valueAt);
                type = kUndefined;
                count = static_cast<uint32_t>(value.size()); // the length it really has
            } else {
                value = e->value;
            }
            Put16(out, base + at, e->tag);
            Put16(out, base + at + 2, type);
            Put32(out, base + at + 4, count);
            // Same rule as the maker note: up to 4 bytes inline, longer values in the area with
            // even padding.
            if (value.size() <= 4) {
                std::copy(value.begin(), value.end(), out.begin() + base + at + 8);
            } else {
                Put32(out, base + at + 8, static_cast<uint32_t>(valueAt));
                std::copy(value.begin(), value.end(), out.begin() + base + valueAt);
                valueAt += AreaSize(value.size());
            }
            at += 12;
        }
        // The next-IFD offset goes after the last entry, ahead of the value area.
        Put32(out, base + at, next);
    }

    EntryList m_ifd0, m_exif, m_interop, m_gps, m_ifd1, m_notes;
    bool m_rebuildNote = false;
    std::vector<std::pair<uint16_t, uint64_t>> m_pointers;
    uint64_t m_thumbPos = 0;
};

} // namespace

std::vector<uint8_t> CExifWriter::WriteExif(std::span<const uint8_t> thumbnail, bool tiffForm) const
{
    // An empty list gives an empty block; Layout only reads m_entries, so repeated calls give the
    // same result.
    if (m_entries.empty())
        return {};
    return Layout(m_entries, tiffForm).Write(thumbnail, tiffForm);
}

// Builds the export block without changing this writer; an empty result means there was nothing to
// write or no form of the block fits.
std::vector<uint8_t> CExifWriter::BuildExport(std::span<const uint8_t> thumbnail, int width, int height,
                                              bool tiffForm, int lightSource) const
{
    if (m_entries.empty())
        return {};
    auto build = [&](std::span<const uint8_t> thumb, bool withMakerNote) {
        // Each attempt works on a full copy, so earlier attempts' removals and PrepareForExport's
        // changes do not carry over.
        CExifWriter copy = *this;
        if (!withMakerNote) {
            copy.Remove(kTagMakerNote, 0, kKindExif);
            // Without the maker note, both the Exif MakerNote entry and every maker-note entry go,
            // so nothing is rebuilt from them.
            std::erase_if(copy.m_entries, [](const ExifExportEntry& e) { return e.kind == kKindMakerNote; });
        }
        copy.PrepareForExport(static_cast<uint32_t>(thumb.size()), width, height, tiffForm, lightSource);
        return copy.WriteExif(thumb, tiffForm);
    };
    std::vector<uint8_t> block = build(thumbnail, true);
    // The TIFF form is returned whatever its size; a JPEG block must fit one marker payload.
    if (tiffForm || block.size() <= kMaxMarkerPayload)
        return block;
    block = build({}, true); // one APP1 segment can't hold it: the thumbnail goes first
    if (block.size() <= kMaxMarkerPayload)
        return block;
    block = build({}, false); // then the maker note
    // Even without thumbnail and maker note, a block that is still too large gives an empty
    // result.
    return block.size() <= kMaxMarkerPayload ? block : std::vector<uint8_t>();
}
