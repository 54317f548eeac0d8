// The image viewer as the authoring program opens it: a picture annotation added through the
// image editor, played from the outline (the comment pane asks the frame to open it), shown in
// the viewer's own window with its title, date and size; the same window takes the next
// picture, and the program's end takes the viewer with it.
#include "ui/program/tests/AnnotationFlow.h"
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "platform/gui/SoundServerDevices.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/PaneCommands.h"
#include "ui/view/APhotoView.h"
#include "ui/viewer/ViewerDocTemplate.h"
#include "ui/viewer/ViewerMainFrame.h"
#include "ui/viewer/ViewerView.h"
#include "ui/viewer/ViewerDoc.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

TEST(ViewerFromOutline, APictureAnnotationPlaysInTheViewerWindow)
{
    ScratchFolder scratch;
    SoundServerDevicesScope sound;
    AnnotatedPhoto photo = MakeFlowFiles(scratch.Path());
    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    CViewerDocTemplate* viewer = ViewerTemplate(session);
    ASSERT_NE(viewer, nullptr) << "the program registers the viewer's template";
    ASSERT_TRUE(session.OpenFile(photo.photo));

    // Two picture annotations: the linked picture and the photo itself.
    for (const std::string& picture : {photo.linked, photo.photo}) {
        session.SelectTool(260);
        session.DragOnPicture({{900, 300}, {1400, 700}});
        session.ChooseImageFile(picture);
        session.ClickAdd();
    }
    ASSERT_EQ(session.CommentPane().GetItemCount(), 2);

    session.CommentPane().GetTree()->SetCurrent(1, true);
    ASSERT_TRUE(session.Command(ID_PLAYANNOTATION));
    ProgramSession::Pump(50);
    CViewerDoc* doc = viewer->GetViewerDocument();
    ASSERT_NE(doc, nullptr) << "playing a picture annotation opens the viewer";
    auto* frame = dynamic_cast<CViewerMainFrame*>(viewer->GetOpenFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_NE(static_cast<CFrameWnd*>(frame), static_cast<CFrameWnd*>(&session.Frame())) << "a window of its own";
    EXPECT_EQ(doc->GetTitle(), "lighthouse");
    EXPECT_EQ(doc->GetMainImage().GetWidth(), 320);
    EXPECT_EQ(doc->GetMainImage().GetHeight(), 240);
    frame->UpdateControlBars();
    // The annotation's time stamp is the date shown (the day it was added).
    const std::string status = frame->GetStatusPane(0)->text().toStdString();
    EXPECT_EQ(status.rfind("lighthouse ", 0), 0u) << status;
    EXPECT_NE(status.find(" 320x240"), std::string::npos) << status;
    EXPECT_EQ(status.find("2003/01/01"), std::string::npos) << "the annotation's own date: " << status;

    // The second picture goes to the same window.
    session.CommentPane().GetTree()->SetCurrent(2, true);
    ASSERT_TRUE(session.Command(ID_PLAYANNOTATION));
    ProgramSession::Pump(50);
    EXPECT_EQ(viewer->GetOpenFrame(), frame);
    ASSERT_EQ(viewer->GetViewerDocument(), doc);
    EXPECT_EQ(doc->GetTitle(), "harbour");
    EXPECT_EQ(doc->GetMainImage().GetWidth(), 1600);
    EXPECT_TRUE(session.messages.empty());

    // Leaving the program closes the viewer too.
    QPointer<QWidget> viewerWindow(frame);
    session.answer = IDNO; // the annotated document is not kept
    session.Quit();
    ProgramSession::Pump(50);
    EXPECT_TRUE(viewerWindow.isNull() || !viewerWindow->isVisible());
}

} // namespace
