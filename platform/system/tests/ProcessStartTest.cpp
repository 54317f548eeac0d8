#include "platform/system/ProcessStart.h"

#include "platform/system/tests/ScratchFolder.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessStart, ArgumentsArriveVerbatimWithoutAShell)
{
    // touch makes one file per argument, so the folder lists exactly what the program received.
    ScratchFolder folder;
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
    ScratchFolder::WriteFile(bin / "xdg-open",
                             "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                             "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n");
    ASSERT_EQ(::chmod((bin / "xdg-open").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    ScopedEnv pathEnv("PATH", bin.Path() + ":" + (path ? path : "/usr/bin:/bin"));

    const std::string document = "/some folder/a \"b\" 'c'.pvx";
    ASSERT_TRUE(OpenWithAssociatedProgram(document));
    ASSERT_TRUE(WaitForFile(bin / "opened"));
    EXPECT_EQ(ScratchFolder::ReadFile(bin / "opened"), document);
}

} // namespace
