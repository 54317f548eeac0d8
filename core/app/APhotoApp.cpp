#include "core/app/APhotoApp.h"

#include "core/AnoDescription.h"
#include "core/AppSettings.h"
#include "core/MailLibrary.h"
#include "core/app/APhotoDoc.h"
#include "core/app/PageOpener.h"
#include "core/app/ShellFileTypes.h"
#include "media/exif/ExifDisplay.h"
#include "media/plugins/ImporterHost.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Messages.h"
#include "platform/gui/ModalLoop.h"
#include "platform/gui/Resources.h"
#include "platform/system/ProgramPath.h"
#include "platform/system/SingleInstance.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecentFileSection = "Recent File List";
// The end of a session closes one open window per step; past the bound it ends the rest at once.
constexpr int kEndSessionStepMs = 20;
constexpr auto kEndSessionWindowsBound = std::chrono::seconds(5);

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return text;
}

} // namespace

CAPhotoApp::CAPhotoApp(const ResourceModule* resources, Windows windows, std::vector<std::string> arguments)
    : CAPhotoApp(resources, std::move(windows), std::move(arguments), Profile())
{
}

CAPhotoApp::CAPhotoApp(const ResourceModule* resources, Windows windows, std::vector<std::string> arguments,
                       Profile profile)
    : CWinApp(profile.appName, resources), m_profile(std::move(profile)), m_windows(std::move(windows)),
      m_arguments(std::move(arguments))
{
    SetExceptionMessages(kMsgNoMemory, kMsgUnexpectedError);
    auto always = [](CCmdUI* ui) { ui->Enable(true); };
    if (m_profile.handsOverFiles)
        AddCommand(ID_EX_OPEN_FILE, [this] { OnExOpenFile(); });
    AddCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    AddCommand(ID_FILE_NEW_FRAME, [this] { OnFileNew(); });
    AddCommand(ID_FILE_OPEN_IMAGE, [this] { DoFileOpen(false); }, always);
    AddCommand(ID_HELP_CONTENTS, [this] { OnHelpContents(); }, always);
    AddCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    AddCommand(ID_ADD_PARENT_IMAGE, [this] { DoFileOpen(true); }, [this](CCmdUI* ui) {
        const CAPhotoDoc* doc = m_photoTemplate ? m_photoTemplate->GetPhotoDocument() : nullptr;
        ui->Enable(!doc || !doc->IsReadOnly());
    });
    AddCommand(ID_PREF_CHANGED, [this] {
        if (m_photoTemplate && m_photoTemplate->GetFrame())
            m_photoTemplate->GetFrame()->PostMessage(WM_COMMAND, ID_PREF_UPDATE, 0);
    });
}

CAPhotoApp::~CAPhotoApp() = default;

std::pair<std::string, std::string> CAPhotoApp::SplitRegistryKey(const std::string& key)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= key.size()) {
        const size_t end = std::min(key.find('\\', start), key.size());
        pieces.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return {pieces.size() > 1 ? pieces[1] : std::string(), pieces.size() > 2 ? pieces[2] : std::string()};
}

bool CAPhotoApp::InitInstance()
{
    // The profile: the framework's key and name, the recent files, the command line.
    const auto [registryKey, profileName] = SplitRegistryKey(m_profile.registryKey);
    SetSettingsFrameworkKey(registryKey, profileName);
    SetSettingsRoot(HKEY_CURRENT_USER);
    SetSettingsPath(m_profile.registryKey);
    LoadStdProfileSettings(kRecentFileCount, HKEY_CURRENT_USER, GetSettingsKey(kRecentFileSection));
    // The programs' own options and "--" were taken out already: what is left names files.
    if (!m_arguments.empty())
        m_commandLineFile = m_arguments.front();

    // Without hand-over a later start names no file: the running instance only comes forward.
    const std::string handedOver = m_profile.handsOverFiles ? m_commandLineFile : std::string();
    const CInstanceHandOver::Start start = m_instance.CheckOtherInstance(kReaderInstanceName, handedOver);
    if (start == CInstanceHandOver::Start::OtherInstanceRuns)
        return false;
    // Ending silently would lose the file the user asked for without a word.
    if (start == CInstanceHandOver::Start::OtherInstanceUnreachable) {
        AfxMessageBox(kMsgInstanceUnreachable, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Without a lock nothing can tell whether the other program runs: said once, then started.
    if (start == CInstanceHandOver::Start::Failed)
        AfxMessageBox(kMsgNoInstanceLock, MB_OK | MB_ICONEXCLAMATION);
    // Running on without a word would leave the user wondering where later starts' files went.
    if (start == CInstanceHandOver::Start::FirstInstanceDeaf)
        AfxMessageBox(kMsgInstanceDeaf, MB_OK | MB_ICONEXCLAMATION);
    m_instance.SetActivateHandler([this] { BringToFront(); });
    m_instance.SetCommandHandler([this](uint32_t id) {
        if (QWidget* main = GetMainWnd())
            if (auto* frame = dynamic_cast<CFrameWnd*>(main)) {
                frame->PostMessage(WM_COMMAND, id, 0);
                return;
            }
        if (id == ID_EX_OPEN_FILE && m_profile.handsOverFiles)
            OnExOpenFile();
    });
    OnFirstInstance();
    // Mail folders that runs which were killed or crashed left; a running program's stay.
    if (m_profile.program == ProgramProfile::Authoring)
        RemoveLeftMailFolders();

    if (m_profile.registersClipboardFormats)
        RegisterClipboardFormats();

    auto photo = std::make_unique<CAPhotoDocTemplate>(kDocumentTemplateId, m_windows.frame, m_windows.view,
                                                      m_profile.program);
    m_photoTemplate = photo.get();
    AddDocTemplate(std::move(photo));
    if (m_windows.viewer) {
        auto viewer = m_windows.viewer();
        m_photoTemplate->SetViewerTemplate(viewer.get());
        AddDocTemplate(std::move(viewer));
    }

    LoadAppSettings(m_profile.userNameRoot);
    if (m_profile.keepsExifItemFlags)
        LoadExifItemFlags();
    RegisterShellFileTypes(GetProgramPath(), LoadSubString(kDocumentTemplateId, CDocTemplate::filterName),
                           m_profile.shellEntry);

    // A file named on the command line that does not open ends the start.
    if (!m_photoTemplate->OpenDocumentFile(m_commandLineFile))
        return false;
    if (!m_commandLineFile.empty())
        AddToRecentFileList(m_commandLineFile);
    SetMainWnd(m_photoTemplate->GetFrame());
    if (QWidget* main = GetMainWnd())
        main->show();
    return true;
}

int CAPhotoApp::ExitInstance()
{
    m_instance.Release();
    if (m_profile.keepsExifItemFlags)
        SaveExifItemFlags();
    SaveAppSettings(m_profile.userNameRoot);
    SaveStdProfileSettings();
    RemoveMailFolders();
    m_helpFolder.Remove();
    return CWinApp::ExitInstance();
}

void CAPhotoApp::EndSession()
{
    if (m_endingSession)
        return;
    m_endingSession = true;
    m_endingSince = std::chrono::steady_clock::now();
    m_endingContext = std::make_unique<QObject>();
    ContinueEndingSession();
}

void CAPhotoApp::ContinueEndingSession()
{
    QWidget* open = QApplication::activePopupWidget();
    if (!open)
        open = QApplication::activeModalWidget();
    if (open && std::chrono::steady_clock::now() - m_endingSince < kEndSessionWindowsBound) {
        // The code that opened it goes on as after Escape, and may open another: the next
        // step looks again once this one's loop has ended.
        if (auto* dialog = qobject_cast<QDialog*>(open))
            dialog->reject();
        else
            open->close();
        QTimer::singleShot(kEndSessionStepMs, m_endingContext.get(), [this] { ContinueEndingSession(); });
        return;
    }
    if (!open && !IsModalLoopOpen()) {
        for (CDocTemplate* docTemplate : GetDocTemplates())
            if (CDocument* doc = docTemplate->GetDocument())
                doc->SetModifiedFlag(false);
        if (QWidget* main = GetMainWnd())
            main->close();
    }
    // Ends every loop still running, a window that would not close included.
    QCoreApplication::exit(0);
}

void CAPhotoApp::AddToRecentFileList(const std::string& path)
{
    if (IsPVXFile(path))
        CWinApp::AddToRecentFileList(path);
}

void CAPhotoApp::BringToFront()
{
    // A later start that arrives while this one closes must not show the window again: the
    // program would stay on without a window the user asked for.
    if (QWidget* main = GetMainWnd(); main && main->isVisible()) {
        main->showNormal();
        main->raise();
        main->activateWindow();
    }
}

void CAPhotoApp::OnFileNew()
{
    if (!m_photoTemplate)
        return;
    if (!m_photoTemplate->GetDocument()) {
        m_photoTemplate->OpenDocumentFile(std::string());
        return;
    }
    if (m_photoTemplate->CanCloseDocument())
        m_photoTemplate->NewDocument();
}

std::optional<std::string> CAPhotoApp::WriteHelpPage(std::span<const uint8_t> page, const char* fileName)
{
    if (page.empty())
        return std::nullopt;
    return m_helpFolder.WriteFile(fileName, page);
}

void CAPhotoApp::OnHelpContents()
{
    if (const auto path = WriteHelpPage(m_helpPage, kHelpFileName))
        OpenPageWithDesktopProgram(*path);
}

void CAPhotoApp::OnAppAbout()
{
    if (!m_windows.about)
        return;
    QWidget* focus = QApplication::focusWidget();
    m_windows.about(focus ? focus->window() : GetMainWnd());
}

void CAPhotoApp::OnExOpenFile()
{
    // Under an open dialog or message box the file waits until the last one has closed:
    // opened now it would replace the document the dialog works on, and its own save question
    // would nest in the dialog. Later hand-overs meanwhile wait with it; the value read then is
    // the last one handed over.
    if (IsModalLoopOpen()) {
        if (m_handOverWaiting)
            return;
        m_handOverWaiting = true;
        if (!m_handOverContext)
            m_handOverContext = std::make_unique<QObject>();
        RunWhenNoModalLoop(m_handOverContext.get(), [this] {
            m_handOverWaiting = false;
            OnExOpenFile();
        });
        return;
    }
    const std::string path = ReadHandedOverFile();
    if (path.empty() || !m_photoTemplate)
        return;
    const bool known = CAPhotoDoc::IsDocumentFile(path) || IsImportableImageFile(path);
    if (known && !m_photoTemplate->CanCloseDocument())
        return;
    std::error_code ec;
    if (!known && !IsAnoDescriptionFile(path) && fs::is_regular_file(path, ec) && !CanImportFile(path)) {
        // No importer reads it: said once, and the open document stays as it is (the
        // framework's failed open would empty it and add a message of its own).
        AfxMessageBox(kMsgUnsupportedFile, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Anything else goes to the template, which reports its own failure.
    if (m_photoTemplate->OpenDocumentFile(path))
        AddToRecentFileList(path);
}

std::string CAPhotoApp::MakeOpenFilter(bool addAsParent) const
{
    std::vector<std::string> extensions;
    const std::vector<std::string> excluded = {"MOV", "AVI"};
    CImporterHost host(MakeImporterPattern().c_str());
    host.ListExtensions(extensions, &excluded);
    std::string patterns;
    std::vector<std::string> seen;
    auto add = [&](std::string ext) {
        ext.erase(0, ext.find_first_not_of('.')); // importers name them with or without the dot
        const std::string upper = Upper(ext);
        if (upper.empty() || upper == "MOV" || upper == "AVI" || (addAsParent && upper == "PVX") ||
            std::find(seen.begin(), seen.end(), upper) != seen.end())
            return;
        seen.push_back(upper);
        patterns += (patterns.empty() ? "*." : " *.") + ext;
    };
    if (!addAsParent)
        add("pvx");
    for (const std::string& ext : extensions)
        add(ext);
    // The document type's filter name carries its own pattern; the list replaces it.
    std::string name = LoadSubString(kDocumentTemplateId, CDocTemplate::filterName);
    name = name.substr(0, name.find(" ("));
    return name + " (" + patterns + ")";
}

void CAPhotoApp::DoFileOpen(bool addAsParent)
{
    if (!m_photoTemplate)
        return;
    const auto path = AskFilePath({GetMainWnd(), false, std::string(), MakeOpenFilter(addAsParent), std::string()});
    if (!path)
        return;
    if (m_photoTemplate->OpenDocumentFileEx(*path, addAsParent) && !addAsParent)
        AddToRecentFileList(*path);
}
