// The message document's single-document template, extended so that a picture can be added
// to the open document as its parent image instead of replacing it.
#pragma once

#include "core/ProgramProfile.h"
#include "platform/gui/DocTemplate.h"

#include <string>

class CAPhotoDoc;

class CAPhotoDocTemplate : public CDocTemplate {
public:
    // The documents it makes serve `profile`: the reader's open message documents only.
    CAPhotoDocTemplate(UINT resourceId, FrameFactory frame, ViewFactory view,
                       ProgramProfile profile = ProgramProfile::Authoring);

    CAPhotoDoc* GetPhotoDocument() const;
    // The viewer's template, handed over at start-up (the viewer opens pictures of the doc).
    void SetViewerTemplate(CDocTemplate* viewer) { m_viewerTemplate = viewer; }
    CDocTemplate* GetViewerTemplate() const { return m_viewerTemplate; }

    // Opens the path as the document, or with `addAsParent` adds it to the open document as
    // its parent image (never in the reader), under the wait cursor. False when nothing was opened.
    bool OpenDocumentFileEx(const std::string& path, bool addAsParent);
    bool AddParentImageFile(const std::string& path) { return OpenDocumentFileEx(path, true); }
    // Clears the document and starts it again as new, without asking about its changes (the
    // caller asked CanCloseDocument); without a document, opens a new one. False when that failed.
    bool NewDocument();
    // True without a document; else the document's frame may close (editing ended, changes
    // saved or discarded).
    bool CanCloseDocument();
    // Documents and the picture types the program reads are its own; anything else foreign.
    Confidence MatchDocType(const std::string& path) const override;

private:
    CDocTemplate* m_viewerTemplate = nullptr;
};
