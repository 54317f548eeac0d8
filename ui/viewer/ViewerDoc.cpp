/*
 * Holds the viewer's picture in three image buffers along with its date and bit depth, and loads
 * or writes it for the document template. OnOpenDocument first checks that the file can be opened,
 * then drops the old contents. It loads through the import progress dialog, or through
 * LoadDirectly for the reader profile. It leaves m_openFailure and the modified flag set, so the
 * template can tell how an open failed and whether the old picture is gone. Saving runs from
 * DoFileSave through OnSaveDocument to the view's write-back after a confirmation, and
 * GetNotifyWnd parents every dialog the document raises.
 */
#include "ui/viewer/ViewerDoc.h"

#include "core/AppSettings.h"
#include "media/plugins/ImporterHost.h"
#include "media/window/ShellHelpers.h"
#include "platform/archive/File.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WaitCursor.h"
#include "platform/gui/WinApp.h"
#include "ui/dialogs/ImportProgressDlog.h"
#include "ui/viewer/ViewerView.h"

#include <filesystem>

CViewerDoc::CViewerDoc(ProgramProfile profile) : m_profile(profile)
{
    // The reader profile removes both save commands and returns before the save update handler is
    // added, so no enabling rule exists for them there.
    AddCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    // Nothing is written from the reader's viewer, not even by a key.
    if (m_profile == ProgramProfile::Reader) {
        RemoveCommand(ID_FILE_SAVE);
        RemoveCommand(ID_FILE_SAVE_AS);
        return;
    }
    // Saving writes the shown picture back over its file: only where an exporter can.
    AddUpdate(ID_FILE_SAVE, [this](CCmdUI* ui) {
        // The handler asks the view each time, so the menu state follows whatever picture the view
        // currently holds.
        const CViewerView* view = GetViewerView();
        ui->Enable(view && view->CanWriteBack());
    });
}

CViewerDoc::~CViewerDoc() = default;

CViewerView* CViewerDoc::GetViewerView() const
{
    // The frame's active view is preferred; without a frame, or when that view is not a viewer
    // view, the first viewer view of the document is used, else null.
    if (m_frame)
        if (auto* view = dynamic_cast<CViewerView*>(m_frame->GetActiveView()))
            return view;
    for (CView* view : GetViews())
        if (auto* viewer = dynamic_cast<CViewerView*>(view))
            return viewer;
    return nullptr;
}

QWidget* CViewerDoc::GetNotifyWnd() const
{
    if (m_frame)
        return m_frame;
    CWinApp* app = AfxGetApp();
    return app ? app->GetMainWnd() : nullptr;
}

void CViewerDoc::DeleteContents()
{
    m_main.Free();
    m_display.Free();
    m_print.Free();
    m_date = 0;
    m_bitsPerPixel = 0;
    m_sourceFolder.clear();
}

void CViewerDoc::SetImage(const std::string& title, const CImageBuffer& main, const CImageBuffer& display,
                          const CImageBuffer& print, int64_t date)
{
    // Clearing first means an invalid main image leaves every buffer, the date, the bit depth and
    // the source folder empty, while the title, the flag and the views are still updated.
    DeleteContents();
    if (main.IsValid()) {
        m_bitsPerPixel = main.GetChannels() * main.GetBitsPerSample();
        CImageBuffer copy(main);
        m_main.Attach(copy);
        m_date = date;
        // The display and print buffers are taken only when valid, so either can stay empty beside
        // a valid main image.
        if (display.IsValid()) {
            CImageBuffer d(display);
            m_display.Attach(d);
        }
        if (print.IsValid()) {
            CImageBuffer p(print);
            m_print.Attach(p);
        }
    }
    SetTitle(title);
    SetModifiedFlag(false);
    UpdateAllViews(nullptr);
}

bool CViewerDoc::OnNewDocument()
{
    m_openFailure = OpenFailure::None;
    return CDocument::OnNewDocument();
}

bool CViewerDoc::OnOpenDocument(const std::string& path)
{
    m_openFailure = OpenFailure::None;
    {
        // Nobody may be writing the file while it is read.
        CFile file;
        // The file is only checked here, with writers shut out for the moment, and the object
        // leaves scope before the import reads the path. A failed check returns before
        // DeleteContents, so the old picture and its modified flag remain.
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
            m_openFailure = OpenFailure::Failed;
            return false;
        }
    }
    // The copies and the date of an earlier picture must not stand for this one.
    DeleteContents();
    // The document is marked modified once the old contents are gone. After a failure, the
    // template reads this flag to decide whether the views must be reset to an empty document, and
    // success clears it again.
    SetModifiedFlag(true);
    std::error_code ec;
    // When the path cannot be made absolute, the path as given is used.
    const std::string full = std::filesystem::absolute(path, ec).string();

    if (m_profile == ProgramProfile::Reader)
        return LoadDirectly(ec ? path : full);

    CImportProgressDlog::Request request;
    request.path = ec ? path : full;
    request.pattern = MakeImporterPattern();
    request.image = &m_main;
    request.colorMatch = false;
    request.hostValue = 0;
    request.optionFlags = kImportFlagOption1;
    request.showCancel = true;
    int result;
    bool cancelled;
    {
        CWaitCursor wait;
        CImportProgressDlog dialog(GetNotifyWnd(), IDD_IMPORT_PROGRESS, std::move(request));
        result = dialog.DoModal();
        // The user cancelled also when the load had run through before the dialog saw the
        // press: the picture is dropped all the same, and that is no failure to report.
        cancelled = dialog.IsCancelled() || dialog.GetImportError() == kImportErrCancelled;
    }
    // A dialog result other than IDOK, or an image that is still invalid, counts as failure; the
    // partial image is freed and the notify window is repainted.
    if (result != IDOK || !m_main.IsValid()) {
        m_main.Free();
        m_openFailure = cancelled ? OpenFailure::Cancelled : OpenFailure::Failed;
        if (QWidget* notify = GetNotifyWnd())
            notify->update();
        return false;
    }
    m_bitsPerPixel = m_main.GetChannels() * m_main.GetBitsPerSample();
    SetModifiedFlag(false);
    return true;
}

bool CViewerDoc::LoadDirectly(const std::string& path)
{
    BOOL loaded = FALSE;
    {
        CWaitCursor wait;
        CImporterHost host(MakeImporterPattern().c_str());
        // The load waits without a time limit under a wait cursor, and the host is gone at the end
        // of the block before the result is checked.
        loaded = host.LoadRawImageNoThrow(path, m_main, nullptr, nullptr, INFINITE);
    }
    if (!loaded || !m_main.IsValid()) {
        m_main.Free();
        // Nothing can cancel this load: every failure is the one message of a picture that
        // does not load.
        m_openFailure = OpenFailure::Failed;
        if (QWidget* notify = GetNotifyWnd())
            notify->update();
        return false;
    }
    m_bitsPerPixel = m_main.GetChannels() * m_main.GetBitsPerSample();
    SetModifiedFlag(false);
    return true;
}

bool CViewerDoc::OnSaveDocument(const std::string& path)
{
    CViewerView* view = GetViewerView();
    // Without a viewer view that can write back, the save fails silently and the document stays
    // modified.
    if (!view || !view->CanWriteBack())
        return false;
    // Declining the overwrite question returns false before anything is written.
    if (AfxMessageBox(kViewerOverwriteString, MB_OKCANCEL | MB_ICONQUESTION, {}, GetNotifyWnd()) != IDOK)
        return false;
    try {
        // A false WriteBack adds no message here; only an exception brings the generic
        // save-failure message.
        if (!view->WriteBack(path))
            return false;
    } catch (...) {
        AfxMessageBox(AFX_IDP_FAILED_TO_SAVE_DOC, MB_OK | MB_ICONEXCLAMATION, {}, GetNotifyWnd());
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CViewerDoc::DoFileSave()
{
    const std::string& path = GetPathName();
    // Without a path name, the base class's save handling runs instead.
    if (path.empty())
        return CDocument::DoFileSave();
    // A file the user cannot write is refused before the overwrite question is asked.
    if (WarnIfReadOnly(path, GetNotifyWnd()))
        return false;
    return OnSaveDocument(path);
}

void CViewerDoc::OnFileOpen()
{
    CImporterHost host(MakeImporterPattern().c_str());
    std::string filter;
    // The filter is built from the importers' list, and the chosen path goes to the application's
    // OpenDocumentFile rather than to this document directly.
    host.BuildFilter(filter, true, true, nullptr, nullptr, nullptr);
    const std::optional<std::string> path =
        AskFilePath({GetNotifyWnd(), false, std::string(), MakeFileFilter(filter), std::string()});
    if (!path)
        return;
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(*path);
}
