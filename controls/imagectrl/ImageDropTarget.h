// Drag and drop onto the image control: CImageDropTarget watches the drag events of the one
// window it is registered on, accepts only data that offers one of its formats, and hands
// the questions to that window (or to another image control put in its place).
// CImageDropHandler is what the control's owner implements to decide about a drop.
// The data object of a drag is the Qt mime data (the clipboard layer maps formats to types).
#pragma once

#include "platform/gui/WndBase.h"

#include <QObject>
#include <QPointer>
#include <vector>

class CImageCtrl;
class QMimeData;

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000u;

// Key state bits of drag calls (mouse buttons and modifier keys).
constexpr DWORD MK_LBUTTON = 0x0001;
constexpr DWORD MK_RBUTTON = 0x0002;
constexpr DWORD MK_SHIFT = 0x0004;
constexpr DWORD MK_CONTROL = 0x0008;
constexpr DWORD MK_MBUTTON = 0x0010;
constexpr DWORD MK_ALT = 0x0020;

// Points are client coordinates of the image control.
class CImageDropHandler {
public:
    virtual ~CImageDropHandler() = default;
    virtual DROPEFFECT OnDragEnter(const QMimeData* data, DWORD keyState, int x, int y) = 0;
    virtual DROPEFFECT OnDragOver(const QMimeData* data, DWORD keyState, int x, int y) = 0;
    // Asked before each drag-over; an answer with DROPEFFECT_SCROLL ends the question there.
    virtual DROPEFFECT OnDragScroll(CWndBase* window, DWORD keyState, int x, int y) = 0;
    // False refuses the drop.
    virtual BOOL OnDrop(const QMimeData* data, DROPEFFECT effect, int x, int y) = 0;
};

class CImageDropTarget : public QObject {
public:
    CImageDropTarget() = default;
    ~CImageDropTarget() override;

    // Watches the control's drag events; false when it is already registered elsewhere.
    bool Register(CImageCtrl* control);
    void Revoke();
    bool IsRegistered() const { return !m_window.isNull(); }

    void AddFormat(UINT format);
    const std::vector<UINT>& GetFormats() const { return m_formats; }
    // Whether the data offers at least one of the accepted formats.
    bool IsAcceptable(const QMimeData* data) const;
    // Another control that receives the calls instead of the registered one (null: none).
    void SetReceiver(CImageCtrl* receiver) { m_receiver = receiver; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CImageCtrl* Receiver() const;

    QPointer<CImageCtrl> m_window;
    QPointer<CImageCtrl> m_receiver;
    std::vector<UINT> m_formats;
    DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
};

// The key state of a drag from Qt's buttons and modifiers.
DWORD DragKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
