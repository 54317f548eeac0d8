// CAnoItem: one annotation: a text, a sound (the RIFF WAVE file's bytes) or a second picture
// (a byte count and a JPEG stream, plus a 120 x 90 thumbnail), with its author, time stamp,
// area and caption style, and its archive form inside a message document.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/format/AnoArea.h"
#include "media/image/ImageBuffer.h"
#include "platform/system/WinTypes.h"

class CArchive;
class CDib;
class CFile;

enum AnoKind : int32_t {
    kAnoKindText = 1,
    kAnoKindSound = 2,
    kAnoKindImage = 3,
};

class CAnoItem {
public:
    // Kind 1, empty texts and attachment, no area, the default caption font.
    CAnoItem();
    CAnoItem(int32_t kind, const std::string& author, const SYSTEMTIME& time, const CAnoArea& area);
    CAnoItem(const CAnoItem& other);
    CAnoItem& operator=(const CAnoItem& other);
    CAnoItem(CAnoItem&&) noexcept = default;
    CAnoItem& operator=(CAnoItem&&) noexcept = default;
    ~CAnoItem();

    static bool IsValidKind(int32_t kind) { return kind >= kAnoKindText && kind <= kAnoKindImage; }
    bool HasContent() const { return IsValidKind(m_kind) && !m_text.empty(); }

    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    const std::string& GetAuthor() const { return m_author; }
    void SetAuthor(const std::string& author) { m_author = author; }
    const SYSTEMTIME& GetTime() const { return m_time; }
    void SetTime(const SYSTEMTIME& time) { m_time = time; }
    const CAnoArea& GetArea() const { return m_area; }
    CAnoArea& GetArea() { return m_area; }
    void SetArea(const CAnoArea& area) { m_area = area; }
    const LOGFONTA& GetFont() const { return m_font; }
    void SetFont(const LOGFONTA& font) { m_font = font; }
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }
    const CImageBuffer& GetThumbnail() const { return *m_thumbnail; }
    std::span<const uint8_t> GetAttachment() const { return m_attachment; }

    // Text of kind 1; the attachment's file name (no folder, no extension) for kinds 2, 3.
    std::string GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

    // Empties text and attachment and frees the thumbnail.
    void ClearContent();
    void SetTextAnnotation(const std::string& text);
    // A sound item from a RIFF WAVE PCM file. Anything else is refused (false, the item
    // unchanged): the bytes end up in a document that may be mailed.
    bool SetSoundFile(const std::string& path);
    // Copies a whole file into the attachment; false when it can't be read.
    bool LoadAttachmentFile(const std::string& path);
    // Copies an open file from its start; false when fewer bytes arrive than its length. An
    // empty source leaves the attachment untouched.
    bool LoadAttachment(CFile& file);
    // An image item: clears the content; for a valid picture, text = file name of the path,
    // the attachment = byte count + JPEG at quality 95, and the thumbnail. False when the
    // picture is invalid or cannot be encoded.
    bool SetImage(const std::string& path, const CImageBuffer& picture);
    // Decodes the picture of an image item; false for other kinds or a bad stream.
    bool GetImage(CImageBuffer& out) const;
    // The picture of an image item fitted into 640 x 480 (never enlarged) as a bitmap; false
    // when it does not decode or convert.
    bool GetImageBitmap(CDib& out) const;
    // Writes the text (kind 1), the sound file (2) or the bare JPEG (3) to an open file. False
    // when there is nothing to write or the file fails.
    bool ExportAttachment(CFile& file) const;

    // Caption font: the 10-point "ＭＳ Ｐゴシック" face; caption colour black.
    void SetDefaultFont();
    std::string FormatTimeStamp() const;
    // Parses "year/month/day hour:minute:second" (split at any of "() /:"). Missing fields
    // take the current time's, missing seconds are 0; two-digit years are 20xx; an impossible
    // date gives the current time.
    void ParseTimeStamp(const std::string& text);
    void ParseTimeStamp(const std::string& text, const SYSTEMTIME& now);
    // The text drawn beside the item: "text\r\n( author  date time )".
    std::string GetCaptionText() const;

    // Scales the area by newWidth / oldWidth (a picture reduced from oldWidth pixels wide);
    // an image item's picture is fitted into the limit and stored again. Nothing happens
    // when oldWidth <= 0.
    void Rescale(int oldWidth, int newWidth, int limitWidth, int limitHeight);

    // The archive form; `version` is the document version as a number. Loading raises the
    // archive exception for short data, and for an image item's picture block or a thumbnail's
    // block that does not hold exactly its one stream (what a count read wrong leaves); a count
    // of 0 or less reads no bytes.
    void Serialize(double version, CArchive& ar);
    // The storing half, for writers that hold the item const.
    void StoreTo(double version, CArchive& ar) const;

    // Field-by-field equality (the thumbnail by size, type and pixels).
    bool Equals(const CAnoItem& other) const;

    static SYSTEMTIME GetLocalTime();

private:
    void Load(double version, CArchive& ar);
    void LoadThumbnail(CArchive& ar);
    // Byte count + JPEG as the attachment, and the thumbnail of the picture.
    void SetPictureAttachment(const std::vector<uint8_t>& jpeg, const CImageBuffer& picture);

    std::vector<uint8_t> m_attachment;
    std::string m_author;
    SYSTEMTIME m_time{};
    CAnoArea m_area;
    // Boxed: the image buffer has no assignment of its own.
    std::unique_ptr<CImageBuffer> m_thumbnail;
    LOGFONTA m_font{};
    COLORREF m_color = 0;
    std::string m_text;
    int32_t m_kind = kAnoKindText;
};
