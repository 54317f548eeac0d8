// VelostraReader: the reader program. Starts through the reader's application object (the
// shared instance, its settings, the command line's document) and shows message documents.
#include "core/app/CommandLine.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/SoundServerDevices.h"
#include "reader/ReaderApp.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/program/ProgramWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {

// Checks the first window (and the language of Qt's stock buttons) as a user would see it,
// then closes it through the exit command (the smoke test).
void CheckAndClose(CWinApp& app, int& exitCode)
{
    auto* frame = dynamic_cast<CAnoMainFrame*>(app.GetMainWnd());
    const bool ok = frame && frame->isVisible() && frame->windowTitle() == "VelostraReader" && frame->GetMenuBar() &&
                    frame->GetMenuBar()->GetItemCount() == 5 &&
                    QCoreApplication::translate("QPlatformTheme", "&Yes") != "&Yes"; // Qt's own buttons in Japanese
    if (frame)
        std::printf("%s\n", frame->windowTitle().toUtf8().constData());
    exitCode = ok ? 0 : 1;
    if (frame)
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
    else
        QApplication::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    CQtCommandLine commandLine(argc, argv);
    CGuiApplication qapp(commandLine.Argc(), argv);
    // Logout, a session manager or Ctrl+C in a terminal: the program ends as on its own exit,
    // without a question, and leaves no temporary files. Noted from here, acted on once it runs.
    qapp.CatchEndSignals();
    ReaderCommandLine line = ParseReaderCommandLine(commandLine.Arguments());
    const bool testClose = line.testClose;

    // Ends the sound devices after the application object and before the QApplication.
    SoundServerDevicesScope sound;
    SetProgramLook();

    CReaderApp app(VelostraReaderResources(), MakeProgramWindows(ProgramProfile::Reader), std::move(line));
    // A second start brings the running program forward and ends; a file that does not open
    // has been reported already. The smoke test never counts such an end as a pass.
    if (!app.InitInstance())
        return testClose ? 2 : 0;
    qapp.OnEndSignal([&app] { app.EndSession(); });

    int checkCode = 0;
    if (testClose)
        QTimer::singleShot(0, [&] { CheckAndClose(app, checkCode); });
    const int code = app.Run();
    return code != 0 ? code : checkCode;
}
