/*
 * Lays out and paints annotations on a device context. GetAnoItemParts places the picture part
 * (sound icon or scaled thumbnail) and the caption box inside the area's bounds. DrawAnoItemPrint
 * measures the caption in the item's font scaled to the device resolution and grows the caption
 * box. It then paints through DrawAnoAttachment and DrawText, or only reports the rectangle when
 * layoutOnly is set. Area outlines and hit regions map the area's shape onto a target rectangle.
 * Every pen, brush and font selected into the context is selected back out before returning.
 */
#include "core/app/AnoItemDraw.h"

#include <algorithm>
#include <vector>

#include <QPainterPath>
#include <QRegion>

#include "core/format/AnoImageCodec.h"
#include "platform/gui/Brush.h"
#include "platform/gui/DC.h"
#include "platform/gui/DibPaint.h"
#include "platform/gui/Font.h"
#include "platform/gui/GdiConst.h"
#include "platform/gui/Pen.h"
#include "platform/gui/Rgn.h"

namespace {

// Bounding box of both rectangles with no emptiness check, so a zero-height rectangle still widens
// the result.
RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Paints a bottom-up or top-down B, G, R picture into `dest`.
void PaintPicture(CDC& dc, const CImageBuffer& picture, const RECT& dest)
{
    const CImageBuffer* source = &picture;
    CImageBuffer converted;
    // Anything other than filled 24-bit BGR is converted into a fresh heap buffer, copying width x
    // 3 bytes per row so each row follows the new buffer's own layout.
    if (picture.GetImageType() != kImageTypeBgr24 || !picture.GetBits()) {
        CImageBuffer copy(picture);
        if (!copy.ConvertToBitCount(24) || copy.GetImageType() != kImageTypeBgr24)
            return;
        if (!converted.Create(kStorageHeap, copy.GetSize(), kImageTypeBgr24, copy.GetBottomUp()))
            return;
        for (int y = 0; y < copy.GetHeight(); ++y)
            std::copy_n(copy.GetRowPointer(y), size_t(copy.GetWidth()) * 3, converted.GetRowPointer(y));
        source = &converted;
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = source->GetWidth();
    // A negative DIB height marks top-down rows, so the row order of the buffer is kept as it is.
    header.biHeight = source->GetBottomUp() ? source->GetHeight() : -source->GetHeight();
    header.biPlanes = 1;
    header.biBitCount = 24;
    DibView view;
    view.header = &header;
    view.bits = source->GetBits();
    view.bitsSize = static_cast<size_t>(source->GetImageSize());
    // The whole picture is the source rectangle, stretched into `dest`.
    PaintDib(dc, dest, RECT{0, 0, source->GetWidth(), source->GetHeight()}, view);
}

// The sound icon: a small loudspeaker in the caption colour.
void DrawSoundIcon(CDC& dc, const RECT& r, COLORREF color)
{
    CBrush brush(color);
    CPen pen(PS_SOLID, 1, color);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    // Corners are in eighths of the box: at 24 x 24 the body spans x 3 to 15 and the two lines run
    // from x 18 to 21.
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    const POINT body[] = {{r.left + w / 8, r.top + h * 3 / 8}, {r.left + w * 3 / 8, r.top + h * 3 / 8},
                          {r.left + w * 5 / 8, r.top + h / 8},  {r.left + w * 5 / 8, r.top + h * 7 / 8},
                          {r.left + w * 3 / 8, r.top + h * 5 / 8}, {r.left + w / 8, r.top + h * 5 / 8}};
    dc.Polygon(body, 6);
    dc.MoveTo(r.left + w * 3 / 4, r.top + h / 4);
    dc.LineTo(r.left + w * 7 / 8, r.top + h / 8);
    dc.MoveTo(r.left + w * 3 / 4, r.top + h * 3 / 4);
    dc.LineTo(r.left + w * 7 / 8, r.top + h * 7 / 8);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

} // namespace

void DrawAnoPolyline(CDC& dc, const CAnoPointArray& points, const RECT& target)
{
    std::vector<POINT> mapped;
    // Nothing is drawn when no point maps; the line is left open, and the first point is not
    // repeated at the end.
    if (points.MapToRect(mapped, target) == 0)
        return;
    dc.MoveTo(mapped[0]);
    for (size_t i = 1; i < mapped.size(); ++i)
        dc.LineTo(mapped[i]);
}

void DrawAnoArea(CDC& dc, const CAnoArea& area, COLORREF color, int dpi)
{
    if (dpi == 0)
        dpi = dc.GetDeviceCaps(LOGPIXELSX);
    // Pen width is 3 pixels at 96 dpi and 9 at 300; below 32 dpi the division gives 0, so the
    // width is held at 1.
    CPen pen(PS_SOLID, std::max(1, dpi * 3 / 96), color);
    CPen* oldPen = dc.SelectObject(&pen);
    // The null brush keeps closed shapes unfilled, so only the outline shows over the picture.
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    const RECT& b = area.GetRect();
    switch (area.GetShape()) {
    case kAnoShapeRect: dc.Rectangle(b); break;
    case kAnoShapeRoundRect: dc.RoundRect(b.left, b.top, b.right, b.bottom, area.GetCornerSize(), area.GetCornerSize()); break;
    case kAnoShapeEllipse: dc.Ellipse(b); break;
    case kAnoShapePolygon: DrawAnoPolyline(dc, area.GetPoints(), b); break;
    default: break;
    }
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

bool CreateAnoPolygonRegion(const CAnoPointArray& points, const RECT& target, CRgn& region)
{
    std::vector<POINT> mapped;
    // A polygon region needs at least three corners; fewer mapped points give no region.
    if (points.MapToRect(mapped, target) < 3)
        return false;
    return region.CreatePolygonRgn(mapped.data(), static_cast<int>(mapped.size()));
}

bool CreateAnoAreaRegion(const CAnoArea& area, const RECT& t, CRgn& region)
{
    switch (area.GetShape()) {
    case kAnoShapeRect:
        return region.CreateRectRgnIndirect(t);
    case kAnoShapeRoundRect: {
        // The corner comes from the target's size, not from the area's corner value. For 90 x 60
        // the corner is 20 and each radius is 10. The rounded path is flattened to a polygon for
        // the region.
        const LONG corner = std::min(t.right - t.left, t.bottom - t.top) / 3;
        QPainterPath path;
        path.addRoundedRect(QRectF(t.left, t.top, t.right - t.left, t.bottom - t.top), corner / 2.0, corner / 2.0);
        region.SetFromRegion(QRegion(path.toFillPolygon().toPolygon()));
        return true;
    }
    case kAnoShapeEllipse:
        return region.CreateEllipticRgn(t.left, t.top, t.right, t.bottom);
    case kAnoShapePolygon:
        return CreateAnoPolygonRegion(area.GetPoints(), t, region);
    default:
        return false;
    }
}

AnoItemParts GetAnoItemParts(const CAnoItem& item, int dpi, const RECT* bounding, const RECT& b)
{
    if (dpi <= 0)
        dpi = 96;
    // Default layout: a zero-height picture strip across the top of `b`, with the caption filling
    // `b`.
    AnoItemParts parts{RECT{b.left, b.top, b.right, b.top}, b};
    const CImageBuffer& thumb = item.GetThumbnail();
    if (item.GetKind() == kAnoKindSound) {
        // The icon is 24 pixels square at 96 dpi (75 at 300), and the caption starts 4/96 inch to
        // its right.
        const LONG icon = dpi * 24 / 96;
        parts.picture = RECT{b.left, b.top, b.left + icon, b.top + icon};
        parts.caption.left = parts.picture.right + dpi * 4 / 96;
    } else if (item.GetKind() == kAnoKindImage && thumb.IsValid()) {
        LONG w = thumb.GetWidth() * dpi / 96, h = thumb.GetHeight() * dpi / 96;
        if (bounding) {
            // The thumbnail is fitted, up or down, into 4/6 of the space from b's top-left to the
            // bounding cell's bottom-right. A 160 x 120 thumbnail with 400 x 150 available is
            // scaled by 1.25 to 200 x 150.
            const LONG availW = (bounding->right - b.left) * 4 / 6, availH = (bounding->bottom - b.top) * 4 / 6;
            if (w > 0 && h > 0 && availW > 0 && availH > 0) {
                const double s = std::min(double(availW) / w, double(availH) / h);
                w = std::max<LONG>(1, LONG(w * s));
                h = std::max<LONG>(1, LONG(h * s));
            }
        }
        parts.picture = RECT{b.left, b.top, b.left + w, b.top + h};
        parts.caption.top = parts.picture.bottom;
    }
    return parts;
}

void DrawAnoAttachment(CDC& dc, const CAnoItem& item, const RECT& picture, UINT flags)
{
    if (item.GetKind() == kAnoKindSound) {
        DrawSoundIcon(dc, picture, item.GetColor());
    } else if (item.GetKind() == kAnoKindImage && !picture.IsEmpty()) {
        const CImageBuffer& thumb = item.GetThumbnail();
        CImageBuffer full;
        // Full quality uses the attached picture only when it loads and fits into 640 x 480;
        // otherwise the thumbnail is drawn.
        if ((flags & kAnoDrawFullQuality) && item.GetImage(full) && FitPicture(full, SIZE{640, 480}))
            PaintPicture(dc, full, picture);
        else if (thumb.IsValid())
            PaintPicture(dc, thumb, picture);
    }
}

void DrawAnoItemPrint(CDC& dc, const CAnoItem& item, int dpi, const RECT* bounding, RECT& rect, UINT flags,
                      bool layoutOnly)
{
    if (dpi <= 0)
        dpi = 96;
    const RECT b = rect;
    const AnoItemParts parts = GetAnoItemParts(item, dpi, bounding, b);
    const RECT picture = parts.picture;
    RECT caption = parts.caption;

    LOGFONTA lf = item.GetFont();
    // The font height is kept in 96-dpi units and scaled here, so -12 becomes -37 at 300 dpi.
    lf.lfHeight = lf.lfHeight * dpi / 96;
    CFont font;
    font.CreateFontIndirect(lf);
    CFont* oldFont = dc.SelectObject(&font);
    std::string text = item.GetCaptionText();
    if (text.empty())
        text.push_back(' ');
    const UINT format = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX;
    RECT measured = caption;
    // DT_CALCRECT only measures, word-wrapping to the caption box's width.
    dc.DrawText(text, &measured, format | DT_CALCRECT);
    if (bounding) {
        // In a page cell the caption reaches at least the area's right edge but never past the
        // cell, and runs to the cell's bottom.
        measured.right = std::min(std::max(measured.right, b.right), bounding->right);
        measured.bottom = bounding->bottom;
    } else {
        measured.right = std::max(measured.right, b.right);
        measured.bottom = std::max(measured.bottom, b.bottom);
    }
    caption = measured;

    RECT result = Union(picture, caption);
    // When the union is empty, the zero-height strip at the top of `b` is reported instead.
    if (result.IsEmpty())
        result = RECT{b.left, b.top, b.right, b.top};

    if (!layoutOnly) {
        if (!(flags & kAnoDrawNoAttachment))
            DrawAnoAttachment(dc, item, picture, flags);
        const COLORREF oldColor = dc.SetTextColor(item.GetColor());
        const int oldMode = dc.SetBkMode(TRANSPARENT);
        RECT drawRect = caption;
        dc.DrawText(text, &drawRect, format);
        dc.SetBkMode(oldMode);
        dc.SetTextColor(oldColor);
    }
    // The font is released in both modes, because measuring also selected it.
    dc.SelectObject(oldFont);
    rect = result;
}
