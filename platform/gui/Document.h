// A document of the single-document framework: its data lives in the subclass; this part
// keeps the path, title, modified flag and views, asks whether to save changes, and runs
// the new, open and save paths. Commands reach it after its active view.
#pragma once

#include "platform/gui/CmdTarget.h"

#include <string>
#include <vector>

class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    bool IsModified() const { return m_modified; }
    // Virtual so that a document with its own rules (a read-only one) holds them for every caller.
    virtual void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    const std::string& GetTitle() const { return m_title; }
    virtual void SetTitle(std::string title);
    const std::string& GetPathName() const { return m_path; }
    // Sets the path and makes the file name the title.
    virtual void SetPathName(std::string path);

    CDocTemplate* GetDocTemplate() const { return m_template; }
    void SetDocTemplate(CDocTemplate* docTemplate) { m_template = docTemplate; }
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    void UpdateAllViews(CView* sender, LPARAM hint = 0);

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const std::string& path);
    virtual bool OnSaveDocument(const std::string& path);
    virtual void DeleteContents() {}
    virtual void OnCloseDocument();

    // With unsaved changes asks "save changes?": Yes saves (false when that fails or is
    // cancelled), No discards, Cancel keeps everything. True when the caller may go on.
    virtual bool SaveModified();
    virtual bool CanCloseFrame(CFrameWnd* frame);
    // Saves to the path, or asks for one when it is empty; the document's path and title
    // follow a successful save when replace is set.
    virtual bool DoSave(std::string path, bool replace = true);
    // Saves to the document's own path (the save command and the save question); a document
    // with its own checks before replacing its file overrides it.
    virtual bool DoFileSave();
    // The Qt filter offered by the save question.
    virtual std::string GetFileFilter() const;

    bool OnCmdMsg(UINT id, int code, CCmdUI* ui) override;

private:
    bool m_modified = false;
    std::string m_title;
    std::string m_path;
    CDocTemplate* m_template = nullptr;
    std::vector<CView*> m_views;
};
