/*
 * Holds at most one document and one frame and reuses them. OpenDocumentFile asks to save changes,
 * then makes the document and, the first time, the frame with its view. It then resets or loads
 * the document and updates the views. The document is made before the frame so the view can be
 * added to it. ReleaseFrame and CloseAllDocuments take both down, and RemoveDocument clears the
 * two pointers.
 */
#include "platform/gui/DocTemplate.h"

#include "platform/gui/Document.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"

#include <QPointer>
#include <algorithm>
#include <filesystem>

namespace {

// ASCII letters only; other bytes, such as parts of UTF-8 characters, stay as they are.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

} // namespace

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

CDocument* CDocTemplate::CreateNewDocument()
{
    CDocument* document = m_makeDocument ? m_makeDocument() : nullptr;
    if (!document)
        return nullptr;
    // The template is set first, so OnNewDocument can read the template's document name.
    document->SetDocTemplate(this);
    m_document = document;
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document)
{
    CFrameWnd* frame = m_makeFrame ? m_makeFrame() : nullptr;
    if (!frame)
        return nullptr;
    m_frame = frame;
    // The template deletes the frame itself (ReleaseFrame, CloseAllDocuments), so Qt must not
    // delete it on close while m_frame still points at it.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    frame->SetFrameTitle(GetDocString(windowTitle));
    frame->LoadMenu(m_resourceId);
    frame->LoadAccelTable(m_resourceId);
    CView* view = m_makeView ? m_makeView(frame) : nullptr;
    if (view) {
        // A frame that made its own central widget keeps it; the view is still added to the
        // document and made active.
        if (!frame->centralWidget())
            frame->setCentralWidget(view);
        if (document)
            document->AddView(view);
        frame->SetActiveView(view);
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, bool makeVisible)
{
    if (document) {
        for (CView* view : document->GetViews())
            view->OnInitialUpdate();
    }
    if (!frame)
        return;
    frame->OnUpdateFrameTitle();
    if (makeVisible)
        frame->show();
}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible)
{
    // Cancel, or a failed save, returns null with the document and frame untouched.
    if (m_document && !m_document->SaveModified())
        return nullptr;
    if (!m_document && !CreateNewDocument())
        return nullptr;
    const bool firstTime = m_frame == nullptr;
    if (firstTime && !CreateNewFrame(m_document)) {
        // Without a frame the document is deleted and forgotten.
        delete m_document;
        m_document = nullptr;
        return nullptr;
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
    // Only the first opening runs the initial update; later ones refresh every view with a null
    // sender and hint 0.
    if (firstTime) {
        InitialUpdateFrame(m_frame, m_document, makeVisible);
        return m_document;
    }
    for (CView* view : m_document->GetViews())
        view->OnUpdate(nullptr, 0);
    m_frame->OnUpdateFrameTitle();
    if (makeVisible)
        m_frame->show();
    return m_document;
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(const std::string& path) const
{
    if (m_document && !path.empty() && m_document->GetPathName() == path)
        return Confidence::AlreadyOpen;
    // For Native, filterExt must match extension() including its dot, so ".txt" matches
    // "Report.TXT".
    const std::string ext = Lower(GetDocString(filterExt));
    if (!ext.empty() && Lower(std::filesystem::path(path).extension().string()) == ext)
        return Confidence::Native;
    return Confidence::Foreign;
}

void CDocTemplate::RemoveDocument(CDocument* document)
{
    if (!document || document != m_document)
        return;
    m_document = nullptr;
    m_frame = nullptr;
}

void CDocTemplate::ReleaseFrame(CFrameWnd* frame)
{
    if (!frame || frame != m_frame)
        return;
    // Kept before RemoveDocument clears m_document, so it can still be closed and deleted.
    CDocument* document = m_document;
    RemoveDocument(document);
    // RemoveDocument of a subclass may keep what it wants; the frame goes in any case.
    if (m_frame == frame)
        m_frame = nullptr;
    if (m_document == document)
        m_document = nullptr;
    if (document) {
        document->OnCloseDocument();
        delete document;
    }
    // The close event that led here is still running on the frame.
    frame->hide();
    frame->deleteLater();
}

void CDocTemplate::CloseAllDocuments()
{
    if (m_frame) {
        // m_frame is cleared before the delete, so code reached while the frame is destroyed finds
        // no frame.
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
