#include "reader/ReaderWindows.h"

#include "platform/gui/View.h"
#include "ui/docdialogs/AboutDlog.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/viewer/ViewerDocTemplate.h"

CAPhotoApp::Windows MakeReaderWindows()
{
    CAPhotoApp::Windows windows;
    windows.frame = [] { return new CAnoMainFrame; };
    windows.view = [](CFrameWnd* frame) {
        auto* view = new CView(frame);
        if (auto* main = dynamic_cast<CAnoMainFrame*>(frame))
            main->AttachView(view);
        return view;
    };
    windows.viewer = [] {
        return std::make_unique<CViewerDocTemplate>(nullptr, CDocTemplate::FrameFactory{}, CDocTemplate::ViewFactory{},
                                                    ProgramProfile::Reader);
    };
    windows.about = [](QWidget* parent) { ShowAboutBox(parent); };
    return windows;
}
