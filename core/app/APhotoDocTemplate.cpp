/*
 * Makes the message document template, whose documents are CAPhotoDoc objects for the given
 * profile. Opening either goes through the framework, replacing the document, or adds the picture
 * to the open document as its parent image. NewDocument resets the existing document in place
 * instead of making a new one. MatchDocType ranks a path: the open document's own path first, then
 * message documents and a fixed set of picture extensions as native.
 */
#include "core/app/APhotoDocTemplate.h"

#include "core/app/APhotoDoc.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/View.h"
#include "platform/gui/WaitCursor.h"

#include <algorithm>
#include <filesystem>

CAPhotoDocTemplate::CAPhotoDocTemplate(UINT resourceId, FrameFactory frame, ViewFactory view,
                                       ProgramProfile profile)
    : CDocTemplate(resourceId, [profile] { return new CAPhotoDoc(profile); }, std::move(frame), std::move(view))
{
}

CAPhotoDoc* CAPhotoDocTemplate::GetPhotoDocument() const
{
    return dynamic_cast<CAPhotoDoc*>(GetDocument());
}

bool CAPhotoDocTemplate::OpenDocumentFileEx(const std::string& path, bool addAsParent)
{
    CWaitCursor wait;
    if (addAsParent) {
        CAPhotoDoc* doc = GetPhotoDocument();
        // Without an open document there is nothing to add a parent image to, so the result is
        // false.
        return doc && doc->AddParentImage(path);
    }
    return OpenDocumentFile(path) != nullptr;
}

bool CAPhotoDocTemplate::NewDocument()
{
    CAPhotoDoc* doc = GetPhotoDocument();
    if (!doc)
        return OpenDocumentFile(std::string()) != nullptr;
    if (!doc->OnNewDocument())
        return false;
    // The document object is reused, not recreated, so each view's initial update and the frame
    // title refresh are run here by hand.
    for (CView* view : doc->GetViews())
        view->OnInitialUpdate();
    if (CFrameWnd* frame = GetFrame())
        frame->OnUpdateFrameTitle();
    return true;
}

bool CAPhotoDocTemplate::CanCloseDocument()
{
    CAPhotoDoc* doc = GetPhotoDocument();
    if (!doc)
        return true;
    if (!doc->CanCloseFrame(GetFrame()))
        return false;
    // The user saved the changes or gave them up: the document that replaces this one must
    // not ask again.
    doc->SetModifiedFlag(false);
    return true;
}

CAPhotoDocTemplate::Confidence CAPhotoDocTemplate::MatchDocType(const std::string& path) const
{
    // The open path is checked before the type, and an empty path never counts as already open.
    if (CDocument* doc = GetDocument(); doc && !path.empty() && doc->GetPathName() == path)
        return Confidence::AlreadyOpen;
    if (CAPhotoDoc::IsDocumentFile(path))
        return Confidence::Native;
    std::string ext = std::filesystem::path(path).extension().string();
    // Upper-cases ASCII letters only: "photo.Jpeg" gives ".JPEG" and matches, while other bytes
    // pass unchanged.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    for (const char* picture : {".JPG", ".JPEG", ".JPE", ".BMP", ".TIF", ".TIFF"})
        if (ext == picture)
            return Confidence::Native;
    return Confidence::Foreign;
}
