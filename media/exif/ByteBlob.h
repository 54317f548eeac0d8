// CByteBlob: an owned copy of a byte block with its archive form; it carries colour
// profiles between the message document, colour matching and the dialogs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CArchive;
class CExifData;
class CFile;

class CByteBlob {
public:
    // Longest block Load accepts; a stored profile can never be larger.
    static constexpr int32_t kMaxLoadLength = 0x9FFFFF;

    CByteBlob() = default;
    explicit CByteBlob(std::span<const uint8_t> bytes) { SetData(bytes); }

    void SetData(std::span<const uint8_t> bytes) { m_bytes.assign(bytes.begin(), bytes.end()); }
    void Free() { m_bytes.clear(); m_bytes.shrink_to_fit(); }
    bool IsSet() const { return !m_bytes.empty(); }
    // A copy of another blob (an empty source leaves this one empty).
    void Assign(const CByteBlob& other) { m_bytes = other.m_bytes; }
    // The ICC profile that an EXIF reader found; false and unchanged when there is none.
    bool SetFromExif(const CExifData& exif);

    std::span<const uint8_t> GetData() const { return m_bytes; }
    int32_t GetLength() const { return static_cast<int32_t>(m_bytes.size()); }

    // Writes the bytes to an open file; the length written, 0 when empty.
    int32_t WriteTo(CFile& file) const;

    // Archive form: int32 length, then the bytes. A block over kMaxLoadLength is stored as
    // length 0 (Load could not take it back). Load frees the old bytes; a length outside
    // 1..kMaxLoadLength leaves the blob empty, skipping a positive length's bytes so the
    // fields behind it are read from the right place. Load returns the stored length, so that a
    // reader can tell a length no block has (below 0) from an empty block.
    void Store(CArchive& ar) const;
    int32_t Load(CArchive& ar);

    friend bool operator==(const CByteBlob&, const CByteBlob&) = default;

private:
    std::vector<uint8_t> m_bytes;
};
