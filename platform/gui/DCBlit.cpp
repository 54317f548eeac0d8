// Block transfers and image drawing of the drawing context.
#include "platform/gui/DC.h"

namespace {

// Maps the four supported source raster ops to composition modes; any other op sets *ok false, and
// BlitImage then draws nothing.
QPainter::CompositionMode BlitComposition(DWORD rop, bool* ok)
{
    *ok = true;
    switch (rop) {
    case SRCCOPY: return QPainter::CompositionMode_Source;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    default: *ok = false; return QPainter::CompositionMode_Source;
    }
}

// Colour to monochrome: the source background colour becomes white, everything else black.
QImage ToMonochrome(const QImage& source, COLORREF background)
{
    // Converted to 32-bit RGB so each pixel is one QRgb; the comparison masks off the alpha byte.
    QImage out = source.convertToFormat(QImage::Format_RGB32);
    const QRgb bk = qRgb(GetRValue(background), GetGValue(background), GetBValue(background));
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = (row[x] & 0xFFFFFF) == (bk & 0xFFFFFF) ? 0xFFFFFFFF : 0xFF000000;
    }
    return out;
}

// Monochrome to colour: black takes the target's text colour, white its background colour.
QImage FromMonochrome(const QImage& source, COLORREF text, COLORREF background)
{
    QImage out = source.convertToFormat(QImage::Format_RGB32);
    const QRgb fg = qRgb(GetRValue(text), GetGValue(text), GetBValue(text));
    const QRgb bk = qRgb(GetRValue(background), GetGValue(background), GetBValue(background));
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = (row[x] & 0xFFFFFF) ? bk : fg;
    }
    return out;
}

} // namespace

void CDC::BlitImage(const QRectF& target, const QImage& image, const QRect& source, DWORD rop)
{
    bool ok = false;
    const QPainter::CompositionMode mode = BlitComposition(rop, &ok);
    if (!m_painter || !ok)
        return;
    m_painter->setCompositionMode(mode);
    m_painter->drawImage(target, image, source);
    // The mode is reset to SourceOver so that later drawing composites normally.
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool CDC::BitBlt(int x, int y, int width, int height, const CDC* source, int sx, int sy, DWORD rop)
{
    // Without a source, only the pattern and solid ops are routed to PatBlt; any other op with no
    // source reaches StretchBlt, which returns false.
    if (!source && (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY || rop == PATINVERT))
        return PatBlt(x, y, width, height, rop);
    return StretchBlt(x, y, width, height, source, sx, sy, width, height, rop);
}

bool CDC::StretchBlt(int x, int y, int width, int height, const CDC* source, int sx, int sy,
                     int sw, int sh, DWORD rop)
{
    if (!m_painter || !source)
        return false;
    const QImage* sourceImage = source->GetTargetImage();
    if (!sourceImage)
        return false;
    // The source rectangle goes through the source context's own mapping, because its image is in
    // device pixels; the destination stays logical, since this painter's transform maps it.
    RECT sr{sx, sy, sx + sw, sy + sh};
    source->LPtoDP(&sr);
    sr.Normalize();
    const QRect sourceRect(sr.left, sr.top, sr.Width(), sr.Height());
    // A source counts as monochrome only through a selected monochrome bitmap; an image device
    // always counts as colour.
    const bool sourceMono = source->m_bitmap && source->m_bitmap->IsMonochrome();
    const bool targetMono = m_bitmap && m_bitmap->IsMonochrome();
    QImage piece = sourceImage->copy(sourceRect);
    if (targetMono && !sourceMono)
        piece = ToMonochrome(piece, source->m_bkColor);
    else if (sourceMono && !targetMono)
        piece = FromMonochrome(piece, m_textColor, m_bkColor);
    // The copied piece is drawn whole, stretched to the destination. The result is true even when
    // BlitImage skips the op.
    BlitImage(QRectF(x, y, width, height), piece, piece.rect(), rop);
    return true;
}

void CDC::DrawImage(const RECT& dest, const QImage& image, const QRect& source, DWORD rop)
{
    // A null image is skipped. The source rectangle is in image pixels, and the destination in
    // logical units.
    if (image.isNull())
        return;
    BlitImage(QRectF(dest.left, dest.top, dest.Width(), dest.Height()), image, source, rop);
}
