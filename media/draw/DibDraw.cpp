/*
 * Draws CDib pictures through one core routine. DrawDib either hands the picture to
 * DrawDibOnPaletteDevice or paints its parts through PaintDib. The resampled variants cut and
 * stretch the source, then feed the result back to DrawDib. The palette path converts the visible
 * part and calls DrawDib with noConversion, so it cannot come back to itself.
 */
#include "media/draw/DibDraw.h"

#include "media/image/Dib.h"
#include "platform/gui/DC.h"
#include "platform/gui/DibPaint.h"
#include "platform/gui/DrawGuards.h"

DibView MakeDibView(const CDib& dib)
{
    DibView v;
    v.header = &dib.GetHeader();
    // An empty colour table gives a null pointer with size zero rather than a pointer into an
    // empty vector.
    v.colors = dib.GetColorData().empty() ? nullptr : dib.GetColorData().data();
    v.colorsSize = dib.GetColorData().size() * sizeof(RGBQUAD);
    v.bits = dib.GetBits();
    v.bitsSize = dib.GetBitsSize();
    return v;
}

namespace {

int DeviceBits(const CDC& dc)
{
    return dc.GetDeviceCaps(BITSPIXEL);
}

} // namespace

BOOL DrawDib(CDC& dc, const CDib& dib, const RECT& source, const RECT& destination, const CRgn* clip,
             bool noConversion)
{
    if (!dib.IsValid() || !dc.IsValid())
        return FALSE;
    const int bits = DeviceBits(dc);
    // Example: a 24-bit picture on an 8-bit device takes the palette path; an 8-bit picture on the
    // same device does not, since 8 is not fewer than 8.
    if (!noConversion && bits <= 8 && bits < dib.GetBitCount())
        return DrawDibOnPaletteDevice(dc, dib, source, destination);
    // The clip is ANDed into the context's existing clip; RestoreDC undoes that, so the caller's
    // clip survives the call.
    const int saved = dc.SaveDC();
    if (clip)
        dc.SelectClipRgn(clip, RGN_AND);
    const BOOL ok = PaintDib(dc, destination, source, MakeDibView(dib), SRCCOPY) ? TRUE : FALSE;
    dc.RestoreDC(saved);
    return ok;
}

BOOL DrawDibAll(CDC& dc, const CDib& dib)
{
    const SIZE s = dib.GetSize();
    const RECT r{0, 0, s.cx, s.cy};
    return DrawDib(dc, dib, r, r);
}

namespace {

BOOL DrawResampled(CDC& dc, const CDib& dib, const RECT& source, const RECT& destination,
                   const CRgn* clip, bool bicubic)
{
    if (!dib.IsValid() || dib.GetBitCount() != 24)
        return FALSE;
    if (source.Width() == 1 && source.Height() == 1) {
        const COLORREF c = dib.GetPixel(source.left, source.top);
        // kDibNoPixel from GetPixel fails the draw rather than being used as a fill colour.
        if (c == kDibNoPixel)
            return FALSE;
        dc.FillSolidRect(destination, c);
        return TRUE;
    }
    if (source.Width() == destination.Width() && source.Height() == destination.Height())
        return DrawDib(dc, dib, source, destination, clip);
    CDib part, scaled;
    const RECT whole{0, 0, source.Width(), source.Height()};
    const CDib* from = &dib;
    // Only a source that is not the whole picture is copied into part first; the whole picture is
    // scaled directly.
    if (source != RECT{0, 0, dib.GetSize().cx, dib.GetSize().cy}) {
        if (!part.CreateFromRect(dib, whole, source))
            return FALSE;
        from = &part;
    }
    // Destination sizes may be negative; the scaled picture takes their absolute values while
    // DrawDib still receives the original destination.
    const SIZE size{destination.Width() < 0 ? -destination.Width() : destination.Width(),
                    destination.Height() < 0 ? -destination.Height() : destination.Height()};
    if (size.cx == 0 || size.cy == 0)
        return FALSE;
    const BOOL ok = bicubic ? from->StretchBicubic(scaled, size) : from->StretchAverage(scaled, size);
    if (!ok)
        return FALSE;
    return DrawDib(dc, scaled, RECT{0, 0, size.cx, size.cy}, destination, clip);
}

} // namespace

BOOL DrawDibBicubic(CDC& dc, const CDib& dib, const RECT& source, const RECT& destination, const CRgn* clip)
{
    return DrawResampled(dc, dib, source, destination, clip, true);
}

BOOL DrawDibAveraged(CDC& dc, const CDib& dib, const RECT& source, const RECT& destination, const CRgn* clip)
{
    return DrawResampled(dc, dib, source, destination, clip, false);
}

BOOL DrawDibOnPaletteDevice(CDC& dc, const CDib& dib, const RECT& source, const RECT& destination)
{
    RECT clipBox;
    dc.GetClipBox(&clipBox);
    const RECT visible = IntersectRects(destination, clipBox);
    if (visible.IsEmpty() || destination.Width() <= 0 || destination.Height() <= 0)
        return FALSE;
    // The matching part of the source, by proportion.
    const auto scaleX = [&](LONG x) {
        // Maps a destination x back into the source. Example: source 0..100 over destination
        // 10..60, x 35 gives 0 + 25 * 100 / 50 = 50. The 64-bit product keeps large sizes from
        // overflowing.
        return static_cast<LONG>(source.left + static_cast<int64_t>(x - destination.left) * source.Width() / destination.Width());
    };
    const auto scaleY = [&](LONG y) {
        return static_cast<LONG>(source.top + static_cast<int64_t>(y - destination.top) * source.Height() / destination.Height());
    };
    RECT part{scaleX(visible.left), scaleY(visible.top), scaleX(visible.right), scaleY(visible.bottom)};
    // A visible strip thinner than one source pixel rounds to an empty part, so one source pixel
    // is taken instead.
    if (part.IsEmpty())
        part = RECT{part.left, part.top, part.left + 1, part.top + 1};
    CDib cut;
    if (!cut.CreateFromRect(dib, RECT{0, 0, visible.Width(), visible.Height()}, part))
        return FALSE;
    const int bits = DeviceBits(dc);
    CDib converted;
    // Only 1-bit devices and 24-bit pictures on 8-bit devices are converted; any other case, such
    // as a 4-bit device, returns FALSE without drawing.
    if (bits == 1) {
        if (!cut.ConvertToMonochrome(converted))
            return FALSE;
    } else if (bits == 8 && cut.GetBitCount() == 24) {
        if (!cut.ConvertToAppPalette(converted))
            return FALSE;
    } else {
        return FALSE;
    }
    const RECT all{0, 0, visible.Width(), visible.Height()};
    return DrawDib(dc, converted, all, visible, nullptr, true);
}
