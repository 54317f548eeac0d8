// The reader's application object on the shared start-up: its settings, the start-up picture
// as the command line asks, the shared instance (a second start of either program only brings
// the running one forward), the Open command for message documents, the commands its view
// leaves out, help handed to the desktop's program, and the openers' messages.
#include "reader/ReaderApp.h"

#include "core/AppSettings.h"
#include "core/app/APhotoDoc.h"
#include "core/app/APhotoDocView.h"
#include "core/app/CommandLine.h"
#include "media/color/ColorSettings.h"
#include "media/image/ImageType.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FontDialog.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "platform/system/ProcessStart.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "reader/ReaderShell.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/color/ColorMatchingLayer.h"
#include "ui/docdialogs/AboutDlog.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/program/ProgramWindows.h"
#include "ui/view/APhotoView.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// The authoring program's colour matching in the process: the reader must still match nothing.
const ColorMatchingScope g_colorMatching;

const std::string kBin = std::string(PVX_BINARY_DIR) + "/bin";

// A view that takes what the document gives it.
class PhotoView : public CView, public IAPhotoDocView {
public:
    explicit PhotoView(QWidget* parent) : CView(parent) {}
    bool LoadMainPicture(const std::string&, int32_t) override { return true; }
    bool LoadPicture(const std::string&, int32_t, CImageBuffer&) override { return false; }
    bool LoadParentImage(const std::string&) override { return true; }
    void SetMainPictureName(const std::string&) override {}
    void TakeContent(CAPhotoContent& content) override { entries = content.GetEntries().size(); }
    void FillContent(CAPhotoContent&) override {}
    void AppendTopLevelItem(const CAnoItem&) override {}
    void SetReadOnlyDisplay(int32_t) override {}
    void ClearContent() override { entries = 0; }
    bool CanCloseView() override { return true; }
    std::string GetViewTitle() const override { return "title"; }
    size_t entries = 0;
};

void Pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Waits (pumping events) until `done` holds or 30 s have passed.
bool PumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class ReaderAppTest : public ::testing::Test {
protected:
    ReaderAppTest()
        : m_user(registry::kUserDirVariable, m_scratch / "registry"),
          m_machine(registry::kMachineDirVariable, m_scratch / "machine"), m_runtime("XDG_RUNTIME_DIR", m_scratch.Path()),
          m_data("XDG_DATA_HOME", m_scratch / "data"), m_tmp("TMPDIR", m_scratch / "tmp")
    {
        fs::create_directories(m_scratch / "tmp");
        for (const char* key : {kAppRegistryKey, kReaderRegistryKey})
            registry::WriteString(HKEY_LOCAL_MACHINE, key, "HomePath", kBin);
        m_previous = SetMessageBoxService([this](const MessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return IDOK;
        });
    }
    ~ReaderAppTest() override { SetMessageBoxService(m_previous); }

    static CAPhotoApp::Windows Windows()
    {
        CAPhotoApp::Windows windows;
        windows.frame = [] { return new CFrameWnd; };
        windows.view = [](CFrameWnd* frame) { return new PhotoView(frame); };
        return windows;
    }
    std::unique_ptr<CReaderApp> MakeReader(std::vector<std::string> arguments = {})
    {
        return std::make_unique<CReaderApp>(VelostraReaderResources(), Windows(), std::move(arguments));
    }

    std::string MakeDocument(const std::string& name, size_t annotations = 1)
    {
        CAPhotoContent content;
        content.GetMainImage().Create(0, SIZE{16, 16}, kImageTypeBgr24);
        for (size_t i = 0; i < annotations; ++i) {
            content.GetEntries().emplace_back(0, CAnoItem(kAnoKindText, "a", CAnoItem::GetLocalTime(),
                                                          CAnoArea(RECT{0, 0, 4, 4}, 1)));
            content.GetEntries().back().GetItem().SetTextAnnotation("text");
        }
        const std::string path = m_scratch / name;
        content.SaveToFile(path);
        return path;
    }

    ScratchFolder m_scratch;
    ScopedEnv m_user;
    ScopedEnv m_machine;
    ScopedEnv m_runtime;
    ScopedEnv m_data;
    ScopedEnv m_tmp;
    MessageBoxService m_previous;
    std::vector<std::string> m_messages;
};

TEST_F(ReaderAppTest, StartsWithTheReadersSettingsAndOpensItsDocument)
{
    const std::string doc = MakeDocument("start.pvx", 2);
    auto app = MakeReader({doc});
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(GetSettingsPath(), kReaderRegistryKey);
    EXPECT_EQ(LoadStringResource(IDS_READER_REGISTRY_KEY), kReaderRegistryKey);
    EXPECT_EQ(app->GetAppName(), "VelostraReader");
    EXPECT_TRUE(app->GetInstance().IsFirstInstance());
    // The reader registers no clipboard formats of its own.
    EXPECT_EQ(GetClipboardFormat(ClipboardFormat::PathList), 0u);

    CAPhotoDoc* document = app->GetPhotoTemplate()->GetPhotoDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsReader());
    EXPECT_EQ(document->GetPathName(), doc);
    EXPECT_EQ(dynamic_cast<PhotoView*>(document->GetViews().front())->entries, 2u);
    EXPECT_EQ(app->GetRecentFiles(), std::vector<std::string>{doc});
    ASSERT_NE(app->GetMainWnd(), nullptr);
    EXPECT_TRUE(app->GetMainWnd()->isVisible());
    EXPECT_TRUE(app->GetMainWnd()->windowTitle().contains("VelostraReader"));

    // Its own desktop entry, for documents only.
    const std::string entry = ScratchFolder::ReadFile(m_scratch / "data/applications/pelora-velostrareader.desktop");
    EXPECT_NE(entry.find("\nMimeType=application/x-velostra-pvx;\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_scratch / "data/applications/pelora-velostrapi.desktop"));

    // The user's name is the reader's own, under the user's root.
    GetAppSettings().userName = "読者";
    GetAppSettings().showDateTime = 0;
    app->ExitInstance();
    const std::string preference = std::string(kReaderRegistryKey) + "\\Preference";
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, preference, "UserName"), "読者");
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, preference, "ShowDateTime"), 0u);
    EXPECT_FALSE(registry::ReadString(HKEY_CURRENT_USER, std::string(kAppRegistryKey) + "\\Preference", "UserName"));
    EXPECT_FALSE(app->GetInstance().IsFirstInstance());
}

// The start-up picture comes up before the templates and the main window, stays over the main
// window, and goes by itself once its minimum time is out; the start-up never waits for it.
TEST_F(ReaderAppTest, TheSplashKeepsItsMinimumTimeWithoutHoldingUpTheStart)
{
    auto app = MakeReader();
    app->SetShowSplash(true);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(app->InitInstance());
    const qint64 started = clock.elapsed();
    CAboutDlog* splash = app->GetSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->GetTemplateId(), 904u);
    EXPECT_TRUE(splash->isVisible());
    ASSERT_NE(app->GetMainWnd(), nullptr);
    EXPECT_TRUE(app->GetMainWnd()->isVisible());
    EXPECT_GT(splash->GetRemainingMs(), 0);
    EXPECT_LT(started, kSplashMinimumMs) << "the start did not wait for the picture";
    ASSERT_TRUE(PumpUntil([&] { return !splash->isVisible(); }));
    EXPECT_GE(clock.elapsed(), kSplashMinimumMs - 100);
    app->ExitInstance();

    // The main window closed while the picture waits takes the picture with it.
    auto second = MakeReader();
    second->SetShowSplash(true);
    ASSERT_TRUE(second->InitInstance());
    clock.restart();
    ASSERT_TRUE(second->GetSplash()->isVisible());
    EXPECT_TRUE(second->GetMainWnd()->close());
    ASSERT_TRUE(PumpUntil([&] { return !second->GetSplash()->isVisible(); }));
    EXPECT_LT(clock.elapsed(), kSplashMinimumMs / 2);
    second->ExitInstance();
}

// The start-up picture is the command line's choice: shown unless "--no-splash" stands
// anywhere in it; the flags never reach the start-up as documents.
TEST_F(ReaderAppTest, TheCommandLineShowsTheSplashUnlessToldNotTo)
{
    const std::string doc = MakeDocument("line.pvx");
    struct Case {
        std::vector<const char*> argv;
        bool splash;
        bool testClose;
        std::string document;
    };
    // Names that begin with "-" are files too: after "--", or as they stand when no option.
    const std::string dashed = MakeDocument("-x.pvx");
    const fs::path folder = fs::current_path();
    fs::current_path(fs::path(dashed).parent_path());
    struct Back {
        fs::path folder;
        ~Back() { fs::current_path(folder); }
    } back{folder};
    const Case cases[] = {
        {{"VelostraReader"}, true, false, ""},
        {{"VelostraReader", "--no-splash"}, false, false, ""},
        {{"VelostraReader", doc.c_str(), "--no-splash", "--test-close"}, false, true, doc},
        {{"VelostraReader", "--test-close", doc.c_str()}, true, true, doc},
        {{"VelostraReader", "--no-splash", "--", "-x.pvx"}, false, false, dashed},
        {{"VelostraReader", "-x.pvx", "--no-splash"}, false, false, dashed},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const char* argument : c.argv)
            trace += std::string(argument) + " ";
        SCOPED_TRACE(trace);
        std::vector<char*> argv;
        for (const char* argument : c.argv)
            argv.push_back(const_cast<char*>(argument));
        CQtCommandLine commandLine(int(argv.size()), argv.data());
        ReaderCommandLine line = ParseReaderCommandLine(commandLine.Arguments());
        EXPECT_EQ(line.testClose, c.testClose);
        CReaderApp app(VelostraReaderResources(), Windows(), std::move(line));
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.GetSplash() != nullptr && app.GetSplash()->isVisible(), c.splash);
        const std::string opened = app.GetPhotoTemplate()->GetPhotoDocument()->GetPathName();
        EXPECT_EQ(opened.empty() ? opened : fs::absolute(opened).lexically_normal().string(), c.document);
        EXPECT_TRUE(m_messages.empty()) << "a flag taken for a file to open";
        app.ExitInstance();
    }
}

TEST_F(ReaderAppTest, CommandsOfTheApplicationObject)
{
    auto app = MakeReader();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(app->GetSplash(), nullptr) << "only when asked";
    EXPECT_TRUE(app->IsCommandEnabled(ID_FILE_OPEN_IMAGE));
    EXPECT_TRUE(app->IsCommandEnabled(ID_HELP_CONTENTS));
    EXPECT_TRUE(app->IsCommandEnabled(ID_APP_EXIT));
    // No parent pictures and no handed-over files.
    EXPECT_FALSE(app->IsCommandEnabled(ID_ADD_PARENT_IMAGE));
    EXPECT_FALSE(app->IsCommandEnabled(ID_EX_OPEN_FILE));
    app->ExitInstance();
}

// What would change, save, mail, search or colour-match the document has no handler in the
// reader's view, even sent to it directly past the greyed menus: the document stays as it was
// opened and nothing is asked or shown.
TEST_F(ReaderAppTest, TheViewTakesNoCommandThatWouldChangeSaveMailOrSearch)
{
    struct Restore {
        ~Restore() { SetColorSettings(ColorSettings{}); }
    } restore;
    ColorSettings matching;
    matching.master = matching.display = 1;
    SetColorSettings(matching);
    const std::string path = MakeDocument("read.pvx", 2);
    const std::string written = ScratchFolder::ReadFile(path);
    CReaderApp app(VelostraReaderResources(), MakeProgramWindows(ProgramProfile::Reader), {path});
    ASSERT_TRUE(app.InitInstance());
    auto& view = dynamic_cast<CAPhotoView&>(*dynamic_cast<CAnoMainFrame&>(*app.GetMainWnd()).GetView());
    CAPhotoDoc& doc = *app.GetPhotoTemplate()->GetPhotoDocument();
    CAPhotoTree& tree = *view.GetCommentPane()->GetTree();
    // Something for each command to act on: a checked current entry and a picture to paste.
    tree.SetCheckState(1, 1, true);
    tree.SetCurrent(1, true);
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(Qt::green);
    auto* data = new QMimeData;
    data->setImageData(picture);
    QApplication::clipboard()->setMimeData(data);
    Pump(20);

    // Questions and windows a handler would bring up (modal ones are ended at once).
    int asked = 0;
    const FileDialogService files = SetFileDialogService([&](const FileDialogRequest&) {
        ++asked;
        return std::optional<std::string>();
    });
    const FontDialogService fonts = SetFontDialogService([&](const FontDialogRequest&) {
        ++asked;
        return std::optional<FontDialogAnswer>();
    });
    std::vector<std::string> shown;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown.push_back(modal->metaObject()->className());
            if (auto* dialog = dynamic_cast<CDialog*>(modal))
                dialog->EndDialog(IDCANCEL);
            else
                modal->close();
        }
    });
    watcher.start(0);
    auto state = [&] {
        int windows = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows += w->isVisible();
        CAnoEntryArray entries;
        tree.StoreItems(entries);
        const bool stored = &view.GetMainImage() == &doc.GetContent().GetMainImage();
        return "modified " + std::to_string(doc.IsModified()) + ", path " + doc.GetPathName() + ", entries " +
               std::to_string(entries.size()) + ", checked " + std::to_string(tree.GetCheckState(1)) +
               ", current " + std::to_string(tree.GetCurrent()) + ", hover tracking " +
               std::to_string(view.GetImgPane()->IsHoverTracking()) + ", picture " +
               std::to_string(view.GetMainImage().GetWidth()) + (stored ? " stored" : " copy") + ", windows " +
               std::to_string(windows);
    };
    const std::string before = state();
    ASSERT_NE(before.find("entries 2, checked 1, current 1, hover tracking 0, picture 16 stored"), std::string::npos)
        << before;

    for (UINT id : {307u, 308u, 32787u, 198u, 166u, 200u, 202u, 300u, 271u, 352u, 57603u, 57604u, 57612u, 57637u,
                    229u, 190u, 313u, 311u, 208u, 204u}) {
        CCmdUI update(id);
        update.DoUpdate(&view, true);
        EXPECT_FALSE(update.m_enabled) << id;
        EXPECT_FALSE(view.OnCmdMsg(id, CN_COMMAND, nullptr)) << id << " was handled";
        Pump(20);
        EXPECT_EQ(state(), before) << id;
    }
    watcher.stop();
    SetFileDialogService(files);
    SetFontDialogService(fonts);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(ScratchFolder::ReadFile(path), written);
    app.ExitInstance();
}

TEST_F(ReaderAppTest, OpenTakesMessageDocumentsOfReasonableLength)
{
    auto app = MakeReader();
    ASSERT_TRUE(app->InitInstance());
    std::vector<FileDialogRequest> asked;
    std::optional<std::string> answer;
    const FileDialogService previous = SetFileDialogService([&](const FileDialogRequest& request) {
        asked.push_back(request);
        return answer;
    });
    CAPhotoDoc* document = app->GetPhotoTemplate()->GetPhotoDocument();

    // Cancelled: nothing happens.
    EXPECT_TRUE(app->Execute(ID_FILE_OPEN_IMAGE));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].save);
    EXPECT_EQ(asked[0].filter, MakeFileFilter(LoadStringResource(kFilterReaderOpen)));
    EXPECT_EQ(asked[0].filter, MakeFileFilter("Pelora Velostra(*.PVX)|*.PVX||"));
    EXPECT_TRUE(m_messages.empty());

    // A document opens and enters the recent files.
    answer = MakeDocument("chosen.pvx");
    EXPECT_TRUE(app->Execute(ID_FILE_OPEN_IMAGE));
    EXPECT_EQ(document->GetPathName(), *answer);
    EXPECT_EQ(app->GetRecentFiles(), std::vector<std::string>{*answer});
    const std::string opened = *answer;

    // A picture is no document of the reader: the open fails and the framework says so.
    answer = m_scratch / "photo.jpg";
    ScratchFolder::WriteFile(*answer, "not read");
    app->ReaderOpenFile();
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(document->GetPathName().empty() || document->GetPathName() == opened);
    EXPECT_EQ(app->GetRecentFiles(), std::vector<std::string>{opened});

    // A path beyond 260 characters is refused with its message; 260 characters still open,
    // however many bytes they take.
    m_messages.clear();
    const std::string folder = m_scratch.Path() + "/";
    ASSERT_LT(folder.size(), 40u);
    const std::string longest = folder + std::string(260 - folder.size() - 4, 'x') + ".pvx";
    const std::string wide = folder + [] {
        std::string name;
        for (int i = 0; i < 80; ++i)
            name += "写";
        return name;
    }() + ".pvx"; // over 260 bytes, far below 260 characters
    ASSERT_GT(wide.size(), 260u);
    for (const std::string& path : {longest, wide}) {
        fs::copy_file(opened, path);
        answer = path;
        app->ReaderOpenFile();
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(document->GetPathName(), path);
    }
    answer = longest.substr(0, longest.size() - 4) + "y.pvx";
    fs::copy_file(opened, *answer);
    app->ReaderOpenFile();
    EXPECT_EQ(m_messages, std::vector<std::string>{LoadStringResource(kMsgPathTooLong)});
    EXPECT_EQ(document->GetPathName(), wide);

    SetFileDialogService(previous);
    app->ExitInstance();
}

// Runs a program of the build as a second start while the first answers; its exit status.
int RunSecondStart(const std::string& program, const std::string& file)
{
    const auto child = SpawnProcess(program, {file});
    if (!child)
        return -1;
    int status = 0;
    pid_t done = 0;
    PumpUntil([&] { return (done = ::waitpid(*child, &status, WNOHANG)) != 0; });
    if (done == 0) {
        ::kill(*child, SIGKILL);
        ::waitpid(*child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ReaderAppTest, ASecondStartOfEitherProgramEndsAndOnlyTheAuthoringProgramTakesFiles)
{
    const std::string first = MakeDocument("first.pvx");
    const std::string second = MakeDocument("second.pvx");
    const std::string authoringProgram = kBin + "/VelostraPI";
    const std::string readerProgram = kBin + "/Reader/VelostraReader";
    const struct {
        bool readerRuns;
        std::string secondStart;
        bool fileTaken;
    } cases[] = {
        {true, readerProgram, false},
        {true, authoringProgram, false}, // handed over, but the reader takes no files
        {false, readerProgram, false}, // the reader hands nothing over
        {false, authoringProgram, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.readerRuns ? "reader runs, second start " : "authoring runs, second start ") + c.secondStart);
        std::unique_ptr<CAPhotoApp> app;
        if (c.readerRuns)
            app = MakeReader({first});
        else
            app = std::make_unique<CAPhotoApp>(VelostraPIResources(), Windows(), std::vector<std::string>{first});
        ASSERT_TRUE(app->InitInstance());
        int activations = 0;
        app->GetInstance().SetActivateHandler([&] { ++activations; });
        WriteHandedOverFile(std::string()); // in the running program's own settings

        EXPECT_EQ(RunSecondStart(c.secondStart, second), 0);
        EXPECT_TRUE(PumpUntil([&] { return activations > 0; })); // brought forward
        CAPhotoDoc* document = app->GetPhotoTemplate()->GetPhotoDocument();
        if (c.fileTaken) {
            EXPECT_TRUE(PumpUntil([&] { return document->GetPathName() == second; }));
        }
        Pump(300); // a command that should not be taken would have arrived by now
        EXPECT_EQ(document->GetPathName(), c.fileTaken ? second : first);
        if (!c.readerRuns && !c.fileTaken) {
            EXPECT_EQ(ReadHandedOverFile(), ""); // the reader wrote nothing to hand over
        }
        app->ExitInstance();
        EXPECT_EQ(activations, 1);
    }
}

// The desktop, stood in for by scripts first on the search path: xdg-mime answers from files,
// xdg-open and the "browser" write down what they were given.
class ReaderDesktopTest : public ReaderAppTest {
protected:
    ReaderDesktopTest() : m_path("PATH", (m_scratch / "bin") + ":" + OriginalPath())
    {
        fs::create_directories(m_scratch / "bin");
        fs::create_directories(m_scratch / "data/applications");
        // Shell built-ins only (and mv): a test narrows the search path to this folder.
        WriteScript("xdg-mime", "d=${0%/*}\n[ -f \"$d/mime-fails\" ] && exit 4\n"
                                "case \"$2\" in\nfiletype) echo text/html ;;\n"
                                "default) [ -f \"$d/default\" ] && read -r a < \"$d/default\" && echo \"$a\" ;;\n"
                                "esac\nexit 0\n");
        fs::create_symlink("/bin/mv", m_scratch / "bin/mv");
        WriteScript("xdg-open", Recorder("opened"));
        WriteScript("browser", Recorder("started"));
        ScratchFolder::WriteFile(m_scratch / "data/applications/browser.desktop",
                                 "[Desktop Entry]\nType=Application\nExec=" + (m_scratch / "bin/browser") + " %u\n");
    }

    static std::string OriginalPath()
    {
        const char* path = std::getenv("PATH");
        return path ? path : "/usr/bin:/bin";
    }
    // Writes its arguments to <bin>/<name> once, complete.
    std::string Recorder(const std::string& name)
    {
        const std::string out = m_scratch / ("bin/" + name);
        return "printf '%s\\n' \"$@\" > '" + out + ".tmp' && mv '" + out + ".tmp' '" + out + "'\n";
    }
    void WriteScript(const std::string& name, const std::string& body)
    {
        const std::string path = m_scratch / ("bin/" + name);
        ScratchFolder::WriteFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
    }
    void SetDefault(const std::string& application) { ScratchFolder::WriteFile(m_scratch / "bin/default", application + "\n"); }
    // What the recorder `name` was given, once it has run (empty after 10 s without).
    std::string Recorded(const std::string& name, int waitMs = 10000)
    {
        const std::string path = m_scratch / ("bin/" + name);
        QElapsedTimer timer;
        timer.start();
        while (!fs::exists(path) && timer.elapsed() < waitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return ScratchFolder::ReadFile(path);
    }

    ScopedEnv m_path;
};

TEST_F(ReaderDesktopTest, HelpIsWrittenIntoAPrivateFolderAndHandedToTheDesktop)
{
    SetDefault("browser.desktop");
    auto app = MakeReader();
    ASSERT_TRUE(app->InitInstance());
    ASSERT_TRUE(app->Execute(ID_HELP_CONTENTS));
    std::string opened = Recorded("opened");
    ASSERT_FALSE(opened.empty());
    opened.pop_back(); // the recorder's line break
    EXPECT_TRUE(m_messages.empty());

    // A new folder of this run's own under the temporary folder, holding the reader's page.
    const fs::path page(opened);
    EXPECT_EQ(page.filename(), kReaderHelpFileName);
    EXPECT_EQ(page.parent_path().parent_path(), m_scratch / "tmp");
    EXPECT_EQ(page.parent_path(), app->GetHelpFolder().GetPath());
    struct stat st{};
    ASSERT_EQ(::lstat(page.parent_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const auto resource = FindDataResource(kHelpResourceType, IDR_READER_HELP);
    ASSERT_TRUE(resource);
    const std::string text = ScratchFolder::ReadFile(opened);
    EXPECT_EQ(text, std::string(resource->begin(), resource->end()));
    EXPECT_EQ(text.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(text.find("VelostraReader"), std::string::npos);

    // Help again: the page is written anew over whatever stands there.
    fs::remove(m_scratch / "bin/opened");
    ScratchFolder::WriteFile(opened, "changed");
    ASSERT_TRUE(app->Execute(ID_HELP_CONTENTS));
    EXPECT_EQ(Recorded("opened"), opened + "\n");
    EXPECT_EQ(ScratchFolder::ReadFile(opened), text);

    app->ExitInstance();
    EXPECT_FALSE(fs::exists(page.parent_path()));
}

TEST_F(ReaderDesktopTest, WithoutAProgramForTheTypeTheUserIsToldAndNothingStarts)
{
    auto app = MakeReader();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_FALSE(app->ExtractAndOpenHelp());
    EXPECT_EQ(m_messages, std::vector<std::string>{LoadStringResource(kMsgNoAssociatedProgram)});
    const std::string page = app->GetHelpFolder().GetPath() + "/" + kReaderHelpFileName;
    bool notFound = false;
    m_messages.clear();
    EXPECT_FALSE(OpenWithAssociatedProgram(page, notFound));
    EXPECT_TRUE(notFound);
    EXPECT_EQ(Recorded("opened", 300), "");
    EXPECT_EQ(Recorded("started", 0), "");
    app->ExitInstance();
}

TEST_F(ReaderDesktopTest, OpenersSayWhatFailedAndFallBackToStartingTheProgram)
{
    auto app = MakeReader(); // the reader's string table
    const std::string file = m_scratch / "page.html";
    ScratchFolder::WriteFile(file, "<p>");
    auto text = [](UINT id, const std::string& argument) {
        std::string t = LoadStringResource(id);
        return t.replace(t.find("%s"), 2, argument);
    };
    bool flag = true;

    // No such file.
    EXPECT_FALSE(OpenWithAssociatedProgram(m_scratch / "gone.html", flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(m_messages, std::vector<std::string>{text(kMsgFileNotFound, m_scratch / "gone.html")});

    // The desktop's type database fails.
    m_messages.clear();
    ScratchFolder::WriteFile(m_scratch / "bin/mime-fails", "");
    EXPECT_FALSE(OpenWithAssociatedProgram(file, flag));
    EXPECT_EQ(m_messages, std::vector<std::string>{text(kMsgCannotOpenFile, file)});
    fs::remove(m_scratch / "bin/mime-fails");

    // Without the desktop's opener the type's program is started on the file itself.
    m_messages.clear();
    SetDefault("browser.desktop");
    fs::remove(m_scratch / "bin/xdg-open");
    {
        ScopedEnv onlyOurs("PATH", (m_scratch / "bin") + ":/nonexistent");
        EXPECT_TRUE(OpenWithAssociatedProgram(file, flag));
    }
    EXPECT_EQ(Recorded("started"), file + "\n");
    EXPECT_TRUE(m_messages.empty());

    // A program whose folder moved starts by its bare name from the search path.
    fs::remove(m_scratch / "bin/started");
    StartProgramWithFile("/moved/away/browser", file, flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(Recorded("started"), file + "\n");
    fs::remove(m_scratch / "bin/started");
    StartProgramWithFile(m_scratch / "bin/browser", std::string(), flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(Recorded("started"), "\n"); // started without a file

    // Nowhere to be found.
    StartProgramWithFile("/moved/away/no-such-program-pvx", file, flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(m_messages, std::vector<std::string>{text(kMsgProgramNotFound, "/moved/away/no-such-program-pvx")});
}

} // namespace
