/*
 * Starts a program with posix_spawnp, giving it /dev/null as input and a pipe as standard output;
 * standard error goes wherever ErrorOutput says. The caller reads the pipe to its end, then waits
 * for the child and keeps its exit status. The shell and Python helpers only build an argument
 * list for RunCommand. ShellQuoted makes text safe to paste into a RunShellCommand line.
 */
#include "platform/system/testsupport/RunCommand.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

CommandResult RunCommand(const std::vector<std::string>& argv, ErrorOutput errors)
{
    CommandResult result;
    // An empty list starts nothing and keeps the default status of -1.
    if (argv.empty())
        return result;
    int out[2];
    // With close-on-exec set, the child keeps only the pipe ends that the dup2 actions place on
    // its standard output and error, so end of file arrives once the child and its descendants
    // exit.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // For Shown no action is added, so the child shares the test's standard error.
    if (errors == ErrorOutput::Merged)
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    else if (errors == ErrorOutput::Discarded)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return result;
    }
    char buffer[4096];
    // Everything is read before waitpid, so a child writing more than the pipe holds is never left
    // blocked while the parent waits on it.
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1, the same as one that never started.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CommandResult RunShellCommand(const std::string& commandLine, ErrorOutput errors)
{
    return RunCommand({"/bin/sh", "-c", commandLine}, errors);
}

namespace {

CommandResult RunPython(std::vector<std::string> argv, const std::vector<std::string>& args, ErrorOutput errors)
{
    // The interpreter goes first and the caller's args go last: RunPythonOracle("print(1)", {"a"})
    // runs /usr/bin/python3 -c print(1) a.
    argv.insert(argv.begin(), "/usr/bin/python3");
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, errors);
}

} // namespace

CommandResult RunPythonOracle(const std::string& script, const std::vector<std::string>& args, ErrorOutput errors)
{
    return RunPython({"-c", script}, args, errors);
}

CommandResult RunPythonScriptFile(const std::string& path, const std::vector<std::string>& args, ErrorOutput errors)
{
    return RunPython({path}, args, errors);
}

std::string PythonOracleOutput(const std::string& script, const std::vector<std::string>& args)
{
    const CommandResult result = RunPythonOracle(script, args);
    // EXPECT rather than ASSERT: the test is marked failed, yet the output is still returned to
    // the caller.
    EXPECT_EQ(result.status, 0) << "the oracle failed; it printed:\n" << result.output;
    return result.output;
}

// Wraps the text in single quotes and replaces each inner quote with ' \' ' so the shell closes,
// inserts and reopens the quoting: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
