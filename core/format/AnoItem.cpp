/*
 * Builds, edits, stores and reads one annotation item: its kind, area, text, author, timestamp,
 * font, colour, attachment bytes and thumbnail. The content setters clear the previous content
 * first and then fill in the kind and the attachment. An image item's attachment is a
 * little-endian 32-bit count followed by one JPEG stream, and SetPictureAttachment makes the
 * thumbnail from the same picture. Serialize hands storing to StoreTo and loading to Load, which
 * walk the same field order; Load reads each later field only past its version threshold. Load
 * throws when an image block or a thumbnail stream does not fill its stored length exactly, so a
 * count read wrong never lets the fields behind it be read from the wrong bytes.
 */
#include "core/format/AnoItem.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/format/AnoImageCodec.h"
#include "core/format/PvxFormat.h"
#include "media/util/DateTimeUtils.h"
#include "media/image/DibConvert.h"
#include "media/image/ImageLimits.h"
#include "media/sound/WaveRiff.h"
#include "platform/archive/Archive.h"
#include "platform/archive/File.h"
#include "platform/archive/MemFile.h"
#include "platform/system/CheckedRead.h"
#include "platform/system/CodePage.h"

namespace {

// The file name of a path without folder and extension (either separator counts, since
// stored names may come from the original platform).
std::string BaseName(const std::string& path)
{
    // Either separator counts: for "C:\dir/photo.jpg" the last one is the '/', leaving
    // "photo.jpg".
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // The dot > 0 test keeps a leading-dot name such as ".wav" whole instead of emptying it, while
    // "photo.jpg" becomes "photo".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// Returns false when the file can't be opened, is longer than 0x7FFFFFFF bytes, reads short or
// throws a CException.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    try {
        const ULONGLONG length = file.GetLength();
        // The limit keeps the length within the UINT passed to Read and within the positive int32
        // count that StoreTo writes for the attachment.
        if (length > 0x7FFFFFFF)
            return false;
        bytes.resize(static_cast<size_t>(length));
        // A short read gives false and leaves the vector sized but only partly filled;
        // SetSoundFile uses the bytes only on true.
        return file.Read(bytes.data(), static_cast<UINT>(length)) == length;
    } catch (const CException&) {
        return false;
    }
}

// An image item's attachment as the writer makes it: a 32-bit count and exactly that many bytes
// of one JPEG stream.
bool IsPictureBlock(std::span<const uint8_t> attachment)
{
    checked::ByteReader r(attachment);
    const auto count = r.I32();
    // The count must be positive and equal to the bytes after it, and those bytes must end exactly
    // at a JPEG end marker. For example, a 5004-byte block needs the count 5000 and an end marker
    // as its last byte. A block shorter than four bytes has no count and gives false.
    return count && *count > 0 && size_t(*count) == r.Remaining() && IsOneJpegStream(attachment.subspan(4));
}

// Years run from 1601 to 30827, and the day is checked against the month's length, with February
// gaining a day in leap years: 2024/02/29 passes, while 2023/02/29 and 1900/02/29 fail.
bool IsValidDateTime(int y, int mo, int d, int h, int mi, int s)
{
    if (y < 1601 || y > 30827 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59
        || s < 0 || s > 59)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int days = kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
    return d <= days;
}

// Returns 0 for Sunday, as wDayOfWeek counts. January and February count as months of the year
// before, so the leap day falls at that year's end. For 2024/01/01, y becomes 2023, and (2023 +
// 505 - 20 + 5 + 0 + 1) % 7 = 1, a Monday.
int DayOfWeek(int y, int m, int d)
{
    static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3)
        y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

} // namespace

// Every constructor creates a thumbnail buffer, so the methods that dereference m_thumbnail find
// one.
CAnoItem::CAnoItem() : m_thumbnail(std::make_unique<CImageBuffer>())
{
    SetDefaultFont();
}

// The item starts with no text or attachment and with the default font; the kind, author, time and
// area come from the arguments.
CAnoItem::CAnoItem(int32_t kind, const std::string& author, const SYSTEMTIME& time, const CAnoArea& area)
    : m_author(author), m_time(time), m_area(area), m_thumbnail(std::make_unique<CImageBuffer>()), m_kind(kind)
{
    ClearContent();
    SetDefaultFont();
}

// The thumbnail is copied into a buffer of its own rather than shared, so each item owns its own
// picture.
CAnoItem::CAnoItem(const CAnoItem& other)
    : m_attachment(other.m_attachment), m_author(other.m_author), m_time(other.m_time), m_area(other.m_area),
      m_thumbnail(std::make_unique<CImageBuffer>(other.GetThumbnail())), m_font(other.m_font),
      m_color(other.m_color), m_text(other.m_text), m_kind(other.m_kind)
{
}

// The copy is built before anything is assigned, so a throw while copying leaves this item as it
// was.
CAnoItem& CAnoItem::operator=(const CAnoItem& other)
{
    if (this != &other) {
        CAnoItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CAnoItem::~CAnoItem() = default;

// Only the content is reset; the kind, author, time, area and font stay. A thumbnail buffer is
// created if none exists.
void CAnoItem::ClearContent()
{
    m_text.clear();
    m_attachment.clear();
    if (m_thumbnail)
        m_thumbnail->Free();
    else
        m_thumbnail = std::make_unique<CImageBuffer>();
}

void CAnoItem::SetTextAnnotation(const std::string& text)
{
    ClearContent();
    m_kind = kAnoKindText;
    m_text = text;
}

// The file must read whole and parse as RIFF WAVE before anything changes, so a failing path
// leaves the item untouched. On success, the file name without folder or extension becomes the
// text.
bool CAnoItem::SetSoundFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || bytes.empty() || !ReadRiffWaveFromMemory(bytes))
        return false;
    ClearContent();
    m_kind = kAnoKindSound;
    m_text = BaseName(path);
    m_attachment = std::move(bytes);
    return true;
}

bool CAnoItem::LoadAttachmentFile(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    return LoadAttachment(file);
}

// Rewinds and reads the whole file into the attachment. An empty file returns true and keeps the
// current attachment. A file over 0xFFFFFFFF bytes, a short read or a CException gives false and
// also leaves the attachment unchanged.
bool CAnoItem::LoadAttachment(CFile& file)
{
    try {
        file.SeekToBegin();
        const ULONGLONG length = file.GetLength();
        if (length > 0xFFFFFFFFull)
            return false;
        if (length == 0)
            return true;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (file.Read(bytes.data(), static_cast<UINT>(length)) < length)
            return false;
        m_attachment = std::move(bytes);
        return true;
    } catch (const CException&) {
        return false;
    }
}

// The item becomes an image item even when the picture is invalid or fails to encode; it is then
// left with no text, attachment or thumbnail, and the call returns false.
bool CAnoItem::SetImage(const std::string& path, const CImageBuffer& picture)
{
    ClearContent();
    m_kind = kAnoKindImage;
    if (!picture.IsValid())
        return false;
    std::vector<uint8_t> jpeg;
    if (!EncodeDocumentJpeg(picture, kAnoImageQuality, jpeg))
        return false;
    m_text = BaseName(path);
    SetPictureAttachment(jpeg, picture);
    return true;
}

bool CAnoItem::GetImage(CImageBuffer& out) const
{
    out.Free();
    if (m_kind != kAnoKindImage || m_attachment.size() <= 4)
        return false;
    // Because the size is above 4, the four-byte count is present and U32 can be dereferenced. The
    // count, taken as int32, must be positive and no larger than the bytes after it; any bytes
    // past the count are ignored.
    const int32_t count = static_cast<int32_t>(*checked::ByteReader(m_attachment).U32());
    if (count <= 0 || size_t(count) > m_attachment.size() - 4)
        return false;
    return DecodeDocumentJpeg(std::span<const uint8_t>(m_attachment).subspan(4, size_t(count)), out);
}

bool CAnoItem::GetImageBitmap(CDib& out) const
{
    CImageBuffer picture;
    // The decoded picture is shrunk to fit 640 x 480 before it becomes a DIB.
    return GetImage(picture) && FitPicture(picture, kAnoImageBitmapLimit) && CreateDibFromImage(picture, out);
}

// Writes the content a user would export: the text bytes, the sound file's bytes, or the image's
// JPEG stream without its four-byte count. Empty content, any other kind, or a CException from
// Write gives false.
bool CAnoItem::ExportAttachment(CFile& file) const
{
    try {
        switch (m_kind) {
        case kAnoKindText:
            if (m_text.empty())
                return false;
            file.Write(m_text.data(), static_cast<UINT>(m_text.size()));
            return true;
        case kAnoKindSound:
            if (m_attachment.empty())
                return false;
            file.Write(m_attachment.data(), static_cast<UINT>(m_attachment.size()));
            return true;
        case kAnoKindImage:
            if (m_attachment.size() <= 4)
                return false;
            file.Write(m_attachment.data() + 4, static_cast<UINT>(m_attachment.size() - 4));
            return true;
        default:
            return false;
        }
    } catch (const CException&) {
        return false;
    }
}

void CAnoItem::SetDefaultFont()
{
    m_font = LOGFONTA{};
    m_font.lfHeight = -13; // 10 points at 96 dpi
    m_font.lfWeight = FW_NORMAL;
    m_font.lfCharSet = DEFAULT_CHARSET;
    // The face name is converted to code page 932; when the conversion gives nothing, the ASCII
    // name is used instead.
    const std::string face = Utf8ToCp932("ＭＳ Ｐゴシック").value_or("MS PGothic");
    // At most LF_FACESIZE - 1 characters are copied, so the zeroed last byte of the LOGFONTA stays
    // the terminator.
    std::strncpy(m_font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    m_color = 0;
}

// Gives the zero-padded form, e.g. 2024/03/05 09:07:00. StoreTo writes this text and Equals
// compares it, so items that differ only in milliseconds or weekday compare equal.
std::string CAnoItem::FormatTimeStamp() const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", m_time.wYear, m_time.wMonth, m_time.wDay,
                  m_time.wHour, m_time.wMinute, m_time.wSecond);
    return buf;
}

SYSTEMTIME CAnoItem::GetLocalTime()
{
    return GetCurrentSystemTime();
}

void CAnoItem::ParseTimeStamp(const std::string& text)
{
    ParseTimeStamp(text, GetLocalTime());
}

// The text is split on '(', ')', space, '/' and ':' and up to six numbers are taken; empty pieces
// from doubled separators are skipped. A piece that does not start with a number leaves from_chars
// at 0.
void CAnoItem::ParseTimeStamp(const std::string& text, const SYSTEMTIME& now)
{
    std::vector<int> pieces;
    size_t i = 0;
    while (i < text.size() && pieces.size() < 6) {
        const size_t end = text.find_first_of("() /:", i);
        const std::string_view piece(text.data() + i, (end == std::string::npos ? text.size() : end) - i);
        if (!piece.empty()) {
            int v = 0;
            std::from_chars(piece.data(), piece.data() + piece.size(), v);
            pieces.push_back(v);
        }
        if (end == std::string::npos)
            break;
        i = end + 1;
    }
    // A missing year, month, day, hour or minute comes from now, and a missing second is 0. For
    // example, "2024/03/05" gives that date at the current hour and minute.
    const int fallback[5] = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute};
    int f[6];
    for (int k = 0; k < 5; ++k)
        f[k] = k < int(pieces.size()) ? pieces[k] : fallback[k];
    f[5] = pieces.size() > 5 ? pieces[5] : 0;
    // Only a two-digit year is short for 20xx; 1999 stays 1999.
    if (f[0] >= 0 && f[0] <= 99)
        f[0] += 2000;
    // Any invalid result, such as month 13, replaces the whole time with now; parsed and current
    // fields are never mixed.
    if (!IsValidDateTime(f[0], f[1], f[2], f[3], f[4], f[5])) {
        m_time = now;
        return;
    }
    // The milliseconds are cleared and the weekday is recomputed from the date.
    m_time = SYSTEMTIME{};
    m_time.wYear = static_cast<WORD>(f[0]);
    m_time.wMonth = static_cast<WORD>(f[1]);
    m_time.wDay = static_cast<WORD>(f[2]);
    m_time.wHour = static_cast<WORD>(f[3]);
    m_time.wMinute = static_cast<WORD>(f[4]);
    m_time.wSecond = static_cast<WORD>(f[5]);
    m_time.wDayOfWeek = static_cast<WORD>(DayOfWeek(f[0], f[1], f[2]));
}

// The caption is the text, then a line break if there is text, then "( author  timestamp )". With
// no author it reads "(  2024/03/05 09:07:00 )".
std::string CAnoItem::GetCaptionText() const
{
    // The numeric date and time stand for the locale's short forms.
    std::string caption = m_text;
    if (!caption.empty())
        caption.append("\r\n");
    caption.append("( ");
    if (!m_author.empty())
        caption.append(m_author).append(" ");
    caption.append(" ").append(FormatTimeStamp()).append(" )");
    return caption;
}

// Scales the bounds by newWidth / oldWidth in 64 bits and keeps each side at least 2; an oldWidth
// of 0 or less changes nothing. For example, bounds 100,50-300,150 scaled from 2048 to 1024 give
// 50,25-150,75.
void CAnoItem::Rescale(int oldWidth, int newWidth, int limitWidth, int limitHeight)
{
    if (oldWidth <= 0)
        return;
    const RECT& b = m_area.GetRect();
    auto scale = [&](int64_t v) { return static_cast<LONG>(v * newWidth / oldWidth); };
    const LONG left = scale(b.left);
    const LONG top = scale(b.top);
    const LONG width = std::max<LONG>(2, scale(int64_t(b.right) - b.left));
    const LONG height = std::max<LONG>(2, scale(int64_t(b.bottom) - b.top));
    m_area.SetRect(RECT{left, top, static_cast<LONG>(int64_t(left) + width), static_cast<LONG>(int64_t(top) + height)});

    // Image items then fit their picture to the limit and re-encode it. A picture that fails to
    // decode, fit or encode keeps its old attachment and thumbnail.
    if (m_kind != kAnoKindImage)
        return;
    CImageBuffer picture;
    if (!GetImage(picture) || !FitPicture(picture, SIZE{limitWidth, limitHeight}))
        return;
    // Only the picture and its thumbnail change; the name and everything else stay.
    std::vector<uint8_t> jpeg;
    if (!EncodeDocumentJpeg(picture, kAnoImageQuality, jpeg))
        return;
    SetPictureAttachment(jpeg, picture);
}

// Lays out the block as a little-endian 32-bit count followed by the JPEG bytes, the form that
// GetImage and IsPictureBlock read. The thumbnail is then rebuilt from the picture, and it is left
// empty if that fails.
void CAnoItem::SetPictureAttachment(const std::vector<uint8_t>& jpeg, const CImageBuffer& picture)
{
    m_attachment.resize(4 + jpeg.size());
    const int32_t count = static_cast<int32_t>(jpeg.size());
    checked::PutU32LE(m_attachment.data(), static_cast<uint32_t>(count));
    std::memcpy(m_attachment.data() + 4, jpeg.data(), jpeg.size());
    MakeAnoThumbnail(picture, *m_thumbnail);
}

void CAnoItem::Serialize(double version, CArchive& ar)
{
    if (ar.IsStoring())
        StoreTo(version, ar);
    else
        Load(version, ar);
}

// Writes the fields in the order Load reads them. Every field but the thumbnail is written
// whatever the version, and a thumbnail that fails to serialize throws.
void CAnoItem::StoreTo(double version, CArchive& ar) const
{
    const RECT& b = m_area.GetRect();
    ar << m_kind << m_area.GetShape();
    ar << int32_t(b.left) << int32_t(b.top) << int32_t(b.right) << int32_t(b.bottom);
    ar << m_text << m_author << FormatTimeStamp();
    // An image item's stored block therefore holds two counts: this one for the whole attachment,
    // then its own count inside.
    ar << static_cast<int32_t>(m_attachment.size());
    ar.WriteBytes(m_attachment);
    // The LOGFONTA goes out as raw bytes, face name included.
    ar.Write(&m_font, sizeof m_font);
    ar << uint32_t(m_color);
    const auto& points = m_area.GetPoints().Points();
    ar.WriteCount(points.size());
    for (const POINT& p : points)
        ar << int32_t(p.x) << int32_t(p.y);
    if (version > pvx::kItemVersionThumbnail && !m_thumbnail->Serialize(ar))
        throw CArchiveException(CArchiveException::genericException);
}

// Versions up to kItemVersionKindShape store no kind or shape and load as a rectangle text item.
// Each later field is read only past its version threshold, and the fields not read get empty or
// default values.
void CAnoItem::Load(double version, CArchive& ar)
{
    int32_t kind = kAnoKindText;
    int32_t shape = kAnoShapeRect;
    if (version > pvx::kItemVersionKindShape)
        ar >> kind >> shape;
    RECT bounds;
    ar >> bounds.left >> bounds.top >> bounds.right >> bounds.bottom;
    m_kind = kind;
    m_area = CAnoArea(bounds, shape);
    ar >> m_text;
    m_author.clear();
    if (version > pvx::kItemVersionAuthor)
        ar >> m_author;
    // The timestamp text is parsed again; a text that doesn't parse becomes the current time.
    ParseTimeStamp(ar.ReadString());

    m_attachment.clear();
    if (version > pvx::kItemVersionAttachment) {
        // A count of 0 or less reads no bytes.
        int32_t count = 0;
        ar >> count;
        if (count > 0)
            m_attachment = ar.ReadBytes(static_cast<ULONGLONG>(count));
        // The writer stores an image item's picture as its count and exactly one JPEG stream. A
        // block that holds more or less is what a count read wrong leaves, and the fields behind
        // it would be read from the wrong bytes. A sound or file may carry bytes after its own
        // end, and is taken as it is.
        if (m_kind == kAnoKindImage && !m_attachment.empty() && !IsPictureBlock(m_attachment))
            throw CArchiveException(CArchiveException::genericException);
    }
    if (version > pvx::kItemVersionFont) {
        // The face name's last byte is forced to zero, so a stored name without a terminator stays
        // bounded.
        ar.ReadExact(&m_font, sizeof m_font);
        m_font.lfFaceName[LF_FACESIZE - 1] = '\0';
        uint32_t color = 0;
        ar >> color;
        m_color = color;
    } else {
        SetDefaultFont();
    }
    if (version > pvx::kItemVersionPoints) {
        // The 8 matches the bytes each point takes, two int32.
        const DWORD n = ar.ReadCount(8);
        std::vector<POINT> points(n);
        for (POINT& p : points)
            ar >> p.x >> p.y;
        m_area.SetPoints(CAnoPointArray(std::move(points)));
    }
    // The thumbnail is emptied first, so older versions and any thumbnail refused below leave
    // none.
    m_thumbnail->Free();
    if (version > pvx::kItemVersionThumbnail)
        LoadThumbnail(ar);
}

void CAnoItem::LoadThumbnail(CArchive& ar)
{
    // The archive form of the image buffer, read here so the picture size in the raw header
    // is checked against the bytes that are really there before anything is allocated.
    // Read only when there is one: a count of 0 or less stores none.
    int32_t n = 0;
    ar >> n;
    if (n <= 0)
        return;
    const std::vector<BYTE> raw = ar.ReadBytes(static_cast<ULONGLONG>(n));
    // The writer stores exactly one raw stream, whose header and counts say how long it is;
    // one that does not fill the block, or a block that ends inside it, is damage as for the
    // picture. A stream whose picture is refused below still lines up.
    if (CImageBuffer::RawStreamLength(raw) != static_cast<uint64_t>(n))
        throw CArchiveException(CArchiveException::genericException);
    checked::ByteReader header(raw);
    // The raw header gives the image type at byte 36 and the width and height at bytes 52 and 56.
    // A header too short for these gives no values, and the thumbnail stays empty.
    header.Skip(36);
    const auto type = header.I32();
    header.Skip(12);
    const auto width = header.I32();
    const auto height = header.I32();
    // No thumbnail is larger than the largest picture the programs take; it may be thinner
    // than the smallest one (a panorama's thumbnail is 120 x 1).
    if (!type || !width || !height || *width <= 0 || *height <= 0 || *width > kMaxImageExtent ||
        *height > kMaxImageExtent)
        return;
    // The claimed row size must fit height times into the block. For example, a 120 x 90 picture
    // with 360-byte rows needs 360 <= size / 90, that is at least 32400 bytes.
    const int64_t stride = CImageBuffer::CalcStride(*width, GetImageTypePixelBits(*type), false);
    // Compared by division: stride x height of a claimed size can pass 64 bits.
    if (stride <= 0 || stride > int64_t(raw.size()) / *height)
        return;
    try {
        // In plain memory: a mapping would hold a descriptor for every image annotation.
        CMemFile mem{std::span<const BYTE>(raw)};
        // A stream that LoadRaw refuses leaves no thumbnail. Its bytes were already consumed, so
        // the fields after it still line up.
        m_thumbnail->LoadRaw(mem, kStorageHeap, 0);
    } catch (const std::exception&) {
        m_thumbnail->Free();
    }
}

// Compares the timestamps as stored text, the fonts byte for byte, and the thumbnails by validity,
// size, type and pixels row by row. Only width times bytes-per-pixel of each row is compared, so
// any row padding is ignored, and two empty thumbnails count as equal.
bool CAnoItem::Equals(const CAnoItem& other) const
{
    if (m_attachment != other.m_attachment || m_author != other.m_author || FormatTimeStamp() != other.FormatTimeStamp()
        || !(m_area == other.m_area) || std::memcmp(&m_font, &other.m_font, sizeof m_font) != 0
        || m_color != other.m_color || m_text != other.m_text || m_kind != other.m_kind)
        return false;
    const CImageBuffer& a = *m_thumbnail;
    const CImageBuffer& b = *other.m_thumbnail;
    if (a.IsValid() != b.IsValid())
        return false;
    if (!a.IsValid())
        return true;
    if (a.GetSize() != b.GetSize() || a.GetImageType() != b.GetImageType())
        return false;
    const size_t rowBytes = size_t(a.GetWidth()) * a.GetBytesPerPixel();
    for (int y = 0; y < a.GetHeight(); ++y) {
        const uint8_t* ra = a.GetRowPointer(y);
        const uint8_t* rb = b.GetRowPointer(y);
        if (!ra || !rb || std::memcmp(ra, rb, rowBytes) != 0)
            return false;
    }
    return true;
}
