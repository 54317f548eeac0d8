/*
 * Gives the reader its application object on the shared start-up, with the reader's profile and
 * its own Open and Help commands in place of the add-parent command. OnFirstInstance makes the
 * start-up picture before the rest of the start-up. InitInstance then raises it over the new main
 * window and ties it there with a SplashCloser before calling Finish. Open measures the chosen
 * path in characters, not bytes, before the photo template opens it.
 */
#include "reader/ReaderApp.h"

#include "core/app/APhotoDoc.h"
#include "core/app/CommandLine.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "reader/ReaderShell.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/docdialogs/AboutDlog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <string_view>

namespace {

// The open question's filter when the string table has none.
constexpr const char* kBuiltInFilter = "Pelora Velostra(*.PVX)|*.PVX||";

// Ends the start-up picture once the main window has closed: the program ends with its main
// window, not when the picture's time is out.
class SplashCloser : public QObject {
public:
    // Parented to the picture, so the closer and its filter are destroyed with it.
    SplashCloser(CAboutDlog* splash, QWidget* main) : QObject(splash), m_splash(splash), m_main(main)
    {
        main->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_main && event->type() == QEvent::Close) {
            // Whether the window really closed is known once the close has been handled.
            QTimer::singleShot(0, this, [this] {
                // The QPointers read null once their widget is gone, so a deleted main window
                // counts as closed. A refused close leaves the window visible and the picture up.
                if (m_splash && (!m_main || !m_main->isVisible()) && m_splash->isVisible())
                    m_splash->EndDialog(IDOK);
            });
        }
        // False lets the close reach the main window as usual; the filter only watches.
        return false;
    }

private:
    QPointer<CAboutDlog> m_splash;
    QPointer<QWidget> m_main;
};

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): a three-byte character adds
// 1, ASCII adds 1 per byte.
size_t CountChars(const std::string& text)
{
    size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace

ReaderCommandLine ParseReaderCommandLine(const std::vector<std::string>& arguments)
{
    // The two reader flags are named to the shared parser; what it leaves as files goes to the
    // shared start-up.
    ProgramCommandLine parsed = ParseProgramCommandLine(arguments, {"--test-close", "--no-splash"});
    ReaderCommandLine line;
    line.testClose = parsed.Has("--test-close");
    line.showSplash = !parsed.Has("--no-splash");
    line.arguments = std::move(parsed.files);
    return line;
}

CAPhotoApp::Profile CReaderApp::ReaderProfile()
{
    Profile profile;
    profile.program = ProgramProfile::Reader;
    profile.appName = "VelostraReader";
    profile.registryKey = kReaderRegistryKey;
    profile.handsOverFiles = false;
    profile.registersClipboardFormats = false;
    profile.keepsExifItemFlags = false;
    profile.userNameRoot = HKEY_CURRENT_USER;
    profile.shellEntry = ShellProgramEntry{"pelora-velostrareader.desktop", "VelostraReader", false};
    return profile;
}

CReaderApp::CReaderApp(const ResourceModule* resources, Windows windows, std::vector<std::string> arguments)
    : CAPhotoApp(resources, std::move(windows), std::move(arguments), ReaderProfile())
{
    auto always = [](CCmdUI* ui) { ui->Enable(true); };
    // The reader opens message documents and adds no parent pictures.
    RemoveCommand(ID_ADD_PARENT_IMAGE);
    AddCommand(ID_FILE_OPEN_IMAGE, [this] { ReaderOpenFile(); }, always);
    AddCommand(ID_HELP_CONTENTS, [this] { ExtractAndOpenHelp(); }, always);
}

CReaderApp::CReaderApp(const ResourceModule* resources, Windows windows, ReaderCommandLine line)
    : CReaderApp(resources, std::move(windows), std::move(line.arguments))
{
    // Set after the delegated construction and read by OnFirstInstance, so a picture is made only
    // when the command line asks for one.
    m_showSplash = line.showSplash;
}

CReaderApp::~CReaderApp() = default;

void CReaderApp::OnFirstInstance()
{
    if (!m_showSplash)
        return;
    m_splash = std::make_unique<CAboutDlog>(nullptr, kSplashMinimumMs, std::string());
    m_splash->Create();
    // Painted now: the rest of the start-up runs before the event loop does.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool CReaderApp::InitInstance()
{
    const bool started = CAPhotoApp::InitInstance();
    // m_splash is set only when OnFirstInstance made a picture. Finish is called even when the
    // start failed and no closer was attached.
    if (m_splash) {
        // Over the main window that has just come up, until its time is out.
        if (started && m_splash->isVisible()) {
            m_splash->raise();
            // Owned by the picture as its QObject parent, so this bare new needs no delete.
            if (QWidget* main = GetMainWnd())
                new SplashCloser(m_splash.get(), main);
        }
        m_splash->Finish();
    }
    return started;
}

void CReaderApp::ReaderOpenFile()
{
    CAPhotoDocTemplate* photo = GetPhotoTemplate();
    // Without a template, or when the open document refuses to close, no question is asked.
    if (!photo || !photo->CanCloseDocument())
        return;
    std::string filter = LoadStringResource(kFilterReaderOpen);
    if (filter.empty())
        filter = kBuiltInFilter;
    // No answer means the question was cancelled, and nothing changes.
    const auto path = AskFilePath({GetMainWnd(), false, std::string(), MakeFileFilter(filter), std::string()});
    if (!path)
        return;
    // Characters, not bytes: a short folder plus 80 three-byte characters passes 260 bytes yet
    // opens.
    if (CountChars(*path) > kMaxOpenPathChars) {
        AfxMessageBox(kMsgPathTooLong, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A failed open leaves the recent files as they were.
    if (photo->OpenDocumentFileEx(*path, false))
        AddToRecentFileList(*path);
}

bool CReaderApp::ExtractAndOpenHelp()
{
    const auto page = FindDataResource(kHelpResourceType, IDR_READER_HELP);
    // No help page among the resources: false, with no message.
    if (!page)
        return false;
    const auto path = WriteHelpPage(*page, kReaderHelpFileName);
    if (!path) {
        AfxMessageBox(kMsgCannotOpenFile, MB_OK | MB_ICONEXCLAMATION, kReaderHelpFileName);
        return false;
    }
    bool notFound = false;
    // notFound goes unread; the opener has already shown its message.
    return OpenWithAssociatedProgram(*path, notFound);
}
