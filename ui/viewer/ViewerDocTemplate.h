// CViewerDocTemplate: the image viewer's single-document template (resource 130: its menu,
// accelerators and document strings). It keeps at most one document and one frame: the first
// picture makes both, later ones reuse them once the document agrees to be replaced; closing
// the viewer lets both go and the next picture makes a new frame.
#pragma once

#include "core/ProgramProfile.h"
#include "platform/gui/DocTemplate.h"

#include <cstdint>
#include <string>

class CImageBuffer;
class CViewerDoc;
class QWidget;

inline constexpr UINT kViewerTemplateId = 130;

class CViewerDocTemplate : public CDocTemplate {
public:
    // `owner` is the window the viewer belongs to (the authoring frame; may be null). Without
    // factories the frame is a CViewerMainFrame and the view a CViewerView. The document, and
    // the frame and view the template makes, serve `profile`.
    explicit CViewerDocTemplate(QWidget* owner = nullptr, FrameFactory frame = {}, ViewFactory view = {},
                                ProgramProfile profile = ProgramProfile::Authoring);

    // The viewer's entry from the authoring window: a picture outside 8..3840 pixels each way
    // is refused with 6260; otherwise the viewer opens (or is reused) with the picture. Null
    // when nothing was opened.
    CViewerDoc* OpenImage(const std::string& title, const CImageBuffer& main, const CImageBuffer& display,
                          const CImageBuffer& print, int64_t date);

    // Opens a picture file (or, without a path, an empty document) in the viewer: a file that
    // is no importable picture of a supported size is refused with 6260; a failed load is
    // reported once, with 6049 whether the file could not be opened or its picture did not
    // load (for the user both are a file that does not open, and one failure never brings two
    // messages), and a cancelled one not at all.
    CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true) override;
    // The picture types the importers list are the viewer's own.
    Confidence MatchDocType(const std::string& path) const override;
    void RemoveDocument(CDocument* document) override;
    CFrameWnd* CreateNewFrame(CDocument* document) override;

    CFrameWnd* GetOpenFrame() const { return m_openFrame; }
    // The window the viewer's messages belong to: the owner given, else the main window.
    QWidget* GetOwner() const;
    CViewerDoc* GetViewerDocument() const;
    ProgramProfile GetProfile() const { return m_profile; }

private:
    CFrameWnd* m_openFrame = nullptr;
    QWidget* m_owner;
    ProgramProfile m_profile;
};
