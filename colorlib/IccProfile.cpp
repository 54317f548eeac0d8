// Profile I/O: reading and validating profile bytes, creating and serialising profiles.
#include "colorlib/IccProfile.h"
#include "colorlib/Signatures.h"
#include "platform/system/CheckedRead.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

namespace vcm {

namespace {

// Deleter for the unique_ptr, so every early return in LoadFile closes the file.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

} // namespace

// Size is the big-endian field at offset 0 and version the one at offset 8. The version must lie
// in 0x02000000..0x06000000. Above 0x04000000 the size may not exceed kMaxLargeVersionSize, so
// version 0x04300000 with size 0x500000 gives 19. Version failures are reported before a too-small
// size (16), and `available` bounds the size last.
int CheckVersionAndSize(const uint8_t* header, uint64_t available)
{
    const uint32_t version = GetBE32(header + 8);
    const uint32_t size = GetBE32(header);
    if (version < 0x02000000 || version > 0x06000000)
        return VCM_ERR_READ;
    if (version > 0x04000000 && size > kMaxLargeVersionSize)
        return VCM_ERR_READ;
    if (size < kMinProfileSize)
        return VCM_ERR_PROFILE;
    // The size field may not ask for more than there is, whatever the version.
    if (size > available)
        return VCM_ERR_READ;
    return VCM_OK;
}

// Resets to the unloaded state: no bytes, a 128-byte zero header, no tags, not created. Every load
// and Create starts here, so a failure leaves nothing half-loaded.
void IccProfile::Clear()
{
    m_bytes.clear();
    m_header.assign(128, 0);
    m_table.clear();
    m_createdTags.clear();
    m_created = false;
}

int IccProfile::LoadFile(const char* path)
{
    Clear();
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path, "rb"));
    if (!f)
        return VCM_ERR_OPEN;
    uint8_t header[128];
    // The header is read on its own first, so version and size can be checked against the file
    // length before anything is allocated.
    if (std::fread(header, 1, sizeof header, f.get()) != sizeof header)
        return VCM_ERR_READ;
    // Seeking to the end gives the file length. The file is then rewound so that m_bytes starts
    // with the header again.
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return VCM_ERR_PROFILE;
    const long fileSize = std::ftell(f.get());
    if (fileSize < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0)
        return VCM_ERR_PROFILE;
    if (int err = CheckVersionAndSize(header, uint64_t(fileSize)))
        return err;
    try {
        // Only as many bytes as the header's size field names are read, so any bytes after that in
        // the file are ignored. The size is already known to lie between kMinProfileSize and the
        // file length.
        m_bytes.resize(GetBE32(header));
    } catch (const std::bad_alloc&) {
        Clear();
        return VCM_ERR_MEMORY;
    }
    if (std::fread(m_bytes.data(), 1, m_bytes.size(), f.get()) != m_bytes.size()) {
        Clear();
        return VCM_ERR_READ;
    }
    if (int err = Validate()) {
        Clear();
        return err;
    }
    return VCM_OK;
}

int IccProfile::LoadBytes(const void* bytes, uint32_t size)
{
    Clear();
    if (!bytes || size < kMinProfileSize)
        return VCM_ERR_PROFILE;
    const auto* p = static_cast<const uint8_t*>(bytes);
    // The size field at offset 0 must equal size exactly, so trailing bytes are rejected here,
    // unlike in LoadFile.
    if (GetBE32(p) != size)
        return VCM_ERR_PROFILE;
    if (int err = CheckVersionAndSize(p, size))
        return err;
    try {
        m_bytes.assign(p, p + size);
    } catch (const std::bad_alloc&) {
        Clear();
        return VCM_ERR_MEMORY;
    }
    if (int err = Validate()) {
        Clear();
        return err;
    }
    return VCM_OK;
}

// Needs at least kMinProfileSize bytes in m_bytes, which both loaders ensure. The tag count at 128
// is followed by 12-byte entries (signature, offset, size); with 3 tags the table ends at 168,
// which must not pass the profile's end. Copying the header lets HeaderU32 read loaded and created
// profiles the same way.
int IccProfile::Validate()
{
    std::memcpy(m_header.data(), m_bytes.data(), 128);
    const uint32_t size = uint32_t(m_bytes.size());
    const uint32_t count = GetBE32(m_bytes.data() + 128);
    // The addition is checked, so a huge count cannot wrap the table end below the profile size.
    auto tableEnd = checked::Add<uint64_t>(132, uint64_t(count) * 12);
    if (!tableEnd || *tableEnd > size)
        return VCM_ERR_PROFILE;
    m_table.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = m_bytes.data() + 132 + 12 * i;
        Entry entry{GetBE32(e), GetBE32(e + 4), GetBE32(e + 8)};
        // Each tag's offset and size are checked against the profile size, which lets Tag later
        // return its bytes with no further checks.
        if (!checked::InRange(entry.offset, entry.size, size))
            return VCM_ERR_PROFILE;
        m_table[i] = entry;
    }
    return VCM_OK;
}

// Fills only the header. The size field at offset 0 stays zero until Serialize writes it, and tags
// are added afterwards with SetTag.
void IccProfile::Create(const VICCNewHeader& h)
{
    Clear();
    m_created = true;
    uint8_t* p = m_header.data();
    // A platform equal to "MSFT" puts "Win " at offset 4; any other platform puts "appl".
    PutBE32(p + 4, h.platform == Sig("MSFT") ? Sig("Win ") : Sig("appl"));
    PutBE32(p + 8, 0x02200000);
    PutBE32(p + 12, h.deviceClass);
    PutBE32(p + 16, h.colorSpace);
    PutBE32(p + 20, h.pcs);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Local time is stored as six big-endian 16-bit numbers at 24..35: year, month counted from 1,
    // day, hour, minute and second.
    const int when[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour, local.tm_min, local.tm_sec};
    for (int i = 0; i < 6; ++i)
        PutBE16(p + 24 + 2 * i, uint16_t(when[i]));
    PutBE32(p + 36, Sig("acsp"));
    PutBE32(p + 40, h.platform);
    PutBE32(p + 48, h.manufacturer);
    PutBE32(p + 52, h.model);
    // Device attributes: reflective, glossy, positive, colour media for printers; zero otherwise.
    PutBE32(p + 56, 0);
    PutBE32(p + 60, 0);
    PutBE32(p + 68, 0x0000F6D6); // 0.964188
    PutBE32(p + 72, 0x00010000); // 1.0
    PutBE32(p + 76, 0x0000D32D); // 0.82489
    PutBE32(p + 80, Sig("KZRV"));
}

// There is no bounds check, so offset + 4 must not exceed 128.
uint32_t IccProfile::HeaderU32(size_t offset) const { return GetBE32(m_header.data() + offset); }

void IccProfile::SetHeaderU32(size_t offset, uint32_t value) { PutBE32(m_header.data() + offset, value); }

// A created profile answers from its tag list and a loaded one from the validated table. In both
// cases the first entry with the signature wins, and loaded tag bytes are taken from m_bytes at
// the entry's offset.
std::optional<Bytes> IccProfile::Tag(uint32_t sig) const
{
    if (m_created) {
        for (const auto& [s, data] : m_createdTags)
            if (s == sig)
                return Bytes(data);
        return std::nullopt;
    }
    for (const Entry& e : m_table)
        if (e.sig == sig)
            return Bytes(m_bytes.data() + e.offset, e.size);
    return std::nullopt;
}

// Replacing in place means a signature occurs at most once, and Serialize writes the tags in the
// order they were first set. On a loaded profile, Tag and Serialize never read this list.
void IccProfile::SetTag(uint32_t sig, std::vector<uint8_t> data)
{
    for (auto& [s, existing] : m_createdTags) {
        if (s == sig) {
            existing = std::move(data);
            return;
        }
    }
    m_createdTags.emplace_back(sig, std::move(data));
}

// A loaded profile's bytes are returned unchanged. For a created profile each tag starts on a
// 4-byte boundary after the table: with two tags the head is 156 bytes, so tags of 10 and 20 bytes
// land at 156 and 168, giving 188 bytes in all.
const std::vector<uint8_t>& IccProfile::Serialize()
{
    if (!m_created)
        return m_bytes;
    const uint32_t count = uint32_t(m_createdTags.size());
    uint64_t offset = 132 + 12 * uint64_t(count);
    std::vector<uint64_t> offsets;
    for (const auto& tag : m_createdTags) {
        offsets.push_back(offset);
        offset += (tag.second.size() + 3) & ~uint64_t(3);
    }
    // assign zero-fills the buffer, so the padding after each tag is zero.
    m_bytes.assign(offset, 0);
    // The total size goes into m_header first, so both the header copy below and later calls to
    // HeaderU32(0) carry it.
    PutBE32(m_header.data(), uint32_t(offset));
    std::memcpy(m_bytes.data(), m_header.data(), 128);
    PutBE32(m_bytes.data() + 128, count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* e = m_bytes.data() + 132 + 12 * i;
        const auto& [sig, data] = m_createdTags[i];
        PutBE32(e, sig);
        PutBE32(e + 4, uint32_t(offsets[i]));
        PutBE32(e + 8, uint32_t(data.size()));
        std::memcpy(m_bytes.data() + offsets[i], data.data(), data.size());
    }
    return m_bytes;
}

} // namespace vcm
