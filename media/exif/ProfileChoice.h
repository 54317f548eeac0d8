// ProfileChoice: names one colour profile by kind (a built-in colour space, "none", the
// image's own "embedded" profile) or, for kind 1, by its bytes or its file path.
#pragma once

#include <cstdint>
#include <string>

#include "media/exif/ByteBlob.h"

class ProfileChoice {
public:
    static constexpr int32_t kKindFile = 1;
    static constexpr int32_t kKindNone = 14;
    static constexpr int32_t kKindEmbedded = 17;
    static constexpr int32_t kKindEmbeddedAlt = 18;

    static bool IsEmbeddedKind(int32_t kind) { return kind == kKindEmbedded || kind == kKindEmbeddedAlt; }

    int32_t GetKind() const { return m_kind; }
    const CByteBlob& GetBytes() const { return m_bytes; }
    const std::string& GetPath() const { return m_path; }
    bool HasBytes() const { return m_kind == kKindFile && m_bytes.IsSet(); }
    bool HasPath() const { return m_kind == kKindFile && !m_path.empty(); }

    void Reset();
    // Any kind but 1 also clears path and bytes.
    void SetKind(int32_t kind);
    // Ignored for an empty blob; else kind 1 with a copy of the bytes and no path.
    void SetBytes(const CByteBlob& bytes);
    // A non-empty path gives kind 1 with that path and no bytes; an empty one only clears
    // the path.
    void SetPath(const std::string& path);

    friend bool operator==(const ProfileChoice&, const ProfileChoice&) = default;

private:
    int32_t m_kind = kKindNone;
    CByteBlob m_bytes;
    std::string m_path;
};
