/*
 * Asks the user for a font, and after it optionally a colour, and turns the Qt answer back into a
 * LOGFONT record. AskFont uses a replaceable service when one is set. Otherwise it builds the
 * starting Qt font through CFont from the request's record and converts the chosen one back with
 * LogFontFromQFont.
 */
#include "platform/gui/FontDialog.h"

#include "platform/gui/Font.h"

#include <QColorDialog>
#include <QFontDialog>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

FontDialogService& Service()
{
    static FontDialogService service;
    return service;
}

} // namespace

FontDialogService SetFontDialogService(FontDialogService service)
{
    return std::exchange(Service(), std::move(service));
}

LOGFONTA LogFontFromQFont(const QFont& font)
{
    LOGFONTA lf{};
    // A font given in points has no pixel size, so 12 points become 12 * 96 / 72 = 16 pixels and
    // lfHeight -16.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : std::max(1, qRound(font.pointSizeF() * 96.0 / 72.0));
    lf.lfHeight = -pixels;
    lf.lfWeight = std::clamp(int(font.weight()), 1, 1000);
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    const QByteArray face = font.family().toUtf8();
    // Cut at a whole UTF-8 character.
    size_t n = std::min<size_t>(size_t(face.size()), LF_FACESIZE - 1);
    // Steps back over UTF-8 continuation bytes so the cut never splits a character; the zeroed
    // record supplies the terminator.
    while (n > 0 && n < size_t(face.size()) && (static_cast<unsigned char>(face[qsizetype(n)]) & 0xC0) == 0x80)
        --n;
    std::memcpy(lf.lfFaceName, face.constData(), n);
    return lf;
}

std::optional<FontDialogAnswer> AskFont(const FontDialogRequest& request)
{
    if (Service())
        return Service()(request);
    CFont initial;
    initial.CreateFontIndirect(request.font);
    bool ok = false;
    // ok stays false when the user cancels.
    const QFont chosen = QFontDialog::getFont(&ok, initial.ToQFont(), request.parent);
    if (!ok)
        return std::nullopt;
    FontDialogAnswer answer{LogFontFromQFont(chosen), request.color};
    // What the question does not show stays as it was.
    answer.font.lfCharSet = request.font.lfCharSet;
    answer.font.lfOutPrecision = request.font.lfOutPrecision;
    answer.font.lfClipPrecision = request.font.lfClipPrecision;
    answer.font.lfQuality = request.font.lfQuality;
    answer.font.lfPitchAndFamily = request.font.lfPitchAndFamily;
    // Without a colour to offer, answer.color keeps the requested value.
    if (request.color != kNoColor) {
        const COLORREF c = request.color;
        const QColor picked = QColorDialog::getColor(QColor(GetRValue(c), GetGValue(c), GetBValue(c)), request.parent);
        // An invalid colour means the colour question was cancelled.
        if (picked.isValid())
            answer.color = RGB(picked.red(), picked.green(), picked.blue());
    }
    return answer;
}
