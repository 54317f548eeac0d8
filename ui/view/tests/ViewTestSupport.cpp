/*
 * Builds the fixture the view tests share and the JPEGs they open. The constructor points the
 * settings folders and the runtime and data folders at the scratch folder through scoped
 * environment variables. It swaps the message box service for one that records each text and
 * answers with `m_answer`, then starts the application with factories for the frame and the view.
 * The destructor clears the document's modified flag, exits and restores the previous service. The
 * accessors reach the document, frame, view and panes through the template, and `Open` and `Run`
 * pump events after acting.
 */
#include "ui/view/tests/ViewTestSupport.h"

#include "core/app/APhotoDoc.h"
#include "platform/gui/FrameWnd.h"
#include "platform/system/Registry.h"
#include "platform/system/testsupport/RunCommand.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/view/APhotoView.h"

#include <QApplication>
#include <QTest>
#include <cstdlib>

std::string MakeJpeg(const std::string& path, int width, int height, const std::string& model)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // `EXPECT_EQ` rather than `ASSERT_EQ`: a tool that fails is reported, but the test still goes
    // on with whatever file exists.
    EXPECT_EQ(RunCommand({"convert", "-size", size, "gradient:#c04020-#2060c0", "-quality", "92", path}).status, 0);
    // An empty model skips `exiftool`, so the file holds only what `convert` wrote.
    if (!model.empty()) {
        // As a camera writes it: the EXIF segment first after the start of the image.
        EXPECT_EQ(RunCommand({"exiftool", "-q", "-overwrite_original", "-JFIF:all=", "-Make=Pelora", "-Model=" + model,
                              "-DateTimeOriginal=2024:05:06 07:08:09", path})
                      .status,
                  0);
    }
    return path;
}

// `m_scratch` is declared before the `ScopedEnv` members, so it already exists when they take
// paths inside it.
ViewTest::ViewTest()
    : m_user(registry::kUserDirVariable, m_scratch / "user"), m_machine(registry::kMachineDirVariable, m_scratch / "machine"),
      m_runtime("XDG_RUNTIME_DIR", m_scratch.Path()), m_data("XDG_DATA_HOME", m_scratch / "data")
{
    // Written before the application object is created.
    registry::WriteString(HKEY_LOCAL_MACHINE, kAppRegistryKey, "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
    // The old service is kept so the destructor can restore it; tests set `m_answer` before a run
    // to choose the answer each box gets.
    m_previous = SetMessageBoxService([this](const MessageBoxRequest& r) {
        m_messages.push_back(r.text);
        return m_answer;
    });
    CAPhotoApp::Windows windows;
    windows.frame = [] {
        auto* frame = new CFrameWnd;
        frame->resize(1000, 700);
        return frame;
    };
    // The view becomes the frame's central widget and is told its owner window.
    windows.view = [](CFrameWnd* frame) {
        auto* view = new CAPhotoView(frame);
        frame->setCentralWidget(view);
        view->SetOwnerWnd(frame);
        return view;
    };
    m_app = std::make_unique<CAPhotoApp>(VelostraPIResources(), windows, std::vector<std::string>{});
    // `ADD_FAILURE` does not stop the test, so the accessors may still be reached on an
    // application that did not start.
    if (!m_app->InitInstance())
        ADD_FAILURE() << "the program did not start";
    Pump();
}

ViewTest::~ViewTest()
{
    if (m_app) {
        // Nothing asks about changes while the test ends.
        if (CAPhotoDoc* doc = m_app->GetPhotoTemplate()->GetPhotoDocument())
            doc->SetModifiedFlag(false);
        // Exit runs before the service is restored, so any box shown during exit is still recorded
        // here.
        m_app->ExitInstance();
        m_app.reset();
    }
    SetMessageBoxService(m_previous);
}

CAPhotoDoc& ViewTest::Doc()
{
    return *Template().GetPhotoDocument();
}

CAPhotoView& ViewTest::View()
{
    // Relies on the frame's active view being the annotation view.
    return *dynamic_cast<CAPhotoView*>(Frame().GetActiveView());
}

APhotoImgPane& ViewTest::ImgPane()
{
    return *View().GetImgPane();
}

APhotoCommentPane& ViewTest::CommentPane()
{
    return *View().GetCommentPane();
}

CFrameWnd& ViewTest::Frame()
{
    return *Template().GetFrame();
}

bool ViewTest::Open(const std::string& path)
{
    const bool opened = Template().OpenDocumentFile(path) != nullptr;
    // Events posted by the open run before the caller checks the result.
    Pump();
    return opened;
}

bool ViewTest::Run(UINT id)
{
    const bool ran = Frame().ExecuteCommand(id);
    Pump();
    return ran;
}

bool ViewTest::Enabled(UINT id)
{
    return Frame().IsCommandEnabled(id);
}

void ViewTest::Pump()
{
    // Three rounds, so events posted while earlier ones are handled, such as a command that posts
    // another, also run.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}
