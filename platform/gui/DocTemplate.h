// The single-document template: makes the frame, the view and the document (through the
// factories the program gives), keeps one document and reuses it for new and opened files.
// Its resource id names the document string ("title\ndocName\nfileNewName\nfilterName\n
// filterExt\nregFileTypeId\nregFileTypeName"), the menu and the accelerator table.
//
// A template whose frame is not the program's main window lets the frame go when the user
// closes it: the document is closed and deleted, the template forgets both (RemoveDocument),
// and the next opening makes a new frame (CreateNewFrame).
#pragma once

#include "platform/gui/CmdTarget.h"

#include <functional>
#include <string>

class CDocument;
class CFrameWnd;
class CView;

class CDocTemplate : public CCmdTarget {
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    // How well a template takes a file: the application opens it with the best one (the
    // first registered of equals); AlreadyOpen means its document holds the file already.
    enum class Confidence { NoAttempt, Foreign, Native, AlreadyOpen };

    using DocumentFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CFrameWnd*()>;
    using ViewFactory = std::function<CView*(CFrameWnd* frame)>;

    CDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view);
    ~CDocTemplate() override;

    UINT GetResourceId() const { return m_resourceId; }
    std::string GetDocString(DocStringIndex index) const;

    // Opens the file into the one document (or a new document for an empty path), making
    // the frame and view the first time. Null when the user kept unsaved changes or the
    // document refused the file.
    virtual CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true);
    // AlreadyOpen for the open document's own path; Native when the extension is the
    // template's (filterExt, letter case ignored); Foreign otherwise.
    virtual Confidence MatchDocType(const std::string& path) const;
    CDocument* GetDocument() const { return m_document; }
    CFrameWnd* GetFrame() const { return m_frame; }
    // Closes the frame and deletes the document (at exit).
    void CloseAllDocuments();

    // The template forgets the document and the frame made for it (they are being closed).
    virtual void RemoveDocument(CDocument* document);
    // Makes a frame with its view for the document (title, menu, accelerators from the
    // resource id); the template keeps it as its frame. Null when the factory gave none.
    virtual CFrameWnd* CreateNewFrame(CDocument* document);
    // The views' first update, then the frame's title; shown when asked.
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, bool makeVisible);
    // The frame the user closed, when it is not the program's main window: the document is
    // closed and deleted, the template forgets both, and the frame is deleted once its close
    // has ended.
    virtual void ReleaseFrame(CFrameWnd* frame);

protected:
    // A new document of the template's kind, kept as its document; null when the factory
    // gave none.
    CDocument* CreateNewDocument();

private:
    UINT m_resourceId;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    CDocument* m_document = nullptr;
    CFrameWnd* m_frame = nullptr;
};
