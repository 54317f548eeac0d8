// CImageCtrl: the child window that shows a picture (fitted to the window or at a zoom,
// scrolled, turned in quarter turns) and on which the user draws, moves and resizes
// quadrilateral areas. It keeps no document data: it reports everything to its owner with
// WM_NOTIFY (codes below) and the owner decides what an area means.
//
// Areas, anchor points and payloads are in image pixels; painting and hit tests work in
// client pixels. Painting happens only in paint events: where the control would draw or
// erase outlines directly on the screen, it requests a repaint of just those strips.
#pragma once

#include "controls/imagectrl/CornerRect.h"
#include "controls/imagectrl/DibTileCache.h"
#include "controls/imagectrl/ImageDropTarget.h"
#include "platform/gui/WndBase.h"

#include "platform/gui/TimerPause.h"

#include <QCursor>
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CDC;
class CDib;
class QEventLoop;
class QScrollBar;

// The control id the image pane and the viewer give the control.
constexpr UINT IDC_IMAGECTRL = 2130;

// Notification codes (WM_NOTIFY to the owner; the record is NMIMAGECTRL).
constexpr int ICN_LBUTTONDOWN = 1001;
constexpr int ICN_LBUTTONDBLCLK = 1002;
constexpr int ICN_HSCROLL = 1003;
constexpr int ICN_VSCROLL = 1004;
constexpr int ICN_PAINT = 1005;
constexpr int ICN_AREACHANGING = 1006; // payload: CCornerRect* active area
constexpr int ICN_AREACHANGED = 1007;  // payload: CCornerRect* active area
constexpr int ICN_MOUSEENTER = 1008;   // payload: POINT* image point
constexpr int ICN_MOUSEMOVE = 1009;    // payload: POINT* image point
constexpr int ICN_MOUSELEAVE = 1010;
constexpr int ICN_ROTATED = 1015;
constexpr int ICN_CURSORARROW = 1016;
constexpr int ICN_CURSOR1 = 1017;
constexpr int ICN_CURSOR2 = 1018;
constexpr int ICN_CURSOR3 = 1019;
constexpr int ICN_CURSORIMAGE = 1020;
constexpr int ICN_CURSORSIZE = 1021;
constexpr int ICN_CURSORMOVE = 1022;
constexpr int ICN_HANDSTART = 1023;
constexpr int ICN_HANDEND = 1024;
constexpr int ICN_ZOOMED = 1025;
constexpr int ICN_ZOOMIN = 1026;  // zoom click without the zoom-out key, left to the owner
constexpr int ICN_ZOOMOUT = 1027; // the same with the key held
constexpr int ICN_DROP = 1028;    // GetDropData gives the data during the call
constexpr int ICN_RBUTTONDOWN = 1029;

// The notification record: the header and one payload pointer, valid during the call only.
struct NMIMAGECTRL {
    NMHDR hdr;
    void* data = nullptr;
};

// Mouse modes (what the left button does).
constexpr int kMouseModeNone = 0;
constexpr int kMouseModeHand = 1;
constexpr int kMouseModeZoomStep = 2;    // in by steps, out with the zoom-out key
constexpr int kMouseModeZoomDouble = 3;  // double, halve with the key
constexpr int kMouseModeArea = 4;        // create, move, resize areas
constexpr int kMouseModeZoomOutStep = 5; // out by steps, in with the key
constexpr int kMouseModeZoomHalve = 6;   // halve, double with the key
constexpr int kMouseModeLasso = 7;       // free-hand point list

// Drawing methods for enlarging and reducing.
constexpr int kDrawPlain = 0;
constexpr int kDrawBicubic = 1;
constexpr int kDrawAveraged = 2;

// The control's timers.
constexpr UINT kImageCtrlAntsTimer = 1; // marching ants and pointer-leave check
constexpr UINT kImageCtrlAntsPeriod = 300;
constexpr UINT kImageCtrlKeyTimer = 2; // zoom-out key poll in the zoom modes
constexpr UINT kImageCtrlKeyPeriod = 150;

class CImageCtrl : public CWnd {
public:
    using ImageFilterProc = void (*)(CDib* visibleCopy, intptr_t user1, intptr_t user2);
    // TRUE when it drew the area itself; FALSE lets the control draw the outline.
    using AreaPaintProc = BOOL (*)(CDC* dc, int index, CCornerRect* clientArea, int phase, intptr_t user1,
                                   intptr_t user2);
    using SelectionPaintProc = void (*)(CDC* dc, CCornerRect* clientArea, int oldPhase, int newPhase,
                                        intptr_t user1, intptr_t user2);
    using OverlayPaintProc = void (*)(CDC* dc, const RECT* client, CDib* image, const RECT* visible,
                                      const RECT* imageRect, intptr_t user1, intptr_t user2);

    explicit CImageCtrl(QWidget* parent = nullptr);
    ~CImageCtrl() override;

    // Makes the control a child of the parent window, which becomes its owner. WS_BORDER adds
    // a sunken client edge; WS_VISIBLE shows it. Registers the drop target.
    BOOL Create(DWORD style, const RECT& rect, CWndBase* parent, UINT id);

    // --- Set-up and properties --------------------------------------------------------------
    void SetBackColor(COLORREF color);
    COLORREF GetBackColor() const { return m_backColor; }
    // Cursor resource ids (-1: none): normal, zoom-out key held, zooming impossible.
    void SetCursors(int cursor1, int cursor2, int cursor3);
    void SetDrawCallback(AreaPaintProc proc, intptr_t user1, intptr_t user2);
    void SetImageFilter(ImageFilterProc proc, intptr_t user1, intptr_t user2);
    void SetSelectionCallback(SelectionPaintProc proc, intptr_t user1, intptr_t user2);
    void SetOverlayCallback(OverlayPaintProc proc, intptr_t user1, intptr_t user2);
    void EnableMouseTracking(BOOL enable) { m_mouseTracking = enable != FALSE; }
    void SetDropHandler(CImageDropHandler* handler) { m_dropHandler = handler; }
    void EnableDrop(BOOL enable = TRUE) { m_dropEnabled = enable != FALSE; }
    void AddDropFormat(UINT format) { m_dropTarget.AddFormat(format); }
    CImageDropTarget& GetDropTarget() { return m_dropTarget; }
    // Values above 7 are ignored.
    void SetMouseMode(int mode);
    int GetMouseMode() const { return m_mouseMode; }
    // Fit to the window (FALSE) or show at the zoom (TRUE), with real scroll bars or an
    // internal scroll position.
    void SetZoomMode(BOOL zoomMode, BOOL scrollBars = TRUE);
    BOOL IsZoomMode() const { return m_zoomMode; }

    void SetContextMenu(UINT menuId) { m_menuId = menuId; }
    void SetLineSteps(int horizontal, int vertical);
    void SetMinAreaSize(int width, int height);
    void SetBorderWidth(int width);
    void SetHighlightBorder(BOOL enable);
    // The colour used for the highlight rings and the disabled checker (default: the system
    // highlight colour).
    void SetMarkColor(COLORREF color);
    COLORREF GetMarkColor() const { return m_markColor; }
    void SetDisabledLook(BOOL enable) { m_disabledLook = enable != FALSE; }
    void SetAnimatedOutline(BOOL enable);
    void SetInternalZoom(BOOL enable) { m_internalZoom = enable != FALSE; }
    void SetMultipleAreas(BOOL enable) { m_multipleAreas = enable != FALSE; }
    void SetZoomOutKey(WORD vk) { m_zoomOutKey = vk; }
    void SetSquareKey(WORD vk) { m_squareKey = vk; }
    void SetCentreScroll(BOOL enable);
    // Areas are clamped into it; empty: the whole image.
    void SetLimitRect(const RECT& rect) { m_limitRect = rect; }
    const RECT& GetLimitRect() const { return m_limitRect; }
    void EnableAreas(BOOL enable) { m_areasEnabled = enable != FALSE; }
    void EnableHandles(BOOL enable) { m_handlesEnabled = enable != FALSE; }
    void SetAreasMovable(BOOL enable) { m_areasMovable = enable != FALSE; }
    void SetKeepVisibleArea(BOOL enable) { m_keepVisibleArea = enable != FALSE; }
    void SetFreeCorner(BOOL enable) { m_freeCorner = enable != FALSE; }
    void SetEnlargeMethod(int method) { m_enlargeMethod = method; InvalidateClient(); }
    void SetReduceMethod(int method) { m_reduceMethod = method; InvalidateClient(); }
    // Zoom limits and the two zoom steps (percentage points below / from 100 %).
    void SetZoomLimits(int64_t minimum, int64_t maximum);
    void SetZoomSteps(int below100, int from100);
    // The loupe of the zoom modes reaches at most the smallest zoom times the factor (within
    // the limits); 0 leaves the largest zoom to the limits alone.
    void SetLoupeFactor(int factor) { m_loupeFactor = std::max(factor, 0); }
    int GetLoupeFactor() const { return m_loupeFactor; }
    int GetAntsPhase() const { return m_antsPhase; }

    // --- Image and zoom -----------------------------------------------------------------------
    // An owned image is deleted when it is replaced or when the control is destroyed.
    void SetImage(CDib* dib, BOOL owned = FALSE, BOOL redraw = TRUE);
    CDib* GetImage() const { return m_image; }
    // The image with two further copies of the same size (either may be null; one of another
    // size is not taken): the screen shows the second in place of the image when there is one
    // (a copy matched for the display), the third is kept for the owner (a copy matched for
    // the printer). Both turn with the image; owned, all three are deleted with it.
    void SetImages(CDib* image, CDib* second, CDib* third, BOOL owned = FALSE, BOOL redraw = TRUE);
    CDib* GetSecondImage() const { return m_second; }
    CDib* GetThirdImage() const { return m_third; }
    // What the screen shows: the second image when there is one, else the image.
    CDib* GetShownImage() const;
    // The zoom in 1/100 percent (10000 = 100 %): the zoom value in zoom mode, else the fit zoom.
    int64_t GetZoom() const;
    int64_t GetFitZoom() const;
    int64_t CalcFitZoom(const RECT& imageRect) const;
    // Stores max(zoom, 1); with keepCentre the image point at the client centre stays there.
    void SetZoom(int64_t zoom, BOOL keepCentre = FALSE);
    // Clamps the zoom to the limits and centres the image point.
    void SetZoomAt(int64_t zoom, int imageX, int imageY);
    BOOL Rotate(int degrees);

    // --- Areas and selection ------------------------------------------------------------------
    CCornerRect GetActiveArea() const;
    CCornerRect GetArea(int index) const;
    int GetAreaCount() const { return static_cast<int>(m_areas.size()); }
    int GetActiveIndex() const { return m_activeIndex; }
    const std::vector<POINT>& GetLassoPoints() const { return m_lasso; }
    // The image point of the last button press (left in the area and lasso modes, right in
    // every mode: the owner reads it when 1029 arrives) and whether it lay on the image.
    POINT GetAnchorPoint() const { return m_anchor; }
    BOOL IsAnchorOnImage() const { return m_anchorOnImage; }
    // Ends an area or hand drag in progress as releasing the button does (1007 or 1024 to the
    // owner); the owner calls it before it changes the zoom or the mode under a held button.
    // Nothing happens when no drag runs.
    void EndDrag();
    BOOL IsDragging() const { return m_dragHand || m_dragNew || m_dragLasso || m_dragResize || m_dragMove; }
    void SetSelection(const CCornerRect& area);
    void SelectWholeImage();
    void ClearSelection();
    BOOL SetArea(const CCornerRect& area, BOOL redraw = TRUE);
    BOOL SetAreas(const std::vector<CCornerRect>& areas, BOOL redraw = TRUE);
    BOOL ReplaceArea(int index, const CCornerRect& area, BOOL redraw = TRUE);
    // The first area (list order) hit at the client point, or -1; *code receives the hit code.
    int HitTestAreas(int x, int y, int* code) const;

    // --- Coordinates --------------------------------------------------------------------------
    // The client rectangle: (0, 0) to the client size, less the scroll bars and the edge.
    RECT GetClientRect() const;
    // Where the client's (0, 0) lies in the widget.
    QPoint GetClientOrigin() const { return ClientOffset(); }
    // Where the whole image lies in client coordinates; empty without an image.
    RECT GetImageRect() const;
    // The image point under the client point; TRUE when it lies on the image (or inside the
    // limit rectangle when one is set).
    BOOL ClientToImage(int x, int y, POINT* point) const;
    POINT ImageToClient(POINT point) const;
    RECT ImageToClient(const RECT& rect) const;
    CCornerRect ImageToClient(const CCornerRect& area) const;
    // The image pixels the client rectangle covers, optionally clamped to the image.
    RECT ClientToImageRect(const RECT& rect, BOOL clampToImage = TRUE) const;
    // The image part shown, as remembered after the last change of zoom or scroll position.
    const RECT& GetVisibleImageRect() const { return m_visibleRect; }

    // --- Scrolling ----------------------------------------------------------------------------
    // SB_* codes; pos is used by SB_THUMBPOSITION and SB_THUMBTRACK.
    void ScrollHorz(int code, int pos = 0, BOOL scrollWindow = TRUE);
    void ScrollVert(int code, int pos = 0, BOOL scrollWindow = TRUE);
    struct ScrollState {
        int min = 0;
        int max = 0;
        int page = 0;
        int pos = 0;
        bool shown = false; // a real bar is shown (scroll-bar flag set and scrolling needed)
    };
    // bar: SB_HORZ or SB_VERT.
    ScrollState GetScrollState(int bar) const { return bar == SB_VERT ? m_vert : m_horz; }
    int GetScrollPos(int bar) const { return GetScrollState(bar).pos; }
    // The highest position the axis can take.
    int GetScrollLimit(int bar) const;
    bool NeedsScroll(int bar) const;

    // --- Drop and modal loop ------------------------------------------------------------------
    const QMimeData* GetDropData() const { return m_dropData; }
    // Runs a loop until Return (result 1), Escape (result 2) or EndModalLoop.
    int RunModalLoop();
    void EndModalLoop(int result);
    BOOL ContinueModal() const { return m_continueModal; }

    // Repaints everything from the image (drops the cached screen copy: call it after
    // changing the image's pixels in place).
    void Invalidate();

    // Entry points of the drop target (client coordinates).
    DROPEFFECT DropEnter(const QMimeData* data, DWORD keyState, POINT point);
    DROPEFFECT DropOver(const QMimeData* data, DWORD keyState, POINT point);
    DROPEFFECT DropScroll(DWORD keyState, POINT point);
    BOOL Drop(const QMimeData* data, DROPEFFECT effect, POINT point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnTimer(UINT id) override;

private:
    // Display scale: client pixels per image pixel as numX / denX and numY / denY.
    CDibTileCache::Scale GetScale() const;
    RECT GetWorkRect() const;
    int ContentExtent(int bar) const;
    QPoint ClientOffset() const { return QPoint(m_edge, m_edge); }
    POINT ToClient(const QPointF& widgetPos) const;
    void InvalidateClient();
    void InvalidateClient(const QRegion& clientRegion);
    void ScrollClient(int dx, int dy);
    void LayoutScrollBars();
    void UpdateScrollBars();
    void SyncScrollBar(int bar);
    void OnScrollBarAction(int bar, int action);
    void Scroll(int bar, int code, int pos, BOOL scrollWindow);
    void RememberVisibleRect();
    RECT ClampRect() const;
    bool IsKeyDown(WORD vk) const;
    // Stops the ants timer for a scope in which areas are redrawn (when it runs at all).
    std::optional<CTimerPause> PauseAnts();
    void Notify(int code, void* data = nullptr);
    void ImageChanged();
    void FreeCopies();
    // The largest zoom a zoom click may reach (the limit, or the loupe's reach).
    int64_t ZoomClickMax() const;

    // Areas (ImageCtrlAreas.cpp).
    BOOL AddArea(const CCornerRect& area);
    void StoreActiveArea(const CCornerRect& area);
    void OnAreaButtonDown(POINT client);
    void OnDragMove(POINT client);
    void OnDragEnd();
    CCornerRect NewAreaFrom(POINT image) const;
    CCornerRect ResizedArea(POINT image) const;
    CCornerRect MovedArea(POINT image) const;
    void AutoScroll(POINT client);
    bool IsInVisibleImage(POINT client) const;

    // Zoom clicks, hand drag, cursors (ImageCtrlMouse.cpp).
    bool CanZoom(bool zoomIn) const;
    void StepZoom(bool zoomIn);
    void ZoomClick(POINT client);
    void OnHandMove(POINT client);
    void UpdateCursor(POINT client);
    void ShowCursor(int resourceId, Qt::CursorShape fallback, int code);
    void ShowShape(Qt::CursorShape shape, int code);
    void RefreshCursorAtPointer();
    void CheckHover();
    void ShowContextMenu(const QPoint& globalPos);

    // Painting (ImageCtrlPaint.cpp).
    void PaintImage(QPainter& painter, const RECT& imageRect, const RECT& dest, const QRegion& region);
    void DrawAreas(CDC& dc, const QRect& box);
    void DrawOutline(CDC& dc, const CCornerRect& clientArea, int phase, const QRect& box) const;
    QRegion OutlineRegion(int index, bool antsOnly) const;
    void AdvanceAnts();

    // State, in the order the owner sees it.
    CDib* m_image = nullptr;
    CDib* m_second = nullptr;
    CDib* m_third = nullptr;
    int m_mouseMode = kMouseModeHand;
    bool m_ownsImage = false;
    COLORREF m_backColor = RGB(255, 255, 255);
    COLORREF m_markColor;
    UINT m_menuId = 0;
    int64_t m_zoom = 10000;
    int m_lineStepX = 8;
    int m_lineStepY = 8;
    int m_minAreaWidth = 1;
    int m_minAreaHeight = 1;
    std::vector<CCornerRect> m_areas;
    std::vector<POINT> m_lasso;
    int m_activeIndex = -1;
    int m_cursorIds[3] = {-1, -1, -1};
    int m_borderWidth = 0;
    bool m_zoomMode = false;
    bool m_highlightBorder = false;
    bool m_mouseTracking = false;
    bool m_scrollBars = true;
    bool m_animatedOutline = true;
    bool m_internalZoom = true;
    bool m_multipleAreas = false;
    WORD m_zoomOutKey;
    WORD m_squareKey;
    int m_modalResult = 0;
    bool m_continueModal = false;
    QEventLoop* m_modalLoop = nullptr;
    bool m_centreScroll = false;
    RECT m_limitRect{};

    // An owner callback with the two values it gets back.
    template <class Proc>
    struct Callback {
        Proc proc = nullptr;
        intptr_t user1 = 0;
        intptr_t user2 = 0;
        explicit operator bool() const { return proc != nullptr; }
    };
    Callback<ImageFilterProc> m_filter;
    Callback<AreaPaintProc> m_areaPainter;
    Callback<SelectionPaintProc> m_selectionPainter;
    Callback<OverlayPaintProc> m_overlayPainter;

    CImageDropTarget m_dropTarget;
    const QMimeData* m_dropData = nullptr;
    CImageDropHandler* m_dropHandler = nullptr;

    POINT m_downPoint{};   // client
    POINT m_anchor{};      // image
    POINT m_lastDrag{};    // image
    bool m_anchorOnImage = false;
    bool m_lastZoomKey = false;
    bool m_dragHand = false;
    bool m_dragNew = false;
    bool m_dragLasso = false;
    bool m_dragResize = false;
    bool m_dragMove = false;
    bool m_outsideInFreeCorner = false;
    bool m_disabledLook = false;
    bool m_areasEnabled = true;
    bool m_handlesEnabled = true;
    bool m_areasMovable = true;
    bool m_dropEnabled = false;
    bool m_keepVisibleArea = false;
    bool m_freeCorner = false;
    int m_hitCode = 0;
    CCornerRect m_dragStart;
    int m_antsPhase = 0;
    int64_t m_zoomMin = 10;
    int64_t m_zoomMax = 100000;
    int m_zoomStepLow = 10;
    int m_zoomStepHigh = 10;
    int m_loupeFactor = 0;
    int m_halfClientWidth = 36;
    int m_halfClientHeight = 36;
    RECT m_visibleRect{};
    bool m_hover = false;
    ScrollState m_horz;
    ScrollState m_vert;
    int m_enlargeMethod = kDrawPlain;
    int m_reduceMethod = kDrawPlain;

    // Qt side.
    int m_edge = 0; // width of the sunken client edge (WS_BORDER)
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    bool m_syncingBars = false;
    Qt::KeyboardModifiers m_modifiers;
    std::map<int, QCursor> m_cursorCache;
    int m_shownCursor = 0x7FFFFFFF;
    // A marching-ants step for the selection painter, applied in the next paint.
    bool m_stepPending = false;
    int m_stepFrom = 0;
    // Screen copies of the picture: the plain scaled copy and the resampled one.
    CDibTileCache m_tiles;
    CDibTileCache m_resampledTiles;
    std::unique_ptr<CDib> m_resampled;
    RECT m_resampledFor{};
    CDibTileCache::Scale m_resampledScale;
    int m_resampledMethod = -1;
};
