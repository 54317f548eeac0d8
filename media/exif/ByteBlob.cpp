#include "media/exif/ByteBlob.h"

#include <algorithm>

#include "media/exif/ExifData.h"
#include "platform/archive/Archive.h"
#include "platform/archive/File.h"

bool CByteBlob::SetFromExif(const CExifData& exif)
{
    if (exif.GetIccProfile().empty())
        return false;
    SetData(exif.GetIccProfile());
    return true;
}

int32_t CByteBlob::WriteTo(CFile& file) const
{
    if (m_bytes.empty())
        return 0;
    file.Write(m_bytes.data(), static_cast<UINT>(m_bytes.size()));
    return GetLength();
}

void CByteBlob::Store(CArchive& ar) const
{
    // A block Load would refuse is not stored at all, so nothing behind it is misread.
    if (m_bytes.size() > size_t(kMaxLoadLength)) {
        ar << int32_t(0);
        return;
    }
    ar << GetLength();
    ar.WriteBytes(m_bytes);
}

int32_t CByteBlob::Load(CArchive& ar)
{
    Free();
    int32_t length = 0;
    ar >> length;
    if (length <= 0)
        return length;
    if (length > kMaxLoadLength) {
        // Skipped when the bytes are there; a length past the data ends the stream.
        if (ar.GetRemaining() < ULONGLONG(length))
            throw CArchiveException(CArchiveException::endOfFile);
        BYTE chunk[65536];
        for (int32_t left = length; left > 0;) {
            const UINT n = static_cast<UINT>(std::min<int32_t>(left, sizeof chunk));
            ar.ReadExact(chunk, n);
            left -= static_cast<int32_t>(n);
        }
        return length;
    }
    m_bytes = ar.ReadBytes(ULONGLONG(length));
    return length;
}
