// Both programs started for real from the build's bin/ folder and ended from outside as a
// session ends (SIGTERM at logout or from a session manager; SIGHUP and SIGINT alike), after a
// user mailed a document (メール作成 with the reader attached, through a stand-in mail program),
// turned its picture, opened the help page and left a question open, with real keys (the
// reader: its help page, and the message that nothing shows it): the program ends at once
// without a question of its own, saves its settings as its own exit does and leaves nothing
// in the temporary folder. The mail folder of a run that was killed goes at the next start; a running
// program's folder, another user's and a link named like one stay.
// Screenshots: test-output/screenshots/session_end_*.png.
#include "core/format/APhotoContent.h"
#include "media/image/ImageType.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/program/tests/ProgramSession.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// The entries of the temporary folder whose names begin with `prefix`.
std::vector<std::string> Starting(const std::vector<std::string>& names, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& name : names)
        if (name.starts_with(prefix))
            out.push_back(name);
    return out;
}

bool HasSocket(const std::string& folder)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_socket(ec))
            return true;
    return false;
}

class SessionEndOnX : public ::testing::Test {
protected:
    SessionEndOnX()
        : m_tmp("TMPDIR", Make("tmp")), m_path("PATH", Make("bin") + ":" + std::getenv("PATH"))
    {
        // The mail program and the desktop's opener note each call; the mail program has what it
        // was given copied by then (the program copies before it hands over).
        Script("xdg-email", "echo mail >> '" + (m_scratch / "mailed.txt") + "'");
        Script("xdg-open", "printf '%s\\n' \"$1\" >> '" + (m_scratch / "opened.txt") + "'");
        CAPhotoContent content;
        content.GetMainImage().Create(0, SIZE{96, 64}, kImageTypeBgr24);
        content.GetEntries().emplace_back(0, CAnoItem(kAnoKindText, "港", CAnoItem::GetLocalTime(),
                                                      CAnoArea(RECT{4, 4, 40, 30}, 1)));
        content.GetEntries().back().GetItem().SetTextAnnotation("朝の港");
        content.SaveToFile(m_document);
        m_documentBytes = ScratchFolder::ReadFile(m_document);
    }

    std::string Make(const std::string& name)
    {
        fs::create_directories(m_scratch / name);
        ::chmod((m_scratch / name).c_str(), 0700);
        return m_scratch / name;
    }
    void Script(const std::string& name, const std::string& body)
    {
        const std::string path = m_scratch / ("bin/" + name);
        ScratchFolder::WriteFile(path, "#!/bin/sh\n" + body + "\nexit 0\n");
        ::chmod(path.c_str(), 0755);
    }
    size_t Calls(const char* log) const
    {
        const std::string text = ScratchFolder::ReadFile(m_scratch / log);
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    std::vector<std::string> Temporaries() const { return Names(m_scratch / "tmp"); }

    // A first start of a program of the build in a folder of its own (settings, runtime, home).
    void Start(QProcess& run, const std::string& folder, const char* program, const QStringList& arguments)
    {
        ASSERT_TRUE(StartProgramAfresh(run, Make(folder), program, arguments));
        m_window = [&] {
            const QStringList windows = VisibleWindowsOfProcess(run.processId(), 60000);
            QString largest;
            int area = 0;
            for (const QString& window : windows) {
                const QRect shown = XWindowGeometry(window);
                if (shown.width() * shown.height() > area)
                    area = shown.width() * shown.height(), largest = window;
            }
            return largest;
        }();
        ASSERT_FALSE(m_window.isEmpty()) << "no window came up";
    }

    // Keys to the window, as a user types them with the window in front.
    static void Keys(const QString& window, const QStringList& keys)
    {
        ASSERT_EQ(RunXdoTool({"windowfocus", "--sync", window}), 0);
        for (const QString& key : keys) {
            QTest::qWait(300); // a menu opened by the key before is up
            ASSERT_EQ(RunXdoTool({"key", key}), 0);
        }
    }

    // A window of the run that was not up before (xdotool's search by name mistakes Japanese
    // titles for others); empty when none came.
    static QString NewWindow(QProcess& run, const QStringList& before)
    {
        QString found;
        WaitUntil([&] {
            for (const QString& window : VisibleWindowsOfProcess(run.processId(), 1000))
                if (!before.contains(window))
                    found = window;
            return !found.isEmpty();
        }, 20000);
        return found;
    }

    // メール作成 from the File menu, the reader ticked in the options and OK: the mail program
    // is handed the document, the reader and its licence. The folder the copies lie in.
    std::string MailWithReader(QProcess& run, const std::string& shot)
    {
        const std::vector<std::string> folders = Starting(Temporaries(), "Mail");
        const size_t mailed = Calls("mailed.txt");
        const QStringList windows = VisibleWindowsOfProcess(run.processId(), 1000);
        Keys(m_window, {"alt+f", "m"});
        const QString options = NewWindow(run, windows);
        EXPECT_FALSE(options.isEmpty()) << "no mail options came up";
        if (options.isEmpty())
            return {};
        Keys(options, {"space", "Return"});
        EXPECT_TRUE(WaitUntil([&] { return Calls("mailed.txt") == mailed + 1; }, 20000)) << "nothing was mailed";
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QString::fromStdString(TestScreenshotFolder() + "/session_end_" + shot + ".png"));
        std::vector<std::string> made;
        for (const std::string& name : Starting(Temporaries(), "Mail"))
            if (std::find(folders.begin(), folders.end(), name) == folders.end())
                made.push_back(name);
        EXPECT_EQ(made.size(), 1u) << Joined(Temporaries());
        if (made.size() != 1)
            return {};
        const std::string folder = m_scratch / ("tmp/" + made[0]);
        EXPECT_EQ(Joined(Names(folder)), "EULA.txt VelostraReader document.pvx");
        return folder;
    }

    // Ends the run with `signal`: it must end by itself, as its own exit ends it.
    static void EndWith(QProcess& run, int signal)
    {
        ASSERT_EQ(::kill(static_cast<pid_t>(run.processId()), signal), 0);
        const bool ended = run.waitForFinished(30000);
        EXPECT_TRUE(ended) << "still running (a question, or the signal was not taken)";
        if (!ended) {
            run.kill();
            run.waitForFinished();
            return;
        }
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << "ended by the signal where it stood";
        EXPECT_EQ(run.exitCode(), 0);
    }

    ScratchFolder m_scratch;
    ScopedEnv m_tmp;
    ScopedEnv m_path;
    std::string m_document = m_scratch / "document.pvx";
    std::string m_documentBytes;
    QString m_window;
};

TEST_F(SessionEndOnX, TheAuthoringProgramEndsAsOnItsOwnExitAndLeavesNoTemporaries)
{
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(Start(run, "run", "bin/VelostraPI", {QString::fromStdString(m_document)}));
    const std::string mail = MailWithReader(run, "authoring_mailed");
    ASSERT_FALSE(mail.empty());
    // The picture turned (the document has unsaved changes), and the help page shown.
    Keys(m_window, {"alt+v", "r"});
    Keys(m_window, {"alt+h", "h"});
    ASSERT_TRUE(WaitUntil([&] { return Calls("opened.txt") == 1; }, 20000)) << "the help page was not opened";
    EXPECT_EQ(Starting(Temporaries(), "pvxhelp").size(), 1u) << Joined(Temporaries());
    EXPECT_TRUE(HasSocket(m_scratch / "run")) << "no hand-over socket";
    // メール作成 again: first the question whether to save the changes, which stays open.
    const QStringList before = VisibleWindowsOfProcess(run.processId(), 1000);
    Keys(m_window, {"alt+f", "m"});
    EXPECT_FALSE(NewWindow(run, before).isEmpty()) << "no question came up";
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(TestScreenshotFolder() + "/session_end_authoring_before.png"));

    EndWith(run, SIGTERM);
    EXPECT_EQ(Joined(Temporaries()), "");
    EXPECT_FALSE(HasSocket(m_scratch / "run"));
    EXPECT_EQ(Calls("mailed.txt"), 1u) << "the open question led on to a mail";
    // The document as it was saved (its changes were dropped, nothing was half-written), and the
    // settings as the program's own exit saves them: the mail choice and the window's place.
    EXPECT_EQ(ScratchFolder::ReadFile(m_document), m_documentBytes);
    const std::string settings = ScratchFolder::ReadFile(m_scratch / "run/HKEY_CURRENT_USER.reg");
    EXPECT_NE(settings.find("\"AttachPlayer\"=dword:00000001"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"AnoFrame\"="), std::string::npos) << settings;
}

// Each of the signals that end a program from outside, on the reader with its help page
// written and the message that no program shows such pages open over it.
TEST_F(SessionEndOnX, TheReaderEndsAsOnItsOwnExitOnEachEndingSignal)
{
    // The desktop knows no program for the page.
    Script("xdg-mime", "");
    // As from a terminal: a test run started in the background may have them ignored, and an
    // ignored signal stays ignored in the programs it starts.
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string folder = "reader" + std::to_string(signal);
        QProcess run;
        ASSERT_NO_FATAL_FAILURE(Start(run, folder, "bin/Reader/VelostraReader",
                                      {"--no-splash", QString::fromStdString(m_document)}));
        const QStringList before = VisibleWindowsOfProcess(run.processId(), 1000);
        Keys(m_window, {"alt+h", "h"});
        EXPECT_FALSE(NewWindow(run, before).isEmpty()) << "no message came up";
        EXPECT_EQ(Starting(Temporaries(), "pvxhelp").size(), 1u) << Joined(Temporaries());

        EndWith(run, signal);
        EXPECT_EQ(Joined(Temporaries()), "");
        const std::string settings = ScratchFolder::ReadFile(m_scratch / (folder + "/HKEY_CURRENT_USER.reg"));
        EXPECT_NE(settings.find("\"AnoFrame\"="), std::string::npos) << settings;
    }
}

// A run killed after mailing leaves its folder; the next start removes it, and only it.
TEST_F(SessionEndOnX, ALaterStartRemovesTheMailFolderOfAKilledRunOnly)
{
    QProcess killed;
    ASSERT_NO_FATAL_FAILURE(Start(killed, "killed", "bin/VelostraPI", {QString::fromStdString(m_document)}));
    const std::string left = MailWithReader(killed, "killed_mailed");
    ASSERT_FALSE(left.empty());
    killed.kill();
    killed.waitForFinished();
    ASSERT_TRUE(fs::is_directory(left));

    // A program that runs on with its mail folder (its own settings and instance).
    QProcess running;
    ASSERT_NO_FATAL_FAILURE(Start(running, "running", "bin/VelostraPI", {QString::fromStdString(m_document)}));
    const std::string held = MailWithReader(running, "running_mailed");
    ASSERT_FALSE(held.empty());

    // A link named like a mail folder to a private folder of the user's.
    const std::string mine = Make("tmp/private");
    ScratchFolder::WriteFile(mine + "/notes.txt", "mine");
    fs::create_directory_symlink(mine, m_scratch / "tmp/MailLinked");
    // Another user's mail folder, made by that user.
    bool otherUser = false;
    if (::getuid() == 0) {
        ::chmod(m_scratch.Path().c_str(), 0711);
        ::chmod((m_scratch / "tmp").c_str(), 01777);
        otherUser = RunCommand({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "mkdir", "-m",
                                "700", m_scratch / "tmp/MailOthers"}).status == 0;
        EXPECT_TRUE(otherUser) << "setpriv could not play another user";
    }

    // The later start: the killed run's instance and settings, started again.
    QProcess later;
    ASSERT_NO_FATAL_FAILURE(Start(later, "killed", "bin/VelostraPI", {}));
    EXPECT_FALSE(fs::exists(left)) << "the killed run's mail folder is still there";
    EXPECT_EQ(Joined(Names(held)), "EULA.txt VelostraReader document.pvx");
    EXPECT_TRUE(fs::is_symlink(m_scratch / "tmp/MailLinked"));
    EXPECT_EQ(ScratchFolder::ReadFile(mine + "/notes.txt"), "mine");
    if (otherUser)
        EXPECT_TRUE(fs::is_directory(m_scratch / "tmp/MailOthers"));

    EndWith(later, SIGTERM);
    EndWith(running, SIGTERM);
    EXPECT_FALSE(fs::exists(held));
}

} // namespace
