// VelostraPI: the authoring program. For now it opens its main frame with the caption, menu
// bar, toolbar and status panes of its resources on an empty document.
#include "platform/gui/CommandIds.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Document.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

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

    CWinApp app("VelostraPI", VelostraPIResources());
    app.AddDocTemplate(std::make_unique<CDocTemplate>(
        IDR_MAINFRAME, [] { return new CDocument; }, [] { return MakeMainFrame(); },
        [](CFrameWnd* frame) { return new CView(frame); }));
    if (!app.GetFirstDocTemplate()->OpenDocumentFile(std::string()))
        return 1;

    int checkCode = 0;
    if (testClose)
        QTimer::singleShot(0, [&] { CheckAndClose(app, checkCode); });
    const int code = app.Run();
    return code != 0 ? code : checkCode;
}
