// The application object over QApplication: one per program, the last stop of the command
// routing, owner of the document templates and the main window. It installs the screen
// area the settings test windows against and registers the program's resources.
#pragma once

#include "platform/gui/CmdTarget.h"
#include "platform/gui/RecentFileList.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

class CDocTemplate;
class CDocument;
class CFrameWnd;
class QObject;
class QWidget;
struct ResourceModule;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(std::string appName, const ResourceModule* resources = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    const std::string& GetAppName() const { return m_appName; }
    // Takes ownership of the template.
    void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    CDocTemplate* GetFirstDocTemplate() const;
    // The templates in the order they were registered.
    std::vector<CDocTemplate*> GetDocTemplates() const;

    // Opens the file with the template whose MatchDocType answers best (the first registered
    // of equals): a file one of them holds already only brings its frame to the front. A file
    // no template attempts is reported. Null when nothing was opened.
    virtual CDocument* OpenDocumentFile(const std::string& path);
    // Asks every document but `except` whether to save its changes; false as soon as one
    // keeps its changes unsaved (Cancel) or fails to save them.
    bool SaveAllModified(const CDocument* except = nullptr);

    QWidget* GetMainWnd() const;
    void SetMainWnd(QWidget* window) { m_mainWnd = window; }
    // Whether a main window was set (GetMainWnd falls back to the first template's frame).
    bool HasMainWnd() const { return m_mainWnd != nullptr; }

    // Start-up after the QApplication exists; false ends the program.
    virtual bool InitInstance() { return true; }
    // Runs the event loop; returns the exit code.
    virtual int Run();
    virtual int ExitInstance() { return 0; }

    // The recent-file list: read from the settings key (values "File1" ... "File<count>"),
    // written back on every change. A menu holding ID_FILE_MRU_FILE1 shows it (CFrameWnd), and
    // its entries (ID_FILE_MRU_FILE1 + index) open their files.
    void LoadStdProfileSettings(size_t count, HKEY root, std::string key);
    void SaveStdProfileSettings() const { m_recentFiles.Save(); }
    virtual void AddToRecentFileList(const std::string& path) { m_recentFiles.Add(path); }
    const std::vector<std::string>& GetRecentFiles() const { return m_recentFiles.GetFiles(); }
    const CRecentFileList& GetRecentFileList() const { return m_recentFiles; }
    // An entry of the list chosen in the menu: its document is opened (and moves to the top);
    // one that does not open leaves the list.
    void OnOpenRecentFile(UINT id);

    // Standard commands: new, open (asks for a file), exit (closes the main window); the print
    // setup (57606) runs ShowPrintSetup.
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();

    // The messages (string ids of the program's table) for an exception that left a handler:
    // lack of memory, and any other failure. 0 shows nothing.
    void SetExceptionMessages(UINT noMemory, UINT failure);
    // An exception that left an event or command handler (CGuiApplication): a user exception
    // was reported already; std::bad_alloc and CMemoryException show the memory message,
    // anything else the failure message. The message is shown once the event loop runs again
    // (never inside a paint); one more exception while it waits or shows is not reported again.
    virtual void ReportException(std::exception_ptr error);

private:
    std::string m_appName;
    const ResourceModule* m_resources;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    CRecentFileList m_recentFiles;
    QWidget* m_mainWnd = nullptr;
    UINT m_noMemoryMessage = 0;
    UINT m_failureMessage = 0;
    bool m_reportPending = false;
    // Ends a report still waiting when the application object goes.
    std::unique_ptr<QObject> m_reportContext;
};

// The program's application object (null before it exists).
CWinApp* AfxGetApp();
// Hands an exception that left a handler to the application object; without one it is only
// written to the error output. Never throws.
void AfxReportException(std::exception_ptr error) noexcept;
