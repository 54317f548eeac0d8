// A view of a document inside a frame: paints through OnDraw, prints through OnPrint,
// and gets commands first (then its document, then the document's template).
#pragma once

#include "platform/gui/DC.h"
#include "platform/gui/PrintInfo.h"
#include "platform/gui/WndBase.h"

class CDocument;

class CView : public CWnd {
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_document; }
    void SetDocument(CDocument* document) { m_document = document; }

    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
    virtual void OnUpdate(CView* sender, LPARAM hint);
    virtual void OnDocumentTitleChanged();
    virtual void OnDraw(CDC* dc) { (void)dc; }

    // Printing, called by the print job in this order.
    virtual bool OnPreparePrinting(CPrintInfo* info) { (void)info; return true; }
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info) { (void)dc; (void)info; }
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info) { (void)dc; (void)info; }
    virtual void OnPrint(CDC* dc, CPrintInfo* info) { (void)info; OnDraw(dc); }
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info) { (void)dc; (void)info; }
    // Prints through the printer service; direct skips the print question.
    bool OnFilePrint(bool direct = false);

    bool OnCmdMsg(UINT id, int code, CCmdUI* ui) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDocument* m_document = nullptr;
};
