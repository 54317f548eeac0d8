/*
 * Drives the whole application object through its start, its commands and its exit, with real
 * windows, settings and child processes. The fixture points the registry folders, the runtime
 * folder and the data folder at a scratch folder through environment variables, registers the
 * program's resources, and records message boxes instead of showing them. The hand-over tests
 * start this same test binary again, filtered to ChildSecondStart. PVX_APP_CHILD_BASE tells that
 * child to use the parent's scratch folder, so both processes see the same lock and settings. Each
 * test that starts the application ends it with ExitInstance, which writes the settings and gives
 * up the instance lock.
 */
#include "core/app/APhotoApp.h"

#include "core/AppSettings.h"
#include "core/app/APhotoDoc.h"
#include "core/app/APhotoDocView.h"
#include "media/image/ImageType.h"
#include "media/util/ProfileSettings.h"
#include "platform/archive/Exceptions.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "platform/gui/WndBase.h"
#include "platform/system/ProcessStart.h"
#include "platform/system/ProgramPath.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <new>
#include <sched.h>
#include <sys/mount.h>
#include <stdexcept>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {


// The document type's name in the program's table, without the pattern it carries.
std::string FilterName()
{
    // Cuts the entry at the first " (", so "Name (*.pvx)" gives "Name"; with no " (" find returns
    // npos and substr keeps the whole string.
    const std::string filter = LoadSubString(kDocumentTemplateId, CDocTemplate::filterName);
    return filter.substr(0, filter.find(" ("));
}

// A view that takes what the document gives it.
class PhotoView : public CView, public IAPhotoDocView {
public:
    explicit PhotoView(QWidget* parent) : CView(parent) {}
    bool LoadMainPicture(const std::string& path, int32_t) override
    {
        // Only existing files whose extension is exactly ".jpg" load, matched with case; any other
        // path fails as an unreadable picture would.
        return fs::exists(path) && fs::path(path).extension() == ".jpg";
    }
    bool LoadPicture(const std::string&, int32_t, CImageBuffer&) override { return false; }
    bool LoadParentImage(const std::string& path) override { return fs::exists(path); }
    void SetMainPictureName(const std::string&) override {}
    // Counts the annotation entries handed over, so a test can see whether the document's content
    // reached the view; ClearContent sets the count back to 0.
    void TakeContent(CAPhotoContent& content) override { entries = content.GetEntries().size(); }
    void FillContent(CAPhotoContent&) override {}
    void AppendTopLevelItem(const CAnoItem&) override {}
    void SetReadOnlyDisplay(int32_t) override {}
    void ClearContent() override { entries = 0; }
    // Counts initial updates, so the New test can check that clearing the document set the view up
    // again exactly once.
    void OnInitialUpdate() override { ++initialUpdates; }
    int initialUpdates = 0;
    bool CanCloseView() override { return true; }
    std::string GetViewTitle() const override { return "title"; }
    size_t entries = 0;
};

class APhotoAppTest : public ::testing::Test {
protected:
    // A child process (the second start) shares the parent's folders.
    static std::string BaseFolder(const ScratchFolder& scratch)
    {
        // A child started by the hand-over tests finds the parent's folder here; otherwise the
        // fixture's own scratch folder is used.
        const char* parent = std::getenv("PVX_APP_CHILD_BASE");
        return parent ? parent : scratch.Path();
    }

    // The initialisers run in the order the members are declared: m_scratch first, then m_base
    // from it, then the environment overrides built on m_base. Reordering the members at the
    // bottom would make BaseFolder read a scratch folder not yet built.
    APhotoAppTest()
        : m_base(BaseFolder(m_scratch)), m_user(registry::kUserDirVariable, m_base + "/registry"),
          m_machine(registry::kMachineDirVariable, m_base + "/machine"), m_runtime("XDG_RUNTIME_DIR", m_base),
          m_data("XDG_DATA_HOME", m_base + "/data")
    {
        RegisterResourceModule(VelostraPIResources());
        // Points the program's HomePath at the build's bin folder, so the started application
        // looks for its files there.
        registry::WriteString(HKEY_LOCAL_MACHINE, kAppRegistryKey, "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
        // Each box's text is recorded, and m_answer is returned as the user's choice (IDNO unless
        // a test changes it); the destructor puts back the earlier service.
        m_previous = SetMessageBoxService([this](const MessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return m_answer;
        });
    }
    ~APhotoAppTest() override
    {
        SetMessageBoxService(m_previous);
        UnregisterResourceModule(VelostraPIResources());
    }

    std::unique_ptr<CAPhotoApp> MakeApp(std::vector<std::string> arguments)
    {
        CAPhotoApp::Windows windows;
        windows.frame = [] { return new CFrameWnd; };
        windows.view = [](CFrameWnd* frame) { return new PhotoView(frame); };
        return std::make_unique<CAPhotoApp>(nullptr, windows, std::move(arguments));
    }

    // A 16 x 16 BGR picture with one text annotation, so an opened copy shows one entry in the
    // view.
    std::string MakeDocument(const std::string& name)
    {
        CAPhotoContent content;
        content.GetMainImage().Create(0, SIZE{16, 16}, kImageTypeBgr24);
        content.GetEntries().emplace_back(0, CAnoItem(kAnoKindText, "a", CAnoItem::GetLocalTime(),
                                                      CAnoArea(RECT{0, 0, 4, 4}, 1)));
        content.GetEntries().back().GetItem().SetTextAnnotation("text");
        const std::string path = m_scratch / name;
        content.SaveToFile(path);
        return path;
    }

    ScratchFolder m_scratch;
    std::string m_base;
    ScopedEnv m_user;
    ScopedEnv m_machine;
    ScopedEnv m_runtime;
    ScopedEnv m_data;
    MessageBoxService m_previous;
    std::vector<std::string> m_messages;
    int m_answer = IDNO;
};

TEST_F(APhotoAppTest, StartsWithTheCommandLineFileAndSavesAtExit)
{
    const std::string doc = MakeDocument("start.pvx");
    auto app = MakeApp({doc});
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(GetSettingsPath(), kAppRegistryKey);
    EXPECT_TRUE(app->GetInstance().IsFirstInstance());
    EXPECT_NE(GetClipboardFormat(ClipboardFormat::PathList), 0u);
    CAPhotoDoc* document = app->GetPhotoTemplate()->GetPhotoDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPathName(), doc);
    EXPECT_EQ(app->GetRecentFiles(), std::vector<std::string>{doc});
    ASSERT_NE(app->GetMainWnd(), nullptr);
    EXPECT_TRUE(app->GetMainWnd()->isVisible());
    // The desktop entry lands under XDG_DATA_HOME, which the fixture set to the scratch folder's
    // data folder.
    EXPECT_TRUE(fs::exists(m_scratch / "data/applications/pelora-velostrapi.desktop"));

    // The value changes only in memory; ExitInstance must write it under Preference in the user's
    // registry for the next check to pass.
    GetAppSettings().attachPlayer = 1;
    app->ExitInstance();
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, std::string(kAppRegistryKey) + "\\Preference", "AttachPlayer"),
              1u);
    // After exit the lock is gone, so a later start would be the first instance again.
    EXPECT_FALSE(app->GetInstance().IsFirstInstance());
}

// The second start of the program, run by the test below as a process of its own.
TEST_F(APhotoAppTest, ChildSecondStart)
{
    // Ordinary runs skip this test; only a process started with the file variable set runs it.
    const char* file = std::getenv("PVX_APP_CHILD_FILE");
    if (!file)
        GTEST_SKIP() << "runs only as a child process";
    auto app = MakeApp({file});
    // A false start means the file was handed to the running instance and this process ends
    // without a window.
    EXPECT_FALSE(app->InitInstance()); // handed over: this start ends
    EXPECT_EQ(app->GetMainWnd(), nullptr);
}

TEST_F(APhotoAppTest, ASecondStartHandsItsFileToTheRunningProgram)
{
    auto app = MakeApp({});
    ASSERT_TRUE(app->InitInstance());
    const std::string doc = MakeDocument("second.pvx");
    pid_t child = -1;
    {
        // The variables live only in this block, so the child inherits them and the parent gets
        // its own values back right after the spawn; -1 marks a spawn that failed.
        ScopedEnv file("PVX_APP_CHILD_FILE", doc), base("PVX_APP_CHILD_BASE", m_scratch.Path());
        child = SpawnProcess(GetProgramPath(), {"--gtest_filter=APhotoAppTest.ChildSecondStart"}).value_or(-1);
    }
    ASSERT_GT(child, 0);
    // The hand-over arrives as command 349 through the main frame's routing.
    int status = -1;
    QElapsedTimer timer;
    timer.start();
    CAPhotoDoc* document = app->GetPhotoTemplate()->GetPhotoDocument();
    // Events are pumped so the running instance's server can accept the child and run command 349.
    // The loop waits up to 20 s for both the opened document and the child's exit.
    while (timer.elapsed() < 20000 && (document->GetPathName() != doc || status == -1)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (status == -1 && ::waitpid(child, &status, WNOHANG) == 0)
            status = -1;
    }
    // A child still running after the wait is killed and reaped, so no zombie is left and the
    // status check below fails.
    if (status == -1) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    // The child's test run exits with 0 only when its own expectations held.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(document->GetPathName(), doc);
    EXPECT_EQ(app->GetRecentFiles(), std::vector<std::string>{doc});
    app->ExitInstance();
}

TEST_F(APhotoAppTest, ALaterStartDoesNotShowAWindowThatIsClosing)
{
    auto app = MakeApp({});
    ASSERT_TRUE(app->InitInstance());
    QWidget* main = app->GetMainWnd();
    ASSERT_TRUE(main && main->isVisible());
    // The window is on its way out (hidden by the close) when a second start asks for it.
    main->hide();
    pid_t child = -1;
    {
        // An empty file name: the child only asks for activation and hands over no file.
        ScopedEnv file("PVX_APP_CHILD_FILE", ""), base("PVX_APP_CHILD_BASE", m_scratch.Path());
        child = SpawnProcess(GetProgramPath(), {"--gtest_filter=APhotoAppTest.ChildSecondStart"}).value_or(-1);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    QElapsedTimer timer;
    timer.start();
    // Waits up to 20 s for the child to exit, pumping events so its requests are read while it
    // runs.
    while (timer.elapsed() < 20000 && ::waitpid(child, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // What the second start wrote has arrived once it ended; give the window time to react.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The activation request must not bring back a hidden window.
    EXPECT_FALSE(main->isVisible());
    app->ExitInstance();
}

// Without a runtime folder and a home there is no private place for the instance lock: the
// program says so once and starts, rather than ending as if another instance ran.
TEST_F(APhotoAppTest, WithoutAPlaceForTheInstanceLockItSaysSoOnceAndStarts)
{
    // With no runtime folder, cache folder or home there is nowhere private for the lock, and the
    // start must carry on after one message.
    ScopedEnv runtime("XDG_RUNTIME_DIR", ""), cache("XDG_CACHE_HOME", ""), home("HOME", "");
    auto app = MakeApp({});
    ASSERT_TRUE(app->InitInstance());
    EXPECT_TRUE(app->GetMainWnd() && app->GetMainWnd()->isVisible());
    EXPECT_EQ(m_messages, std::vector<std::string>{"起動中のプログラムを確かめられませんでした（ロックを作る場所がありません）。\n"
                                                   "二重起動の確認をせずに起動します。"});
    app->ExitInstance();
}

// The runtime folder is full (a small memory file system that other programs filled): the
// program takes the instance lock but can't write down where later starts find it. It says so
// once and runs on, rather than leave later starts to find nobody without a word.
TEST_F(APhotoAppTest, WhenLaterStartsCannotFindItItSaysSoOnceAndStarts)
{
    // A private mount namespace, with mounts made private so nothing leaks to the host, and a 4
    // KiB tmpfs. Without the privilege for these calls the test skips.
    const std::string full = m_scratch / "full";
    fs::create_directories(full);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k,mode=0700") != 0)
        GTEST_SKIP() << "a runtime folder of its own needs a mount namespace (root)";
    // 4096 bytes of filler use up the whole tmpfs, so the lock can still be taken but nothing more
    // can be written there.
    ScratchFolder::WriteFile(full + "/filler", std::string(4096, 'x'));
    ScopedEnv runtime("XDG_RUNTIME_DIR", full);
    auto app = MakeApp({});
    const bool started = app->InitInstance();
    EXPECT_TRUE(started && app->GetMainWnd() && app->GetMainWnd()->isVisible());
    // Only the message for an instance that later starts can't reach is shown.
    EXPECT_EQ(m_messages, std::vector<std::string>{LoadStringResource(kMsgInstanceDeaf)});
    app->ExitInstance();
    ::umount2(full.c_str(), MNT_DETACH);
}

TEST_F(APhotoAppTest, AFileThatDoesNotOpenEndsTheStart)
{
    // A command-line file that doesn't exist makes InitInstance fail.
    auto app = MakeApp({m_scratch / "missing.pvx"});
    EXPECT_FALSE(app->InitInstance());
}

TEST_F(APhotoAppTest, HandedOverFilesOpen)
{
    auto app = MakeApp({});
    ASSERT_TRUE(app->InitInstance());
    const std::string doc = MakeDocument("handed.pvx");
    // This stands in for a later instance: it writes the value, then runs the handler command 349
    // would reach.
    WriteHandedOverFile(doc);
    app->OnExOpenFile();
    EXPECT_EQ(app->GetPhotoTemplate()->GetPhotoDocument()->GetPathName(), doc);
    EXPECT_EQ(ReadHandedOverFile(), doc); // the value stays

    // A file of no known kind goes to the template, which reports it.
    m_messages.clear();
    // An extension that no template claims still goes to the document template, which reports the
    // failure through a message box.
    const std::string other = m_scratch / "notes.xyz";
    ScratchFolder::WriteFile(other, "?");
    WriteHandedOverFile(other);
    app->OnExOpenFile();
    EXPECT_FALSE(m_messages.empty());
    app->ExitInstance();
}

TEST_F(APhotoAppTest, OnlyMessageDocumentsEnterTheRecentFiles)
{
    {
        auto app = MakeApp({});
        ASSERT_TRUE(app->InitInstance());
        // Only lower-case ".pvx" names enter, so b.jpg and c.PVX are dropped. A repeat moves to
        // the front, and the list keeps four entries: after a, d, e, f it reads f, e, d, a; a
        // again makes it a, f, e, d.
        for (const char* name : {"a.pvx", "b.jpg", "c.PVX", "d.pvx", "e.pvx", "f.pvx", "a.pvx"})
            app->AddToRecentFileList(m_scratch / name);
        const std::vector<std::string> expected = {m_scratch / "a.pvx", m_scratch / "f.pvx", m_scratch / "e.pvx",
                                                   m_scratch / "d.pvx"};
        EXPECT_EQ(app->GetRecentFiles(), expected);
        app->ExitInstance();
    }
    // A fresh application reads the list back from the settings written at the first exit.
    auto again = MakeApp({});
    ASSERT_TRUE(again->InitInstance());
    EXPECT_EQ(again->GetRecentFiles().size(), 4u);
    EXPECT_EQ(again->GetRecentFiles()[0], m_scratch / "a.pvx");
    again->ExitInstance();
}

TEST_F(APhotoAppTest, OpenFilterListsTheImportersTypes)
{
    auto app = MakeApp({});
    ASSERT_TRUE(app->InitInstance());
    // The filter with false opens documents and pictures; with true it offers pictures only, for a
    // parent image, so "pvx" must not appear in it.
    const std::string open = app->MakeOpenFilter(false);
    const std::string parent = app->MakeOpenFilter(true);
    // The document type's name, then every pattern once.
    const std::string name = FilterName();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(open.rfind(name + " (*.pvx", 0), 0u) << open;
    // Exactly one '(' means all patterns share one entry under the document type's name.
    EXPECT_EQ(std::count(open.begin(), open.end(), '('), 1) << open;
    EXPECT_NE(open.find(" *.JPG *.JPEG"), std::string::npos) << open;
    EXPECT_EQ(parent.find("pvx"), std::string::npos) << parent;
    // Every installed importer but the document's own (BMP.GIM and TIFF.GIM sit beside JPEG.GIM).
    EXPECT_EQ(parent.rfind(name + " (*.", 0), 0u) << parent;
    EXPECT_NE(parent.find(" *.JPG *.JPEG"), std::string::npos) << parent;
    app->ExitInstance();
}

TEST_F(APhotoAppTest, NewAndNewFrameClearTheDocumentOnlyWhenItMayClose)
{
    auto app = MakeApp({MakeDocument("new.pvx")});
    ASSERT_TRUE(app->InitInstance());
    CAPhotoDoc* document = app->GetPhotoTemplate()->GetPhotoDocument();
    auto* view = dynamic_cast<PhotoView*>(document->GetViews().front());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->entries, 1u);
    // Both commands behave alike: with unsaved changes they ask once, and clear the document only
    // when the answer allows it.
    for (UINT command : {ID_FILE_NEW, ID_FILE_NEW_FRAME}) {
        SCOPED_TRACE(command);
        document->SetModifiedFlag(true);
        // Cancel must leave the path, the modified flag and the view's content as they were.
        m_answer = IDCANCEL; // "save changes?": Cancel keeps everything
        m_messages.clear();
        EXPECT_TRUE(app->Execute(command));
        EXPECT_EQ(m_messages.size(), 1u);
        EXPECT_FALSE(document->GetPathName().empty());
        EXPECT_TRUE(document->IsModified());

        // No discards the changes. The same document object is reused with an empty path and a
        // cleared view, which gets one new initial update.
        m_answer = IDNO; // discard: the document starts again, asked once
        m_messages.clear();
        const int initialUpdates = view->initialUpdates;
        EXPECT_TRUE(app->Execute(command));
        EXPECT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(app->GetPhotoTemplate()->GetPhotoDocument(), document);
        EXPECT_TRUE(document->GetPathName().empty());
        EXPECT_FALSE(document->IsModified());
        EXPECT_EQ(view->entries, 0u);
        EXPECT_EQ(view->initialUpdates, initialUpdates + 1);
        // Reopens a document, so the next command starts from an opened, modified document.
        ASSERT_TRUE(app->GetPhotoTemplate()->OpenDocumentFile(MakeDocument("again.pvx")));
    }
    app->ExitInstance();
}

TEST_F(APhotoAppTest, HelpIsWrittenPrivatelyAndOpenedWithTheUsersProgram)
{
    // xdg-open stands in for the user's program: it records what it was asked to open.
    const std::string bin = m_scratch / "bin";
    fs::create_directories(bin);
    const std::string opened = m_scratch / "opened.txt";
    ScratchFolder::WriteFile(bin + "/xdg-open",
                             "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened + ".tmp\" && mv \"" + opened + ".tmp\" \"" + opened + "\"\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));

    auto app = MakeApp({});
    const std::vector<uint8_t> page = {'<', 'p', '>', 'h', 'i'};
    // The help page must be set before InitInstance so the help command is enabled.
    app->SetHelpPage(page);
    ASSERT_TRUE(app->InitInstance());
    EXPECT_TRUE(app->IsCommandEnabled(ID_HELP_CONTENTS));
    EXPECT_TRUE(app->IsCommandEnabled(ID_FILE_OPEN_IMAGE));
    ASSERT_TRUE(app->Execute(ID_HELP_CONTENTS));
    QElapsedTimer timer;
    timer.start();
    while (!fs::exists(opened) && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const std::string file = ScratchFolder::ReadFile(opened);
    EXPECT_EQ(fs::path(file).filename(), kHelpFileName);
    EXPECT_EQ(ScratchFolder::ReadFile(file), "<p>hi");
    // The folder holding the written help page may be entered by its owner only.
    EXPECT_EQ((fs::status(fs::path(file).parent_path()).permissions() & fs::perms::all), fs::perms::owner_all);
    app->ExitInstance();
    EXPECT_FALSE(fs::exists(fs::path(file).parent_path())); // removed at exit
}

TEST_F(APhotoAppTest, AboutOpensOverTheMainWindow)
{
    std::vector<QWidget*> parents;
    CAPhotoApp::Windows windows;
    windows.frame = [] { return new CFrameWnd; };
    windows.view = [](CFrameWnd* frame) { return new PhotoView(frame); };
    // Records the parent the About box was asked to open over, instead of showing one.
    windows.about = [&](QWidget* parent) { parents.push_back(parent); };
    CAPhotoApp app(nullptr, windows, {});
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(app.Execute(ID_APP_ABOUT));
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents[0], app.GetMainWnd());
    app.ExitInstance();
}

// A window whose timer handler fails once.
class FailingTimerWnd : public CWnd {
public:
    int ticks = 0;

protected:
    void OnTimer(UINT id) override
    {
        KillTimer(id);
        ++ticks;
        throw std::bad_alloc();
    }
};

void PumpEvents()
{
    // Several rounds, so posted messages run and any report they queue is shown.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// No exception leaves a handler into the event loop: a command's or a timer's is reported
// once with the program's message for it, and the program goes on.
TEST_F(APhotoAppTest, ExceptionsLeavingHandlersAreReportedOnceAndTheProgramGoesOn)
{
    auto app = MakeApp({});
    ASSERT_TRUE(app->InitInstance());
    auto* frame = dynamic_cast<CFrameWnd*>(app->GetMainWnd());
    ASSERT_NE(frame, nullptr);
    const std::string noMemory = LoadStringResource(kMsgNoMemory);
    const std::string failure = LoadStringResource(kMsgUnexpectedError);
    ASSERT_FALSE(noMemory.empty());
    ASSERT_FALSE(failure.empty());

    // A command number added only for this test; its handler runs raise when one is set.
    constexpr UINT kCommand = 40001;
    std::function<void()> raise;
    int ran = 0;
    app->AddCommand(kCommand, [&] {
        ++ran;
        if (raise)
            raise();
    });
    // Out-of-memory exceptions get the memory message, any other type gets the general one, and a
    // CUserException gets no message.
    const struct {
        std::function<void()> raise;
        std::vector<std::string> shown;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, {noMemory}},
        {[] { throw CMemoryException(); }, {noMemory}},
        {[] { throw CFileException(CFileException::hardIO); }, {failure}},
        {[] { throw std::runtime_error("failed"); }, {failure}},
        {[] { throw 7; }, {failure}},
        {[] { throw CUserException(); }, {}}, // reported by whoever threw it
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        m_messages.clear();
        raise = cases[i].raise;
        // Twice before the report could show: one report.
        frame->PostMessage(WM_COMMAND, kCommand, 0);
        frame->PostMessage(WM_COMMAND, kCommand, 0);
        PumpEvents();
        EXPECT_EQ(m_messages, cases[i].shown);
    }
    EXPECT_EQ(ran, 2 * int(std::size(cases)));

    m_messages.clear();
    FailingTimerWnd window;
    // A zero interval fires on the next pass of the event loop.
    window.SetTimer(1, 0);
    QElapsedTimer timer;
    timer.start();
    while (window.ticks == 0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    PumpEvents();
    EXPECT_EQ(window.ticks, 1);
    EXPECT_EQ(m_messages, std::vector<std::string>{noMemory});

    // Still running: the next command runs and nothing more is shown.
    m_messages.clear();
    // With no exception set, the command must run once more and show nothing.
    raise = nullptr;
    frame->PostMessage(WM_COMMAND, kCommand, 0);
    PumpEvents();
    EXPECT_EQ(ran, 2 * int(std::size(cases)) + 1);
    EXPECT_TRUE(m_messages.empty());
    app->ExitInstance();
}

TEST(APhotoAppMenu, OpenCarriesTheImportersCommandAndAddParentImageIsOffered)
{
    // Not a fixture, so the resources are registered and unregistered here.
    RegisterResourceModule(VelostraPIResources());
    const MenuResource* menu = FindMenuResource(kDocumentTemplateId);
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> ids;
    for (const MenuItemResource& item : menu->items)
        ids.push_back(item.id);
    auto has = [&](UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    EXPECT_TRUE(has(ID_FILE_OPEN_IMAGE));
    EXPECT_TRUE(has(ID_ADD_PARENT_IMAGE));
    EXPECT_FALSE(has(ID_FILE_OPEN));
    const AccelTableResource* accel = FindAccelResource(kDocumentTemplateId);
    ASSERT_NE(accel, nullptr);
    bool ctrlO = false;
    for (const AccelResource& key : accel->entries)
        ctrlO = ctrlO || (key.key == 'O' && key.id == ID_FILE_OPEN_IMAGE);
    EXPECT_TRUE(ctrlO);
    UnregisterResourceModule(VelostraPIResources());
}

TEST(APhotoApp, RegistryKeyPieces)
{
    // The two parts after the first one are returned; a key with no further parts gives two empty
    // strings.
    EXPECT_EQ(CAPhotoApp::SplitRegistryKey("SOFTWARE\\Pelora\\PVPI"), std::make_pair(std::string("Pelora"), std::string("PVPI")));
    EXPECT_EQ(CAPhotoApp::SplitRegistryKey("SOFTWARE"), std::make_pair(std::string(), std::string()));
}

TEST(APhotoDocTemplate, ClaimsDocumentsAndPictures)
{
    CAPhotoDocTemplate docTemplate(kDocumentTemplateId, nullptr, nullptr);
    using C = CAPhotoDocTemplate::Confidence;
    const struct {
        const char* path;
        C confidence;
    } cases[] = {{"/a/x.pvx", C::Native}, {"/a/x.JPG", C::Native}, {"/a/x.jpeg", C::Native}, {"/a/x.Tif", C::Native},
                 {"/a/x.bmp", C::Native}, {"/a/x.png", C::Foreign}, {"/a/x.wav", C::Foreign}, {"/a/x", C::Foreign}};
    // The extension is matched regardless of case: pvx, jpg, jpeg, tif and bmp are native, while
    // png, wav and a name with no extension are foreign.
    for (const auto& c : cases)
        EXPECT_EQ(docTemplate.MatchDocType(c.path), c.confidence) << c.path;
}

} // namespace
