/*
 * Keeps a choice's kind, path and bytes consistent: setting bytes or a non-empty path switches to
 * kind 1 and drops the other, and leaving kind 1 drops both.
 */
#include "media/exif/ProfileChoice.h"

void ProfileChoice::Reset()
{
    m_kind = kKindNone;
    m_path.clear();
    m_bytes.Free();
}

void ProfileChoice::SetKind(int32_t kind)
{
    m_kind = kind;
    if (kind != kKindFile) {
        m_path.clear();
        m_bytes.Free();
    }
}

void ProfileChoice::SetBytes(const CByteBlob& bytes)
{
    if (!bytes.IsSet())
        return;
    m_kind = kKindFile;
    m_bytes.Assign(bytes);
    m_path.clear();
}

void ProfileChoice::SetPath(const std::string& path)
{
    if (path.empty()) {
        m_path.clear();
        return;
    }
    m_kind = kKindFile;
    m_path = path;
    m_bytes.Free();
}
