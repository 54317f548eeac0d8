// The image control's set-up, image and zoom, placement and coordinate mapping, scroll bars
// and scrolling, resizing, rotation, timers and the modal loop.
#include "controls/imagectrl/ImageCtrl.h"

#include "media/image/Dib.h"
#include "media/image/FixedTrig.h"
#include "media/util/RectUtils.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SysMetrics.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace {

// Thickness in pixels of the frame drawn around the control when it is created with WS_BORDER;
// Create copies it into m_edge, and every client size and offset subtracts it on each side.
constexpr int kClientEdge = 2;

// Saturates a 64-bit result into int range instead of wrapping, so that a huge zoom of a large
// picture (for example 3,000,000,000 display pixels) maps to INT32_MAX rather than to a negative
// coordinate.
int ClampInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

CImageCtrl::CImageCtrl(QWidget* parent)
    : CWnd(parent), m_markColor(GetSysColor(COLOR_HIGHLIGHT)), m_zoomOutKey(VK_CONTROL), m_squareKey(VK_SHIFT)
{
    // Tracking is needed so that hover and cursor changes happen with no button pressed.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    // Both bars start hidden, and UpdateScrollBars decides when they show; every user action on a
    // bar is routed to OnScrollBarAction together with the SB_HORZ or SB_VERT it stands for.
    for (QScrollBar* bar : {m_hbar, m_vbar}) {
        bar->hide();
        bar->setCursor(Qt::ArrowCursor);
        const int which = bar == m_hbar ? SB_HORZ : SB_VERT;
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this,
                         [this, which](int action) { OnScrollBarAction(which, action); });
    }
}

CImageCtrl::~CImageCtrl()
{
    // A modal loop still running is ended first, so that RunModalLoop does not keep a dangling
    // loop pointer after the control is gone.
    EndModalLoop(0);
    m_dropTarget.Revoke();
    // The copies are freed while m_image is still set, because FreeCopies compares them with
    // m_image so that a shared pointer is not deleted twice.
    FreeCopies();
    if (m_ownsImage)
        delete m_image;
    m_image = nullptr;
}

BOOL CImageCtrl::Create(DWORD style, const RECT& rect, CWndBase* parent, UINT id)
{
    if (parent) {
        setParent(parent->GetWidget());
        SetOwner(parent);
    }
    SetStyleWord(this, style);
    SetDlgCtrlID(id);
    // m_edge is read by GetClientRect, LayoutScrollBars and ClientOffset-based painting, so it
    // must be set before the geometry call below triggers a resize.
    m_edge = (style & WS_BORDER) ? kClientEdge : 0;
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    m_dropTarget.Register(this);
    if (style & WS_VISIBLE)
        show();
    return TRUE;
}

// --- Properties ---------------------------------------------------------------------------------

void CImageCtrl::SetBackColor(COLORREF color)
{
    m_backColor = color;
    InvalidateClient();
}

void CImageCtrl::SetCursors(int cursor1, int cursor2, int cursor3)
{
    m_cursorIds[0] = cursor1;
    m_cursorIds[1] = cursor2;
    m_cursorIds[2] = cursor3;
}

void CImageCtrl::SetDrawCallback(AreaPaintProc proc, intptr_t user1, intptr_t user2)
{
    m_areaPainter = {proc, user1, user2};
    InvalidateClient();
}

void CImageCtrl::SetImageFilter(ImageFilterProc proc, intptr_t user1, intptr_t user2)
{
    m_filter = {proc, user1, user2};
    InvalidateClient();
}

void CImageCtrl::SetSelectionCallback(SelectionPaintProc proc, intptr_t user1, intptr_t user2)
{
    m_selectionPainter = {proc, user1, user2};
}

void CImageCtrl::SetOverlayCallback(OverlayPaintProc proc, intptr_t user1, intptr_t user2)
{
    m_overlayPainter = {proc, user1, user2};
    InvalidateClient();
}

void CImageCtrl::SetMouseMode(int mode)
{
    // Out-of-range modes are ignored and leave the current mode unchanged.
    if (mode < 0 || mode > kMouseModeLasso)
        return;
    m_mouseMode = mode;
    // Only the zoom modes poll the keyboard: the key timer lets the cursor change when the
    // zoom-out key is pressed without moving the mouse.
    const bool zoomModes = mode == kMouseModeZoomStep || mode == kMouseModeZoomDouble ||
                           mode == kMouseModeZoomOutStep || mode == kMouseModeZoomHalve;
    if (zoomModes)
        SetTimer(kImageCtrlKeyTimer, kImageCtrlKeyPeriod);
    else
        KillTimer(kImageCtrlKeyTimer);
}

void CImageCtrl::SetZoomMode(BOOL zoomMode, BOOL scrollBars)
{
    // When the mode does not change the call returns at once, so a new scrollBars value passed
    // with the same mode is ignored.
    if ((zoomMode != FALSE) == m_zoomMode)
        return;
    m_zoomMode = zoomMode != FALSE;
    m_scrollBars = scrollBars != FALSE;
    UpdateScrollBars();
    InvalidateClient();
    // The visible area is recorded after the bars settle, because showing a bar shrinks the client
    // and so the part of the picture in view.
    RememberVisibleRect();
}

void CImageCtrl::SetLineSteps(int horizontal, int vertical)
{
    m_lineStepX = horizontal;
    m_lineStepY = vertical;
    // The bars get a step of at least 1, but the raw values are kept; Scroll uses the raw values,
    // so a step of 0 makes line scrolling do nothing.
    m_hbar->setSingleStep(std::max(horizontal, 1));
    m_vbar->setSingleStep(std::max(vertical, 1));
}

void CImageCtrl::SetMinAreaSize(int width, int height)
{
    m_minAreaWidth = std::max(width, 1);
    m_minAreaHeight = std::max(height, 1);
}

void CImageCtrl::SetBorderWidth(int width)
{
    m_borderWidth = std::max(width, 0);
    InvalidateClient();
}

void CImageCtrl::SetHighlightBorder(BOOL enable)
{
    m_highlightBorder = enable != FALSE;
    InvalidateClient();
}

void CImageCtrl::SetMarkColor(COLORREF color)
{
    m_markColor = color;
    InvalidateClient();
}

void CImageCtrl::SetAnimatedOutline(BOOL enable)
{
    m_animatedOutline = enable != FALSE;
    InvalidateClient();
}

void CImageCtrl::SetCentreScroll(BOOL enable)
{
    m_centreScroll = enable != FALSE;
    UpdateScrollBars();
    InvalidateClient();
    RememberVisibleRect();
}

void CImageCtrl::SetZoomLimits(int64_t minimum, int64_t maximum)
{
    // Both limits are kept at 1 or above and max is never below min, so SetZoom(0, 0) yields the
    // range 1..1.
    m_zoomMin = std::max<int64_t>(minimum, 1);
    m_zoomMax = std::max(maximum, m_zoomMin);
}

void CImageCtrl::SetZoomSteps(int below100, int from100)
{
    m_zoomStepLow = below100;
    m_zoomStepHigh = from100;
}

std::optional<CTimerPause> CImageCtrl::PauseAnts()
{
    // Nothing is returned when the ants timer is not running; otherwise the returned object is
    // built around that timer and its period, and lives for as long as the caller keeps it.
    if (!HasTimer(kImageCtrlAntsTimer))
        return std::nullopt;
    return std::optional<CTimerPause>(std::in_place, *this, kImageCtrlAntsTimer, kImageCtrlAntsPeriod);
}

void CImageCtrl::Notify(int code, void* data)
{
    NMIMAGECTRL record;
    record.data = data;
    NotifyOwner(code, &record.hdr);
}

// --- Image and zoom --------------------------------------------------------------------------

void CImageCtrl::SetImage(CDib* dib, BOOL owned, BOOL redraw)
{
    SetImages(dib, nullptr, nullptr, owned, redraw);
}

CDib* CImageCtrl::GetShownImage() const
{
    // A valid second copy takes precedence over the image itself for display.
    return CDib::IsValid(m_second) ? m_second : m_image;
}

void CImageCtrl::FreeCopies()
{
    // Copies are deleted only when the control owns its pictures, and neither one is deleted when
    // it aliases the image; the third is skipped when it equals the second, so no pointer is freed
    // twice.
    if (m_ownsImage) {
        if (m_second != m_image)
            delete m_second;
        if (m_third != m_image && m_third != m_second)
            delete m_third;
    }
    m_second = nullptr;
    m_third = nullptr;
}

void CImageCtrl::SetImages(CDib* dib, CDib* second, CDib* third, BOOL owned, BOOL redraw)
{
    // Handing owned pictures back in must not free them under the caller.
    if (m_ownsImage) {
        // A copy pointer that is being handed in again is cleared first, so FreeCopies below drops
        // it from the control without deleting it.
        for (CDib** copy : {&m_second, &m_third})
            if (*copy == dib || *copy == second || *copy == third)
                *copy = nullptr;
    }
    FreeCopies();
    // The old image is kept alive when the caller passes it back in any of the three slots.
    if (m_ownsImage && m_image != dib && m_image != second && m_image != third)
        delete m_image;
    m_image = dib;
    // A copy of another size would not match the image's coordinates: it is not taken.
    auto fits = [dib](CDib* copy) {
        const bool same = copy && CDib::IsValid(dib) && copy->IsValid() && copy->GetSize().cx == dib->GetSize().cx &&
                          copy->GetSize().cy == dib->GetSize().cy;
        return same ? copy : nullptr;
    };
    m_second = fits(second);
    m_third = fits(third);
    // Copies rejected by fits are deleted here only when ownership is transferred; a rejected copy
    // that aliases dib or an earlier copy is left alone.
    if (owned) {
        if (second && !m_second && second != dib)
            delete second;
        if (third && !m_third && third != dib && third != second)
            delete third;
    }
    m_ownsImage = owned != FALSE;
    // Caches are cleared before the bars are recomputed, so no tile from the previous picture can
    // be painted.
    ImageChanged();
    UpdateScrollBars();
    if (redraw) {
        InvalidateClient();
        // repaint paints at once rather than queuing, so the new picture is on screen before
        // SetImages returns.
        if (isVisible())
            repaint();
    }
    RememberVisibleRect();
}

void CImageCtrl::ImageChanged()
{
    // Both tile caches and the resampled picture describe old pixels; a method of -1 marks that no
    // resampled copy exists yet.
    m_tiles.Clear();
    m_resampledTiles.Clear();
    m_resampled.reset();
    m_resampledMethod = -1;
}

void CImageCtrl::Invalidate()
{
    ImageChanged();
    update();
}

int64_t CImageCtrl::GetZoom() const
{
    // Zoom is in hundredths of a percent: 10000 is 100 %, and outside zoom mode the fit value is
    // reported.
    return m_zoomMode ? m_zoom : GetFitZoom();
}

int64_t CImageCtrl::GetFitZoom() const
{
    if (!CDib::IsValid(m_image))
        return 10000;
    const SIZE s = m_image->GetSize();
    return CalcFitZoom(RECT{0, 0, s.cx, s.cy});
}

int64_t CImageCtrl::CalcFitZoom(const RECT& imageRect) const
{
    if (!CDib::IsValid(m_image))
        return 10000;
    // An empty rectangle gives the smallest zoom of 1 instead of dividing by zero.
    if (imageRect.Width() <= 0 || imageRect.Height() <= 0)
        return 1;
    const RECT c = GetClientRect();
    int64_t cw = c.Width(), ch = c.Height();
    // The thickness of any shown bar is added back, so the fit is measured against the client
    // without bars. For example, a client of 800x600 and a 1600x900 picture give min(5000, 6666) =
    // 5000, which is 50 %.
    if (m_zoomMode && m_scrollBars) {
        if (m_vert.shown)
            cw += GetSystemMetrics(SM_CXVSCROLL);
        if (m_horz.shown)
            ch += GetSystemMetrics(SM_CYHSCROLL);
    }
    const int64_t zoom = std::min(cw * 10000 / imageRect.Width(), ch * 10000 / imageRect.Height());
    return std::max<int64_t>(zoom, 1);
}

void CImageCtrl::SetZoom(int64_t zoom, BOOL keepCentre)
{
    // The client centre is mapped to a picture point and kept there; this path also clamps to the
    // zoom limits in SetZoomAt, while the other path only enforces a minimum of 1.
    if (keepCentre) {
        const RECT c = GetClientRect();
        POINT centre{};
        ClientToImage(c.Width() / 2, c.Height() / 2, &centre);
        SetZoomAt(zoom, centre.x, centre.y);
        return;
    }
    // A zoom of 0 or below would divide by zero in every later mapping.
    m_zoom = std::max<int64_t>(zoom, 1);
    UpdateScrollBars();
    InvalidateClient();
    RememberVisibleRect();
}

void CImageCtrl::SetZoomAt(int64_t zoom, int imageX, int imageY)
{
    // The scroll position puts the picture point at the client centre. For example, imageX 400 at
    // zoom 20000 lies at display x 800, so in a 600-wide client the position becomes 800 - 300 =
    // 500. Scroll then clamps it and does nothing when no scrolling is needed.
    m_zoom = std::clamp(zoom, m_zoomMin, m_zoomMax);
    UpdateScrollBars();
    const RECT c = GetClientRect();
    Scroll(SB_HORZ, SB_THUMBPOSITION, ClampInt(int64_t(imageX) * m_zoom / 10000 - c.Width() / 2), FALSE);
    Scroll(SB_VERT, SB_THUMBPOSITION, ClampInt(int64_t(imageY) * m_zoom / 10000 - c.Height() / 2), FALSE);
    InvalidateClient();
    RememberVisibleRect();
}

// --- Placement and mapping -------------------------------------------------------------------

RECT CImageCtrl::GetClientRect() const
{
    // Client coordinates start at (0, 0) inside the frame; painting and invalidation add
    // ClientOffset, and the thickness of each shown bar is removed. Sizes never go below 0.
    int w = width() - 2 * m_edge;
    int h = height() - 2 * m_edge;
    if (m_vert.shown)
        w -= GetSystemMetrics(SM_CXVSCROLL);
    if (m_horz.shown)
        h -= GetSystemMetrics(SM_CYHSCROLL);
    return RECT{0, 0, std::max(w, 0), std::max(h, 0)};
}

RECT CImageCtrl::GetWorkRect() const
{
    RECT r = GetClientRect();
    // The work area is the client minus m_borderWidth on every side, and the picture is placed
    // within it.
    r.Inflate(-m_borderWidth, -m_borderWidth);
    return r;
}

int CImageCtrl::ContentExtent(int bar) const
{
    if (!CDib::IsValid(m_image))
        return 0;
    const SIZE s = m_image->GetSize();
    const RECT c = GetClientRect();
    // This is the display length of the picture along the bar's axis at the current zoom.
    const int64_t shown = (bar == SB_HORZ ? s.cx : s.cy) * m_zoom / 10000;
    if (!m_centreScroll)
        return ClampInt(shown);
    const int client = bar == SB_HORZ ? c.Width() : c.Height();
    const int half = bar == SB_HORZ ? m_halfClientWidth : m_halfClientHeight;
    // With centre scrolling, the extent adds the client minus both halves, so either picture edge
    // can be scrolled to the client centre. For example, client 600 (half 300) and shown 2000 give
    // 600 + 2000 - 600 = 2000.
    return ClampInt(client + shown - 2 * int64_t(half));
}

RECT CImageCtrl::GetImageRect() const
{
    if (!CDib::IsValid(m_image))
        return RECT{};
    const SIZE s = m_image->GetSize();
    const RECT work = GetWorkRect();
    if (!m_zoomMode)
        return StretchRectToFit(work, RECT{0, 0, s.cx, s.cy}, 1);
    const int shownW = ClampInt(int64_t(s.cx) * m_zoom / 10000);
    const int shownH = ClampInt(int64_t(s.cy) * m_zoom / 10000);
    RECT r{};
    // A picture longer than the work area is shifted by the scroll position; a shorter one is
    // centred. For example, a work width of 600 with 400 shown puts left at work.left + 100.
    r.left = ContentExtent(SB_HORZ) > work.Width() ? -m_horz.pos : work.left + (work.Width() - shownW) / 2;
    r.top = ContentExtent(SB_VERT) > work.Height() ? -m_vert.pos : work.top + (work.Height() - shownH) / 2;
    r.right = r.left + shownW;
    r.bottom = r.top + shownH;
    return r;
}

CDibTileCache::Scale CImageCtrl::GetScale() const
{
    if (!CDib::IsValid(m_image))
        return CDibTileCache::Scale{};
    // In zoom mode both axes scale by m_zoom/10000; otherwise each axis scales by the drawn size
    // over the picture size.
    if (m_zoomMode)
        return CDibTileCache::Scale{m_zoom, 10000, m_zoom, 10000};
    const SIZE s = m_image->GetSize();
    const RECT r = GetImageRect();
    // A window too small to show anything still maps points without dividing by zero.
    return CDibTileCache::Scale{std::max<int64_t>(r.Width(), 1), s.cx, std::max<int64_t>(r.Height(), 1), s.cy};
}

BOOL CImageCtrl::ClientToImage(int x, int y, POINT* point) const
{
    POINT p{};
    BOOL inside = FALSE;
    if (CDib::IsValid(m_image)) {
        const RECT r = GetImageRect();
        const CDibTileCache::Scale k = GetScale();
        // Floor division maps points left of or above the picture to negative pixels. At zoom
        // 20000, an offset of -1 gives floor(-10000 / 20000) = -1, whereas truncation would give 0
        // and wrongly count the point as inside.
        p.x = ClampInt(FloorDiv((int64_t(x) - r.left) * k.denX, k.numX));
        p.y = ClampInt(FloorDiv((int64_t(y) - r.top) * k.denY, k.numY));
        const SIZE s = m_image->GetSize();
        // Inside is tested against the limit rectangle when one is set, and the point is written
        // even when it falls outside.
        const RECT area = m_limitRect.IsEmpty() ? RECT{0, 0, s.cx, s.cy} : m_limitRect;
        inside = area.Contains(p) ? TRUE : FALSE;
    }
    if (point)
        *point = p;
    return inside;
}

POINT CImageCtrl::ImageToClient(POINT point) const
{
    if (!CDib::IsValid(m_image))
        return POINT{};
    const RECT r = GetImageRect();
    const CDibTileCache::Scale k = GetScale();
    // Rounding up gives the first display pixel that shows picture pixel i. At zoom 3333, pixel 1
    // starts at ceil(3333 / 10000) = 1, the same pixel ClientToImage maps back to pixel 1.
    return POINT{ClampInt(r.left + CeilDiv(int64_t(point.x) * k.numX, k.denX)),
                 ClampInt(r.top + CeilDiv(int64_t(point.y) * k.numY, k.denY))};
}

RECT CImageCtrl::ImageToClient(const RECT& rect) const
{
    if (!CDib::IsValid(m_image))
        return RECT{};
    // Right and bottom are exclusive, so they map to the first display pixel of the next picture
    // pixel and adjacent rectangles share their edge.
    const POINT a = ImageToClient(POINT{rect.left, rect.top});
    const POINT b = ImageToClient(POINT{rect.right, rect.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

CCornerRect CImageCtrl::ImageToClient(const CCornerRect& area) const
{
    // Each corner is mapped on its own, so a turned or skewed area keeps its shape on screen.
    return CCornerRect(ImageToClient(area.TopLeft()), ImageToClient(area.TopRight()),
                       ImageToClient(area.BottomLeft()), ImageToClient(area.BottomRight()));
}

RECT CImageCtrl::ClientToImageRect(const RECT& rect, BOOL clampToImage) const
{
    if (!CDib::IsValid(m_image) || rect.IsEmpty())
        return RECT{};
    const RECT r = GetImageRect();
    const CDibTileCache::Scale k = GetScale();
    // The last client column and row belong to the pixel that covers them.
    RECT out{ClampInt(FloorDiv((int64_t(rect.left) - r.left) * k.denX, k.numX)),
             ClampInt(FloorDiv((int64_t(rect.top) - r.top) * k.denY, k.numY)),
             ClampInt(FloorDiv((int64_t(rect.right) - 1 - r.left) * k.denX, k.numX) + 1),
             ClampInt(FloorDiv((int64_t(rect.bottom) - 1 - r.top) * k.denY, k.numY) + 1)};
    // At 50 % (5000/10000), the client span [0, 3) gives left floor(0) = 0 and right floor(2 x 2)
    // + 1 = 5, so picture pixel 4, shown by the last display pixel, is included.
    if (clampToImage) {
        const SIZE s = m_image->GetSize();
        out = IntersectRects(out, RECT{0, 0, s.cx, s.cy});
    }
    return out;
}

void CImageCtrl::RememberVisibleRect()
{
    // Only the part of the picture actually in view is recorded; resizeEvent reads it back to keep
    // the same area in view.
    m_visibleRect = ClientToImageRect(IntersectRects(GetClientRect(), GetImageRect()), TRUE);
}

RECT CImageCtrl::ClampRect() const
{
    if (!m_limitRect.IsEmpty())
        return m_limitRect;
    if (!CDib::IsValid(m_image))
        return RECT{};
    const SIZE s = m_image->GetSize();
    return RECT{0, 0, s.cx, s.cy};
}

POINT CImageCtrl::ToClient(const QPointF& widgetPos) const
{
    // Widget coordinates are rounded to whole pixels and shifted by the frame, so hit tests use
    // the same client origin as painting.
    const QPoint p = widgetPos.toPoint() - ClientOffset();
    return POINT{p.x(), p.y()};
}

void CImageCtrl::InvalidateClient()
{
    const RECT c = GetClientRect();
    // Only the client is repainted; the frame and the bars are left alone.
    update(QRect(ClientOffset(), QSize(c.Width(), c.Height())));
}

void CImageCtrl::InvalidateClient(const QRegion& clientRegion)
{
    const RECT c = GetClientRect();
    // The region is clipped to the client before being shifted into widget coordinates, so it
    // never spills onto the bars.
    update((clientRegion & QRect(0, 0, c.Width(), c.Height())).translated(ClientOffset()));
}

// --- Scroll bars and scrolling ---------------------------------------------------------------

bool CImageCtrl::NeedsScroll(int bar) const
{
    // Scrolling exists only in zoom mode and only when the content extent exceeds the client
    // length on that axis.
    if (!m_zoomMode || !CDib::IsValid(m_image))
        return false;
    const RECT c = GetClientRect();
    return ContentExtent(bar) > (bar == SB_HORZ ? c.Width() : c.Height());
}

int CImageCtrl::GetScrollLimit(int bar) const
{
    const ScrollState& s = bar == SB_VERT ? m_vert : m_horz;
    // With a page of 1 (centre scrolling) the maximum itself can be reached.
    return std::max(s.min, s.page <= 1 ? s.max : s.max - s.page);
}

void CImageCtrl::UpdateScrollBars()
{
    const bool hadHorz = m_horz.shown, hadVert = m_vert.shown;
    // Showing one bar narrows the client, which may call for the other: repeat until the
    // bars no longer change (the platform gets there through its size messages).
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        for (int bar : {SB_VERT, SB_HORZ}) {
            ScrollState& s = bar == SB_VERT ? m_vert : m_horz;
            const ScrollState before = s;
            const RECT c = GetClientRect();
            const int client = bar == SB_HORZ ? c.Width() : c.Height();
            if (NeedsScroll(bar)) {
                const SIZE size = m_image->GetSize();
                const int shown = ClampInt((bar == SB_HORZ ? size.cx : size.cy) * m_zoom / 10000);
                const int half = bar == SB_HORZ ? m_halfClientWidth : m_halfClientHeight;
                if (m_centreScroll) {
                    // For client 600 (half 300) and shown 2000, the range runs from -300 to 1700:
                    // at -300 the picture's left edge lies at the client centre, and at 1700 its
                    // right edge does.
                    s.min = half - client;
                    s.max = shown - half;
                    s.page = 1;
                } else {
                    s.min = 0;
                    s.max = shown;
                    s.page = client;
                }
                // The range is kept even when bars are not to be shown, so the picture can still
                // be scrolled by code.
                s.shown = m_scrollBars;
                s.pos = std::clamp(s.pos, s.min, GetScrollLimit(bar));
            } else {
                // Without the need to scroll, the state is reset, which also drops the old
                // position.
                s = ScrollState{};
            }
            if (before.shown != s.shown) {
                changed = true;
                const RECT after = GetClientRect();
                m_halfClientWidth = after.Width() / 2;
                m_halfClientHeight = after.Height() / 2;
            }
        }
        if (!changed)
            break;
    }
    LayoutScrollBars();
    SyncScrollBar(SB_HORZ);
    SyncScrollBar(SB_VERT);
    // The client changed size: everything moves, the corner square comes or goes.
    if (hadHorz != m_horz.shown || hadVert != m_vert.shown)
        update();
}

void CImageCtrl::LayoutScrollBars()
{
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    const RECT c = GetClientRect();
    // Each bar runs only along the client, so the corner square where the two would meet stays
    // uncovered.
    if (m_vert.shown)
        m_vbar->setGeometry(m_edge + c.Width(), m_edge, cx, c.Height());
    if (m_horz.shown)
        m_hbar->setGeometry(m_edge, m_edge + c.Height(), c.Width(), cy);
    m_vbar->setVisible(m_vert.shown);
    m_hbar->setVisible(m_horz.shown);
}

void CImageCtrl::SyncScrollBar(int bar)
{
    const ScrollState& s = bar == SB_VERT ? m_vert : m_horz;
    QScrollBar* q = bar == SB_VERT ? m_vbar : m_hbar;
    // Setting range or position can make the bar report an action; the flag makes
    // OnScrollBarAction ignore such self-made reports.
    m_syncingBars = true;
    q->setRange(s.min, GetScrollLimit(bar));
    q->setPageStep(std::max(s.page, 1));
    q->setSingleStep(std::max(bar == SB_VERT ? m_lineStepY : m_lineStepX, 1));
    q->setSliderPosition(s.pos);
    q->setValue(s.pos);
    m_syncingBars = false;
}

void CImageCtrl::OnScrollBarAction(int bar, int action)
{
    if (m_syncingBars)
        return;
    QScrollBar* q = bar == SB_VERT ? m_vbar : m_hbar;
    // Actions not listed map to SB_ENDSCROLL, which Scroll ignores.
    int code = SB_ENDSCROLL;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: break;
    }
    Scroll(bar, code, q->sliderPosition(), TRUE);
    // The bar shows what the control decided, not its own step.
    m_syncingBars = true;
    q->setSliderPosition((bar == SB_VERT ? m_vert : m_horz).pos);
    m_syncingBars = false;
}

void CImageCtrl::ScrollHorz(int code, int pos, BOOL scrollWindow)
{
    Scroll(SB_HORZ, code, pos, scrollWindow);
}

void CImageCtrl::ScrollVert(int code, int pos, BOOL scrollWindow)
{
    Scroll(SB_VERT, code, pos, scrollWindow);
}

void CImageCtrl::Scroll(int bar, int code, int pos, BOOL scrollWindow)
{
    // Calls along an axis that needs no scrolling are dropped, as are unknown codes below.
    if (!NeedsScroll(bar))
        return;
    ScrollState& s = bar == SB_VERT ? m_vert : m_horz;
    const RECT c = GetClientRect();
    const int64_t line = bar == SB_VERT ? m_lineStepY : m_lineStepX;
    // A page is one client length, whereas the bar's own page step is left at 1 in centre mode.
    const int64_t page = bar == SB_VERT ? c.Height() : c.Width();
    int64_t next = s.pos;
    switch (code) {
    case SB_LINEUP: next -= line; break;
    case SB_LINEDOWN: next += line; break;
    case SB_PAGEUP: next -= page; break;
    case SB_PAGEDOWN: next += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = pos; break;
    case SB_TOP: next = s.min; break;
    case SB_BOTTOM: next = GetScrollLimit(bar); break;
    default: return;
    }
    const int clamped = static_cast<int>(std::clamp<int64_t>(next, s.min, GetScrollLimit(bar)));
    // When the position does not change, there is no repaint and no notification, but the visible
    // area is still recorded.
    if (clamped == s.pos) {
        RememberVisibleRect();
        return;
    }
    // The delta is old minus new: moving right by 10 shifts the content by -10 pixels.
    const int delta = s.pos - clamped;
    s.pos = clamped;
    SyncScrollBar(bar);
    if (scrollWindow)
        ScrollClient(bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0);
    else
        InvalidateClient();
    RememberVisibleRect();
    Notify(bar == SB_HORZ ? ICN_HSCROLL : ICN_VSCROLL);
}

void CImageCtrl::ScrollClient(int dx, int dy)
{
    // Only the working area moves: the border rings stay. Drawings fixed to the client
    // (the overlay) and the disabled checker are repainted instead.
    const RECT work = GetWorkRect();
    // Anything fixed to the client (the overlay, the disabled look) would move with the pixels, so
    // in those cases the whole client is repainted; an empty work area is repainted as well.
    if (m_overlayPainter || (!isEnabled() && m_disabledLook) || work.IsEmpty()) {
        InvalidateClient();
        return;
    }
    scroll(dx, dy, QRect(ClientOffset() + QPoint(work.left, work.top), QSize(work.Width(), work.Height())));
}

// --- Resize, show, timers ------------------------------------------------------------------------

void CImageCtrl::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    const RECT c = GetClientRect();
    // Below 5 pixels on either axis only the bars are placed; the zoom, halves and visible area
    // stay as they were.
    if (c.Width() < 5 || c.Height() < 5) {
        LayoutScrollBars();
        return;
    }
    // Halves are updated before any bar range is computed, because centre-scroll ranges depend on
    // them.
    m_halfClientWidth = c.Width() / 2;
    m_halfClientHeight = c.Height() / 2;
    // The zoom is refitted to the area that was in view and its top-left is scrolled to the client
    // origin. The recorded area is restored afterwards because each Scroll call records a new one,
    // and without that, repeated resizes would drift.
    if (m_keepVisibleArea && !m_visibleRect.IsEmpty()) {
        const RECT keep = m_visibleRect;
        m_zoom = CalcFitZoom(keep);
        UpdateScrollBars();
        Scroll(SB_HORZ, SB_THUMBPOSITION, ClampInt(int64_t(keep.left) * m_zoom / 10000), FALSE);
        Scroll(SB_VERT, SB_THUMBPOSITION, ClampInt(int64_t(keep.top) * m_zoom / 10000), FALSE);
        InvalidateClient();
        m_visibleRect = keep;
        return;
    }
    RememberVisibleRect();
    UpdateScrollBars();
    // The area is recorded again after the bars settle, since they change the client.
    RememberVisibleRect();
}

void CImageCtrl::showEvent(QShowEvent* event)
{
    CWnd::showEvent(event);
    // The ants timer runs only while the control is shown.
    SetTimer(kImageCtrlAntsTimer, kImageCtrlAntsPeriod);
}

void CImageCtrl::hideEvent(QHideEvent* event)
{
    CWnd::hideEvent(event);
    KillTimer(kImageCtrlAntsTimer);
}

void CImageCtrl::changeEvent(QEvent* event)
{
    CWnd::changeEvent(event);
    // The enabled state changes the look only when the disabled look is in use.
    if (event->type() == QEvent::EnabledChange && m_disabledLook)
        update();
}

void CImageCtrl::OnTimer(UINT id)
{
    if (id == kImageCtrlAntsTimer) {
        // The ants timer also drives hover checks, so hover is tracked only while the control is
        // shown.
        CheckHover();
        AdvanceAnts();
    } else if (id == kImageCtrlKeyTimer) {
        m_modifiers = QGuiApplication::queryKeyboardModifiers();
        const bool down = IsKeyDown(m_zoomOutKey);
        // The cursor is refreshed only when the zoom-out key changes state, not on every tick.
        if (down != m_lastZoomKey) {
            m_lastZoomKey = down;
            RefreshCursorAtPointer();
        }
    }
}

// --- Rotation ---------------------------------------------------------------------------------

BOOL CImageCtrl::Rotate(int degrees)
{
    if (!CDib::IsValid(m_image))
        return FALSE;
    // The pause object lives until Rotate returns, so it covers every step below.
    const auto pause = PauseAnts();
    const SIZE old = m_image->GetSize();
    // If the image itself fails to turn, FALSE is returned before any copy or area is touched.
    if (!m_image->Rotate(degrees))
        return FALSE;
    // A copy that could not turn no longer matches the image: it goes.
    for (CDib** copy : {&m_second, &m_third}) {
        if (*copy && (*copy)->Rotate(degrees))
            continue;
        if (m_ownsImage)
            delete *copy;
        *copy = nullptr;
    }
    ImageChanged();
    const RECT oldRect{0, 0, old.cx, old.cy};
    // Areas and the limit rectangle turn about the old picture's centre and are then shifted, so
    // that the turned picture's bounds start at (0, 0), matching the new pixel grid.
    const POINT centre{(oldRect.left + oldRect.right) / 2, (oldRect.top + oldRect.bottom) / 2};
    const RECT turned = RotateRect(oldRect, centre, degrees);
    const POINT shift{-turned.left, -turned.top};
    const SIZE now = m_image->GetSize();
    const RECT bounds{0, 0, now.cx, now.cy};
    for (CCornerRect& area : m_areas) {
        if (area.IsEmpty())
            continue;
        CCornerRect turnedArea = area;
        turnedArea.Rotate(degrees, centre, shift);
        // Turned areas are clamped to the new picture size.
        turnedArea.ClampTo(bounds);
        if (!turnedArea.IsEmpty())
            area = turnedArea;
    }
    // A limit rectangle belongs to the picture and turns with it.
    if (!m_limitRect.IsEmpty()) {
        m_limitRect = RotateRect(m_limitRect, centre, degrees);
        m_limitRect.Offset(shift.x, shift.y);
    }
    UpdateScrollBars();
    Notify(ICN_ROTATED);
    InvalidateClient();
    RememberVisibleRect();
    return TRUE;
}

// --- Modal loop -------------------------------------------------------------------------------

int CImageCtrl::RunModalLoop()
{
    // A nested call returns -1 at once; otherwise 0 is returned unless EndModalLoop supplied a
    // result.
    if (m_modalLoop)
        return -1;
    QEventLoop loop;
    m_modalLoop = &loop;
    m_modalResult = 0;
    m_continueModal = true;
    // The filter is installed for the whole application, so keys reach it wherever focus lies
    // while the loop runs.
    qApp->installEventFilter(this);
    loop.exec();
    qApp->removeEventFilter(this);
    m_modalLoop = nullptr;
    return m_modalResult;
}

void CImageCtrl::EndModalLoop(int result)
{
    // Does nothing when no loop is marked as running, which lets the destructor call it
    // unconditionally.
    if (!m_continueModal)
        return;
    m_modalResult = result;
    m_continueModal = false;
    if (m_modalLoop)
        m_modalLoop->quit();
}

bool CImageCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // While the loop runs, Return or Enter ends it with 1 and Escape ends it with 2; these presses
    // are consumed, and every other event passes on.
    if (m_continueModal && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EndModalLoop(1);
            return true;
        }
        if (key == Qt::Key_Escape) {
            EndModalLoop(2);
            return true;
        }
    }
    return CWnd::eventFilter(watched, event);
}
