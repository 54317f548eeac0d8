#include "core/format/APhotoContent.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include "core/format/AnoImageCodec.h"
#include "platform/archive/Archive.h"
#include "platform/archive/Exceptions.h"
#include "platform/archive/File.h"
#include "platform/archive/MemFile.h"
#include "platform/system/AtomicFile.h"

#include "media/jpeg/JpegCodec.h"

namespace {

std::string FormatSaveTime()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, pvx::kSaveTimeFormat, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// The document being built: a file whose bytes are a vector, so the finished stream is
// scrambled where it stands and handed over without a copy.
class CVectorFile : public CFile {
public:
    void Reserve(size_t n) { m_bytes.reserve(n); }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

    bool IsOpen() const override { return true; }
    UINT Read(void*, UINT) override { throw CFileException(CFileException::accessDenied); }
    void Write(const void* buffer, UINT count) override
    {
        const auto* in = static_cast<const uint8_t*>(buffer);
        const size_t overlap = std::min<size_t>(count, m_bytes.size() - m_pos);
        std::copy(in, in + overlap, m_bytes.begin() + static_cast<ptrdiff_t>(m_pos));
        m_bytes.insert(m_bytes.end(), in + overlap, in + count);
        m_pos += count;
    }
    ULONGLONG Seek(LONGLONG offset, UINT from) override
    {
        const LONGLONG base = from == CFile::begin ? 0 : from == CFile::current ? LONGLONG(m_pos) : LONGLONG(m_bytes.size());
        if (base + offset < 0 || ULONGLONG(base + offset) > m_bytes.size())
            throw CFileException(CFileException::badSeek);
        m_pos = static_cast<size_t>(base + offset);
        return m_pos;
    }
    ULONGLONG GetPosition() const override { return m_pos; }
    ULONGLONG GetLength() const override { return m_bytes.size(); }
    void SetLength(ULONGLONG n) override
    {
        m_bytes.resize(static_cast<size_t>(n));
        m_pos = std::min<size_t>(m_pos, m_bytes.size());
    }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

// A document as it is stored, read as a stream: the bytes of a file with the byte
// substitution undone as they are read (a plain document passes as it is). Opening a
// document thus never holds a copy of the whole file, only the archive's buffer and the
// picture's decoder's piece.
class CDocumentReader : public CFile {
public:
    explicit CDocumentReader(CFile& source) : m_source(source)
    {
        m_headSize = m_source.Read(m_head, sizeof m_head);
        m_plain = pvx::IsPlainBlock(std::span<const uint8_t>(m_head, m_headSize));
        Decode(m_head, m_headSize);
    }

    bool IsOpen() const override { return true; }
    UINT Read(void* buffer, UINT count) override
    {
        auto* out = static_cast<BYTE*>(buffer);
        UINT done = 0;
        while (m_headPos < m_headSize && done < count)
            out[done++] = m_head[m_headPos++];
        if (done < count) {
            const UINT n = m_source.Read(out + done, count - done);
            Decode(out + done, n);
            done += n;
        }
        return done;
    }
    ULONGLONG GetPosition() const override { return m_source.GetPosition() - (m_headSize - m_headPos); }
    ULONGLONG GetLength() const override { return m_source.GetLength(); }
    void Write(const void*, UINT) override { throw CFileException(CFileException::accessDenied); }
    ULONGLONG Seek(LONGLONG, UINT) override { throw CFileException(CFileException::badSeek); }
    void SetLength(ULONGLONG) override { throw CFileException(CFileException::accessDenied); }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}

private:
    void Decode(BYTE* bytes, size_t n)
    {
        if (!m_plain)
            pvx::Unscramble(std::span<const uint8_t>(bytes, n), bytes);
    }

    CFile& m_source;
    BYTE m_head[6] = {};
    size_t m_headSize = 0;
    size_t m_headPos = 0;
    bool m_plain = false;
};

// The main picture's block handed to the decoder in pieces straight from the archive. The
// decoder is C code that no exception may cross: a failing read ends the stream, and Finish
// reports it once the decoder is done. The same pieces show where the JPEG stream ends, whether
// or not the decoder got that far.
class ArchivePieces {
public:
    ArchivePieces(CArchive& ar, uint64_t size) : m_ar(ar), m_left(size), m_piece(jpegcodec::kInputChunk) {}

    jpegcodec::StreamSource Source() { return jpegcodec::StreamSource{&Next, this}; }
    // The stream's length with its end marker, once Finish has read the block; nullopt when no
    // end marker came.
    std::optional<uint64_t> StreamEnd() const { return m_streamEnd.Get(); }

    // Reads what the decoder left of the block, so the archive stands behind it; throws the
    // archive exception when the block could not be read whole.
    void Finish()
    {
        while (m_left > 0 && !m_failed)
            if (Take() == 0)
                break;
        if (m_failed || m_left > 0)
            throw CArchiveException(CArchiveException::endOfFile);
    }

private:
    static size_t Next(void* ctx, const uint8_t** piece)
    {
        auto* self = static_cast<ArchivePieces*>(ctx);
        *piece = self->m_piece.data();
        return self->Take();
    }

    size_t Take()
    {
        if (m_failed || m_left == 0)
            return 0;
        const UINT want = static_cast<UINT>(std::min<uint64_t>(m_left, m_piece.size()));
        UINT got = 0;
        try {
            got = m_ar.Read(m_piece.data(), want);
        } catch (const std::exception&) {
            m_failed = true;
            return 0;
        }
        if (got < want)
            m_failed = true;
        m_left -= got;
        m_streamEnd.Feed(std::span<const uint8_t>(m_piece.data(), got));
        return got;
    }

    CArchive& m_ar;
    uint64_t m_left;
    std::vector<uint8_t> m_piece;
    bool m_failed = false;
    JpegStreamEnd m_streamEnd;
};

} // namespace

CAPhotoContent::CAPhotoContent(int32_t jpegQuality)
    : m_mainImage(std::make_unique<CImageBuffer>()), m_quality(jpegQuality)
{
}

CAPhotoContent::CAPhotoContent(const CAPhotoContent& other)
    : m_version(other.m_version), m_readOnly(other.m_readOnly), m_imageState(other.m_imageState),
      m_pictureName(other.m_pictureName), m_mainImage(std::make_unique<CImageBuffer>(*other.m_mainImage)),
      m_profile(other.m_profile), m_quality(other.m_quality), m_entries(other.m_entries)
{
}

CAPhotoContent::~CAPhotoContent() = default;

// ---------------------------------------------------------------------------------------
// Writing

void CAPhotoContent::WriteStream(CArchive& ar) const
{
    ar << pvx::kSignature << pvx::kCurrentVersion << m_identifier << FormatSaveTime();

    const CImageBuffer& image = *m_mainImage;
    float dpiX = 0, dpiY = 0;
    image.GetResolution(dpiX, dpiY);
    const bool valid = image.IsValid();
    ar << int32_t(valid ? image.GetImageType() : 0) << int32_t(valid ? image.GetBottomUp() : 0)
       << int32_t(valid ? image.GetWidth() : 0) << int32_t(valid ? image.GetHeight() : 0)
       << (valid ? dpiX : 0.0f) << (valid ? dpiY : 0.0f) << int32_t(valid ? image.GetChannels() : 0)
       << int32_t(valid ? image.GetBitsPerSample() : 0);

    ar << m_pictureName;
    WriteMainImage(ar);

    ar << static_cast<int32_t>(m_entries.size());
    int32_t previous = 0;
    for (const CAnoEntry& entry : m_entries) {
        const int32_t level = entry.GetLevel();
        if (level > previous)
            ar << pvx::kTokenLevelDown;
        for (int32_t l = level; l < previous; ++l)
            ar << pvx::kTokenLevelUp;
        ar << pvx::kTokenItem;
        entry.GetItem().StoreTo(pvx::kCurrentVersionNumber, ar);
        previous = level;
    }

    m_profile.Store(ar);
    ar << m_profilePath << m_profileCode;
    ar << int32_t(m_readOnly ? 1 : 0) << m_imageState;
}

void CAPhotoContent::WriteMainImage(CArchive& ar) const
{
    if (!m_mainImage->IsValid()) {
        ar << int32_t(0);
        return;
    }
    // The picture is encoded straight into the stream behind its count, which is filled in
    // once the encoder is done: no copy of the JPEG is made.
    ar.Flush();
    CFile& file = *ar.GetFile();
    const ULONGLONG countAt = file.GetPosition();
    ar << int32_t(0);
    struct Sink {
        CArchive& ar;
        static bool Write(void* ctx, const uint8_t* bytes, size_t n) noexcept
        {
            try {
                static_cast<Sink*>(ctx)->ar.Write(bytes, static_cast<UINT>(n));
                return true;
            } catch (...) {
                return false;
            }
        }
    } sink{ar};
    uint64_t size = 0;
    // A picture that is there but can't be encoded must not be saved as "no picture".
    if (!EncodeDocumentJpeg(*m_mainImage, m_quality, JpegByteSink{&Sink::Write, &sink}, size) ||
        size > pvx::kMaxDocumentBytes)
        throw CUserException();
    ar.Flush();
    const ULONGLONG end = file.GetPosition();
    const uint32_t count = static_cast<uint32_t>(size);
    const BYTE stored[4] = {BYTE(count), BYTE(count >> 8), BYTE(count >> 16), BYTE(count >> 24)};
    file.Seek(static_cast<LONGLONG>(countAt), CFile::begin);
    file.Write(stored, sizeof stored);
    file.Seek(static_cast<LONGLONG>(end), CFile::begin);
}

std::vector<uint8_t> CAPhotoContent::BuildFileBytes() const
{
    CVectorFile file;
    // Room for a picture of a quarter of its pixels' bytes; untouched room costs nothing, and
    // a document that needs more grows as any vector does.
    if (m_mainImage->IsValid())
        file.Reserve(static_cast<size_t>(m_mainImage->GetImageSize() / 4) + 65536);
    {
        CArchive ar(&file, CArchive::store, 4096);
        WriteStream(ar);
        ar.Close();
    }
    std::vector<uint8_t> bytes = file.Take();
    if (bytes.size() > pvx::kMaxDocumentBytes)
        throw CArchiveException(CArchiveException::genericException);
    pvx::Scramble(bytes, bytes.data());
    return bytes;
}

bool CAPhotoContent::Save(CFile& file) const
{
    try {
        const std::vector<uint8_t> bytes = BuildFileBytes();
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CAPhotoContent::SaveToFile(const std::string& path) const
{
    const std::vector<uint8_t> bytes = BuildFileBytes();
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!WriteFileAtomically(path, view))
        throw CFileException(CFileException::genericException, 0, path);
}

// ---------------------------------------------------------------------------------------
// Reading

void CAPhotoContent::Load(CFile& file)
{
    const ULONGLONG position = file.GetPosition();
    const ULONGLONG length = file.GetLength();
    const ULONGLONG size = length > position ? length - position : 0;
    // No document is larger; a file that is (a huge or sparse one) would only exhaust memory.
    if (size > pvx::kMaxDocumentBytes)
        throw CArchiveException(CArchiveException::genericException, file.GetFilePath());
    CDocumentReader document(file);
    LoadStream(document);
}

void CAPhotoContent::LoadFromBytes(std::span<const uint8_t> fileBytes)
{
    CMemFile bytes{std::span<const BYTE>(fileBytes)};
    CDocumentReader document(bytes);
    LoadStream(document);
}

void CAPhotoContent::LoadStream(CFile& document)
{
    // Nothing of a document read before may survive into this one, whichever section breaks.
    m_entries.clear();
    m_profile.Free();
    m_profilePath.clear();
    m_profileCode = 0;
    m_mainImageDamaged = false;
    m_loadEnd = SectionEnd::Whole;
    CArchive ar(&document, CArchive::load, 4096);

    const std::string signature = ar.ReadString();
    if (signature != pvx::kSignature && signature != pvx::kSignatureOld)
        throw CArchiveException(CArchiveException::badIndex);
    m_version = ar.ReadString();
    const double version = pvx::ParseVersion(m_version);
    ar.ReadString(); // identifier: the application's, not kept
    ar.ReadString(); // save time

    m_loadedDescription = PvxImageDescription{};
    if (version >= pvx::kVersionImageDescription) {
        PvxImageDescription& d = m_loadedDescription;
        ar >> d.imageType >> d.bottomUp >> d.width >> d.height >> d.dpiX >> d.dpiY >> d.channels
           >> d.bitsPerSample;
    }
    m_pictureName = ar.ReadString();
    // A section that does not end as written leaves the stream inside itself or past its end:
    // the sections behind it would be read from the wrong bytes, so they keep their defaults.
    // One read to its end past what no writer makes leaves the stream in step.
    const auto readOn = [](SectionEnd e) { return e == SectionEnd::Whole || e == SectionEnd::Damaged; };
    SectionEnd end = ReadMainImage(ar);
    if (readOn(end))
        end = std::max(end, ReadOutline(ar, version));
    if (readOn(end))
        end = std::max(end, ReadProfile(ar, version));
    Tail tail;
    if (readOn(end))
        end = std::max(end, ReadTail(ar, version, tail));
    // Whatever did not end as written left the picture, entries, colour space or flags unread or
    // misread: a save would replace the file with less than it holds, so the content is
    // read-only. What was read stays, the tail's flags included.
    m_loadEnd = end;
    m_readOnly = end != SectionEnd::Whole || tail.readOnly == 1;
    m_imageState = tail.imageState;
}

CAPhotoContent::SectionEnd CAPhotoContent::ReadMainImage(CArchive& ar)
{
    m_mainImage->Free();
    m_mainImageDamaged = false;
    try {
        int32_t count = 0;
        ar >> count;
        // A count of 0 or less stores no picture and no bytes.
        if (count <= 0)
            return SectionEnd::Whole;
        // A count past the data raises the archive exception: nothing behind it can be found.
        if (static_cast<ULONGLONG>(count) > ar.GetRemaining())
            throw CArchiveException(CArchiveException::endOfFile);
        // The picture is decoded as its bytes are read, never held whole. One that does not
        // decode still leaves the stream behind its block: the outline after it is whole.
        ArchivePieces block(ar, static_cast<uint64_t>(count));
        m_mainImageDamaged = !DecodeDocumentJpeg(block.Source(), static_cast<uint64_t>(count), *m_mainImage);
        block.Finish();
        // The writer stores exactly one JPEG stream in the block. A stream that ends before the
        // block does, or a block that ends inside its stream, is what a count read wrong leaves:
        // the decoder stops at the picture's end and would never tell. The picture decoded stays.
        if (block.StreamEnd() != static_cast<uint64_t>(count))
            return SectionEnd::Broken;
        return SectionEnd::Whole;
    } catch (const CException&) {
        // A document cut short inside its picture still opens, without the picture, and
        // nothing behind the block can be found.
        m_mainImage->Free();
        m_mainImageDamaged = true;
        return SectionEnd::Broken;
    }
}

CAPhotoContent::SectionEnd CAPhotoContent::ReadOutline(CArchive& ar, double version)
{
    try {
        // A count below 1 reads no entries.
        int32_t count = 0;
        ar >> count;
        int32_t level = 0;
        bool skipped = false;
        for (int32_t read = 0; read < count;) {
            int32_t token = 0;
            ar >> token;
            switch (token) {
            case pvx::kTokenLevelDown:
                level = std::min(level + 1, pvx::kMaxOutlineLevel + 1);
                break;
            case pvx::kTokenLevelUp:
                level = std::max(level - 1, 0);
                break;
            case pvx::kTokenItem: {
                // An entry the programs could not hold ends the reading: a document of a million
                // entries would otherwise be built whole before anything is shown.
                if (read == pvx::kMaxEntries || level > pvx::kMaxOutlineLevel)
                    return SectionEnd::BeyondLimits;
                CAnoItem item;
                item.Serialize(version, ar);
                m_entries.emplace_back(level, item);
                ++read;
                break;
            }
            default:
                // Skipped, and the rest is read; but no writer makes another token, and a count
                // read wrong falls back into step by skipping what it takes for tokens.
                skipped = true;
                break;
            }
        }
        return skipped ? SectionEnd::Damaged : SectionEnd::Whole;
    } catch (const CArchiveException&) {
        return SectionEnd::Broken; // the entries read so far stay
    }
}

CAPhotoContent::SectionEnd CAPhotoContent::ReadProfile(CArchive& ar, double version)
{
    try {
        // A length of 0 or less is an empty profile with no bytes.
        m_profile.Load(ar);
        if (version > pvx::kVersionProfilePath) {
            m_profilePath = ar.ReadString();
            ar >> m_profileCode;
        }
        return SectionEnd::Whole;
    } catch (const CArchiveException&) {
        return SectionEnd::Broken;
    }
}

CAPhotoContent::SectionEnd CAPhotoContent::ReadTail(CArchive& ar, double version, Tail& tail)
{
    // The writer ends every document exactly with its tail and stores the flag as 0 or 1. A tail
    // that runs past the end of the file, bytes behind it, or another flag are what a count or
    // length read wrong leaves, and a file cut inside its tail cannot be told from them: the
    // flags it gives are not the stored ones.
    try {
        ar >> tail.readOnly;
        if (version >= pvx::kVersionImageState)
            ar >> tail.imageState;
    } catch (const CArchiveException&) {
        tail = Tail{};
        return SectionEnd::Broken;
    }
    if (ar.GetRemaining() != 0 || (tail.readOnly != 0 && tail.readOnly != 1))
        return SectionEnd::Broken;
    return SectionEnd::Whole;
}

// ---------------------------------------------------------------------------------------

void CAPhotoContent::MakeReducedCopy()
{
    const int oldWidth = m_mainImage->IsValid() ? m_mainImage->GetWidth() : 0;
    FitPicture(*m_mainImage, kReducedImageLimit);
    const int newWidth = m_mainImage->IsValid() ? m_mainImage->GetWidth() : 0;
    for (CAnoEntry& entry : m_entries)
        entry.GetItem().Rescale(oldWidth, newWidth, kReducedAnnotationImageLimit.cx,
                                kReducedAnnotationImageLimit.cy);
}

void CAPhotoContent::RemoveChildEntries()
{
    for (size_t i = m_entries.size(); i-- > 0;)
        if (m_entries[i].GetLevel() != 0)
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
}
