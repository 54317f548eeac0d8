/*
 * Builds the factories the application object uses to create its main frame, annotation view,
 * viewer template and about box, and sets the look shared by the whole program. Each frame gets
 * the open-image command. That command takes the active view's current annotation and, when it is
 * a picture annotation in a photo-template document, opens it through that template's viewer,
 * passing the document's folder along.
 */
#include "ui/program/ProgramWindows.h"

#include "controls/dialog/DialogEx.h"
#include "core/app/APhotoDocTemplate.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/Document.h"
#include "platform/gui/GuiApplication.h"
#include "ui/AnoCommandIds.h"
#include "ui/docdialogs/AboutDlog.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/view/APhotoView.h"
#include "ui/viewer/ViewerDocTemplate.h"
#include "ui/viewer/ViewerImages.h"

#include <filesystem>

namespace {

// Command 176: the current image annotation of the frame's view opens in the viewer of the
// document's template.
void OpenCurrentImage(CAnoMainFrame* frame)
{
    auto* view = dynamic_cast<CAPhotoView*>(frame->GetActiveView());
    const CAnoItem* item = view ? view->GetCurrentAnnotation() : nullptr;
    // Text, sound and other kinds of annotation are ignored, as is a view that has no current
    // annotation.
    if (!item || item->GetKind() != kAnoKindImage)
        return;
    CDocument* doc = view->GetDocument();
    auto* photoTemplate = doc ? dynamic_cast<CAPhotoDocTemplate*>(doc->GetDocTemplate()) : nullptr;
    if (photoTemplate)
        OpenImageAnnotation(frame, photoTemplate->GetViewerTemplate(), *item,
                            std::filesystem::path(doc->GetPathName()).parent_path().string());
}

} // namespace

CAPhotoApp::Windows MakeProgramWindows(ProgramProfile profile)
{
    CAPhotoApp::Windows windows;
    windows.frame = [] {
        auto* frame = new CAnoMainFrame;
        // The handler captures the new frame's pointer, so the command always acts on the frame
        // that owns it.
        frame->AddCommand(ID_OPENIMAGEANO, [frame] { OpenCurrentImage(frame); });
        return frame;
    };
    windows.view = [profile](CFrameWnd* frame) {
        auto* view = new CAPhotoView(frame, profile);
        // Only the annotation main frame is told about its view; other frame types just receive
        // the view object.
        if (auto* main = dynamic_cast<CAnoMainFrame*>(frame))
            main->AttachView(view);
        return view;
    };
    windows.viewer = [profile] {
        // The viewer template is built without a parent and with empty frame and view factories,
        // and only the profile is passed on.
        return std::make_unique<CViewerDocTemplate>(nullptr, CDocTemplate::FrameFactory(),
                                                    CDocTemplate::ViewFactory(), profile);
    };
    windows.about = [](QWidget* parent) { ShowAboutBox(parent); };
    return windows;
}

void SetProgramLook()
{
    CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE));
    // Without it a user would still meet the stock dialogs in Qt's English.
    InstallQtJapaneseTranslation();
}
