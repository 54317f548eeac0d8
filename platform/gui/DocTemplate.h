// The single-document template: makes the frame, the view and the document (through the
// factories the program gives), keeps one document and reuses it for new and opened files.
// Its resource id names the document string ("title\ndocName\nfileNewName\nfilterName\n
// filterExt\nregFileTypeId\nregFileTypeName"), the menu and the accelerator table.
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
    CDocument* GetDocument() const { return m_document; }
    CFrameWnd* GetFrame() const { return m_frame; }
    // Closes the frame and deletes the document (at exit).
    void CloseAllDocuments();

private:
    bool CreateFrameAndView();

    UINT m_resourceId;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    CDocument* m_document = nullptr;
    CFrameWnd* m_frame = nullptr;
};
