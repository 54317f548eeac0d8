// Both programs' command lines: their own options before "--", everything else a file, and Qt
// given only what comes before "--".
#include "core/app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, OptionsEndAtTheFirstDoubleDashAndEverythingElseNamesAFile)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> options;
        std::vector<std::string> files;
    };
    // "--unknown" is no known option, so it and all later words are files; after the first "--",
    // even "--no-splash" and a second "--" are files.
    const Case cases[] = {
        {{}, {}, {}},
        {{"a.pvx", "--no-splash"}, {"--no-splash"}, {"a.pvx"}},
        {{"--", "-x.pvx"}, {}, {"-x.pvx"}},
        {{"-x.pvx"}, {}, {"-x.pvx"}},
        {{"--unknown", "b.pvx"}, {}, {"--unknown", "b.pvx"}},
        {{"--no-splash", "--", "--no-splash", "--"}, {"--no-splash"}, {"--no-splash", "--"}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& argument : c.arguments)
            trace += argument + " ";
        // Labels any failure with the case's arguments joined by spaces.
        SCOPED_TRACE(trace);
        // Only these two words count as options.
        const ProgramCommandLine line = ParseProgramCommandLine(c.arguments, {"--no-splash", "--test-close"});
        EXPECT_EQ(line.options, c.options);
        EXPECT_EQ(line.files, c.files);
        // Each case lists either "--no-splash" or no option, so Has must match the list being
        // non-empty.
        EXPECT_EQ(line.Has("--no-splash"), !c.options.empty());
    }
}

TEST(CommandLine, QtIsGivenOnlyTheArgumentsBeforeTheDoubleDash)
{
    std::vector<std::string> words = {"VelostraPI", "-reverse", "a.pvx", "--", "-style", "b.pvx"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // A null entry ends argv as in main; the strings in words own the characters and must outlive
    // argv and line.
    argv.push_back(nullptr);
    CQtCommandLine line(static_cast<int>(words.size()), argv.data());
    // Qt gets the program name, "-reverse" and "a.pvx", stopping before "--".
    EXPECT_EQ(line.Argc(), 3);
    // Qt takes its "-reverse" out of the part it was given, as its application object does.
    argv[1] = argv[2];
    argv[2] = nullptr;
    // Argc() is a reference, so Qt's shrinking is seen; Arguments() then skips the program name
    // and adds everything from "--" on.
    line.Argc() = 2;
    EXPECT_EQ(line.Arguments(), (std::vector<std::string>{"a.pvx", "--", "-style", "b.pvx"}));

    std::string program = "VelostraReader", file = "x.pvx";
    char* plainArgv[] = {program.data(), file.data(), nullptr};
    CQtCommandLine plain(2, plainArgv);
    // Without "--", Qt is given every argument.
    EXPECT_EQ(plain.Argc(), 2);
    EXPECT_EQ(plain.Arguments(), std::vector<std::string>{"x.pvx"});
}

} // namespace
