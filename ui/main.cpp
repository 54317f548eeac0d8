// VelostraPI: the authoring program. Starts through the application object (single instance,
// templates, preferences, command line) with the annotation frame.
#include "core/app/APhotoApp.h"
#include "core/app/CommandLine.h"
#include "media/sound/Wave.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/color/ColorMatchingLayer.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/program/ProgramWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {


// Checks the first window (and the language of Qt's stock buttons) as a user would see it,
// then closes it through the exit command.
// Used by the smoke test (--test-close).
void CheckAndClose(CWinApp& app, int& exitCode)
{
    auto* frame = dynamic_cast<CAnoMainFrame*>(app.GetMainWnd());
    const bool ok = frame && frame->isVisible() && frame->windowTitle() == QString::fromStdString(LoadSubString(IDR_MAINFRAME, 0)) &&
                    !frame->windowTitle().isEmpty() && frame->GetMenuBar() && frame->GetMenuBar()->GetItemCount() == 5 &&
                    QCoreApplication::translate("QPlatformTheme", "&Yes") != "&Yes"; // Qt's own buttons in Japanese
    if (frame)
        std::printf("%s\n", frame->windowTitle().toUtf8().constData());
    exitCode = ok ? 0 : 1;
    if (frame)
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
    else
        QApplication::exit(1);
}

// Plays a short sound, records a moment, then quits through the exit command: the program
// must end cleanly after its sound devices were used (--test-sound-exit).
class SoundExitCheck : public CWaveListener {
public:
    SoundExitCheck(CWinApp& app, int& exitCode) : m_app(app), m_exitCode(exitCode) {}

    void Start()
    {
        m_exitCode = 1;
        m_sound.SetFormat(11025, 8, 2205); // 0.2 s
        if (!m_sound.Play(nullptr, this))
            return Quit("play failed");
        QTimer::singleShot(10000, [this] { Quit("playback did not finish"); });
    }
    void OnPlaybackFinished(CWave*) override
    {
        if (m_played)
            return;
        m_played = true;
        m_sound.RemoveAllBlocks();
        if (!m_sound.Record(nullptr, this))
            return Quit("record failed");
        QTimer::singleShot(300, [this] { m_sound.Stop(); });
    }
    void OnRecordingStopped(CWave*) override
    {
        if (m_sound.GetDataSize() == 0)
            return Quit("nothing recorded");
        m_exitCode = 0;
        Quit(nullptr);
    }

private:
    void Quit(const char* failure)
    {
        if (m_quitting)
            return;
        m_quitting = true;
        if (failure)
            std::fprintf(stderr, "sound exit check: %s\n", failure);
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_app.GetMainWnd()))
            frame->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
        else
            QApplication::exit(1);
    }

    CWinApp& m_app;
    int& m_exitCode;
    CWave m_sound;
    bool m_played = false;
    bool m_quitting = false;
};

} // namespace

int main(int argc, char** argv)
{
    CQtCommandLine commandLine(argc, argv);
    CGuiApplication qapp(commandLine.Argc(), argv);
    // Logout, a session manager or Ctrl+C in a terminal: the program ends as on its own exit,
    // without a question, and leaves no temporary files. Noted from here, acted on once it runs.
    qapp.CatchEndSignals();
    ProgramCommandLine line = ParseProgramCommandLine(commandLine.Arguments(), {"--test-close", "--test-sound-exit"});
    const bool testClose = line.Has("--test-close");
    const bool testSoundExit = line.Has("--test-sound-exit");

    // Ends the sound devices after the application object and before the QApplication.
    SoundServerDevicesScope sound;

    SetProgramLook();
    // The colour matching the windows ask for; the reader has none.
    ColorMatchingScope colorMatching;
    CAPhotoApp app(VelostraPIResources(), MakeProgramWindows(), std::move(line.files));
    app.SetHelpPage(VelostraPIHelpPage());
    // A second start hands its file to the running instance and ends; a file that does not
    // open has been reported already.
    if (!app.InitInstance())
        return 0;
    qapp.OnEndSignal([&app] { app.EndSession(); });

    int checkCode = 0;
    if (testClose)
        QTimer::singleShot(0, [&] { CheckAndClose(app, checkCode); });
    std::unique_ptr<SoundExitCheck> soundExit;
    if (testSoundExit) {
        soundExit = std::make_unique<SoundExitCheck>(app, checkCode);
        QTimer::singleShot(0, [&] { soundExit->Start(); });
    }
    const int code = app.Run();
    return code != 0 ? code : checkCode;
}
