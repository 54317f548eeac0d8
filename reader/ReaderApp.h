// VelostraReader's application object: the shared start-up of the authoring program with the
// reader's profile (its registry key, the shared instance name without hand-over, no clipboard
// formats, its own desktop entry), its Open command for message documents only, and its help
// page opened with the desktop's program for it.
#pragma once

#include "core/app/APhotoApp.h"

#include <string>
#include <vector>

inline constexpr const char* kReaderRegistryKey = "SOFTWARE\\Pelora\\PVReader";
inline constexpr UINT kFilterReaderOpen = 6077; // "Pelora Velostra(*.PVX)|*.PVX||"
inline constexpr UINT kMsgPathTooLong = 6254; // "ファイル名もしくはパスが長すぎます"
// The longest path the Open command takes, in characters.
inline constexpr size_t kMaxOpenPathChars = 260;
// The help page's name in the run's private folder.
inline constexpr const char* kReaderHelpFileName = "PV2_Reader.html";

class CReaderApp : public CAPhotoApp {
public:
    CReaderApp(const ResourceModule* resources, Windows windows, std::vector<std::string> arguments);
    ~CReaderApp() override;

    // The reader's settings of the shared start-up.
    static Profile ReaderProfile();

    // Open (314): a message document chosen in the open question, when the current one may close.
    void ReaderOpenFile();
    // Help (227): the help page written into the run's private folder and opened with the
    // desktop's program for it. False when there is no page or it could not be shown.
    bool ExtractAndOpenHelp();
};
