#include "platform/gui/DocTemplate.h"

#include "platform/gui/Document.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"

#include <QPointer>

CDocTemplate::CDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view)
    : m_resourceId(resourceId), m_makeDocument(std::move(document)), m_makeFrame(std::move(frame)),
      m_makeView(std::move(view))
{
}

CDocTemplate::~CDocTemplate()
{
    CloseAllDocuments();
}

std::string CDocTemplate::GetDocString(DocStringIndex index) const
{
    return LoadSubString(m_resourceId, static_cast<int>(index));
}

bool CDocTemplate::CreateFrameAndView()
{
    if (m_frame)
        return true;
    m_frame = m_makeFrame ? m_makeFrame() : nullptr;
    if (!m_frame)
        return false;
    m_frame->setAttribute(Qt::WA_DeleteOnClose, false);
    m_frame->SetFrameTitle(GetDocString(windowTitle));
    m_frame->LoadMenu(m_resourceId);
    m_frame->LoadAccelTable(m_resourceId);
    CView* view = m_makeView ? m_makeView(m_frame) : nullptr;
    if (view) {
        if (!m_frame->centralWidget())
            m_frame->setCentralWidget(view);
        m_document->AddView(view);
        m_frame->SetActiveView(view);
    }
    return true;
}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible)
{
    if (m_document && !m_document->SaveModified())
        return nullptr;
    const bool firstTime = m_document == nullptr;
    if (firstTime) {
        m_document = m_makeDocument ? m_makeDocument() : nullptr;
        if (!m_document)
            return nullptr;
        m_document->SetDocTemplate(this);
        if (!CreateFrameAndView()) {
            delete m_document;
            m_document = nullptr;
            return nullptr;
        }
    }
    if (path.empty()) {
        if (!m_document->OnNewDocument())
            return nullptr;
    } else {
        if (!m_document->OnOpenDocument(path)) {
            // The document is left empty rather than half loaded.
            AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC, MB_OK | MB_ICONEXCLAMATION);
            m_document->OnNewDocument();
            return nullptr;
        }
        m_document->SetPathName(path);
    }
    for (CView* view : m_document->GetViews()) {
        if (firstTime)
            view->OnInitialUpdate();
        else
            view->OnUpdate(nullptr, 0);
    }
    m_frame->OnUpdateFrameTitle();
    if (makeVisible)
        m_frame->show();
    return m_document;
}

void CDocTemplate::CloseAllDocuments()
{
    if (m_frame) {
        QPointer<CFrameWnd> frame = m_frame;
        m_frame = nullptr;
        delete frame.data();
    }
    if (m_document) {
        m_document->OnCloseDocument();
        delete m_document;
        m_document = nullptr;
    }
}
