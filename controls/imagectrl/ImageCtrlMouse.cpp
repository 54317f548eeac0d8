// The image control's mouse and keyboard: button and move dispatch by mouse mode, zoom
// clicks, the hand drag, cursors and their notices, hover notices and the context menu.
#include "controls/imagectrl/ImageCtrl.h"

#include "media/image/Dib.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

namespace {

// True for the four zoom modes; press, double click and cursor updates all use it to send a click
// to ZoomClick or to choose a zoom cursor.
bool IsZoomMouseMode(int mode)
{
    return mode == kMouseModeZoomStep || mode == kMouseModeZoomDouble || mode == kMouseModeZoomOutStep ||
           mode == kMouseModeZoomHalve;
}

// Modes 2 and 3 zoom in without the zoom-out key; modes 5 and 6 zoom out without it.
bool ZoomsIn(int mode, bool keyDown)
{
    // The zoom-out key flips the mode's default direction: kMouseModeZoomStep without the key
    // zooms in and with it zooms out, while kMouseModeZoomOutStep with the key zooms in.
    const bool inByDefault = mode == kMouseModeZoomStep || mode == kMouseModeZoomDouble;
    return inByDefault != keyDown;
}

bool IsAdditive(int mode)
{
    // Additive modes move the zoom by a fixed step; the other two zoom modes double or halve it.
    return mode == kMouseModeZoomStep || mode == kMouseModeZoomOutStep;
}

} // namespace

bool CImageCtrl::IsKeyDown(WORD vk) const
{
    // Answers from the modifiers stored by the last mouse or key event, not from the live
    // keyboard. Only the Shift, Control and Alt codes are recognized; any other code gives false,
    // so the zoom direction stays at the mode's default.
    switch (vk) {
    case VK_SHIFT: return m_modifiers.testFlag(Qt::ShiftModifier);
    case VK_CONTROL: return m_modifiers.testFlag(Qt::ControlModifier);
    case VK_MENU: return m_modifiers.testFlag(Qt::AltModifier);
    default: return false;
    }
}

// --- Buttons and moves ---------------------------------------------------------------------------

void CImageCtrl::mousePressEvent(QMouseEvent* event)
{
    // Stored before any dispatch so that IsKeyDown, called from ZoomClick and UpdateCursor, sees
    // this event's keys.
    m_modifiers = event->modifiers();
    const POINT client = ToClient(event->position());
    if (event->button() == Qt::RightButton) {
        // The anchor and whether it lies on the picture are recorded before the notice, so the
        // owner handling ICN_RBUTTONDOWN can read them.
        m_anchorOnImage = ClientToImage(client.x, client.y, &m_anchor) != FALSE;
        Notify(ICN_RBUTTONDOWN);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Area mode is handled before ICN_LBUTTONDOWN and before the picture check, so
    // OnAreaButtonDown gets every left press.
    if (m_mouseMode == kMouseModeArea) {
        OnAreaButtonDown(client);
        return;
    }
    Notify(ICN_LBUTTONDOWN);
    // Without a valid picture the owner still gets the notice, but no hand drag, lasso or zoom
    // starts.
    if (!CDib::IsValid(m_image))
        return;
    switch (m_mouseMode) {
    case kMouseModeHand:
        // The hand drag starts only in zoom mode; m_anchor is the picture point under the pointer,
        // which OnHandMove keeps under it.
        if (m_zoomMode) {
            ClientToImage(client.x, client.y, &m_anchor);
            m_dragHand = true;
            Notify(ICN_HANDSTART);
        }
        break;
    case kMouseModeLasso:
        if (m_areasEnabled && IsInVisibleImage(client)) {
            // The lasso starts afresh at the press point: its points are cleared and m_lastDrag is
            // seeded from the anchor.
            m_anchorOnImage = ClientToImage(client.x, client.y, &m_anchor) != FALSE;
            m_lastDrag = m_anchor;
            m_lasso.clear();
            m_dragLasso = true;
        }
        break;
    default:
        if (IsZoomMouseMode(m_mouseMode))
            ZoomClick(client);
        break;
    }
}

// A quick second press arrives here instead of in mousePressEvent, so zoom modes step once more;
// hand and lasso drags do not start.
void CImageCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    if (event->button() != Qt::LeftButton)
        return;
    Notify(ICN_LBUTTONDBLCLK);
    if (IsZoomMouseMode(m_mouseMode) && CDib::IsValid(m_image))
        ZoomClick(ToClient(event->position()));
}

void CImageCtrl::mouseMoveEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    const POINT client = ToClient(event->position());
    const bool dragging = IsDragging();
    // The platform asks for the cursor only while the mouse is not captured.
    if (!dragging)
        UpdateCursor(client);
    // The first move inside the client sends ICN_MOUSEENTER and later moves send ICN_MOUSEMOVE,
    // each with the picture point. CheckHover clears m_hover and sends ICN_MOUSELEAVE.
    if (m_mouseTracking && GetClientRect().Contains(client)) {
        POINT image{};
        ClientToImage(client.x, client.y, &image);
        const int code = m_hover ? ICN_MOUSEMOVE : ICN_MOUSEENTER;
        m_hover = true;
        Notify(code, &image);
    }
    // Area and lasso drags take precedence over the hand, so only one kind of drag handles each
    // move.
    if (m_dragMove || m_dragResize || m_dragNew || m_dragLasso)
        OnDragMove(client);
    else if (m_dragHand)
        OnHandMove(client);
}

void CImageCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    // Only a left release ends a drag; a right release does nothing here.
    if (event->button() == Qt::LeftButton)
        EndDrag();
}

void CImageCtrl::EndDrag()
{
    if (m_dragMove || m_dragResize || m_dragNew || m_dragLasso) {
        OnDragEnd();
    } else if (m_dragHand) {
        // Ending the hand repaints the picture, which PaintImage draws plainly while m_dragHand is
        // set, so the chosen enlarge method takes effect again. The cursor resets to the arrow
        // without a notice.
        m_dragHand = false;
        InvalidateClient();
        ShowShape(Qt::ArrowCursor, 0);
        Notify(ICN_HANDEND);
    }
}

void CImageCtrl::keyPressEvent(QKeyEvent* event)
{
    m_modifiers = event->modifiers();
    // Pressing or releasing the zoom-out key changes which cursor applies, so the cursor under the
    // pointer is refreshed without waiting for a mouse move.
    RefreshCursorAtPointer();
    CWnd::keyPressEvent(event);
}

void CImageCtrl::keyReleaseEvent(QKeyEvent* event)
{
    m_modifiers = event->modifiers();
    RefreshCursorAtPointer();
    CWnd::keyReleaseEvent(event);
}

// --- Zoom clicks and the hand ------------------------------------------------------------------

int64_t CImageCtrl::ZoomClickMax() const
{
    // Zoom clicks reach at most m_zoomMin times m_loupeFactor, capped at m_zoomMax; the division
    // test keeps the product from passing the maximum. Example: min 2500, loupe 8 and max 160000
    // give 20000; a loupe of 0 gives the maximum.
    if (m_loupeFactor <= 0 || m_zoomMin > m_zoomMax / m_loupeFactor)
        return m_zoomMax;
    return m_zoomMin * m_loupeFactor;
}

bool CImageCtrl::CanZoom(bool zoomIn) const
{
    const int64_t zoom = GetZoom();
    const int64_t maximum = ZoomClickMax();
    if (IsAdditive(m_mouseMode))
        return zoomIn ? zoom < maximum : zoom > m_zoomMin;
    // Doubling is allowed only while the result stays within the click maximum. Example: zoom
    // 12000 with maximum 20000 gives 24000, so the click is refused.
    if (m_mouseMode == kMouseModeZoomDouble || m_mouseMode == kMouseModeZoomHalve)
        return zoomIn ? zoom * 2 <= maximum : zoom / 2 >= m_zoomMin;
    // Non-zoom modes never zoom.
    return false;
}

void CImageCtrl::StepZoom(bool zoomIn)
{
    if (m_mouseMode == kMouseModeZoomDouble || m_mouseMode == kMouseModeZoomHalve) {
        // Doubling and halving are not clamped; ZoomClick checks CanZoom first.
        m_zoom = zoomIn ? m_zoom * 2 : m_zoom / 2;
    } else {
        // The step is m_zoomStepLow below zoom 10000 and m_zoomStepHigh from 10000 up, times 100.
        // Example: a low step of 25 gives 2500, taking 7500 to 10000, clamped to the minimum and
        // the click maximum.
        const int64_t step = int64_t(m_zoom < 10000 ? m_zoomStepLow : m_zoomStepHigh) * 100;
        m_zoom = std::clamp(zoomIn ? m_zoom + step : m_zoom - step, m_zoomMin, ZoomClickMax());
    }
    UpdateScrollBars();
    InvalidateClient();
    RememberVisibleRect();
}

void CImageCtrl::ZoomClick(POINT client)
{
    const bool key = IsKeyDown(m_zoomOutKey);
    const bool zoomIn = ZoomsIn(m_mouseMode, key);
    // Outside zoom mode the owner only gets the notice, and only when it handles zooming itself.
    if (!m_zoomMode) {
        if (!m_internalZoom)
            Notify(key ? ICN_ZOOMOUT : ICN_ZOOMIN);
        return;
    }
    POINT image{};
    // Clicks off the picture, or at the zoom limit for this direction, do nothing.
    if (!ClientToImage(client.x, client.y, &image) || !CanZoom(zoomIn))
        return;
    // When the owner zooms on the notice, GetZoom below reads the zoom it set.
    if (m_internalZoom)
        StepZoom(zoomIn);
    else
        Notify(key ? ICN_ZOOMOUT : ICN_ZOOMIN);
    // The clicked point stays under the pointer.
    const int64_t zoom = GetZoom();
    // Scrolls so the clicked picture point stays at the same client point. image.x * zoom / 10000
    // is its offset in the zoomed picture. Example: x 400 at zoom 20000 is 800; at client x 150
    // the scroll position is 650.
    Scroll(SB_HORZ, SB_THUMBPOSITION, int(std::clamp<int64_t>(image.x * zoom / 10000 - client.x, INT32_MIN, INT32_MAX)),
           TRUE);
    Scroll(SB_VERT, SB_THUMBPOSITION, int(std::clamp<int64_t>(image.y * zoom / 10000 - client.y, INT32_MIN, INT32_MAX)),
           TRUE);
    // Sent after scrolling, whether the control or the owner changed the zoom.
    Notify(ICN_ZOOMED);
}

void CImageCtrl::OnHandMove(POINT client)
{
    POINT now{};
    ClientToImage(client.x, client.y, &now);
    // The gap between the anchor and the picture point now under the pointer, in client pixels, is
    // added to the scroll position. Example: anchor x 100, now 90, zoom 20000 gives dx 20,
    // scrolling 20 pixels right.
    const int64_t dx = int64_t(m_anchor.x - now.x) * m_zoom / 10000;
    const int64_t dy = int64_t(m_anchor.y - now.y) * m_zoom / 10000;
    if (dx != 0)
        Scroll(SB_HORZ, SB_THUMBPOSITION, int(std::clamp<int64_t>(m_horz.pos + dx, INT32_MIN, INT32_MAX)), TRUE);
    if (dy != 0)
        Scroll(SB_VERT, SB_THUMBPOSITION, int(std::clamp<int64_t>(m_vert.pos + dy, INT32_MIN, INT32_MAX)), TRUE);
}

// --- Cursors ------------------------------------------------------------------------------------

void CImageCtrl::ShowShape(Qt::CursorShape shape, int code)
{
    // Standard shapes are stored as -shape-1, so shape 0 becomes -1 and stays apart from resource
    // ids. setCursor runs only on a change, and a code of 0 sends no notice.
    if (m_shownCursor != -int(shape) - 1) {
        setCursor(shape);
        m_shownCursor = -int(shape) - 1;
    }
    if (code)
        Notify(code);
}

void CImageCtrl::ShowCursor(int resourceId, Qt::CursorShape fallback, int code)
{
    // A resource id of -1 means no resource, so the standard fallback shape is shown.
    if (resourceId == -1) {
        ShowShape(fallback, code);
        return;
    }
    if (m_shownCursor != resourceId) {
        // Each resource cursor is loaded once, on first use, and then served from the cache.
        auto it = m_cursorCache.find(resourceId);
        if (it == m_cursorCache.end())
            it = m_cursorCache.emplace(resourceId, LoadCursorResource(UINT(resourceId))).first;
        setCursor(it->second);
        m_shownCursor = resourceId;
    }
    Notify(code);
}

void CImageCtrl::UpdateCursor(POINT client)
{
    // Outside the client area, such as the frame or the square between the bars, the arrow is
    // shown without a notice.
    if (!GetClientRect().Contains(client)) {
        ShowShape(Qt::ArrowCursor, 0);
        return;
    }
    POINT image{};
    const bool onImage = CDib::IsValid(m_image) && ClientToImage(client.x, client.y, &image);
    const int cursor1 = m_cursorIds[0];
    if (IsZoomMouseMode(m_mouseMode)) {
        if (!onImage) {
            ShowShape(Qt::ArrowCursor, ICN_CURSORARROW);
            return;
        }
        const bool key = IsKeyDown(m_zoomOutKey);
        const bool possible = CanZoom(ZoomsIn(m_mouseMode, key));
        // Slot 2 is used when zooming this way is impossible, slot 1 with the zoom-out key down,
        // otherwise slot 0. Example: key down and zoom possible gives m_cursorIds[1] and
        // ICN_CURSOR2.
        const int id = !possible ? m_cursorIds[2] : key ? m_cursorIds[1] : cursor1;
        // Without a cursor for the state the cursor is left as it is.
        if (id != -1)
            ShowCursor(id, Qt::ArrowCursor, !possible ? ICN_CURSOR3 : key ? ICN_CURSOR2 : ICN_CURSOR1);
        return;
    }
    // Hand and lasso modes show the first cursor only over the picture.
    if (m_mouseMode != kMouseModeArea) {
        if (onImage && cursor1 != -1)
            ShowCursor(cursor1, Qt::ArrowCursor, ICN_CURSOR1);
        else
            ShowShape(Qt::ArrowCursor, ICN_CURSORARROW);
        return;
    }
    if (!m_areasEnabled || !CDib::IsValid(m_image)) {
        ShowShape(Qt::ArrowCursor, ICN_CURSORARROW);
        return;
    }
    int code = 0;
    // A non-negative result means the point hits an area; code then tells which handle or edge.
    const int hit = HitTestAreas(client.x, client.y, &code);
    if (hit >= 0) {
        switch (code) {
        case kHitTopLeft:
        case kHitBottomRight: ShowShape(Qt::SizeFDiagCursor, ICN_CURSORSIZE); return;
        case kHitTopRight:
        case kHitBottomLeft: ShowShape(Qt::SizeBDiagCursor, ICN_CURSORSIZE); return;
        case kHitTopEdge:
        case kHitBottomEdge: ShowShape(Qt::SizeVerCursor, ICN_CURSORSIZE); return;
        case kHitLeftEdge:
        case kHitRightEdge: ShowShape(Qt::SizeHorCursor, ICN_CURSORSIZE); return;
        default: break;
        }
        const SIZE s = m_image->GetSize();
        const CCornerRect active = GetActiveArea();
        const bool wholeImage = active.GetWidth() == s.cx && active.GetHeight() == s.cy;
        // When the active area covers the whole picture, a move hit shows the first cursor instead
        // of the four-way arrows.
        if (code == kHitMove && !wholeImage)
            ShowShape(Qt::SizeAllCursor, ICN_CURSORMOVE);
        else
            ShowCursor(cursor1, Qt::CrossCursor, ICN_CURSORSIZE);
        return;
    }
    if (onImage)
        ShowCursor(cursor1, Qt::CrossCursor, ICN_CURSORIMAGE);
    else
        ShowShape(Qt::ArrowCursor, ICN_CURSORARROW);
}

void CImageCtrl::RefreshCursorAtPointer()
{
    // Skipped during drags, just as mouseMoveEvent skips cursor updates then; a pointer outside
    // the widget changes nothing.
    if (!isVisible() || IsDragging())
        return;
    const QPoint local = mapFromGlobal(QCursor::pos());
    if (!rect().contains(local))
        return;
    UpdateCursor(ToClient(local));
}

// --- Hover and context menu --------------------------------------------------------------------

void CImageCtrl::CheckHover()
{
    // Acts only after an enter. The pointer counts as gone when another widget, such as a scroll
    // bar, is topmost under it or it leaves the client, and ICN_MOUSELEAVE is sent once.
    if (!m_hover)
        return;
    const QPoint global = QCursor::pos();
    const QPoint local = mapFromGlobal(global) - ClientOffset();
    const RECT c = GetClientRect();
    const bool over = QApplication::widgetAt(global) == this && c.Contains(POINT{local.x(), local.y()});
    if (over)
        return;
    m_hover = false;
    Notify(ICN_MOUSELEAVE);
}

void CImageCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // Without a menu id the event is ignored, so it can pass on to the parent.
    if (m_menuId == 0) {
        event->ignore();
        return;
    }
    ShowContextMenu(event->globalPos());
}

void CImageCtrl::ShowContextMenu(const QPoint& globalPos)
{
    // The main window is the command target: its actions run the commands through its
    // routing and enable rules.
    CWinApp* app = AfxGetApp();
    auto* frame = app ? dynamic_cast<CFrameWnd*>(app->GetMainWnd()) : nullptr;
    if (!frame)
        return;
    // BuildMenu's popups are parented to holder and destroyed with it when this returns.
    QWidget holder; // the popups live for this one showing
    // The first entry that has a popup is shown modally at the position and blocks until
    // dismissed; the other entries are not shown.
    for (const CFrameWnd::MenuEntry& entry : frame->BuildMenu(m_menuId, &holder)) {
        if (entry.popup) {
            entry.popup->exec(globalPos);
            return;
        }
    }
}
