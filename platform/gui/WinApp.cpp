/*
 * Implements the application object. Construction makes it the global application and installs the
 * screen-area, string and bitmap hooks and the standard commands; destruction closes every
 * template's documents and then removes those hooks. A file opens through the template whose
 * MatchDocType answers highest, and recent-file menu picks feed back into the list. An exception
 * that escapes a handler is reported by a message box deferred through a zero-delay timer, at most
 * one pending at a time, on a QObject the application owns.
 */
#include "platform/gui/WinApp.h"

#include "platform/archive/Exceptions.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Document.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Printing.h"
#include "platform/gui/Resources.h"
#include "platform/system/ScreenArea.h"
#include "platform/system/StringResource.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// The last constructed application; the destructor clears it only while it still points at that
// object.
CWinApp* g_app = nullptr;

// The desktop over all screens, without what panels and docks keep for themselves: where the
// settings' restored windows may go.
bool QtScreenArea(RECT* area)
{
    // Without a QApplication there are no screens to ask, so false reports that no area is known.
    if (!qApp)
        return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // RECT's right and bottom are exclusive, so they are left + width and top + height instead of
    // QRect's inclusive right() and bottom(); e.g. a 1920-wide area at x 0 gives right 1920.
    const QRect r = screen->availableVirtualGeometry();
    if (r.isEmpty())
        return false;
    if (area)
        *area = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return true;
}

} // namespace

CWinApp* AfxGetApp()
{
    return g_app;
}

CWinApp::CWinApp(std::string appName, const ResourceModule* resources)
    : m_appName(std::move(appName)), m_resources(resources), m_reportContext(std::make_unique<QObject>())
{
    g_app = this;
    RegisterFrameworkStrings();
    if (m_resources)
        RegisterResourceModule(m_resources);
    SetMessageBoxCaption(m_appName);
    SetScreenAreaProvider(&QtScreenArea);
    SetStringResolver(&ResolveResourceString);
    SetBitmapResolver(&ResolveResourceBitmap);
    AddCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    AddCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    AddCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    AddCommand(ID_FILE_PRINT_SETUP, [this] { ShowPrintSetup(GetMainWnd()); });
    // The placeholder of an empty list stays greyed; each entry is enabled while it exists.
    AddCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](UINT id) { OnOpenRecentFile(id); },
                    [this](CCmdUI* ui) { ui->Enable(ui->m_nID - ID_FILE_MRU_FILE1 < GetRecentFiles().size()); });
}

CWinApp::~CWinApp()
{
    // Documents close while the templates and the string and bitmap hooks still exist; the hooks
    // are removed only afterwards.
    for (auto& t : m_templates)
        t->CloseAllDocuments();
    m_templates.clear();
    SetScreenAreaProvider(nullptr);
    SetStringResolver(nullptr);
    SetBitmapResolver(nullptr);
    if (m_resources)
        UnregisterResourceModule(m_resources);
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate)
{
    if (docTemplate)
        m_templates.push_back(std::move(docTemplate));
}

CDocTemplate* CWinApp::GetFirstDocTemplate() const
{
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

std::vector<CDocTemplate*> CWinApp::GetDocTemplates() const
{
    std::vector<CDocTemplate*> templates;
    for (const auto& t : m_templates)
        templates.push_back(t.get());
    return templates;
}

CDocument* CWinApp::OpenDocumentFile(const std::string& path)
{
    CDocTemplate* best = nullptr;
    auto bestMatch = CDocTemplate::Confidence::NoAttempt;
    // Strictly greater keeps the first registered template among equals, and a template answering
    // NoAttempt never becomes best, so best stays null when no template attempts the file.
    for (const auto& t : m_templates) {
        const auto match = t->MatchDocType(path);
        if (match > bestMatch) {
            bestMatch = match;
            best = t.get();
        }
    }
    if (!best) {
        AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The template holds this file already: its frame is shown, raised and activated, and the open
    // document is returned instead of opening it again.
    if (bestMatch == CDocTemplate::Confidence::AlreadyOpen) {
        if (CFrameWnd* frame = best->GetFrame()) {
            frame->show();
            frame->raise();
            frame->activateWindow();
        }
        return best->GetDocument();
    }
    return best->OpenDocumentFile(path);
}

void CWinApp::LoadStdProfileSettings(size_t count, HKEY root, std::string key)
{
    // The count is capped to the ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1 menu ids reserved for
    // the list, so every loaded entry has a command id.
    m_recentFiles.Load(std::min<size_t>(count, ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1), root, std::move(key));
}

void CWinApp::OnOpenRecentFile(UINT id)
{
    // The command id's offset from ID_FILE_MRU_FILE1 is the list index; an index past the list's
    // end does nothing.
    const size_t index = id - ID_FILE_MRU_FILE1;
    if (index >= GetRecentFiles().size())
        return;
    // Copied, because opening and AddToRecentFileList can change the list a reference would point
    // into.
    const std::string path = GetRecentFiles()[index];
    if (OpenDocumentFile(path)) {
        AddToRecentFileList(path);
        return;
    }
    // Opening may have changed the list; the failed file goes wherever it now stands.
    const auto& files = GetRecentFiles();
    const auto at = std::find(files.begin(), files.end(), path);
    if (at != files.end())
        m_recentFiles.Remove(static_cast<size_t>(at - files.begin()));
}

bool CWinApp::SaveAllModified(const CDocument* except)
{
    for (const auto& t : m_templates) {
        CDocument* doc = t->GetDocument();
        // Null documents and `except` are skipped; the first SaveModified that fails stops the
        // loop, leaving later documents unasked.
        if (doc && doc != except && !doc->SaveModified())
            return false;
    }
    return true;
}

QWidget* CWinApp::GetMainWnd() const
{
    if (m_mainWnd)
        return m_mainWnd;
    // Without an explicit main window, the first template's frame stands in; null when there are
    // no templates.
    CDocTemplate* t = GetFirstDocTemplate();
    return t ? t->GetFrame() : nullptr;
}

int CWinApp::Run()
{
    // ExitInstance runs either way; the event loop's code wins when nonzero, otherwise
    // ExitInstance's, e.g. exec 0 and ExitInstance 3 returns 3.
    const int code = QApplication::exec();
    const int exitCode = ExitInstance();
    return code != 0 ? code : exitCode;
}

void CWinApp::OnFileNew()
{
    // New documents always go to the first registered template, given an empty path instead of a
    // file.
    if (CDocTemplate* t = GetFirstDocTemplate())
        t->OpenDocumentFile(std::string());
}

void CWinApp::OnFileOpen()
{
    CDocTemplate* t = GetFirstDocTemplate();
    if (!t)
        return;
    // The dialog filters by the first template's filter string, but the chosen file then goes
    // through OpenDocumentFile, so another template may still take it.
    FileDialogRequest request{GetMainWnd(), false, std::string(), t->GetDocString(CDocTemplate::filterName), std::string()};
    if (std::optional<std::string> path = AskFilePath(request))
        OpenDocumentFile(*path);
}

void CWinApp::SetExceptionMessages(UINT noMemory, UINT failure)
{
    m_noMemoryMessage = noMemory;
    m_failureMessage = failure;
}

void CWinApp::ReportException(std::exception_ptr error)
{
    // Any exception not matched below keeps the failure message.
    UINT message = m_failureMessage;
    try {
        std::rethrow_exception(error);
    } catch (const CUserException&) {
        // User exceptions show nothing more here.
        return;
    } catch (const CMemoryException&) {
        message = m_noMemoryMessage;
    } catch (const std::bad_alloc&) {
        message = m_noMemoryMessage;
    } catch (...) {
    }
    // A zero id means no message is configured; m_reportPending keeps a second exception from
    // queueing another box while one waits or shows.
    if (message == 0 || m_reportPending)
        return;
    // The zero delay defers the box until control is back in the event loop, outside the handler
    // that threw; bound to m_reportContext, the queued call is dropped if that object is destroyed
    // first.
    QTimer::singleShot(0, m_reportContext.get(), [this, message] {
        // The scope guard clears the flag even if showing the box throws.
        const auto done = qScopeGuard([this] { m_reportPending = false; });
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    });
    m_reportPending = true;
}

void AfxReportException(std::exception_ptr error) noexcept
{
    // The outer try keeps the noexcept promise: anything thrown while logging or reporting is
    // swallowed instead of terminating the program.
    try {
        try {
            std::rethrow_exception(error);
        } catch (const CUserException&) {
            // Reported already by whoever threw it.
        } catch (const std::exception& e) {
            std::fprintf(stderr, "an event handler failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "an event handler failed\n");
        }
        // User exceptions go on to ReportException as well, which ignores them itself.
        if (CWinApp* app = AfxGetApp())
            app->ReportException(error);
    } catch (...) {
        // Nothing more can be done for it; the event loop goes on.
    }
}

void CWinApp::OnAppExit()
{
    // Closing the main window goes through the widget's own close handling; with no window the
    // loop is told to quit directly.
    if (QWidget* main = GetMainWnd())
        main->close();
    else
        QApplication::quit();
}
