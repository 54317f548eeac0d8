// CExifData: the EXIF data of a camera image (JPEG APP1, TIFF file, or the TIFF block of a
// ZRW raw file) as one list of directory entries, with the embedded thumbnail and the ICC
// profile (tag 0x8773 or the "ICC_PROFILE" chunks of JPEG APP2 segments).
//
// The reader works on an in-memory copy of the source and checks every offset, count and
// length against it: broken files (cycles, offsets past the end, huge counts) give a clean
// failure with whatever was read before the fault.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/exif/ExifTags.h"

class CDib;
class CFile;

// One 12-byte TIFF directory entry with its value bytes, kept in the file's byte order.
class CIfdEntry {
public:
    struct Rational {
        uint32_t numerator = 0;
        uint32_t denominator = 0;
    };
    struct SignedRational {
        int32_t numerator = 0;
        int32_t denominator = 0;
    };

    CIfdEntry() = default;
    CIfdEntry(uint16_t tag, uint16_t type, uint32_t count, int16_t chainIndex, int16_t kind,
              bool bigEndian);

    // count x element size of the type, 0 for an unknown type; 64-bit so it cannot wrap.
    static uint64_t GetValueSize(uint16_t type, uint64_t count);
    uint64_t GetValueSize() const { return GetValueSize(m_type, m_count); }

    uint16_t GetTag() const { return m_tag; }
    uint16_t GetType() const { return m_type; }
    uint32_t GetCount() const { return m_count; }
    int16_t GetChainIndex() const { return m_chainIndex; }
    int16_t GetKind() const { return m_kind; }
    bool IsBigEndian() const { return m_bigEndian; }
    // Position of the entry in the source bytes; -1 for an entry that was not read.
    int64_t GetFilePosition() const { return m_filePosition; }
    void SetFilePosition(int64_t pos) { m_filePosition = pos; }

    // Element accessors; an index outside the value gives 0.
    uint8_t GetByte(size_t index) const;
    uint16_t GetShort(size_t index) const;
    int16_t GetSignedShort(size_t index) const;
    // A SHORT entry is read as SHORT, anything else as a 32-bit element.
    uint32_t GetLong(size_t index) const;
    uint32_t GetRawLong(size_t index) const;
    Rational GetRational(size_t index) const;
    SignedRational GetSignedRational(size_t index) const;
    float GetFloat(size_t index) const;
    double GetDouble(size_t index) const;
    std::span<const uint8_t> GetData() const { return m_value; }
    std::vector<uint8_t>& Value() { return m_value; }
    // ASCII value up to its first NUL (bytes as stored).
    std::string GetString() const;

private:
    uint64_t GetUnsigned(size_t offset, size_t width) const;

    uint16_t m_tag = 0;
    uint16_t m_type = 0;
    uint32_t m_count = 0;
    int16_t m_chainIndex = 0;
    int16_t m_kind = 0;
    bool m_bigEndian = false;
    int64_t m_filePosition = -1;
    std::vector<uint8_t> m_value;
};

// Source modes; also the file-type codes of the EXIF writer.
enum ExifSourceMode : int {
    kExifSourceJpeg = 0,
    kExifSourceTiff = 1,
    kExifSourceRaw = 2,
    kExifSourceNone = 3,
};

// Thumbnail kinds of GetThumbnailFormat.
enum ExifThumbnailKind : int {
    kExifThumbStrips = 1,
    kExifThumbJpeg = 2,
};

class CExifData {
public:
    // The largest side of a thumbnail, strip or JPEG (the format's own are far smaller); a
    // header claiming more is damage, refused before anything is allocated.
    static constexpr uint32_t kMaxThumbSide = 2048;
    // The main IFD chain of a camera file has two IFDs; more is a broken file.
    static constexpr int kMaxChainLength = 16;

    CExifData() = default;

    // Reads from `source`, which starts where the file's current position would be. Keeps
    // what it needs of the bytes for the thumbnail. 0 on success, -1 on failure (mode 3
    // always -1); the ICC profile is collected even when the EXIF part fails.
    int Read(std::span<const uint8_t> source, int mode);
    // Reads the file from its current position to its end.
    int Open(CFile& file, int mode);
    // Reads a file by path (of a JPEG only the segments before its picture data, all that Read
    // looks at; other files whole); -1 when it cannot be read.
    int ReadFile(const std::string& path, int mode);

    int GetSourceMode() const { return m_mode; }
    bool IsBigEndian() const { return m_bigEndian; }
    // Offset of the TIFF header in the source given to Read.
    uint64_t GetTiffBase() const { return m_tiffBase; }

    // Entry lookup. kind 0 matches every kind.
    const std::vector<CIfdEntry>& Entries() const { return m_entries; }
    const CIfdEntry* FindEntry(uint16_t tag, int chainIndex, int kind = 0) const;
    // Like FindEntry, starting after `start` (from the first entry when null).
    const CIfdEntry* FindEntryFrom(const CIfdEntry* start, uint16_t tag, int chainIndex,
                                   int kind = 0) const;
    const CIfdEntry* FindLastOfTag(uint16_t tag) const;
    const CIfdEntry* GetLastEntry() const;
    // The entry before `entry` in the list; null for the first entry or one not in the list.
    const CIfdEntry* FindPrevious(const CIfdEntry* entry) const;
    // Removes `entry` from the list; false when it is not one of this object's entries.
    // Pointers to the entries behind it are no longer valid afterwards.
    bool DeleteEntry(const CIfdEntry* entry);
    size_t CountEntries() const { return m_entries.size(); }
    void ClearEntries() { m_entries.clear(); }

    // ICC profile bytes (joined APP2 chunks or tag 0x8773), and the first APP2 payload.
    const std::vector<uint8_t>& GetIccProfile() const { return m_icc; }
    const std::vector<uint8_t>& GetFirstApp2() const { return m_firstApp2; }

    // Thumbnail format of IFD1: kind 1 (strips) or 2 (JPEG) and its stored size.
    bool GetThumbnailFormat(uint32_t& size, int& kind) const;
    // Width and height of IFD1.
    bool GetImageSize(uint32_t& width, uint32_t& height) const;
    // The strip thumbnail as the bits of a bottom-up 24-bit DIB (B, G, R; rows padded to
    // 4 bytes); rows the strip doesn't cover stay white.
    bool GetStripThumbnail(uint32_t& width, uint32_t& height, std::vector<uint8_t>& bits) const;
    // The JPEG thumbnail's bytes.
    bool GetJpegThumbnail(std::vector<uint8_t>& jpeg) const;
    // The JPEG preview of a "KRS0" maker note, with its first byte restored to 0xFF.
    bool GetMakerNoteJpeg(std::vector<uint8_t>& jpeg) const;
    // The thumbnail (strips or JPEG) as a 24-bit DIB; false and `dib` empty when there is
    // none, its format is another, or it does not decode.
    bool GetThumbnail(CDib& dib) const;
    // The maker note's JPEG preview as a DIB.
    bool GetMakerNoteThumbnail(CDib& dib) const;

private:
    class Parser;
    int ReadTiff(std::span<const uint8_t> source);
    void ReadIccSegments(std::span<const uint8_t> source);
    std::span<const uint8_t> Tiff() const;
    // The position of `entry` in the list, or nullopt when it is not one of ours.
    std::optional<size_t> IndexOf(const CIfdEntry* entry) const;

    int m_mode = kExifSourceNone;
    bool m_bigEndian = true;
    uint64_t m_tiffBase = 0;
    // The TIFF data (from its header to the end of what encloses it).
    std::vector<uint8_t> m_tiff;
    std::vector<uint8_t> m_icc;
    std::vector<uint8_t> m_firstApp2;
    std::vector<CIfdEntry> m_entries;
};
