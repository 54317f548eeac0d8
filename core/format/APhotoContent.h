// CAPhotoContent: the in-memory content of one message document (".pvx") and the only
// writer of the format: main picture, annotation outline, colour profile, flags. It also
// keeps, without storing them, what the annotation view learns about the picture's source
// (its EXIF data, file type and camera model).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/format/AnoEntry.h"
#include "core/format/PvxFormat.h"
#include "media/exif/ByteBlob.h"
#include "media/exif/ExifData.h"
#include "media/image/ImageBuffer.h"

class CArchive;
class CFile;

// The image description section (written from the main image, read by the plug-ins).
struct PvxImageDescription {
    int32_t imageType = 0;
    int32_t bottomUp = 0;
    int32_t width = 0;
    int32_t height = 0;
    float dpiX = 0;
    float dpiY = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
};

class CAPhotoContent {
public:
    static constexpr SIZE kReducedImageLimit{1024, 768};
    static constexpr SIZE kReducedAnnotationImageLimit{640, 480};

    explicit CAPhotoContent(int32_t jpegQuality = 95);
    // Copies version, flags, picture name, main image, profile bytes, quality and entries;
    // identifier, profile path and profile code start empty.
    CAPhotoContent(const CAPhotoContent& other);
    CAPhotoContent& operator=(const CAPhotoContent&) = delete;
    ~CAPhotoContent();

    // The whole document as the bytes of a file (scrambled). Throws CArchiveException or
    // CUserException when it cannot be built, including a main image that fails to encode
    // and a document larger than pvx::kMaxDocumentBytes.
    std::vector<uint8_t> BuildFileBytes() const;
    // Writes the document into an open file at its position; false (nothing written) when
    // the stream cannot be built or the file fails.
    bool Save(CFile& file) const;
    // Saves to a path through a temporary file in the same folder renamed over the target,
    // so a failed save leaves the old file as it was. Throws on failure.
    void SaveToFile(const std::string& path) const;

    // Reads a whole document. The entries are cleared first. A wrong signature throws
    // CArchiveException(badIndex); a header, description or picture name that can't be read
    // throws too. Failures further on, the main image's included, keep what was read (see the
    // format notes in the source).
    void LoadFromBytes(std::span<const uint8_t> fileBytes);
    // Reads the rest of an open file. A rest larger than any document throws
    // CArchiveException before anything is read.
    void Load(CFile& file);

    // Fits the main image into 1024 x 768 and rescales every entry.
    void MakeReducedCopy();
    // Removes every entry whose level is not 0.
    void RemoveChildEntries();

    const std::string& GetIdentifier() const { return m_identifier; }
    void SetIdentifier(const std::string& id) { m_identifier = id; }
    const std::string& GetVersion() const { return m_version; }
    // The one read-only flag every part of the programs asks: stored as 0 or 1, and held after
    // a load that could not read the document whole.
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    int32_t GetImageState() const { return m_imageState; }
    void SetImageState(int32_t v) { m_imageState = v; }
    // The main picture name is the document's title text.
    const std::string& GetMainPictureName() const { return m_pictureName; }
    void SetMainPictureName(const std::string& name) { m_pictureName = name; }
    const std::string& GetTitleText() const { return m_pictureName; }
    void SetTitleText(const std::string& title) { m_pictureName = title; }
    CImageBuffer& GetMainImage() { return *m_mainImage; }
    const CImageBuffer& GetMainImage() const { return *m_mainImage; }
    const CByteBlob& GetProfileBytes() const { return m_profile; }
    void SetProfileBytes(const CByteBlob& blob) { m_profile.Assign(blob); }
    const std::string& GetProfilePath() const { return m_profilePath; }
    void SetProfilePath(const std::string& path) { m_profilePath = path; }
    int32_t GetProfileCode() const { return m_profileCode; }
    void SetProfileCode(int32_t code) { m_profileCode = code; }
    int32_t GetJpegQuality() const { return m_quality; }
    void SetJpegQuality(int32_t q) { m_quality = q; }
    CAnoEntryArray& GetEntries() { return m_entries; }
    const CAnoEntryArray& GetEntries() const { return m_entries; }
    // The description section as last read (zeros when the file had none).
    const PvxImageDescription& GetLoadedDescription() const { return m_loadedDescription; }
    // The last load found a main picture stored that gave no picture (cut short or not
    // decodable); the rest of the document loaded as far as the stream allowed.
    bool IsMainImageDamaged() const { return m_mainImageDamaged; }
    // The last load stopped at an entry beyond what the programs hold (more than
    // pvx::kMaxEntries, or deeper than pvx::kMaxOutlineLevel): that entry and everything stored
    // behind it were left unread, and the content is read-only, so that no save drops them.
    bool IsOutlineCut() const { return m_loadEnd == SectionEnd::BeyondLimits; }
    // The last load could not read the document as it was written: the file ended before the
    // end of its tail, a count claimed more than the file holds, a picture's block held more or
    // less than its one stream, the outline held a token no writer makes, bytes followed the
    // tail, or the stored read-only flag was neither 0 nor 1 (all that a count or length read
    // wrong leaves behind). What was read before stays (a tail not read gives flags 0 and 1),
    // and the content is read-only, so that no save replaces the file with less than it holds.
    // A count or length of 0 or less stores nothing and is no damage of itself.
    bool IsCutShort() const { return m_loadEnd == SectionEnd::Broken || m_loadEnd == SectionEnd::Damaged; }

    // Not stored: what the view found out about the picture's source.
    CExifData& GetExifData() { return m_exif; }
    const CExifData& GetExifData() const { return m_exif; }
    int32_t GetFileType() const { return m_fileType; }
    void SetFileType(int32_t type) { m_fileType = type; }
    const std::string& GetModelText() const { return m_modelText; }
    void SetModelText(const std::string& text) { m_modelText = text; }

private:
    // How a section of the stream ended, from the best to the worst: read as written, so that
    // the next one stands behind it; read to its end past something no writer makes, so that the
    // next one is read but the load is damaged; broken off or damaged, so that what follows
    // would be read from the wrong bytes; or stopped at an entry beyond what the programs hold.
    enum class SectionEnd { Whole, Damaged, Broken, BeyondLimits };
    // The tail's flags as stored; a tail not read leaves these defaults.
    struct Tail {
        int32_t readOnly = 0;
        int32_t imageState = 1;
    };

    void WriteStream(CArchive& ar) const;
    void WriteMainImage(CArchive& ar) const;
    // Reads a whole document from a file that hands out its bytes unscrambled.
    void LoadStream(CFile& document);
    SectionEnd ReadMainImage(CArchive& ar);
    SectionEnd ReadOutline(CArchive& ar, double version);
    SectionEnd ReadProfile(CArchive& ar, double version);
    static SectionEnd ReadTail(CArchive& ar, double version, Tail& tail);

    std::string m_identifier;
    std::string m_version = pvx::kCurrentVersion;
    bool m_readOnly = false;
    int32_t m_imageState = 0;
    std::string m_pictureName;
    std::unique_ptr<CImageBuffer> m_mainImage;
    CByteBlob m_profile;
    std::string m_profilePath;
    int32_t m_profileCode = 0;
    int32_t m_quality;
    CAnoEntryArray m_entries;
    PvxImageDescription m_loadedDescription;
    bool m_mainImageDamaged = false;
    SectionEnd m_loadEnd = SectionEnd::Whole;

    CExifData m_exif;
    int32_t m_fileType = 3;
    std::string m_modelText;
};
