/*
 * Builds the reader's window factories from the shared ones in the reader profile. It fills in the
 * viewer template and the About box only where the shared set left them empty.
 */
#include "reader/ReaderWindows.h"

#include "ui/docdialogs/AboutDlog.h"
#include "ui/program/ProgramWindows.h"
#include "ui/viewer/ViewerDocTemplate.h"

CAPhotoApp::Windows MakeReaderWindows()
{
    CAPhotoApp::Windows windows = MakeProgramWindows(ProgramProfile::Reader);
    if (!windows.viewer) {
        windows.viewer = [] {
            return std::make_unique<CViewerDocTemplate>(nullptr, CDocTemplate::FrameFactory{},
                                                        CDocTemplate::ViewFactory{}, ProgramProfile::Reader);
        };
    }
    if (!windows.about)
        windows.about = [](QWidget* parent) { ShowAboutBox(parent); };
    return windows;
}
