/*
 * Ties a view to its document and frame: paintEvent wraps a QPainter in a CDC for OnDraw, printing
 * goes to PrintView, and commands the view does not handle itself are passed on to its document.
 */
#include "platform/gui/View.h"

#include "platform/gui/Document.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Printing.h"

#include <QPainter>

CView::CView(QWidget* parent) : CWnd(parent) {}

CView::~CView()
{
    if (m_document)
        m_document->RemoveView(this);
}

void CView::OnUpdate(CView*, LPARAM)
{
    update();
}

void CView::OnDocumentTitleChanged()
{
    // Walks up the parent chain past any plain widgets to the nearest frame, which rebuilds its
    // title; with no frame above, nothing happens.
    for (QObject* p = parent(); p; p = p->parent()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(p)) {
            frame->OnUpdateFrameTitle();
            return;
        }
    }
}

void CView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    OnDraw(&dc);
}

bool CView::OnFilePrint(bool direct)
{
    return PrintView(this, direct);
}

bool CView::OnCmdMsg(UINT id, int code, CCmdUI* ui)
{
    if (DispatchOwn(id, code, ui))
        return true;
    return m_document && m_document->OnCmdMsg(id, code, ui);
}
