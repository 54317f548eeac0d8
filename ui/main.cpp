// VelostraPI: the authoring program. Starts through the application object (single instance,
// templates, preferences, command line); the annotation frame and view are the framework's
// plain ones until the authoring windows exist.
#include "core/app/APhotoApp.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SoundDevicesQt.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The toolbar's buttons in the order of the strip's images.
const std::vector<UINT> kToolbarButtons = {57635, 57634, 57637, 57643, 202, 250, 249, 301, 258, 259, 260, 261, 263};

CFrameWnd* MakeMainFrame()
{
    auto* frame = new CFrameWnd;
    frame->SetAddToTitle(false);
    frame->resize(800, 600);
    frame->CreateToolBar(AFX_IDW_TOOLBAR, IDB_TOOLBAR, 24, 24, kToolbarButtons);
    frame->CreateStatusPanes({{32790, 0}, {32852, 40}, {32852, 80}});
    return frame;
}

// Checks the first window as a user would see it, then closes it through the exit command.
// Used by the smoke test (--test-close).
void CheckAndClose(CWinApp& app, int& exitCode)
{
    auto* frame = dynamic_cast<CFrameWnd*>(app.GetMainWnd());
    const bool ok = frame && frame->isVisible() && frame->windowTitle() == QString::fromStdString(LoadSubString(IDR_MAINFRAME, 0)) &&
                    !frame->windowTitle().isEmpty() && frame->menuBar()->actions().size() == 5;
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
    QApplication qapp(argc, argv);
    bool testClose = false;
    for (int i = 1; i < argc; ++i)
        testClose = testClose || std::strcmp(argv[i], "--test-close") == 0;

    InstallQtSoundDevices();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--test-close") != 0)
            arguments.emplace_back(argv[i]);

    CAPhotoApp::Windows windows;
    windows.frame = [] { return MakeMainFrame(); };
    windows.view = [](CFrameWnd* frame) { return new CView(frame); };
    CAPhotoApp app(VelostraPIResources(), windows, std::move(arguments));
    // A second start hands its file to the running instance and ends; a file that does not
    // open has been reported already.
    if (!app.InitInstance())
        return 0;

    int checkCode = 0;
    if (testClose)
        QTimer::singleShot(0, [&] { CheckAndClose(app, checkCode); });
    const int code = app.Run();
    return code != 0 ? code : checkCode;
}
