// The reader on a document the authoring program wrote, as a recipient uses it: the authoring
// program annotates a camera photo and saves it; the reader, started on the file in the same
// settings, shows the picture and the whole outline, leaves out every command that would
// change, save, mail or search the document, takes dropped documents but no pictures, plays a
// sound annotation and prints the pages to PDF. Needs the test script's sound server.
#include "ui/program/tests/AnnotationFlow.h"
#include "ui/program/tests/ProgramSession.h"

#include "controls/bars/ToolBarEx.h"
#include "controls/imagectrl/ImageCtrl.h"
#include "core/app/APhotoDoc.h"
#include "media/color/ColorSettings.h"
#include "media/image/Dib.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Printing.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/system/Registry.h"
#include "platform/system/testsupport/RunCommand.h"
#include "reader/ReaderApp.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/color/ColorMatchingLayer.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/print/APhotoPrintDlog.h"
#include "ui/program/ProgramWindows.h"
#include "ui/view/APhotoView.h"
#include "ui/viewer/ViewerDoc.h"
#include "ui/viewer/ViewerDocTemplate.h"
#include "ui/viewer/ViewerMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QPrinter>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The authoring program's colour matching, as VelostraPI has it; the reader must still match nothing.
const ColorMatchingScope g_colorMatching;

// The reader's frame as its menus and toolbar see it.
class ReaderWindow {
public:
    explicit ReaderWindow(CReaderApp& app) : m_app(app) {}
    CAnoMainFrame& Frame() { return *dynamic_cast<CAnoMainFrame*>(m_app.GetMainWnd()); }
    CAPhotoView& View() { return *dynamic_cast<CAPhotoView*>(Frame().GetView()); }
    CAPhotoDoc& Doc() { return *m_app.GetPhotoTemplate()->GetPhotoDocument(); }
    bool Enabled(UINT id)
    {
        QAction* action = Frame().GetCommandAction(id);
        CActionCmdUI ui(id, action);
        ui.DoUpdate(&Frame(), true);
        return action->isEnabled();
    }
    // A command as the menu gives it; false when it was greyed.
    bool Command(UINT id)
    {
        if (!Enabled(id))
            return false;
        Frame().GetCommandAction(id)->trigger();
        ProgramSession::Pump();
        return true;
    }
    CAnoEntryArray Outline()
    {
        CAnoEntryArray entries;
        View().GetCommentPane()->GetTree()->StoreItems(entries);
        return entries;
    }

private:
    CReaderApp& m_app;
};

TEST(ReaderEndToEnd, ADocumentOfTheAuthoringProgramIsShownPlayedAndPrintedButNeverChanged)
{
    ScratchFolder scratch;
    SoundServerDevicesScope sound;
    AnnotatedPhoto photo = MakeFlowFiles(scratch.Path());
    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    AnnotatePhoto(session, photo);
    ASSERT_FALSE(HasFailure());
    session.Quit();
    session.messages.clear();
    const std::string written = RunCommand({"sha1sum", photo.document}).output;

    // The reader in the same settings, started on the document as its command line names it;
    // the shared colour settings ask for matching, which the reader never does.
    registry::WriteString(HKEY_LOCAL_MACHINE, kReaderRegistryKey, "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
    ColorSettings matching;
    matching.master = matching.display = matching.printer = 1;
    SetColorSettings(matching);
    CReaderApp reader(VelostraReaderResources(), MakeProgramWindows(ProgramProfile::Reader), {photo.document});
    ASSERT_TRUE(reader.InitInstance());
    ReaderWindow window(reader);
    reader.GetMainWnd()->resize(1100, 780);
    ProgramSession::Pump(50);
    EXPECT_TRUE(session.messages.empty()) << "no matching, no question";

    // Shown: the picture as the document holds it, the title and the whole outline.
    CAPhotoView& view = window.View();
    EXPECT_TRUE(view.IsReader());
    EXPECT_EQ(window.Doc().GetPathName(), photo.document);
    EXPECT_EQ(view.GetTitleText(), photo.title);
    ExpectSameOutline(photo.outline, window.Outline());
    ASSERT_TRUE(view.GetScreenBitmap().IsValid());
    EXPECT_EQ(view.GetScreenBitmap().GetSize().cx, 1600);
    EXPECT_EQ(&view.GetMainImage(), &window.Doc().GetContent().GetMainImage()) << "no matched screen copy";
    EXPECT_EQ(view.GetImgPane()->GetImage(), &view.GetScreenBitmap());
    EXPECT_EQ(view.GetImgPane()->GetTabCtrl(), nullptr) << "no editors";

    // What reads, zooms, turns and prints is there; what changes, saves, mails or searches is not.
    for (UINT id : {57609u, 249u, 250u, 252u, 253u, 258u, 261u, 263u, 241u})
        EXPECT_TRUE(window.Enabled(id)) << id;
    window.View().GetCommentPane()->GetTree()->SetCheckState(1, 1, true);
    for (UINT id : {307u, 308u, 32787u, 198u, 166u, 200u, 202u, 300u, 271u, 352u, 57603u, 57604u, 57612u, 57637u,
                    165u, 349u}) {
        EXPECT_FALSE(window.Enabled(id)) << id;
        EXPECT_FALSE(window.Frame().ExecuteCommand(id)) << id;
    }
    // Undo has nothing to take back: the picture stays.
    const CImageBuffer* picture = &view.GetMainImage();
    const SIZE size = view.GetScreenBitmap().GetSize();
    EXPECT_FALSE(window.Command(ID_EDIT_UNDO));
    EXPECT_EQ(&view.GetMainImage(), picture);
    EXPECT_EQ(view.GetScreenBitmap().GetSize().cx, size.cx);
    EXPECT_FALSE(window.Doc().IsModified());

    // A sound annotation plays (the second entry is the recorded sound).
    window.View().GetCommentPane()->GetTree()->SetCheckState(1, 0, true);
    window.View().GetCommentPane()->GetTree()->SetCurrent(2, true);
    ProgramSession::Pump();
    ASSERT_TRUE(window.Command(32811));
    EXPECT_TRUE(view.GetCommentPane()->IsPlaying());

    // The picture annotation opens in the reader's viewer: ten buttons, no matched copies.
    window.View().GetCommentPane()->GetTree()->SetCurrent(3, true);
    ProgramSession::Pump();
    ASSERT_TRUE(window.Command(32811));
    ProgramSession::Pump(50);
    auto* viewer = dynamic_cast<CViewerDocTemplate*>(reader.GetPhotoTemplate()->GetViewerTemplate());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->GetProfile(), ProgramProfile::Reader);
    ASSERT_NE(viewer->GetViewerDocument(), nullptr);
    EXPECT_EQ(viewer->GetViewerDocument()->GetMainImage().GetSize(), (SIZE{320, 240}));
    EXPECT_FALSE(viewer->GetViewerDocument()->GetDisplayImage().IsValid());
    auto* viewerFrame = dynamic_cast<CViewerMainFrame*>(viewer->GetOpenFrame());
    ASSERT_NE(viewerFrame, nullptr);
    EXPECT_EQ(viewerFrame->GetToolBar()->GetItemCount(), 10);
    EXPECT_TRUE(viewerFrame->close());
    ProgramSession::Pump();

    // Printed to PDF through the print preview: the title, the texts and the picture.
    const std::string pdf = scratch / "printed.pdf";
    const PrinterFactory previous = SetPrinterFactory([&](bool) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        printer->setResolution(150);
        return printer;
    });
    bool previewShown = false;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = dynamic_cast<CAPhotoPrintDlog*>(QApplication::activeModalWidget())) {
            previewShown = dialog->isVisible();
            dialog->EndDialog(IDOK);
        }
    });
    ASSERT_TRUE(window.Command(57609));
    ProgramSession::Pump(50);
    SetPrinterFactory(previous);
    EXPECT_TRUE(previewShown);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = RunCommand({"pdftotext", "-layout", pdf, "-"}).output;
    for (const std::string& expected : {photo.title, std::string("桟橋の朝"), std::string("灯台へ続く道")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing in:\n" << text;
    EXPECT_NE(RunCommand({"pdfimages", "-list", pdf}).output.find("image"), std::string::npos);

    // Drops: pictures do nothing; one message document opens.
    CImageCtrl* control = view.GetImgPane()->GetImageCtrl();
    auto drop = [control](const std::vector<std::string>& files) {
        std::unique_ptr<QMimeData> data(MakeFileListMimeData(files));
        control->Drop(data.get(), 1, POINT{10, 10});
        ProgramSession::Pump();
    };
    drop({photo.photo});
    drop({photo.photo, photo.linked});
    EXPECT_EQ(window.Doc().GetPathName(), photo.document);
    const std::string copy = scratch / "copy.pvx";
    fs::copy_file(photo.document, copy);
    drop({copy, photo.photo});
    EXPECT_EQ(window.Doc().GetPathName(), photo.document) << "a document and a picture: nothing";
    drop({copy});
    EXPECT_EQ(window.Doc().GetPathName(), copy);
    ExpectSameOutline(photo.outline, window.Outline());
    EXPECT_TRUE(session.messages.empty());

    window.Frame().ExecuteCommand(ID_APP_EXIT);
    ProgramSession::Pump();
    reader.ExitInstance();
    SetColorSettings(ColorSettings{});
    EXPECT_TRUE(session.messages.empty()) << "nothing asked to be saved";
    EXPECT_EQ(RunCommand({"sha1sum", photo.document}).output, written) << "the reader wrote nothing";
}

} // namespace
