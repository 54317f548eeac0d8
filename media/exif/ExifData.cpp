/*
 * Finds EXIF TIFF data in a JPEG's first segment, a ZRW raw file's TTW block or bare TIFF bytes,
 * keeps a copy, and reads its IFD entries into one flat list. Lookups, the thumbnail extractors
 * and the colour profile reader all work from that list. Read resets every field, and ReadTiff
 * then walks IFD0's chain, the EXIF IFD, the interop and GPS IFDs and a recognised maker note's
 * IFD. All of these go through one Parser that remembers visited offsets and limits the value
 * bytes it copies. Each CIfdEntry owns its value bytes and decodes them in the data's byte order.
 * Entries are found by tag, chain index and kind; a pointer into the list stays valid only while
 * the list is unchanged.
 */
#include "media/exif/ExifData.h"

#include <functional>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/archive/Exceptions.h"
#include "platform/archive/File.h"
#include "platform/system/CheckedRead.h"

using checked::ByteReader;
using checked::Endian;

// ---------------------------------------------------------------------------------------
// CIfdEntry

CIfdEntry::CIfdEntry(uint16_t tag, uint16_t type, uint32_t count, int16_t chainIndex,
                     int16_t kind, bool bigEndian)
    : m_tag(tag), m_type(type), m_count(count), m_chainIndex(chainIndex), m_kind(kind),
      m_bigEndian(bigEndian)
{
}

// Static, so ReadEntry can size the stored count before any entry exists; the result is count
// times the width of one value of the type.
uint64_t CIfdEntry::GetValueSize(uint16_t type, uint64_t count)
{
    return count * exif::TypeSize(type); // count < 2^32, size <= 8: no wrap in 64 bits
}

// Builds an unsigned value from width bytes at offset, in the entry's byte order. A read past the
// value's end gives 0, so every typed getter below returns 0 out of range. Example: bytes 12 34
// read with width 2 give 0x1234 big-endian and 0x3412 little-endian.
uint64_t CIfdEntry::GetUnsigned(size_t offset, size_t width) const
{
    if (!checked::InRange(offset, width, m_value.size()))
        return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) {
        // In big-endian data the first byte is the most significant, so byte i goes to position
        // width-1-i.
        const size_t shift = m_bigEndian ? width - 1 - i : i;
        v |= uint64_t(m_value[offset + i]) << (8 * shift);
    }
    return v;
}

uint8_t CIfdEntry::GetByte(size_t index) const
{
    return static_cast<uint8_t>(GetUnsigned(index, 1));
}

// index counts values, not bytes: short 2 starts at byte 4.
uint16_t CIfdEntry::GetShort(size_t index) const
{
    return static_cast<uint16_t>(GetUnsigned(index * 2, 2));
}

int16_t CIfdEntry::GetSignedShort(size_t index) const
{
    return static_cast<int16_t>(GetShort(index));
}

// A SHORT entry gives its index-th 16-bit value widened; any other type is read as its index-th
// 32-bit value.
uint32_t CIfdEntry::GetLong(size_t index) const
{
    if (m_type == exif::kShort)
        return GetShort(index);
    return GetRawLong(index);
}

// Ignores the entry's type and always reads four bytes per value.
uint32_t CIfdEntry::GetRawLong(size_t index) const
{
    return static_cast<uint32_t>(GetUnsigned(index * 4, 4));
}

// Each rational takes two longs, so value n is made from longs 2n and 2n+1.
CIfdEntry::Rational CIfdEntry::GetRational(size_t index) const
{
    return {GetRawLong(index * 2), GetRawLong(index * 2 + 1)};
}

CIfdEntry::SignedRational CIfdEntry::GetSignedRational(size_t index) const
{
    return {static_cast<int32_t>(GetRawLong(index * 2)),
            static_cast<int32_t>(GetRawLong(index * 2 + 1))};
}

// The bits are assembled in the data's byte order first, then reinterpreted as a float.
float CIfdEntry::GetFloat(size_t index) const
{
    const uint32_t bits = GetRawLong(index);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double CIfdEntry::GetDouble(size_t index) const
{
    const uint64_t bits = GetUnsigned(index * 8, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Text up to the first NUL, or the whole value when it has none.
std::string CIfdEntry::GetString() const
{
    const auto end = std::find(m_value.begin(), m_value.end(), uint8_t(0));
    return std::string(m_value.begin(), end);
}

// ---------------------------------------------------------------------------------------
// Parsing

// Reads IFDs out of the TIFF data. Every IFD offset is visited once, so a chain or a
// sub-IFD pointer that loops back ends instead of repeating; the value bytes copied for all
// entries together are capped, since many entries may point at the same large block.
class CExifData::Parser {
public:
    // The budget is twice the TIFF size plus 1 MiB. For example, a 100000-byte TIFF allows 1248576
    // value bytes across all out-of-line entries.
    Parser(CExifData& owner, std::span<const uint8_t> tiff, Endian endian, uint64_t base)
        : m_owner(owner), m_tiff(tiff.data(), tiff.size(), endian), m_base(base),
          m_valueBudget(2 * uint64_t(tiff.size()) + (1u << 20))
    {
    }

    // Reads one IFD at `offset`; false when it was visited already or its entries do not
    // fit. `next` gets the next-IFD offset (0 when absent).
    bool ReadIfd(uint32_t offset, int16_t chainIndex, int16_t kind, uint32_t& next)
    {
        next = 0;
        // An offset below 8 would point into the header; insert reports false for an offset
        // already read, which breaks loops.
        if (offset < 8 || !m_visited.insert(offset).second)
            return false;
        // A copy of the reader, so each IFD seeks on its own and the shared reader's position is
        // never moved.
        ByteReader r = m_tiff;
        if (!r.Seek(offset))
            return false;
        const auto count = r.U16();
        // Every 12-byte record must fit before any is read. This lets ReadEntry dereference its
        // U16At and U32At results without checking them.
        if (!count || !r.Has(uint64_t(*count) * 12))
            return false;
        for (uint32_t i = 0; i < *count; ++i) {
            const size_t pos = r.Position();
            r.Skip(12);
            if (!ReadEntry(pos, chainIndex, kind))
                return false;
        }
        // A next-IFD offset cut off by the end of the data reads as 0, which ends the chain.
        next = r.U32().value_or(0);
        return true;
    }

private:
    // false only when the value budget is spent; an entry whose value lies outside the
    // data is dropped.
    bool ReadEntry(size_t pos, int16_t chainIndex, int16_t kind)
    {
        const uint16_t tag = *m_tiff.U16At(pos);
        const uint16_t type = *m_tiff.U16At(pos + 2);
        const uint32_t storedCount = *m_tiff.U32At(pos + 4);
        // Some cameras store the 19 characters of DateTimeOriginal without the NUL.
        const uint32_t count = tag == exif::kTagDateTimeOriginal ? 20 : storedCount;
        CIfdEntry entry(tag, type, count, chainIndex, kind, m_tiff.GetEndian() == Endian::Big);
        // The record's offset in the source bytes, not in the TIFF; ReadTiff subtracts the base
        // again to find a maker note's value field.
        entry.SetFilePosition(static_cast<int64_t>(m_base + pos));

        const uint64_t size = entry.GetValueSize();
        const uint8_t* field = m_tiff.Data() + pos + 8;
        // Values of four bytes or less sit in the record's own value field, and only size bytes of
        // it are kept.
        if (size <= 4) {
            entry.Value().assign(field, field + size);
        } else {
            const uint32_t offset = *m_tiff.U32At(pos + 8);
            // Only the stored count has to lie in the data; the rest of a forced count is
            // zero-filled.
            const uint64_t need = std::min(size, CIfdEntry::GetValueSize(type, storedCount));
            // A value outside the data drops just this entry, and the IFD goes on.
            if (!checked::InRange(offset, need, m_tiff.Size()))
                return true;
            // A spent budget stops the whole IFD, because ReadIfd returns false.
            if (size > m_valueBudget)
                return false;
            m_valueBudget -= size;
            // Bytes actually present. Example: DateTimeOriginal stored with count 19 at an offset
            // 19 bytes before the data ends gives size 20 and have 19, so the 20th byte stays 0.
            const uint64_t have = std::min<uint64_t>(size, m_tiff.Size() - offset);
            entry.Value().assign(size, 0);
            std::memcpy(entry.Value().data(), m_tiff.Data() + offset, have);
        }
        // Entries are appended in read order. FindEntry returns the first match and FindLastOfTag
        // the last, so the order of ReadIfd calls decides which entry each one finds.
        m_owner.m_entries.push_back(std::move(entry));
        return true;
    }

    CExifData& m_owner;
    ByteReader m_tiff;
    uint64_t m_base;
    uint64_t m_valueBudget;
    std::set<uint32_t> m_visited;
};

namespace {

// The TIFF data of a JPEG: APP1 "Exif" directly after SOI. Empty when there is none.
std::span<const uint8_t> FindJpegTiff(std::span<const uint8_t> src, uint64_t& base)
{
    // SOI must be followed directly by APP1. Of the 6-byte identifier, only its first two bytes
    // are compared.
    ByteReader r(src, Endian::Big);
    if (r.U16() != 0xFFD8 || r.U16() != 0xFFE1)
        return {};
    const auto length = r.U16();
    const auto id = r.Bytes(6);
    if (!length || !id || *length < 8 || (*id)[0] != 'E' || (*id)[1] != 'x')
        return {};
    // 12 here: SOI, marker, length and identifier come before the TIFF data.
    base = r.Position();
    // The segment length counts its own two bytes; a segment cut short by the file's end
    // is read as far as it goes.
    const uint64_t end = std::min<uint64_t>(4 + uint64_t(*length), src.size());
    return src.subspan(base, end - base);
}

// The TIFF data of a ZRW raw file: the data of the TTW block inside the ZRM block.
std::span<const uint8_t> FindRawTiff(std::span<const uint8_t> src, uint64_t& base)
{
    ByteReader r(src, Endian::Big);
    // The ZRM block's length is read but not used to skip; the walk goes on into the blocks that
    // follow its head.
    if (r.U32() != exif::kZrwTagZRM || !r.U32())
        return {};
    // Each block moves the walk on by at least its 8-byte head, so it ends.
    for (;;) {
        const auto tag = r.U32();
        const auto length = r.U32();
        if (!tag || !length)
            return {};
        if (*tag == exif::kZrwTagTTW) {
            // The TTW block's data must lie wholly inside the source.
            if (!r.Has(*length))
                return {};
            base = r.Position();
            return src.subspan(base, *length);
        }
        if (!r.Skip(*length))
            return {};
    }
}

// The part of a JPEG file that Read looks at: the start of the stream and the marker segments
// before the entropy-coded data (the EXIF segment, the colour profile's segments), read as far as
// the file goes. The picture's data, most of a large file, is never read.
std::vector<uint8_t> ReadJpegHead(std::istream& in)
{
    std::vector<uint8_t> bytes;
    // Appends up to n bytes, keeps only those that arrived, and reports whether all n came.
    const auto take = [&](size_t n) {
        const size_t at = bytes.size();
        bytes.resize(at + n);
        in.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(n));
        const size_t got = static_cast<size_t>(std::max<std::streamsize>(0, in.gcount()));
        bytes.resize(at + got);
        return got == n;
    };
    // The last two bytes read, as a big-endian marker or length.
    const auto last16 = [&] { return static_cast<uint16_t>(bytes[bytes.size() - 2] << 8 | bytes.back()); };
    if (!take(2) || last16() != 0xFFD8)
        return bytes;
    for (;;) {
        if (!take(2))
            return bytes;
        const uint16_t marker = last16();
        // EOI or SOS: after SOS comes the entropy-coded data, which Read never parses.
        if (marker == 0xFFD9 || marker == 0xFFDA)
            return bytes;
        if (!take(2))
            return bytes;
        const uint16_t length = last16();
        // The length counts its own two bytes. Example: 0x0010 takes 14 more bytes; a length below
        // 2 cannot be valid.
        if (length < 2 || !take(length - 2u))
            return bytes;
    }
}

bool StartsWith(std::span<const uint8_t> bytes, const char* text, size_t n)
{
    return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}

} // namespace

int CExifData::Read(std::span<const uint8_t> source, int mode)
{
    // Every field is reset before the mode is checked, so a rejected mode leaves empty data and
    // returns -1.
    m_mode = mode;
    m_entries.clear();
    m_tiff.clear();
    m_icc.clear();
    m_firstApp2.clear();
    m_bigEndian = true;
    if (mode < kExifSourceJpeg || mode >= kExifSourceNone)
        return -1;
    // The profile is read whatever ReadTiff returned, so a JPEG without EXIF can still give one.
    const int result = ReadTiff(source);
    ReadIccSegments(source);
    return result;
}

int CExifData::Open(CFile& file, int mode)
{
    std::vector<uint8_t> bytes;
    try {
        // Reads from the current position to the end and then seeks back, so the caller's file
        // position is unchanged.
        const ULONGLONG start = file.GetPosition();
        const ULONGLONG length = file.GetLength();
        if (start < length) {
            bytes.resize(static_cast<size_t>(length - start));
            bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
        }
        file.Seek(static_cast<LONGLONG>(start), CFile::begin);
    } catch (const CException&) {
        // Read with kExifSourceNone only clears the fields, since that mode is rejected.
        Read({}, kExifSourceNone);
        return -1;
    }
    return Read(bytes, mode);
}

int CExifData::ReadFile(const std::string& path, int mode)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Read({}, kExifSourceNone);
        return -1;
    }
    // For JPEG only the segments before the picture data are read; other modes read the whole
    // file.
    if (mode == kExifSourceJpeg)
        return Read(ReadJpegHead(in), mode);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    return Read(bytes, mode);
}

std::span<const uint8_t> CExifData::Tiff() const
{
    return m_tiff;
}

// Returns 0 when IFD0 and the EXIF IFD were read, and -1 otherwise. Failures in the interop, GPS
// and maker-note IFDs leave the result at 0.
int CExifData::ReadTiff(std::span<const uint8_t> source)
{
    uint64_t base = 0;
    std::span<const uint8_t> tiff;
    switch (m_mode) {
    case kExifSourceJpeg: tiff = FindJpegTiff(source, base); break;
    case kExifSourceRaw: tiff = FindRawTiff(source, base); break;
    default: tiff = source; break;
    }
    if (tiff.size() < 8)
        return -1;
    m_tiffBase = base;
    m_tiff.assign(tiff.begin(), tiff.end());
    // Only "MM" means big-endian; any other header is read as little-endian.
    m_bigEndian = m_tiff[0] == 'M' && m_tiff[1] == 'M';
    const Endian endian = m_bigEndian ? Endian::Big : Endian::Little;

    ByteReader header(m_tiff, endian);
    // Cannot fail, since the TIFF data has at least 8 bytes.
    const uint32_t ifd0 = *header.U32At(4);
    if (ifd0 < 8 || ifd0 >= m_tiff.size())
        return -1;

    Parser parser(*this, m_tiff, endian, m_tiffBase);
    uint32_t offset = ifd0;
    // The chain index counts IFD0 as 0 and the next as 1; the thumbnail lookups below search chain
    // 1.
    for (int16_t chain = 0; chain < kMaxChainLength && offset != 0; ++chain) {
        uint32_t next = 0;
        if (!parser.ReadIfd(offset, chain, exif::kKindMain, next)) {
            if (chain == 0)
                return -1;
            break; // a broken later IFD ends the chain; what came before stays
        }
        offset = next;
    }

    const CIfdEntry* exifPtr = FindEntry(exif::kTagExifIfd, 0, exif::kKindMain);
    if (!exifPtr)
        return -1;
    uint32_t next = 0;
    // The EXIF IFD and the sub-IFDs below are all filed as chain 0, told apart by kind.
    if (!parser.ReadIfd(exifPtr->GetLong(0), 0, exif::kKindExif, next))
        return -1;
    // Pointers are copied out first: reading more entries may move the list.
    if (const CIfdEntry* interop = FindEntry(exif::kTagInteropIfd, 0, exif::kKindExif)) {
        const uint32_t at = interop->GetLong(0);
        parser.ReadIfd(at, 0, exif::kKindInterop, next);
    }
    if (const CIfdEntry* gps = FindEntry(exif::kTagGpsIfd, 0, exif::kKindMain)) {
        const uint32_t at = gps->GetLong(0);
        parser.ReadIfd(at, 0, exif::kKindGps, next);
    }

    for (CIfdEntry& e : m_entries) {
        // Only in big-endian data: the bytes after the 8-byte prefix are swapped in pairs so the
        // text ends up low byte first. An odd final byte stays where it is.
        if (e.GetTag() != exif::kTagUserComment || e.GetKind() != exif::kKindExif || !m_bigEndian)
            continue;
        std::vector<uint8_t>& v = e.Value();
        if (!StartsWith(v, exif::kUserCommentUnicode, 8))
            continue;
        for (size_t i = 8; i + 1 < v.size(); i += 2)
            std::swap(v[i], v[i + 1]);
    }

    const CIfdEntry* note = FindEntry(exif::kTagMakerNote, 0, exif::kKindExif);
    if (!note || note->GetData().size() < 12)
        return 0;
    const auto data = note->GetData();
    // The note counts as readable only when bytes 10 and 11 match one of the two version pairs.
    const bool ours = (data[10] == exif::kMakerNoteVersion[0] && data[11] == exif::kMakerNoteVersion[1])
        || (data[10] == exif::kMakerNoteVersionLower[0] && data[11] == exif::kMakerNoteVersionLower[1]);
    if (!ours)
        return 0;
    // The note record's offset in the TIFF plus 8, which is its value field holding the note's
    // data offset. Example: a record at TIFF offset 0x200 with base 12 has file position 0x20C,
    // giving 0x208.
    const uint64_t fieldPos = uint64_t(note->GetFilePosition()) - m_tiffBase + 8;
    if (const auto at = header.U32At(fieldPos))
        parser.ReadIfd(*at, 0, exif::kKindMakerNote, next);
    return 0;
}

void CExifData::ReadIccSegments(std::span<const uint8_t> source)
{
    m_icc.clear();
    m_firstApp2.clear();
    // Outside JPEG the profile comes from the last entry with the profile tag, in any IFD.
    if (m_mode != kExifSourceJpeg) {
        if (const CIfdEntry* e = FindLastOfTag(exif::kTagInterColorProfile)) {
            const auto d = e->GetData();
            m_icc.assign(d.begin(), d.end());
        }
        return;
    }
    static constexpr char kIcc[] = "ICC_PROFILE";
    static constexpr size_t kIccHeader = 14; // the text, its NUL and the two sequence bytes
    ByteReader r(source, Endian::Big);
    if (r.U16() != 0xFFD8)
        return;
    bool firstApp2 = true;
    for (;;) {
        const auto marker = r.U16();
        // The entropy-coded data after SOS holds no more segments.
        if (!marker || *marker == 0xFFD9 || *marker == 0xFFDA)
            return;
        const auto length = r.U16();
        if (!length || *length < 2)
            return;
        // Every segment's payload is read, including non-APP2 ones, to move the reader to the next
        // marker.
        const auto payload = r.Bytes(*length - 2u);
        if (!payload)
            return;
        if (*marker != 0xFFE2)
            continue;
        // The first APP2 payload is kept whole, whatever it holds.
        if (firstApp2) {
            m_firstApp2.assign(payload->begin(), payload->end());
            firstApp2 = false;
        }
        // "ICC_PROFILE" may start anywhere in the payload. The bytes after its 14-byte header are
        // appended in file order, and the sequence bytes are not used to reorder them.
        const auto hit = std::search(payload->begin(), payload->end(), kIcc, kIcc + 11);
        const size_t at = static_cast<size_t>(hit - payload->begin());
        if (hit != payload->end() && checked::InRange(at, kIccHeader, payload->size()))
            m_icc.insert(m_icc.end(), payload->begin() + at + kIccHeader, payload->end());
    }
}

// ---------------------------------------------------------------------------------------
// Lookup

std::optional<size_t> CExifData::IndexOf(const CIfdEntry* entry) const
{
    // std::less orders any two pointers, also ones into other objects.
    const std::less<const CIfdEntry*> before;
    // Rejects null, pointers into other objects and pointers at or past the end; only an entry of
    // the current list gets an index.
    if (!entry || m_entries.empty() || before(entry, m_entries.data()) ||
        !before(entry, m_entries.data() + m_entries.size()))
        return std::nullopt;
    return static_cast<size_t>(entry - m_entries.data());
}

// With start null the search begins at the first entry; otherwise it begins after start, and a
// start not in the list gives null. kind 0 matches any kind.
const CIfdEntry* CExifData::FindEntryFrom(const CIfdEntry* start, uint16_t tag, int chainIndex,
                                          int kind) const
{
    size_t i = 0;
    if (start) {
        const std::optional<size_t> at = IndexOf(start);
        if (!at)
            return nullptr;
        i = *at + 1;
    }
    for (; i < m_entries.size(); ++i) {
        const CIfdEntry& e = m_entries[i];
        if (e.GetTag() == tag && e.GetChainIndex() == chainIndex && (kind == 0 || e.GetKind() == kind))
            return &e;
    }
    return nullptr;
}

const CIfdEntry* CExifData::FindEntry(uint16_t tag, int chainIndex, int kind) const
{
    return FindEntryFrom(nullptr, tag, chainIndex, kind);
}

// Matches the tag in any chain and kind, searching from the end.
const CIfdEntry* CExifData::FindLastOfTag(uint16_t tag) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->GetTag() == tag)
            return &*it;
    return nullptr;
}

const CIfdEntry* CExifData::GetLastEntry() const
{
    return m_entries.empty() ? nullptr : &m_entries.back();
}

// Null for the first entry or for a pointer not in the list.
const CIfdEntry* CExifData::FindPrevious(const CIfdEntry* entry) const
{
    const std::optional<size_t> at = IndexOf(entry);
    return at && *at > 0 ? &m_entries[*at - 1] : nullptr;
}

// Erasing moves the later entries, so pointers to them then point at other entries.
bool CExifData::DeleteEntry(const CIfdEntry* entry)
{
    const std::optional<size_t> at = IndexOf(entry);
    if (!at)
        return false;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
}

// ---------------------------------------------------------------------------------------
// Thumbnails

bool CExifData::GetThumbnailFormat(uint32_t& size, int& kind) const
{
    size = 0;
    kind = 0;
    // The thumbnail is described in chain 1. Compression 1 maps to strips and 6 to JPEG, and any
    // other value means no thumbnail.
    const CIfdEntry* compression = FindEntry(exif::kTagCompression, 1, exif::kKindMain);
    if (!compression)
        return false;
    switch (compression->GetLong(0)) {
    case 1: {
        const CIfdEntry* offsets = FindEntry(exif::kTagStripOffsets, 1, exif::kKindMain);
        const CIfdEntry* counts = FindEntry(exif::kTagStripByteCounts, 1, exif::kKindMain);
        // Only a single strip is accepted, and size is that strip's byte count.
        if (!offsets || offsets->GetCount() >= 2 || !counts)
            return false;
        size = counts->GetLong(0);
        kind = kExifThumbStrips;
        return true;
    }
    case 6: {
        const CIfdEntry* length = FindEntry(exif::kTagJpegIfByteCount, 1, exif::kKindMain);
        if (!length)
            return false;
        size = length->GetLong(0);
        kind = kExifThumbJpeg;
        return true;
    }
    default:
        return false;
    }
}

// A missing tag gives 0 for that side and false.
bool CExifData::GetImageSize(uint32_t& width, uint32_t& height) const
{
    const CIfdEntry* w = FindEntry(exif::kTagImageWidth, 1, exif::kKindMain);
    const CIfdEntry* h = FindEntry(exif::kTagImageLength, 1, exif::kKindMain);
    width = w ? w->GetLong(0) : 0;
    height = h ? h->GetLong(0) : 0;
    return w && h;
}

bool CExifData::GetStripThumbnail(uint32_t& width, uint32_t& height, std::vector<uint8_t>& bits) const
{
    bits.clear();
    uint32_t size = 0;
    int kind = 0;
    if (!GetThumbnailFormat(size, kind) || kind != kExifThumbStrips || !GetImageSize(width, height))
        return false;
    const CIfdEntry* photometric = FindEntry(exif::kTagPhotometric, 1, exif::kKindMain);
    // Only RGB strips can be copied into a 24-bit picture as they are.
    if (!photometric || photometric->GetLong(0) != 2)
        return false;
    // kMaxThumbSide bounds both sides, so stride * height cannot grow without limit.
    if (width == 0 || height == 0 || width > kMaxThumbSide || height > kMaxThumbSide)
        return false;
    const CIfdEntry* offsets = FindEntry(exif::kTagStripOffsets, 1, exif::kKindMain);
    // Cannot be null, because GetThumbnailFormat reported strips only after finding this tag.
    const uint64_t offset = offsets->GetLong(0);
    if (!checked::InRange(offset, size, m_tiff.size()))
        return false;

    // Rows are padded to 4 bytes. Example: width 5 gives 15 bytes of data and a stride of 16.
    const size_t rowBytes = size_t(width) * 3;
    const size_t stride = (rowBytes + 3) & ~size_t(3);
    // Filled with 0xFF, so rows that a short strip does not reach stay white.
    bits.assign(stride * height, 0xFF);
    const uint8_t* src = m_tiff.data() + offset;
    size_t left = size;
    // The source rows are unpadded RGB, copied as BGR into rows written from the bottom up; a
    // partial pixel at a row's end is skipped.
    for (uint32_t y = 0; y < height && left > 0; ++y) {
        const size_t n = std::min(rowBytes, left);
        uint8_t* dst = bits.data() + size_t(height - 1 - y) * stride; // bottom-up
        for (size_t x = 0; x + 2 < n; x += 3) {
            dst[x] = src[x + 2];
            dst[x + 1] = src[x + 1];
            dst[x + 2] = src[x];
        }
        src += n;
        left -= n;
    }
    return true;
}

bool CExifData::GetJpegThumbnail(std::vector<uint8_t>& jpeg) const
{
    jpeg.clear();
    uint32_t size = 0;
    int kind = 0;
    if (!GetThumbnailFormat(size, kind) || kind != kExifThumbJpeg || size == 0)
        return false;
    const CIfdEntry* offset = FindEntry(exif::kTagJpegIfOffset, 1, exif::kKindMain);
    // The offset is relative to the start of the TIFF data, and the whole size must fit inside it.
    if (!offset || !checked::InRange(offset->GetLong(0), size, m_tiff.size()))
        return false;
    const uint8_t* p = m_tiff.data() + offset->GetLong(0);
    jpeg.assign(p, p + size);
    return true;
}

bool CExifData::GetMakerNoteJpeg(std::vector<uint8_t>& jpeg) const
{
    jpeg.clear();
    const CIfdEntry* version = FindEntry(exif::kTagMakerNoteVersion, 0, exif::kKindMakerNote);
    // Only a maker note whose version entry starts with kMakerNoteVersion is read, even though
    // ReadTiff also accepted the lower-case pair.
    if (!version || !StartsWith(version->GetData(), exif::kMakerNoteVersion, 2))
        return false;
    // The first tag is tried, and then the alternate one.
    const CIfdEntry* preview = FindEntry(exif::kTagMakerNoteJpeg, 0, exif::kKindMakerNote);
    if (!preview)
        preview = FindEntry(exif::kTagMakerNoteJpegAlt, 0, exif::kKindMakerNote);
    if (!preview || preview->GetData().size() < 2)
        return false;
    const auto d = preview->GetData();
    jpeg.assign(d.begin(), d.end());
    jpeg[0] = 0xFF; // stored as another value so the preview is not taken for a marker
    return true;
}
