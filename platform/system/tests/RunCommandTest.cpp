/*
 * Checks the command runner by what comes back from it. Arguments reach the program one for one
 * with no shell in between. The exit status is returned, or -1 when the program can't start, is
 * killed by a signal or no argument is given. Standard output is captured, and standard error is
 * shown, merged into it or discarded as asked.
 */
#include "platform/system/testsupport/RunCommand.h"

#include <gtest/gtest.h>

namespace {

TEST(RunCommandTest, ArgumentsReachTheProgramAsGiven)
{
    // Words a shell would split, expand or redirect arrive untouched, one argument each.
    const std::vector<std::string> words{"two words", "it's", "$HOME", "*", "a;b", "> x", ""};
    // printf repeats its format once per argument, so each word lands in its own brackets. The
    // final "[]" proves the empty string was passed on rather than dropped.
    std::vector<std::string> argv{"printf", "[%s]"};
    argv.insert(argv.end(), words.begin(), words.end());
    const CommandResult result = RunCommand(argv);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "[two words][it's][$HOME][*][a;b][> x][]");
}

TEST(RunCommandTest, StatusAndErrorOutput)
{
    const struct {
        const char* what;
        std::vector<std::string> argv;
        ErrorOutput errors;
        int status;
        std::string output;
    } cases[] = {
        {"exit status", {"sh", "-c", "echo out; exit 3"}, ErrorOutput::Shown, 3, "out\n"},
        {"merged", {"sh", "-c", "echo out; echo err >&2"}, ErrorOutput::Merged, 0, "out\nerr\n"},
        {"discarded", {"sh", "-c", "echo err >&2; echo out"}, ErrorOutput::Discarded, 0, "out\n"},
        {"no such program", {"pvx-no-such-program"}, ErrorOutput::Shown, -1, ""},
        {"ended by a signal", {"sh", "-c", "kill -9 $$"}, ErrorOutput::Shown, -1, ""},
        {"nothing to run", {}, ErrorOutput::Shown, -1, ""},
        {"empty input", {"cat"}, ErrorOutput::Shown, 0, ""},
    };
    for (const auto& c : cases) {
        const CommandResult result = RunCommand(c.argv, c.errors);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.output, c.output) << c.what;
    }
}

TEST(RunCommandTest, ShellAndPython)
{
    const std::string path = "/tmp/it's here";
    // The apostrophe and space survive only if ShellQuoted turns the path into a single shell
    // word; tr then upper-cases it.
    EXPECT_EQ(RunShellCommand("printf %s " + ShellQuoted(path) + " | tr a-z A-Z").output, "/TMP/IT'S HERE");
    const CommandResult python = RunPythonOracle("import sys, PIL; print(sys.executable, sys.argv[1:])", {"a b", "c"});
    EXPECT_EQ(python.status, 0);
    EXPECT_EQ(python.output, "/usr/bin/python3 ['a b', 'c']\n");
}

} // namespace
