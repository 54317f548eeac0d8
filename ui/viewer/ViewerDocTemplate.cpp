/*
 * Runs the viewer's single document and frame. OpenDocumentFile either reuses the one document and
 * the frame recorded in m_openFrame or makes both, and it undoes a frame it made when the open
 * fails. CreateNewFrame records the frame and hands it to the document, while RemoveDocument
 * forgets it, so the next open makes a new frame. OpenImage opens an empty document and fills it
 * with SetImage, and MatchDocType claims files by the extensions the importers list.
 */
#include "ui/viewer/ViewerDocTemplate.h"

#include "core/AppSettings.h"
#include "core/app/APhotoApp.h"
#include "media/image/ImageLimits.h"
#include "media/plugins/ImporterHost.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/View.h"
#include "platform/gui/WaitCursor.h"
#include "platform/gui/WinApp.h"
#include "ui/viewer/ViewerDoc.h"
#include "ui/viewer/ViewerMainFrame.h"
#include "ui/viewer/ViewerView.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string Upper(std::string text)
{
    // Only ASCII a..z are raised; the cast to unsigned char keeps bytes above 127 from going
    // negative, and they pass through unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return text;
}

} // namespace

CViewerDocTemplate::CViewerDocTemplate(QWidget* owner, FrameFactory frame, ViewFactory view, ProgramProfile profile)
    : CDocTemplate(
          kViewerTemplateId, [profile] { return new CViewerDoc(profile); },
          frame ? std::move(frame) : FrameFactory([profile] { return new CViewerMainFrame(nullptr, profile); }),
          view ? std::move(view) : ViewFactory([profile](CFrameWnd* f) {
              auto* v = new CViewerView(f, profile);
              // The default view is attached only when the frame is a CViewerMainFrame, which also
              // covers a frame of that type made by a custom frame factory.
              if (auto* viewer = dynamic_cast<CViewerMainFrame*>(f))
                  viewer->AttachView(v);
              return v;
          })),
      m_owner(owner), m_profile(profile)
{
}

QWidget* CViewerDocTemplate::GetOwner() const
{
    if (m_owner)
        return m_owner;
    CWinApp* app = AfxGetApp();
    return app ? app->GetMainWnd() : nullptr;
}

CViewerDoc* CViewerDocTemplate::GetViewerDocument() const
{
    return dynamic_cast<CViewerDoc*>(GetDocument());
}

CViewerDoc* CViewerDocTemplate::OpenImage(const std::string& title, const CImageBuffer& main,
                                          const CImageBuffer& display, const CImageBuffer& print, int64_t date)
{
    if (!IsImageSizeValid(main.GetWidth(), main.GetHeight())) {
        AfxMessageBox(kViewerSizeRefusedString, MB_OK | MB_ICONEXCLAMATION, {}, GetOwner());
        return nullptr;
    }
    // An empty path makes OpenDocumentFile prepare an empty document, which SetImage then fills; a
    // null result means nothing was opened.
    auto* doc = dynamic_cast<CViewerDoc*>(OpenDocumentFile(std::string(), true));
    if (doc)
        doc->SetImage(title, main, display, print, date);
    return doc;
}

CDocument* CViewerDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible)
{
    if (!path.empty() && !IsImportableImageFile(path)) {
        AfxMessageBox(kViewerSizeRefusedString, MB_OK | MB_ICONEXCLAMATION, {}, GetOwner());
        return nullptr;
    }
    CViewerDoc* doc = GetViewerDocument();
    CFrameWnd* frame = nullptr;
    if (doc) {
        // An open document must first agree to be replaced, and it then keeps the frame recorded
        // when it was first opened.
        if (!doc->SaveModified())
            return nullptr;
        frame = m_openFrame;
    } else {
        doc = dynamic_cast<CViewerDoc*>(CreateNewDocument());
    }
    if (!doc) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC, MB_OK | MB_ICONEXCLAMATION, {}, GetOwner());
        return nullptr;
    }
    // A frame is made only when none is reused, and only such a frame is undone on failure.
    const bool created = frame == nullptr;
    // A frame made here goes again when the document cannot be opened.
    auto dropCreated = [this, doc]() {
        // m_openFrame is read before RemoveDocument runs, because RemoveDocument clears it.
        CFrameWnd* made = m_openFrame;
        RemoveDocument(doc);
        doc->OnCloseDocument();
        delete doc;
        delete made;
    };
    if (created) {
        frame = CreateNewFrame(doc);
        if (!frame) {
            AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC, MB_OK | MB_ICONEXCLAMATION, {}, GetOwner());
            RemoveDocument(doc);
            delete doc;
            return nullptr;
        }
    }
    if (!path.empty()) {
        CWaitCursor wait;
        // The flag is cleared before loading so that IsModified afterwards tells whether
        // OnOpenDocument dropped the old picture, since it sets the flag once the file check
        // succeeds.
        const bool wasModified = doc->IsModified();
        doc->SetModifiedFlag(false);
        if (!doc->OnOpenDocument(path)) {
            const CViewerDoc::OpenFailure failure = doc->GetOpenFailure();
            if (created) {
                dropCreated();
            } else if (doc->IsModified()) {
                doc->OnNewDocument();
                doc->UpdateAllViews(nullptr);
            } else {
                doc->SetModifiedFlag(wasModified);
            }
            // One message for each failure, the same whatever went wrong; a cancel is none.
            if (failure != CViewerDoc::OpenFailure::Cancelled)
                AfxMessageBox(kViewerCannotOpenString, MB_OK | MB_ICONEXCLAMATION, {}, GetOwner());
            return nullptr;
        }
        doc->SetPathName(path);
        // The recent file list is updated only when the application is a CAPhotoApp.
        if (auto* app = dynamic_cast<CAPhotoApp*>(AfxGetApp()))
            app->AddToRecentFileList(path);
    } else {
        if (!doc->OnNewDocument()) {
            if (created)
                dropCreated();
            return nullptr;
        }
    }
    if (created) {
        // The first frame made becomes the application's main window when there is none yet.
        if (CWinApp* app = AfxGetApp(); app && !app->HasMainWnd())
            app->SetMainWnd(frame);
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    if (makeVisible) {
        frame->raise();
        frame->activateWindow();
    }
    return doc;
}

CDocTemplate::Confidence CViewerDocTemplate::MatchDocType(const std::string& path) const
{
    // A document already open under the same path is reported as such before any importer is
    // asked.
    if (CDocument* doc = GetDocument(); doc && !path.empty() && doc->GetPathName() == path)
        return Confidence::AlreadyOpen;
    const std::string ext = Upper(std::filesystem::path(path).extension().string());
    // An empty extension or a lone dot has fewer than two characters and is never claimed.
    if (ext.size() < 2)
        return Confidence::NoAttempt;
    std::vector<std::string> listed;
    CImporterHost host(GetImporterSearchPath().c_str());
    host.ListExtensions(listed, nullptr);
    for (std::string one : listed) {
        // Importers name their extensions with or without the dot.
        one = Upper(one);
        // For example, "jpg" and ".jpg" both become ".JPG" before the comparison.
        if (!one.empty() && one[0] != '.')
            one.insert(0, 1, '.');
        if (one == ext)
            return Confidence::Native;
    }
    return Confidence::NoAttempt;
}

void CViewerDocTemplate::RemoveDocument(CDocument* document)
{
    CDocTemplate::RemoveDocument(document);
    m_openFrame = nullptr;
}

CFrameWnd* CViewerDocTemplate::CreateNewFrame(CDocument* document)
{
    CFrameWnd* frame = CDocTemplate::CreateNewFrame(document);
    m_openFrame = frame;
    if (auto* doc = dynamic_cast<CViewerDoc*>(document))
        doc->SetFrame(frame);
    return frame;
}
