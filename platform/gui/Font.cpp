/*
 * Turns a stored LOGFONT record into a Qt font and builds such records from parts. The create
 * methods only fill and keep the record. ToQFont reads it each time, mapping the face through
 * MapFaceName and turning the height, weight, style and width fields into Qt settings. Face names
 * may arrive as UTF-8 or as code page 932 bytes, so the mapping table holds both forms of each
 * known face.
 */
#include "platform/gui/Font.h"

#include <QFontMetricsF>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {

// One known face: two byte forms of its name and the installed family used for it.
struct FaceMapping {
    const char* utf8;
    const char* cp932;
    const char* family;
};

// The original's Japanese faces, as UTF-8 and as the code page 932 bytes that stored
// LOGFONT records carry.
const FaceMapping kFaces[] = {
    {"ＭＳ ゴシック", "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", "IPAPGothic"},
    {"ＭＳ 明朝", "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9", "IPAPMincho"},
};

// Used for an empty face, for the listed user-interface faces and for names that do not decode as
// UTF-8.
constexpr const char* kDefaultFamily = "IPAPGothic";

bool IsAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string_view FaceOf(const LOGFONTA& lf)
{
    return std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
}

void SetFace(LOGFONTA& lf, std::string_view face)
{
    // Zeroing first leaves the terminator and no bytes of an earlier name.
    std::memset(lf.lfFaceName, 0, LF_FACESIZE);
    // Cut at a whole UTF-8 character so the record never ends inside one.
    size_t n = std::min(face.size(), size_t(LF_FACESIZE - 1));
    // A byte of the form 10xxxxxx at the cut continues the character before it; stepping back
    // until the cut lands on a lead byte leaves that character out whole.
    while (n > 0 && n < face.size() && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(lf.lfFaceName, face.data(), n);
}

} // namespace

QString CFont::MapFaceName(std::string_view face)
{
    for (const FaceMapping& m : kFaces) {
        // Both forms are compared, so names typed as UTF-8 and names read from archived records
        // find the same family.
        if (face == m.utf8 || face == m.cp932)
            return QString::fromLatin1(m.family);
    }
    if (face.empty())
        return QString::fromLatin1(kDefaultFamily);
    if (IsAscii(face)) {
        // The platform's Western user-interface faces have no Japanese glyphs; our default
        // Gothic carries both scripts.
        static const char* const kUiFaces[] = {"MS Sans Serif", "MS Shell Dlg", "System", "Tahoma",
                                               "MS UI Gothic", "Arial"};
        for (const char* ui : kUiFaces) {
            if (QString::fromLatin1(face.data(), qsizetype(face.size())).compare(QLatin1String(ui), Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(kDefaultFamily);
        }
        // Other ASCII names go to Qt unchanged.
        return QString::fromLatin1(face.data(), qsizetype(face.size()));
    }
    // Stateless, so hasError covers this name alone; bytes that do not decode fall back to the
    // default family.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8(QByteArrayView(face.data(), qsizetype(face.size())));
    if (!utf8.hasError())
        return name;
    return QString::fromLatin1(kDefaultFamily);
}

bool CFont::CreateFontIndirect(const LOGFONTA& lf)
{
    // No system object is made, so this always returns true with the record kept as given.
    m_logFont = lf;
    MarkCreated();
    return true;
}

bool CFont::CreateFont(int height, int weight, std::string_view faceUtf8, bool italic, bool underline)
{
    // Fields not set here stay zero.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    SetFace(lf, faceUtf8);
    return CreateFontIndirect(lf);
}

bool CFont::CreatePointFont(int pointSize10, std::string_view faceUtf8, int dpiY)
{
    // Rounds to the nearest pixel: 120 tenths at 96 dpi gives (11520 + 360) / 720 = 16, so the
    // height is -16, a 16-pixel em.
    const int height = -static_cast<int>((static_cast<long long>(pointSize10) * dpiY + 360) / 720);
    return CreateFont(height, FW_NORMAL, faceUtf8);
}

QFont CFont::ToQFont() const
{
    QFont font(MapFaceName(FaceOf(m_logFont)));
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    const LONG weight = m_logFont.lfWeight == 0 ? FW_NORMAL : m_logFont.lfWeight;
    // Zero weight means normal weight; the clamp keeps it in the 1 to 1000 range QFont weights
    // take.
    font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(weight, 1, 1000)));
    font.setItalic(m_logFont.lfItalic != 0);
    font.setUnderline(m_logFont.lfUnderline != 0);
    font.setStrikeOut(m_logFont.lfStrikeOut != 0);

    LONG height = m_logFont.lfHeight;
    if (height == 0)
        height = -12; // the platform's default size for a zero height
    if (height < 0) {
        font.setPixelSize(std::max<LONG>(1, -height));
    } else {
        // A positive height is the whole cell; scale the em size so ascent + descent fit it.
        font.setPixelSize(std::max<LONG>(1, height));
        // Example: height 20 set as the em measures a 23-pixel cell, so the em becomes 20 * 20 /
        // 23 = 17, bringing the cell back toward 20.
        const qreal cell = QFontMetricsF(font).height();
        if (cell > 0)
            font.setPixelSize(std::max(1, static_cast<int>(height * height / cell)));
    }
    if (m_logFont.lfWidth > 0) {
        const qreal average = QFontMetricsF(font).averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(static_cast<int>(100.0 * m_logFont.lfWidth / average), 1, 4000));
    }
    return font;
}
