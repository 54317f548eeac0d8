// The authoring program's application object: the registry profile, one running instance
// (a later start hands its file over and ends), the document templates, the clipboard
// formats, the preferences, the shell file types, the command line and the recent files
// (message documents only).
#pragma once

#include "core/ProgramProfile.h"
#include "core/app/APhotoDocTemplate.h"
#include "core/app/InstanceHandOver.h"
#include "core/app/ShellFileTypes.h"
#include "platform/gui/WinApp.h"
#include "platform/system/Registry.h"
#include "platform/system/TempFile.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QObject;

inline constexpr const char* kAppRegistryKey = "SOFTWARE\\Pelora\\PVPI";
inline constexpr size_t kRecentFileCount = 4;
inline constexpr UINT ID_PREF_CHANGED = 310;
inline constexpr UINT ID_PREF_UPDATE = 189;
inline constexpr UINT ID_FILE_OPEN_IMAGE = 314;
inline constexpr UINT ID_ADD_PARENT_IMAGE = 165;
inline constexpr UINT kDocumentTemplateId = 129;
inline constexpr UINT ID_HELP_CONTENTS = 227;
inline constexpr UINT ID_FILE_NEW_FRAME = 57613;
// What an exception that left a handler is reported as.
inline constexpr UINT kMsgNoMemory = 6066;        // "メモリが足りません"
inline constexpr UINT kMsgUnexpectedError = 6071; // "予期せぬエラーが発生しました　処理を中断します"
// No instance lock could be had: the program starts without knowing whether another runs.
inline constexpr UINT kMsgNoInstanceLock = 6305;
// Another instance holds the lock but does not answer: this start can hand nothing over.
inline constexpr UINT kMsgInstanceUnreachable = 6306;
// This instance runs, but later starts can't reach it: files opened from elsewhere won't arrive.
inline constexpr UINT kMsgInstanceDeaf = 6307;
// The help page's name in the private help folder.
inline constexpr const char* kHelpFileName = "VelostraPI.html";

class CAPhotoApp : public CWinApp {
public:
    struct Windows {
        CDocTemplate::FrameFactory frame; // the annotation frame
        CDocTemplate::ViewFactory view; // the annotation view
        std::function<std::unique_ptr<CDocTemplate>()> viewer; // the viewer's template (may be empty)
        std::function<void(QWidget* parent)> about;               // the About dialog (may be empty)
    };

    // What sets the program that runs this start-up apart: the authoring program's by default;
    // the reader passes its own.
    struct Profile {
        ProgramProfile program = ProgramProfile::Authoring; // handed to the document template
        std::string appName = "VelostraPI";
        // The settings' base path; its second and third pieces are the framework's key and name.
        std::string registryKey = kAppRegistryKey;
        // A later start hands its file over ("ExOpenFile", command 349) and this instance opens
        // what it is handed; without, a later start only brings this instance forward.
        bool handsOverFiles = true;
        bool registersClipboardFormats = true;
        // The EXIF items' show flags are loaded at start and saved at exit.
        bool keepsExifItemFlags = true;
        HKEY userNameRoot = HKEY_LOCAL_MACHINE; // where "UserName" lives
        ShellProgramEntry shellEntry;
    };

    // The authoring program. `arguments` are the files the command line names (the program's
    // options and "--" taken out, core/app/CommandLine.h); the first is opened.
    CAPhotoApp(const ResourceModule* resources, Windows windows, std::vector<std::string> arguments);
    CAPhotoApp(const ResourceModule* resources, Windows windows, std::vector<std::string> arguments,
               Profile profile);
    ~CAPhotoApp() override;

    const Profile& GetProfile() const { return m_profile; }

    bool InitInstance() override;
    int ExitInstance() override;

    CAPhotoDocTemplate* GetPhotoTemplate() const { return m_photoTemplate; }
    CInstanceHandOver& GetInstance() { return m_instance; }

    // Only message documents enter the list of recent files.
    void AddToRecentFileList(const std::string& path) override;

    // The help page (HTML) that command 227 shows.
    void SetHelpPage(std::span<const uint8_t> page) { m_helpPage = page; }

    // New (and new frame, the same in a single-document program): the document is cleared and
    // starts again when its frame may close.
    void OnFileNew();
    // Help (227): the help page, opened with the user's program for HTML pages.
    void OnHelpContents();
    // About: the dialog, over the window that has the focus.
    void OnAppAbout();

    // Command 349: opens the file a later start handed over; under an open dialog or message
    // box, once the last one has closed.
    void OnExOpenFile();
    // Open (314) and add parent image (165): the open question over the importers' types.
    void DoFileOpen(bool addAsParent);
    // The open question's filter: the document type and every importer's extensions, without
    // "MOV" and "AVI" (and "PVX" when adding a parent image).
    std::string MakeOpenFilter(bool addAsParent) const;

    // The registry key's pieces: "SOFTWARE\Pelora\PVPI" gives the key "Pelora" and profile "PVPI".
    static std::pair<std::string, std::string> SplitRegistryKey(const std::string& key);

    // The run's private folder of help pages (made on first use, removed at exit).
    const CRunFolder& GetHelpFolder() const { return m_helpFolder; }

    // The session ends (the program got SIGTERM, SIGHUP or SIGINT: logout, a session manager):
    // the program ends as its own exit does, but asks nothing. Open menus and dialogs close as
    // Escape closes them, one after another (the work under each goes on as after a cancel; a
    // save under way has finished before, since it runs on the window thread), the documents'
    // unsaved changes are dropped, the main window closes (keeping its placement), and
    // ExitInstance saves the settings and removes the run's temporary files and folders. A
    // window that will not close within a few seconds no longer holds the end up.
    void EndSession();
    bool IsEndingSession() const { return m_endingSession; }

protected:
    // Writes a help page as `fileName` into the run's private help folder, replacing an earlier
    // one; its path, or nullopt when there is no page or it could not be written.
    std::optional<std::string> WriteHelpPage(std::span<const uint8_t> page, const char* fileName);
    // Called once the instance check found no other instance, before the templates are made.
    virtual void OnFirstInstance() {}
    // The command line's file (the first of the files it names); empty when none.
    const std::string& GetCommandLineFile() const { return m_commandLineFile; }

private:
    void BringToFront();
    void ContinueEndingSession();

    Profile m_profile;
    Windows m_windows;
    std::vector<std::string> m_arguments;
    std::string m_commandLineFile;
    CInstanceHandOver m_instance;
    CAPhotoDocTemplate* m_photoTemplate = nullptr;
    std::span<const uint8_t> m_helpPage;
    CRunFolder m_helpFolder{"pvxhelp"};
    // A handed-over file waiting for the open dialogs to close; the wait ends with the object.
    bool m_handOverWaiting = false;
    std::unique_ptr<QObject> m_handOverContext;
    // The end of the session, once it has begun: its steps run from the event loop.
    bool m_endingSession = false;
    std::chrono::steady_clock::time_point m_endingSince;
    std::unique_ptr<QObject> m_endingContext;
};
