#include "ui/program/ProgramWindows.h"

#include "controls/dialog/DialogEx.h"
#include "media/draw/ColorScheme.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/view/APhotoView.h"

CAPhotoApp::Windows MakeProgramWindows(ProgramProfile profile)
{
    CAPhotoApp::Windows windows;
    windows.frame = [] { return new CAnoMainFrame; };
    windows.view = [profile](CFrameWnd* frame) {
        auto* view = new CAPhotoView(frame, profile);
        if (auto* main = dynamic_cast<CAnoMainFrame*>(frame))
            main->AttachView(view);
        return view;
    };
    return windows;
}

void SetProgramLook()
{
    CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE));
}
