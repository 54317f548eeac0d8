/*
 * Implements the drawing context's selection, colour, mapping, clipping, save/restore and
 * device-capability calls. Every setter records into CDC's own fields, and only the mapping and
 * the clip are pushed to the painter. The logical-to-device transform is rebuilt from the window
 * and viewport origins and extents, then composed with m_base, the transform the painter had when
 * it was attached, so a caller's page offset survives any remapping. Clip regions are held in
 * device pixels and set under m_base alone. A memory context gets a painter only when a bitmap is
 * selected into it. SaveDC pushes a snapshot; RestoreDC reapplies one and drops it together with
 * every later one.
 */
#include "platform/gui/DC.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <cmath>
#include <cstdlib>

// Snapshot of what SaveDC captures; the painter, m_base, the selected bitmap and the printing flag
// are not in it, so RestoreDC never changes the surface being drawn on.
struct CDC::State {
    CPen* pen;
    CBrush* brush;
    CFont* font;
    CPalette* palette;
    COLORREF textColor;
    COLORREF bkColor;
    int bkMode;
    int rop2;
    int mapMode;
    POINT windowOrg;
    SIZE windowExt;
    POINT viewportOrg;
    SIZE viewportExt;
    POINT position;
    std::optional<QRegion> clip;
};

namespace {

// Shared pens, brushes and fonts returned by GetStockObject and used as every context's defaults;
// selecting one only stores a pointer to it.
struct StockObjects {
    CBrush white{RGB(255, 255, 255)};
    CBrush ltGray{RGB(192, 192, 192)};
    CBrush gray{RGB(128, 128, 128)};
    CBrush dkGray{RGB(64, 64, 64)};
    CBrush black{RGB(0, 0, 0)};
    CBrush hollow;
    CPen whitePen{PS_SOLID, 0, RGB(255, 255, 255)};
    CPen blackPen{PS_SOLID, 0, RGB(0, 0, 0)};
    CPen nullPen{PS_NULL, 0, 0};
    CFont systemFont;
    CFont guiFont;
    StockObjects()
    {
        // The hollow brush is default-constructed and then made hollow here; both fonts use the
        // same face name and differ only in height and weight.
        hollow.CreateHollowBrush();
        systemFont.CreateFont(-16, FW_BOLD, "ＭＳ Ｐゴシック");
        guiFont.CreateFont(-12, FW_NORMAL, "ＭＳ Ｐゴシック");
    }
};

// Function-local static, so the objects are built on first use by a CDC constructor or
// GetStockObject.
StockObjects& Stock()
{
    static StockObjects stock;
    return stock;
}

} // namespace

// An unknown index yields null, which SelectObject(CGdiObject*) turns into a null return without
// changing any selection.
CGdiObject* CDC::GetStockObject(int index)
{
    StockObjects& s = Stock();
    switch (index) {
    case WHITE_BRUSH: return &s.white;
    case LTGRAY_BRUSH: return &s.ltGray;
    case GRAY_BRUSH: return &s.gray;
    case DKGRAY_BRUSH: return &s.dkGray;
    case BLACK_BRUSH: return &s.black;
    case NULL_BRUSH: return &s.hollow;
    case WHITE_PEN: return &s.whitePen;
    case BLACK_PEN: return &s.blackPen;
    case NULL_PEN: return &s.nullPen;
    case SYSTEM_FONT: return &s.systemFont;
    case DEFAULT_GUI_FONT: return &s.guiFont;
    default: return nullptr;
    }
}

// Each context starts with the black pen, white brush and system font selected, so the Get and
// Select calls have a non-null value to return from the start.
CDC::CDC()
    : m_pen(&Stock().blackPen), m_brush(&Stock().white), m_font(&Stock().systemFont)
{
}

CDC::CDC(QPainter* painter) : CDC()
{
    AttachPainter(painter, false);
}

// On a null device or a failed begin the context stays without a painter, and IsValid reports
// false.
CDC::CDC(QPaintDevice* device) : CDC()
{
    if (!device)
        return;
    auto* painter = new QPainter();
    if (!painter->begin(device)) {
        delete painter;
        return;
    }
    AttachPainter(painter, true);
}

CDC::~CDC()
{
    DetachPainter();
}

// Releases any earlier painter first, so a memory context that moves to a new bitmap ends its old
// painter. m_base is read once here, so later mapping changes multiply onto it instead of piling
// up. Antialiasing is turned off, then the current mapping and clip are replayed, so settings made
// before attaching take effect.
void CDC::AttachPainter(QPainter* painter, bool owned)
{
    DetachPainter();
    if (!painter)
        return;
    m_painter = painter;
    if (owned)
        m_ownedPainter.reset(painter);
    m_base = painter->worldTransform();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, false);
    ApplyTransform();
    ApplyClip();
}

// Only an owned painter is ended; a borrowed one, such as a paint event's, stays active for its
// owner.
void CDC::DetachPainter()
{
    if (m_ownedPainter && m_ownedPainter->isActive())
        m_ownedPainter->end();
    m_ownedPainter.reset();
    m_painter = nullptr;
}

// A selected bitmap wins over the device. Otherwise only a painter on an image can be read back;
// widget and printer contexts return null, and StretchBlt then fails when they are used as its
// source.
const QImage* CDC::GetTargetImage() const
{
    if (m_bitmap)
        return &m_bitmap->GetImage();
    if (m_painter && m_painter->device() && m_painter->device()->devType() == QInternal::Image)
        return static_cast<const QImage*>(m_painter->device());
    return nullptr;
}

// ---- selection -----------------------------------------------------------------------------

CPen* CDC::SelectObject(CPen* pen)
{
    // A null argument keeps the current pen and still returns it, so the selection never becomes
    // empty; the brush and font overloads below behave the same way.
    CPen* previous = m_pen;
    if (pen)
        m_pen = pen;
    return previous;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* previous = m_brush;
    if (brush)
        m_brush = brush;
    return previous;
}

CFont* CDC::SelectObject(CFont* font)
{
    CFont* previous = m_font;
    if (font)
        m_font = font;
    return previous;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    CBitmap* previous = m_bitmap;
    // Null, not-yet-created and already-selected bitmaps leave everything unchanged.
    if (!bitmap || !bitmap->IsCreated() || bitmap == m_bitmap)
        return previous;
    // A memory context draws into its bitmap; a context over a device keeps its device.
    if (m_painter && !m_bitmap && !m_ownedPainter)
        return previous;
    m_bitmap = bitmap;
    // A new owned painter on the bitmap's image replaces the old one. If begin fails, the earlier
    // bitmap is put back, and the old painter, never detached, keeps drawing into it.
    auto* painter = new QPainter();
    if (!painter->begin(&bitmap->GetImage())) {
        delete painter;
        m_bitmap = previous;
        return previous;
    }
    AttachPainter(painter, true);
    return previous;
}

// Dispatches on the object's kind. A region becomes an RGN_COPY clip and returns null, as a null
// object does, because nothing "previous" can be handed back for it.
CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object)
        return nullptr;
    switch (object->GetKind()) {
    case CGdiObject::Kind::Pen: return SelectObject(static_cast<CPen*>(object));
    case CGdiObject::Kind::Brush: return SelectObject(static_cast<CBrush*>(object));
    case CGdiObject::Kind::Font: return SelectObject(static_cast<CFont*>(object));
    case CGdiObject::Kind::Bitmap: return SelectObject(static_cast<CBitmap*>(object));
    case CGdiObject::Kind::Palette: return SelectPalette(static_cast<CPalette*>(object), false);
    case CGdiObject::Kind::Region:
        SelectClipRgn(static_cast<CRgn*>(object));
        return nullptr;
    }
    return nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return SelectObject(GetStockObject(index));
}

// The flag is ignored and nothing is realised; the palette is only recorded, so GetCurrentPalette
// and SaveDC/RestoreDC see it.
CPalette* CDC::SelectPalette(CPalette* palette, bool)
{
    CPalette* previous = m_palette;
    m_palette = palette;
    return previous;
}

// ---- colours and modes ---------------------------------------------------------------------

COLORREF CDC::SetTextColor(COLORREF color)
{
    COLORREF previous = m_textColor;
    // Only the low three colour bytes are kept: 0x02FF0000 is stored as 0x00FF0000.
    m_textColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    COLORREF previous = m_bkColor;
    m_bkColor = color & 0x00FFFFFF;
    return previous;
}

int CDC::SetBkMode(int mode)
{
    int previous = m_bkMode;
    // Unknown modes are ignored, but the current mode is still returned, so a caller cannot tell a
    // rejected call from an accepted one.
    if (mode == TRANSPARENT || mode == OPAQUE)
        m_bkMode = mode;
    return previous;
}

int CDC::SetROP2(int rop)
{
    int previous = m_rop2;
    // Raster-op codes outside R2_BLACK..R2_WHITE leave the mode as it is.
    if (rop >= R2_BLACK && rop <= R2_WHITE)
        m_rop2 = rop;
    return previous;
}

// ---- mapping -------------------------------------------------------------------------------

int CDC::SetMapMode(int mode)
{
    int previous = m_mapMode;
    // Any other mode returns 0 and keeps the mapping. Switching to MM_TEXT resets both extents to
    // 1:1 but keeps the origins, so a window origin of (100, 0) still shifts drawing by -100.
    if (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC)
        return 0;
    m_mapMode = mode;
    if (mode == MM_TEXT) {
        m_windowExt = SIZE{1, 1};
        m_viewportExt = SIZE{1, 1};
    }
    ApplyTransform();
    return previous;
}

POINT CDC::SetWindowOrg(int x, int y)
{
    return ReplaceMapping(m_windowOrg, POINT{x, y}, true);
}

SIZE CDC::SetWindowExt(int cx, int cy)
{
    // Extents are ignored in MM_TEXT and when either value is zero, which keeps the divisions in
    // LogicalToDevice away from zero; the old extent is returned either way.
    return ReplaceMapping(m_windowExt, SIZE{cx, cy}, m_mapMode != MM_TEXT && cx != 0 && cy != 0);
}

POINT CDC::SetViewportOrg(int x, int y)
{
    return ReplaceMapping(m_viewportOrg, POINT{x, y}, true);
}

SIZE CDC::SetViewportExt(int cx, int cy)
{
    return ReplaceMapping(m_viewportExt, SIZE{cx, cy}, m_mapMode != MM_TEXT && cx != 0 && cy != 0);
}

QTransform CDC::LogicalToDevice() const
{
    // Each axis scales by viewport extent over window extent, and the translation moves the window
    // origin onto the viewport origin. Example: window origin (10, 0), window extent (100, 100),
    // viewport extent (200, -50), viewport origin (0, 0) give sx 2 and sy -0.5, so logical (10, 0)
    // maps to device (0, 0) and (60, 100) maps to (100, -50).
    double sx = double(m_viewportExt.cx) / m_windowExt.cx;
    double sy = double(m_viewportExt.cy) / m_windowExt.cy;
    if (m_mapMode == MM_ISOTROPIC) {
        // Both axes take the smaller scale, keeping each axis' direction.
        const double s = std::min(std::fabs(sx), std::fabs(sy));
        // With sx 2 and sy -0.5, s is 0.5, so sx becomes 0.5 and sy stays -0.5.
        sx = sx < 0 ? -s : s;
        sy = sy < 0 ? -s : s;
    }
    return QTransform(sx, 0, 0, sy, m_viewportOrg.x - m_windowOrg.x * sx, m_viewportOrg.y - m_windowOrg.y * sy);
}

void CDC::ApplyTransform()
{
    // The logical mapping is applied first and m_base second, so a page offset in the base acts in
    // device units after scaling.
    if (m_painter)
        m_painter->setWorldTransform(LogicalToDevice() * m_base);
}

void CDC::LPtoDP(POINT* points, int count) const
{
    const QTransform t = LogicalToDevice();
    // Each coordinate is rounded to the nearest integer, halves away from zero; a null array or a
    // count below 1 does nothing.
    for (int i = 0; points && i < count; ++i) {
        const QPointF p = t.map(QPointF(points[i].x, points[i].y));
        points[i] = POINT{LONG(std::lround(p.x())), LONG(std::lround(p.y()))};
    }
}

void CDC::LPtoDP(RECT* rect) const
{
    if (!rect)
        return;
    // Only the two corners are mapped, so a flipped axis can leave left greater than right;
    // callers such as IntersectClipRect normalise afterwards.
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    LPtoDP(corners, 2);
    *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void CDC::DPtoLP(POINT* points, int count) const
{
    // Same rounding as LPtoDP, but through the inverse of the current mapping.
    const QTransform t = LogicalToDevice().inverted();
    for (int i = 0; points && i < count; ++i) {
        const QPointF p = t.map(QPointF(points[i].x, points[i].y));
        points[i] = POINT{LONG(std::lround(p.x())), LONG(std::lround(p.y()))};
    }
}

void CDC::DPtoLP(RECT* rect) const
{
    if (!rect)
        return;
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    DPtoLP(corners, 2);
    *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// ---- clipping ------------------------------------------------------------------------------

void CDC::ApplyClip()
{
    if (!m_painter)
        return;
    // Clip regions are device pixels: set them under the painter's own transform only.
    m_painter->setWorldTransform(m_base);
    // Without a clip region, clipping is switched off rather than set to the device bounds;
    // afterwards the logical transform goes back on top of m_base.
    if (m_clip)
        m_painter->setClipRegion(*m_clip);
    else
        m_painter->setClipping(false);
    ApplyTransform();
}

namespace {

// Empty gives NULLREGION, one rectangle SIMPLEREGION, and more than one COMPLEXREGION.
int RegionKind(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The whole device in pixels serves as the implicit clip. With no painter or device it is empty,
// so combining modes on a memory context without a bitmap start from nothing.
QRegion DeviceBounds(const QPainter* painter)
{
    const QPaintDevice* d = painter ? painter->device() : nullptr;
    if (!d)
        return QRegion();
    return QRegion(0, 0, d->width(), d->height());
}

} // namespace

int CDC::SelectClipRgn(const CRgn* region, int mode)
{
    // A null or uncreated region is accepted only as RGN_COPY, which removes the clip and reports
    // SIMPLEREGION; any other mode fails with RGN_ERROR.
    if (!region || !region->IsCreated()) {
        if (mode != RGN_COPY)
            return RGN_ERROR;
        m_clip.reset();
        ApplyClip();
        return SIMPLEREGION;
    }
    const QRegion& r = region->GetRegion();
    // Combining modes start from the existing clip, or from the device bounds when there is none.
    // For example, RGN_DIFF of a 10x10 square from an unclipped 100x100 device leaves an L shape,
    // which is reported as COMPLEXREGION.
    const QRegion current = m_clip ? *m_clip : DeviceBounds(m_painter);
    switch (mode) {
    case RGN_COPY: m_clip = r; break;
    case RGN_AND: m_clip = current & r; break;
    case RGN_OR: m_clip = current | r; break;
    case RGN_XOR: m_clip = current ^ r; break;
    case RGN_DIFF: m_clip = current - r; break;
    // An unknown mode fails before m_clip or the painter is touched.
    default: return RGN_ERROR;
    }
    ApplyClip();
    return RegionKind(*m_clip);
}

int CDC::IntersectClipRect(const RECT& rect)
{
    // The logical rectangle is mapped to device pixels and normalised, because clip regions are in
    // device pixels and a flipped mapping can swap the corners; ExcludeClipRect does the same with
    // RGN_DIFF.
    RECT d = rect;
    LPtoDP(&d);
    d.Normalize();
    CRgn r;
    r.CreateRectRgnIndirect(d);
    return SelectClipRgn(&r, RGN_AND);
}

int CDC::ExcludeClipRect(const RECT& rect)
{
    RECT d = rect;
    LPtoDP(&d);
    d.Normalize();
    CRgn r;
    r.CreateRectRgnIndirect(d);
    return SelectClipRgn(&r, RGN_DIFF);
}

int CDC::GetClipBox(RECT* rect) const
{
    const QRegion r = m_clip ? *m_clip : DeviceBounds(m_painter);
    const QRect b = r.boundingRect();
    // A region's bounding rectangle is inclusive, so right and bottom get +1 to match exclusive
    // RECT edges: pixels 0..99 give right 100. The box is then mapped back to logical units.
    RECT box = b.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    DPtoLP(&box);
    box.Normalize();
    if (rect)
        *rect = box;
    return RegionKind(r);
}

// ---- save and restore ----------------------------------------------------------------------

CDC::State CDC::CaptureState() const
{
    // m_clip is copied by value, so later clip changes leave the saved one intact.
    return State{m_pen, m_brush, m_font, m_palette, m_textColor, m_bkColor, m_bkMode, m_rop2,
                 m_mapMode, m_windowOrg, m_windowExt, m_viewportOrg, m_viewportExt, m_position, m_clip};
}

void CDC::ApplyState(const State& s)
{
    m_pen = s.pen;
    m_brush = s.brush;
    m_font = s.font;
    m_palette = s.palette;
    m_textColor = s.textColor;
    m_bkColor = s.bkColor;
    m_bkMode = s.bkMode;
    m_rop2 = s.rop2;
    m_mapMode = s.mapMode;
    m_windowOrg = s.windowOrg;
    m_windowExt = s.windowExt;
    m_viewportOrg = s.viewportOrg;
    m_viewportExt = s.viewportExt;
    m_position = s.position;
    m_clip = s.clip;
    // The fields are restored first; then the mapping and the clip are pushed to the painter, in
    // the same order AttachPainter uses.
    ApplyTransform();
    ApplyClip();
}

int CDC::SaveDC()
{
    // Returns the new depth, which is the number RestoreDC accepts for this snapshot.
    m_saved.push_back(CaptureState());
    return static_cast<int>(m_saved.size());
}

bool CDC::RestoreDC(int saved)
{
    const int depth = static_cast<int>(m_saved.size());
    // Negative values count back from the top: with three saves, -1 targets 3 and -3 targets 1.
    // Zero, -4, or anything above the depth fails. The chosen snapshot and all newer ones are
    // discarded.
    const int target = saved < 0 ? depth + saved + 1 : saved;
    if (target < 1 || target > depth)
        return false;
    ApplyState(m_saved[size_t(target - 1)]);
    m_saved.resize(size_t(target - 1));
    return true;
}

// ---- device capabilities -------------------------------------------------------------------

int CDC::GetDeviceCaps(int index) const
{
    const QPaintDevice* d = m_painter ? m_painter->device() : nullptr;
    // Paged devices report their own logical DPI; all other devices, images included, count as 96
    // dpi. Size queries return 0 when there is no device.
    const bool printer = dynamic_cast<const QPagedPaintDevice*>(d) != nullptr;
    // The screen has the classic 96 dots per inch so layouts are the same on every machine.
    const int dpiX = printer ? d->logicalDpiX() : 96;
    const int dpiY = printer ? d->logicalDpiY() : 96;
    switch (index) {
    case HORZRES: return d ? d->width() : 0;
    case VERTRES: return d ? d->height() : 0;
    case HORZSIZE: return d ? d->widthMM() : 0;
    case VERTSIZE: return d ? d->heightMM() : 0;
    case LOGPIXELSX: return dpiX;
    case LOGPIXELSY: return dpiY;
    case BITSPIXEL: return 32;
    case RASTERCAPS: return RC_STRETCHDIB; // no palette device
    // The physical size equals HORZRES/VERTRES and both offsets are 0, so no unprintable margin is
    // ever reported.
    case PHYSICALWIDTH: return d ? d->width() : 0;
    case PHYSICALHEIGHT: return d ? d->height() : 0;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    default: return 0;
    }
}
