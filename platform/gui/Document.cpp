/*
 * Base document that keeps the path, title, modified flag and views. It wires the Save and Save As
 * commands and runs reset, the save question and saving. DoSave is the one save path, which
 * DoFileSave and SaveModified reach, and a command not handled here goes on to the template.
 */
#include "platform/gui/Document.h"

#include "platform/gui/CommandIds.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"

#include <algorithm>
#include <filesystem>

CDocument::CDocument()
{
    // Save uses the current path and asks only when there is none; Save As passes an empty path,
    // so it always asks.
    AddCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    AddCommand(ID_FILE_SAVE_AS, [this] { DoSave(std::string()); });
}

CDocument::~CDocument()
{
    // Each view is detached so it holds no pointer to the deleted document.
    for (CView* view : m_views)
        view->SetDocument(nullptr);
}

void CDocument::SetTitle(std::string title)
{
    m_title = std::move(title);
    for (CView* view : m_views)
        view->OnDocumentTitleChanged();
}

void CDocument::SetPathName(std::string path)
{
    m_path = std::move(path);
    SetTitle(std::filesystem::path(m_path).filename().string());
}

void CDocument::AddView(CView* view)
{
    // A view already in the list is not added twice.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) {
        m_views.push_back(view);
        view->SetDocument(this);
    }
}

void CDocument::RemoveView(CView* view)
{
    // Leaves the view's own document pointer as it is.
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint)
{
    // A null sender updates every view.
    for (CView* view : m_views) {
        if (view != sender)
            view->OnUpdate(sender, hint);
    }
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_path.clear();
    const std::string untitled = m_template ? m_template->GetDocString(CDocTemplate::docName) : std::string();
    // The untitled title is the template's docName, or AFX_IDS_UNTITLED when there is no template
    // or that string is empty.
    SetTitle(untitled.empty() ? LoadStringResource(AFX_IDS_UNTITLED) : untitled);
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string&)
{
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const std::string&)
{
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument()
{
    DeleteContents();
    SetModifiedFlag(false);
}

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    const std::string name = m_title.empty() ? LoadStringResource(AFX_IDS_UNTITLED) : m_title;
    switch (AfxMessageBox(AFX_IDP_ASK_TO_SAVE, MB_YESNOCANCEL | MB_ICONEXCLAMATION, name)) {
    case IDYES: return DoFileSave();
    case IDNO: return true;
    // Cancel, and any other answer, stops the caller.
    default: return false;
    }
}

bool CDocument::CanCloseFrame(CFrameWnd*)
{
    return SaveModified();
}

std::string CDocument::GetFileFilter() const
{
    if (!m_template)
        return std::string();
    const std::string name = m_template->GetDocString(CDocTemplate::filterName);
    return name;
}

bool CDocument::DoSave(std::string path, bool replace)
{
    if (path.empty()) {
        FileDialogRequest request{nullptr, true, std::string(), GetFileFilter(), m_path.empty() ? m_title : m_path};
        std::optional<std::string> chosen = AskFilePath(request);
        if (!chosen)
            return false;
        path = *chosen;
        if (m_template) {
            // Add the document's extension when the user typed a bare name.
            const std::string ext = m_template->GetDocString(CDocTemplate::filterExt);
            // An extension is added only when none was typed: "notes" becomes "notes.txt" for
            // ".txt", while "notes.md" stays.
            if (!ext.empty() && std::filesystem::path(path).extension().empty())
                path += ext;
        }
        if (!ConfirmSaveTarget(*chosen, path, nullptr))
            return false;
    }
    // On failure the path and title stay as they were.
    if (!OnSaveDocument(path)) {
        AfxMessageBox(AFX_IDP_FAILED_TO_SAVE_DOC, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // With replace false the file is written but the document keeps its path and title.
    if (replace)
        SetPathName(path);
    return true;
}

bool CDocument::DoFileSave()
{
    return DoSave(m_path);
}

bool CDocument::OnCmdMsg(UINT id, int code, CCmdUI* ui)
{
    if (DispatchOwn(id, code, ui))
        return true;
    return m_template && m_template->OnCmdMsg(id, code, ui);
}
