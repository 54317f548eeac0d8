/*
 * Drawing helpers that work on the Qt painter and target image behind a CDC. Each maps its logical
 * rectangle to device pixels with DeviceRect, then draws with an identity world transform inside
 * save and restore. That keeps coordinates from being transformed twice and keeps the caller's
 * painter state. DrawTextFitted measures through DrawTextSafe with DT_CALCRECT before drawing;
 * GetTextWidth measures on a throwaway 1 x 1 image.
 */
#include "media/draw/DrawHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>

#include "media/draw/ColorScheme.h"
#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"

namespace {

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRect DeviceRect(const CDC& dc, RECT r)
{
    dc.LPtoDP(&r);
    // Normalize swaps edges so a mapping that flips an axis still gives a QRect of positive size.
    r.Normalize();
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

void DrawSelectionDither(CDC& dc, const RECT& rect, COLORREF highlight)
{
    QPainter* p = dc.GetPainter();
    if (!p)
        return;
    // Rows 0x55 and 0xAA: the pattern's 0 bits (where x + y is even) take the highlight colour,
    // the others keep what is there.
    QImage pattern(8, 8, QImage::Format_ARGB32_Premultiplied);
    pattern.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x + y) % 2 == 0)
                pattern.setPixelColor(x, y, ToQColor(highlight));
    const QRect d = DeviceRect(dc, rect);
    p->save();
    p->setWorldTransform(QTransform());
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Brush origin 0,0 ties the checker to device pixels, so fills of neighbouring rectangles line
    // up.
    p->setBrushOrigin(0, 0);
    p->fillRect(d, QBrush(pattern));
    p->restore();
}

void DrawSelectionDither(CDC& dc, const RECT& rect)
{
    DrawSelectionDither(dc, rect, GetSysColor(COLOR_HIGHLIGHT));
}

BOOL DrawImageDisabled(CDC& dc, const RECT& rect, COLORREF face, COLORREF highlight, COLORREF shadow)
{
    const QImage* target = dc.GetTargetImage();
    QPainter* p = dc.GetPainter();
    if (!target || !p)
        return FALSE;
    const QRect d = DeviceRect(dc, rect).intersected(target->rect());
    if (d.isEmpty())
        return FALSE;
    // Colours are compared with the alpha byte masked off, both for the two reference colours and
    // for each target pixel.
    const QRgb faceRgb = ToQColor(face).rgb() & 0xFFFFFF, hiRgb = ToQColor(highlight).rgb() & 0xFFFFFF;
    std::vector<QPoint> shape;
    for (int y = d.top(); y <= d.bottom(); ++y)
        for (int x = d.left(); x <= d.right(); ++x) {
            const QRgb c = target->pixel(x, y) & 0xFFFFFF;
            if (c != faceRgb && c != hiRgb)
                shape.emplace_back(x, y);
        }
    p->save();
    p->setWorldTransform(QTransform());
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(d, ToQColor(face));
    p->setPen(QPen(ToQColor(highlight), 0));
    for (const QPoint& pt : shape)
        p->drawPoint(pt + QPoint(1, 1));
    p->setPen(QPen(ToQColor(shadow), 0));
    for (const QPoint& pt : shape)
        p->drawPoint(pt);
    p->restore();
    return TRUE;
}

BOOL DrawTextSafe(CDC& dc, std::string_view text, RECT& rect, UINT format)
{
    dc.DrawText(text, &rect, format);
    return rect.top < rect.bottom ? TRUE : FALSE;
}

BOOL DrawTextFitted(CDC& dc, int resolution, std::string_view text, const RECT& rect, UINT format,
                    const LOGFONTA* font)
{
    if (!font)
        return FALSE;
    // Height and step scale with resolution; resolution 192 with lfHeight -12 gives h 24 and step
    // 2.
    const int step = std::max(1, resolution / 96);
    int h = resolution * std::abs(font->lfHeight) / 96;
    if (h <= 1)
        return TRUE;
    const int sign = font->lfHeight < 0 ? -1 : 1;
    LONG needed = rect.bottom;
    std::unique_ptr<CFont> current;
    for (;;) {
        LOGFONTA lf = *font;
        lf.lfHeight = sign * h;
        current = std::make_unique<CFont>();
        current->CreateFontIndirect(lf);
        CSelectFont select(dc, current.get());
        RECT measured = rect;
        if (DrawTextSafe(dc, text, measured, format | DT_CALCRECT)) {
            needed = rect.top + measured.Height();
            if (h == 1 || rect.bottom >= needed)
                break;
            // When the text needs over twice the box height, halving reaches a fitting size faster
            // than single steps.
            if (2 * rect.Height() < measured.Height())
                h /= 2;
            else
                h -= step;
        } else {
            // A zero-height measurement gives up; an inverted one retries at half the height.
            if (measured.bottom >= measured.top)
                return TRUE; // nothing measurable: give up without drawing
            h /= 2;
        }
        if (h <= 1)
            return TRUE;
    }
    // The last font made in the loop is the one that fit; it is selected again because the loop's
    // selection ended with its scope.
    CSelectFont select(dc, current.get());
    RECT target{rect.left, rect.top, rect.right, needed};
    DrawTextSafe(dc, text, target, format);
    return TRUE;
}

int GetTextWidth(CFont* font, std::string_view text)
{
    QImage image(1, 1, QImage::Format_RGB32);
    CDC dc(&image);
    CSelectFont select(dc, font);
    RECT r{0, 0, 0, 0};
    dc.DrawText(text, &r, DT_CALCRECT | DT_NOPREFIX);
    return r.right - r.left;
}
