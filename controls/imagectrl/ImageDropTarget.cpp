/*
 * Connects Qt drag-and-drop on one image control to the control's DROPEFFECT-style drop methods.
 * CImageDropTarget watches the registered control through an event filter. It turns each drag
 * enter, move and drop into client coordinates and MK_ key flags, then calls DropEnter, DropScroll
 * or DropOver, or Drop on the receiver. The effect from the last enter or move is kept in
 * m_lastEffect and passed to Drop; leave and drop reset it. On the control's side each call checks
 * m_dropEnabled and the format list, defers to the optional handler, and reports a finished drop
 * as ICN_DROP.
 */
#include "controls/imagectrl/ImageDropTarget.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "platform/gui/Clipboard.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

Qt::DropAction ToDropAction(DROPEFFECT effect)
{
    // Copy wins over move, and move over link, when several bits are set. Example: COPY|MOVE gives
    // CopyAction.
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

POINT ClientPoint(const CImageCtrl* control, const QPointF& widgetPos)
{
    // Subtracting the client origin gives the same client coordinates the mouse code uses.
    const QPoint p = widgetPos.toPoint() - control->GetClientOrigin();
    return POINT{p.x(), p.y()};
}

} // namespace

DWORD DragKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

CImageDropTarget::~CImageDropTarget()
{
    Revoke();
}

bool CImageDropTarget::Register(CImageCtrl* control)
{
    // Registering a second, different control while one is registered fails; registering the same
    // control again succeeds.
    if (!control || (m_window && m_window != control))
        return false;
    m_window = control;
    control->setAcceptDrops(true);
    control->installEventFilter(this);
    return true;
}

void CImageDropTarget::Revoke()
{
    // The filter and drop acceptance are undone only when a control is registered; the pointer is
    // cleared either way.
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window->setAcceptDrops(false);
    }
    m_window = nullptr;
}

void CImageDropTarget::AddFormat(UINT format)
{
    m_formats.push_back(format);
}

bool CImageDropTarget::IsAcceptable(const QMimeData* data) const
{
    if (!data)
        return false;
    // Any one of the added formats is enough; with no formats added nothing is acceptable.
    for (UINT format : m_formats) {
        if (IsFormatAvailable(data, format))
            return true;
    }
    return false;
}

CImageCtrl* CImageDropTarget::Receiver() const
{
    // A separately set receiver takes the calls instead of the registered control.
    return m_receiver ? m_receiver.data() : m_window.data();
}

bool CImageDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    // Only drags over the registered window itself, not over its children (scroll bars).
    if (watched != m_window.data())
        return QObject::eventFilter(watched, event);
    CImageCtrl* receiver = Receiver();
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const POINT p = ClientPoint(m_window, e->position());
        const DWORD keys = DragKeyState(e->buttons(), e->modifiers());
        DROPEFFECT effect = DROPEFFECT_NONE;
        if (receiver) {
            if (event->type() == QEvent::DragEnter) {
                effect = receiver->DropEnter(e->mimeData(), keys, p);
            } else {
                // On a move, scrolling is asked about first. If the handler reports scrolling,
                // that effect is used and DropOver is skipped.
                effect = receiver->DropScroll(keys, p);
                if (!(effect & DROPEFFECT_SCROLL))
                    effect = receiver->DropOver(e->mimeData(), keys, p);
            }
        }
        // The scroll bit is dropped before mapping the effect to an action. Returning true keeps
        // these events from reaching the control itself.
        m_lastEffect = effect & ~DROPEFFECT_SCROLL;
        const Qt::DropAction action = ToDropAction(m_lastEffect);
        if (action == Qt::IgnoreAction) {
            e->ignore();
        } else {
            e->setDropAction(action);
            e->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        m_lastEffect = DROPEFFECT_NONE;
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const POINT p = ClientPoint(m_window, e->position());
        // Drop gets the effect from the last enter or move, not the drop event's own action.
        if (receiver && receiver->Drop(e->mimeData(), m_lastEffect, p)) {
            e->setDropAction(ToDropAction(m_lastEffect));
            e->accept();
        } else {
            e->ignore();
        }
        m_lastEffect = DROPEFFECT_NONE;
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

// --- The control's side --------------------------------------------------------------------------

DROPEFFECT CImageCtrl::DropEnter(const QMimeData* data, DWORD keyState, POINT point)
{
    if (!m_dropEnabled || !m_dropTarget.IsAcceptable(data))
        return DROPEFFECT_NONE;
    // Without a handler, any acceptable data is taken as a copy.
    return m_dropHandler ? m_dropHandler->OnDragEnter(data, keyState, point.x, point.y) : DROPEFFECT_COPY;
}

DROPEFFECT CImageCtrl::DropOver(const QMimeData* data, DWORD keyState, POINT point)
{
    if (!m_dropEnabled || !m_dropTarget.IsAcceptable(data))
        return DROPEFFECT_NONE;
    return m_dropHandler ? m_dropHandler->OnDragOver(data, keyState, point.x, point.y) : DROPEFFECT_COPY;
}

DROPEFFECT CImageCtrl::DropScroll(DWORD keyState, POINT point)
{
    if (!m_dropEnabled)
        return DROPEFFECT_NONE;
    // Without a handler no drag scrolling happens.
    return m_dropHandler ? m_dropHandler->OnDragScroll(this, keyState, point.x, point.y) : DROPEFFECT_NONE;
}

BOOL CImageCtrl::Drop(const QMimeData* data, DROPEFFECT effect, POINT point)
{
    if (!m_dropEnabled || !m_dropTarget.IsAcceptable(data))
        return FALSE;
    if (m_dropHandler && !m_dropHandler->OnDrop(data, effect, point.x, point.y))
        return FALSE;
    // The dropped data can be read only during the ICN_DROP notice; it is cleared right after, so
    // Qt's data is not kept.
    m_dropData = data;
    Notify(ICN_DROP);
    m_dropData = nullptr;
    return TRUE;
}
