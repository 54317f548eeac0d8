// One ICC profile in memory: bytes read from a file or a caller (validated before use),
// or a profile being created tag by tag and serialised on demand.
#pragma once

#include "colorlib/IccTags.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vcm {

constexpr uint32_t kMinProfileSize = 132;
constexpr uint32_t kMaxLargeVersionSize = 0x400000;

class IccProfile {
public:
    // Reads a whole profile file: 18 when it cannot be opened, 19 for a short file or a
    // version or size outside the accepted range, 16 for a malformed header or tag table.
    int LoadFile(const char* path);
    // Takes a caller's bytes; the size must equal the header's size field (else 16).
    int LoadBytes(const void* bytes, uint32_t size);
    void Create(const VICCNewHeader& header);
    void Clear();

    bool Loaded() const { return !m_bytes.empty() || m_created; }
    bool Created() const { return m_created; }
    uint32_t HeaderU32(size_t offset) const;
    uint32_t Version() const { return HeaderU32(8); }
    uint32_t DeviceClass() const { return HeaderU32(12); }
    uint32_t ColorSpace() const { return HeaderU32(16); }
    uint32_t Pcs() const { return HeaderU32(20); }
    uint32_t Manufacturer() const { return HeaderU32(48); }
    uint32_t Model() const { return HeaderU32(52); }
    const uint8_t* Header() const { return m_header.data(); }

    bool HasTag(uint32_t sig) const { return Tag(sig).has_value(); }
    std::optional<Bytes> Tag(uint32_t sig) const;
    // Created profiles only: replaces or appends the tag's data.
    void SetTag(uint32_t sig, std::vector<uint8_t> data);
    void SetHeaderU32(size_t offset, uint32_t value);

    // The whole profile as bytes (serialised first when created). Empty when nothing is loaded.
    const std::vector<uint8_t>& Serialize();
    const std::vector<uint8_t>& Data() const { return m_bytes; }

private:
    int Validate();

    struct Entry {
        uint32_t sig, offset, size;
    };
    std::vector<uint8_t> m_bytes;
    std::vector<uint8_t> m_header = std::vector<uint8_t>(128, 0);
    std::vector<Entry> m_table;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> m_createdTags;
    bool m_created = false;
};

// Checks a 128-byte header's version and size against the accepted range (0 or 19).
int CheckVersionAndSize(const uint8_t* header, uint64_t available);

} // namespace vcm
