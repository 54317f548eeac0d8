// The drawing context: the system's painting interface over QPainter. It keeps the selected
// pen, brush, font, palette, colours, modes, mapping and clip region itself so that
// selections can be undone exactly (the drawing guards rely on it). Coordinates are logical
// units; the mapping turns them into device pixels; clip regions are in device pixels.
// Lines exclude their end point and rectangles their right and bottom edge, as everywhere in
// the system. Paint only inside paint events, on images, or on printers.
#pragma once

#include "platform/gui/Bitmap.h"
#include "platform/gui/Brush.h"
#include "platform/gui/Font.h"
#include "platform/gui/GdiConst.h"
#include "platform/gui/Palette.h"
#include "platform/gui/Pen.h"
#include "platform/gui/Rgn.h"

#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class CDC {
public:
    // Draws through a painter that someone else began (a paint event, a print job).
    explicit CDC(QPainter* painter);
    // Begins and owns a painter on the device (an image, a printer, a PDF writer).
    explicit CDC(QPaintDevice* device);
    // A memory context: draws into the bitmap selected into it, nothing before that.
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    QPainter* GetPainter() const { return m_painter; }
    bool IsValid() const { return m_painter && m_painter->isActive(); }
    // A context that records into a saved page (the print-screen file) rather than drawing.
    virtual bool IsMetaFile() const { return false; }
    bool IsPrinting() const { return m_printing; }
    void SetPrinting(bool printing) { m_printing = printing; }

    // Selection; each returns what was selected before (never null once the context exists).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    CGdiObject* SelectStockObject(int index);
    static CGdiObject* GetStockObject(int index);
    CPen* GetCurrentPen() const { return m_pen; }
    CBrush* GetCurrentBrush() const { return m_brush; }
    CFont* GetCurrentFont() const { return m_font; }
    CBitmap* GetCurrentBitmap() const { return m_bitmap; }
    CPalette* SelectPalette(CPalette* palette, bool forceBackground);
    CPalette* GetCurrentPalette() const { return m_palette; }
    UINT RealizePalette() { return 0; }

    // Colours and modes.
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    int SetROP2(int rop);
    int GetROP2() const { return m_rop2; }

    // Mapping.
    int SetMapMode(int mode);
    int GetMapMode() const { return m_mapMode; }
    POINT SetWindowOrg(int x, int y);
    SIZE SetWindowExt(int cx, int cy);
    POINT SetViewportOrg(int x, int y);
    SIZE SetViewportExt(int cx, int cy);
    POINT GetWindowOrg() const { return m_windowOrg; }
    POINT GetViewportOrg() const { return m_viewportOrg; }
    void LPtoDP(POINT* points, int count = 1) const;
    void LPtoDP(RECT* rect) const;
    void DPtoLP(POINT* points, int count = 1) const;
    void DPtoLP(RECT* rect) const;

    // Clipping. Regions are in device pixels; rectangles of the Intersect/Exclude calls are logical.
    int SelectClipRgn(const CRgn* region) { return SelectClipRgn(region, RGN_COPY); }
    int SelectClipRgn(const CRgn* region, int mode);
    int IntersectClipRect(const RECT& rect);
    int ExcludeClipRect(const RECT& rect);
    // The clip box in logical units; without a clip region the whole device.
    int GetClipBox(RECT* rect) const;
    bool HasClipRegion() const { return m_clip.has_value(); }
    // The clip region in device pixels, when one is set.
    std::optional<QRegion> GetClipRegion() const { return m_clip; }

    // Whole-state save and restore; RestoreDC(-1) undoes the last SaveDC.
    int SaveDC();
    bool RestoreDC(int saved);

    // Lines and shapes in the selected pen and brush.
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    bool LineTo(int x, int y);
    bool LineTo(POINT p) { return LineTo(p.x, p.y); }
    POINT GetCurrentPosition() const { return m_position; }
    bool Polyline(const POINT* points, int count);
    bool Polygon(const POINT* points, int count);
    bool Rectangle(int left, int top, int right, int bottom);
    bool Rectangle(const RECT& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    bool Ellipse(int left, int top, int right, int bottom);
    bool Ellipse(const RECT& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
    bool RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    void FillRect(const RECT& rect, const CBrush* brush);
    void FillSolidRect(const RECT& rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) { FillSolidRect(RECT{x, y, x + cx, y + cy}, color); }
    void FrameRect(const RECT& rect, const CBrush* brush);
    void Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
    void InvertRect(const RECT& rect);
    void DrawFocusRect(const RECT& rect);
    bool FillRgn(const CRgn* region, const CBrush* brush);
    bool PatBlt(int x, int y, int width, int height, DWORD rop);
    COLORREF SetPixel(int x, int y, COLORREF color);
    bool SetPixelV(int x, int y, COLORREF color) { return SetPixel(x, y, color) != CLR_INVALID; }
    // The pixel's colour; CLR_INVALID outside the device or on devices that cannot be read back.
    COLORREF GetPixel(int x, int y) const;

    // Text in the selected font, text colour and background mode (texts are UTF-8).
    bool TextOut(int x, int y, std::string_view text);
    // Returns the height of the drawn text; with DT_CALCRECT measures into rect and draws nothing.
    int DrawText(std::string_view text, RECT* rect, UINT format);
    SIZE GetTextExtent(std::string_view text) const;
    bool GetTextMetrics(TEXTMETRIC* metrics) const;

    // Block transfers from another context holding an image (a memory context, an image).
    bool BitBlt(int x, int y, int width, int height, const CDC* source, int sx, int sy, DWORD rop);
    bool StretchBlt(int x, int y, int width, int height, const CDC* source, int sx, int sy,
                    int sw, int sh, DWORD rop);
    // Draws an image (top-down) scaled into the logical rectangle.
    void DrawImage(const RECT& dest, const QImage& image, const QRect& source, DWORD rop = SRCCOPY);

    virtual int GetDeviceCaps(int index) const;

    // The image this context draws into, when it draws into one (for read-back and blits).
    const QImage* GetTargetImage() const;

protected:
    // Used by contexts that begin their painter late (memory contexts, saved pages).
    void AttachPainter(QPainter* painter, bool owned);
    void DetachPainter();

private:
    struct State;
    State CaptureState() const;
    void ApplyState(const State& state);

    template <class T>
    T ReplaceMapping(T& field, T value, bool allowed)
    {
        T previous = field;
        if (allowed) {
            field = value;
            ApplyTransform();
        }
        return previous;
    }
    QTransform LogicalToDevice() const;
    // Fills with the selected brush, then outlines with the selected pen, one shape.
    void FillAndStroke(const std::function<void()>& draw);
    void ApplyTransform();
    void ApplyClip();
    QPen MakeQPen(QColor color, qreal width) const;
    std::optional<QBrush> MakeQBrush(const CBrush* brush) const;
    QPainter::CompositionMode PenComposition() const;
    bool IsPixelExact() const;
    // Draws one segment of the selected pen without its end point (pixel-exact path).
    void PixelSegment(POINT from, POINT to, int& dashPhase);
    void StrokePath(const POINT* points, int count, bool closed);
    void FillDeviceRect(const QRect& deviceRect, const QBrush& brush, QPainter::CompositionMode mode);
    QFont CurrentQFont() const;
    void BlitImage(const QRectF& target, const QImage& image, const QRect& source, DWORD rop);

    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_ownedPainter;
    QTransform m_base; // the painter's own transform when attached (e.g. a page offset)
    bool m_printing = false;

    CPen* m_pen;
    CBrush* m_brush;
    CFont* m_font;
    CBitmap* m_bitmap = nullptr;
    CPalette* m_palette = nullptr;
    COLORREF m_textColor = 0x000000;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    int m_rop2 = R2_COPYPEN;
    int m_mapMode = MM_TEXT;
    POINT m_windowOrg{};
    SIZE m_windowExt{1, 1};
    POINT m_viewportOrg{};
    SIZE m_viewportExt{1, 1};
    POINT m_position{};
    std::optional<QRegion> m_clip;
    std::vector<State> m_saved;
};
