// VelostraReader's application object: the shared start-up of the authoring program with the
// reader's profile (its registry key, the shared instance name without hand-over, no clipboard
// formats, its own desktop entry), its Open command for message documents only, and its help
// page opened with the desktop's program for it.
#pragma once

#include "core/app/APhotoApp.h"

#include <memory>
#include <string>
#include <vector>

class CAboutDlog;

inline constexpr const char* kReaderRegistryKey = "SOFTWARE\\Pelora\\PVReader";
inline constexpr UINT kFilterReaderOpen = 6077; // "Pelora Velostra(*.PVX)|*.PVX||"
inline constexpr UINT kMsgPathTooLong = 6254; // "ファイル名もしくはパスが長すぎます"
// The longest path the Open command takes, in characters.
inline constexpr size_t kMaxOpenPathChars = 260;
// The help page's name in the run's private folder.
inline constexpr const char* kReaderHelpFileName = "PV2_Reader.html";
// The start-up picture stays at least this long on screen.
inline constexpr int kSplashMinimumMs = 2500;

// The reader's command line (without the program's name): the start-up picture unless
// "--no-splash", the smoke test's "--test-close", and every other argument for the shared
// start-up (the document to open); "--" ends the options.
struct ReaderCommandLine {
    bool showSplash = true;
    bool testClose = false;
    std::vector<std::string> arguments;
};
ReaderCommandLine ParseReaderCommandLine(const std::vector<std::string>& arguments);

class CReaderApp : public CAPhotoApp {
public:
    CReaderApp(const ResourceModule* resources, Windows windows, std::vector<std::string> arguments);
    // As started from the command line: its document, and the start-up picture as it asks.
    CReaderApp(const ResourceModule* resources, Windows windows, ReaderCommandLine line);
    ~CReaderApp() override;

    // The reader's settings of the shared start-up.
    static Profile ReaderProfile();

    // The start-up picture (the About box) from the instance check until the main window is
    // up and at least kSplashMinimumMs; it closes on a timer while the program runs on.
    void SetShowSplash(bool show) { m_showSplash = show; }
    CAboutDlog* GetSplash() const { return m_splash.get(); }

    bool InitInstance() override;

    // Open (314): a message document chosen in the open question, when the current one may close.
    void ReaderOpenFile();
    // Help (227): the help page written into the run's private folder and opened with the
    // desktop's program for it. False when there is no page or it could not be shown.
    bool ExtractAndOpenHelp();

protected:
    void OnFirstInstance() override;

private:
    bool m_showSplash = false;
    std::unique_ptr<CAboutDlog> m_splash;
};
