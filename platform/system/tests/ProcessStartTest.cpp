#include "platform/system/ProcessStart.h"

#include "platform/system/ProgramSignals.h"
#include "platform/system/tests/ScratchFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessStart, ArgumentsArriveVerbatimWithoutAShell)
{
    // touch makes one file per argument, so the folder lists exactly what the program received.
    ScratchFolder folder;
    // Each name holds something a shell would change: a blank splits, quotes and $HOME are
    // rewritten, * expands, ; and | separate commands. The folder matches the set only when touch
    // gets them verbatim.
    const std::vector<std::string> names = {"two words", "\"quoted\"", "it's", "$HOME", "*", "a;b|c",
                                            "  lead", "日本語"};
    std::vector<std::string> args;
    for (const std::string& n : names)
        args.push_back(folder / n);
    auto pid = SpawnProcess("touch", args);
    ASSERT_TRUE(pid);
    EXPECT_EQ(WaitFor(*pid), 0);
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>(names.begin(), names.end()));
}

TEST(ProcessStart, AMissingProgramIsReportedAsNotFound)
{
    int error = 0;
    EXPECT_FALSE(SpawnProcess("/no/such/program", {}, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(StartDetachedProcess("no-such-program-pvx", {}, &error));
    EXPECT_EQ(error, ENOENT);
}

bool WaitForFile(const std::string& path)
{
    // Polls every 10 ms for up to 500 tries, about five seconds, because the script may write its
    // file after OpenWithAssociatedProgram returns.
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ProcessStart, FilesOpenWithTheAssociatedProgram)
{
    // A stand-in xdg-open first on PATH records what it was asked to open.
    ScratchFolder bin;
    // The script writes a temporary and renames it, so "opened" appears only once complete and is
    // never read half-written.
    ScratchFolder::WriteFile(bin / "xdg-open",
                             "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                             "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n");
    ASSERT_EQ(::chmod((bin / "xdg-open").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    // A default search path stands in when PATH is unset.
    ScopedEnv pathEnv("PATH", bin.Path() + ":" + (path ? path : "/usr/bin:/bin"));

    const std::string document = "/some folder/a \"b\" 'c'.pvx";
    ASSERT_TRUE(OpenWithAssociatedProgram(document));
    ASSERT_TRUE(WaitForFile(bin / "opened"));
    EXPECT_EQ(ScratchFolder::ReadFile(bin / "opened"), document);
}

TEST(ProcessStart, OutputIsCollectedAndFailuresOrHangsGiveNothing)
{
    // printf reuses its format for each argument, giving "a b|" and then "日本|".
    EXPECT_EQ(RunProcessForOutput("printf", {"%s|", "a b", "日本"}), "a b|日本|");
    // read meets the end of input at once, so x stays empty and the output is "[]" and a newline.
    EXPECT_EQ(RunProcessForOutput("sh", {"-c", "read x; echo \"[$x]\""}), "[]\n"); // empty input
    // Output already printed counts for nothing once the exit status is not zero.
    EXPECT_FALSE(RunProcessForOutput("sh", {"-c", "echo partial; exit 3"}));
    EXPECT_FALSE(RunProcessForOutput("no-such-program-pvx", {}));
    EXPECT_FALSE(RunProcessForOutput("sh", {"-c", "head -c 100000 /dev/zero"}, 10000, 1000));
    const auto start = std::chrono::steady_clock::now();
    // A 30-second sleep under a limit of 200 must be given up; the 10-second bound catches only a
    // call that waited it out.
    EXPECT_FALSE(RunProcessForOutput("sleep", {"30"}, 200));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The "SigIgn" mask of a process status text (/proc/<pid>/status): bit n-1 for signal n.
uint64_t IgnoredSignals(std::istream& status)
{
    std::string line;
    // The prefix "SigIgn:" is 7 characters; stoull in base 16 skips the blanks after it. SIGXFSZ
    // is 25 on Linux, so its bit is 1 << 24, 0x1000000.
    while (std::getline(status, line))
        if (line.rfind("SigIgn:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    ADD_FAILURE() << "no SigIgn line";
    return 0;
}

uint64_t IgnoredSignalsOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    return IgnoredSignals(status);
}

// Both programs ignore SIGXFSZ, and an ignored signal survives exec: every program they start
// (xdg-open, xdg-email, the desktop database tools) must still get it back at its default.
TEST(ProcessStart, StartedProgramsGetTheSignalsTheProgramsIgnoreBackAtTheirDefaults)
{
    IgnoreProgramSignals(); // as the programs' application object does
    const uint64_t xfsz = uint64_t{1} << (SIGXFSZ - 1);
    ASSERT_NE(IgnoredSignalsOf(::getpid()) & xfsz, 0u);

    // A child that runs while its status is read; posix_spawn returns once it has exec'd.
    const auto pid = SpawnProcess("sleep", {"30"});
    ASSERT_TRUE(pid);
    EXPECT_EQ(IgnoredSignalsOf(*pid) & xfsz, 0u);
    ::kill(*pid, SIGKILL);
    // Reaped after the kill so no child outlives the test.
    WaitFor(*pid);

    // A child whose output is read reports its own status.
    const auto own = RunProcessForOutput("cat", {"/proc/self/status"});
    ASSERT_TRUE(own);
    // /proc/self was cat's own entry, so the text shows the mask cat inherited.
    std::istringstream status(*own);
    EXPECT_EQ(IgnoredSignals(status) & xfsz, 0u);
    // Undoes IgnoreProgramSignals for later tests in this process.
    std::signal(SIGXFSZ, SIG_DFL);
}

TEST(ProcessStart, ProgramOfADesktopEntrysExecLine)
{
    // Leading blanks and field codes such as %u drop out, and a quoted program keeps its blanks.
    // Inside quotes \" gives a quote, and four backslashes in the line give one, as the entry's
    // string escapes and the Exec quoting each halve them. An unquoted \s is the string escape for
    // a space, which ends the program; an empty or blank line gives nothing.
    const struct {
        const char* exec;
        const char* program;
    } cases[] = {
        {"firefox-esr %u", "firefox-esr"},
        {"  /usr/bin/eog %U", "/usr/bin/eog"},
        {"\"/opt/My App/app\" %f", "/opt/My App/app"},
        {"\"/opt/a \\\"b\\\"/x\" %f", "/opt/a \"b\"/x"},
        {"\"/opt/back\\\\\\\\slash/x\"", "/opt/back\\slash/x"},
        {"/opt/tab\\sname --x", "/opt/tab"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramOfDesktopExec(c.exec), c.program) << c.exec;
}

// A desktop of the test's own: xdg-mime answers from files, applications live in a data folder.
class Association : public ::testing::Test {
protected:
    // The folders are declared before the ScopedEnv members that use their paths, so they are
    // built first and destroyed last. XDG_DATA_DIRS names a folder that does not exist, so only
    // this test's entries are found.
    Association()
        : m_path("PATH", m_bin.Path() + ":/usr/bin:/bin"), m_data("XDG_DATA_HOME", m_share.Path()),
          m_dirs("XDG_DATA_DIRS", m_share / "none")
    {
        ScratchFolder::WriteFile(m_bin / "xdg-mime",
                                 "#!/bin/sh\nd=$(dirname \"$0\")\n"
                                 "[ -f \"$d/fail\" ] && exit 4\n"
                                 "case \"$2\" in\n"
                                 "filetype) echo text/html ;;\n"
                                 "default) [ -f \"$d/default\" ] && cat \"$d/default\" ;;\n"
                                 "esac\nexit 0\n");
        ::chmod((m_bin / "xdg-mime").c_str(), 0755);
        std::filesystem::create_directories(m_share / "applications/vendor");
        // Only the [Desktop Entry] group counts: the browser's action after it and the viewer's
        // action before it must be passed over, and the viewer's "Exec = " has blanks around the
        // sign.
        ScratchFolder::WriteFile(m_share / "applications/browser.desktop",
                                 "[Desktop Entry]\nType=Application\nExec=\"/opt/web browser/run\" %u\n"
                                 "[Desktop Action new]\nExec=other\n");
        // This entry is known by the id "vendor-viewer.desktop", its subfolder joined to its name
        // by a dash.
        ScratchFolder::WriteFile(m_share / "applications/vendor/viewer.desktop",
                                 "[Desktop Action x]\nExec=wrong\n[Desktop Entry]\nExec = viewer %f\n");
        ScratchFolder::WriteFile(m_file / "page.html", "<p>");
    }

    ScratchFolder m_bin;
    ScratchFolder m_share;
    ScratchFolder m_file;
    ScopedEnv m_path;
    ScopedEnv m_data;
    ScopedEnv m_dirs;
};

TEST_F(Association, TheDefaultApplicationsProgramOrWhyThereIsNone)
{
    std::string program = "unchanged";
    // With no "default" file the query prints nothing; no association leaves the program
    // untouched.
    EXPECT_EQ(FindAssociatedProgram(m_file / "page.html", &program), AssociationResult::NoAssociation);
    EXPECT_EQ(program, "unchanged");

    ScratchFolder::WriteFile(m_bin / "default", "browser.desktop\n");
    EXPECT_EQ(FindAssociatedProgram(m_file / "page.html", &program), AssociationResult::Found);
    EXPECT_EQ(program, "/opt/web browser/run");
    ScratchFolder::WriteFile(m_bin / "default", "vendor-viewer.desktop\n");
    EXPECT_EQ(FindAssociatedProgram(m_file / "page.html", &program), AssociationResult::Found);
    EXPECT_EQ(program, "viewer");
    ScratchFolder::WriteFile(m_bin / "default", "missing.desktop\n");
    // A default that names no desktop entry that can be found also counts as no association.
    EXPECT_EQ(FindAssociatedProgram(m_file / "page.html", &program), AssociationResult::NoAssociation);

    EXPECT_EQ(FindAssociatedProgram(m_file / "gone.html", &program), AssociationResult::FileNotFound);
    ScratchFolder::WriteFile(m_bin / "fail", "");
    // A failing xdg-mime, and then no xdg-mime on the search path, both report Failed rather than
    // NoAssociation.
    EXPECT_EQ(FindAssociatedProgram(m_file / "page.html", &program), AssociationResult::Failed);
    std::filesystem::remove(m_bin / "xdg-mime");
    ScopedEnv bare("PATH", m_bin.Path());
    EXPECT_EQ(FindAssociatedProgram(m_file / "page.html", &program), AssociationResult::Failed);
}

} // namespace
