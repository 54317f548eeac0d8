// Running outside tools and Python oracles from the tests: one way for every test folder, with
// the arguments handed over as a list wherever no shell is needed.
#pragma once

#include <string>
#include <vector>

// What a command did.
struct CommandResult {
    int status = -1; // its exit status; -1 when it could not start or a signal ended it
    std::string output; // what it wrote to its standard output (and error, when merged)
};

// Where a command's standard error goes.
enum class ErrorOutput {
    Shown, // the test's own, so a failing tool explains itself in the test log
    Merged, // into the output, after what the command wrote to its standard output so far
    Discarded,
};

// Runs argv[0] (looked up in $PATH when it holds no '/') with the rest as its arguments, exactly
// as given: no word splitting, quoting or expansion. Its standard input is empty.
CommandResult RunCommand(const std::vector<std::string>& argv, ErrorOutput errors = ErrorOutput::Shown);
// A command line through /bin/sh, for the few that need the shell's pipes or redirections.
CommandResult RunShellCommand(const std::string& commandLine, ErrorOutput errors = ErrorOutput::Shown);
// Runs `script` under Debian's own interpreter (/usr/bin/python3, where Pillow, NumPy and the
// email package are installed; the first python3 in $PATH may lack them) with `args` as
// sys.argv[1...].
CommandResult RunPythonOracle(const std::string& script, const std::vector<std::string>& args = {},
                              ErrorOutput errors = ErrorOutput::Shown);
// Runs the script file at `path` the same way.
CommandResult RunPythonScriptFile(const std::string& path, const std::vector<std::string>& args = {},
                                  ErrorOutput errors = ErrorOutput::Shown);
// What an oracle that must succeed printed; the running test fails when it does not.
std::string PythonOracleOutput(const std::string& script, const std::vector<std::string>& args = {});

// `text` as one word of a shell command line.
std::string ShellQuoted(const std::string& text);
