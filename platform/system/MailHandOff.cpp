/*
 * Finds programs on PATH and runs xdg-email or xdg-open as child processes, waiting for each to
 * end. RunXdgEmail builds the argument list and starts it through SpawnProcess. It then turns the
 * child's end into an exit status, or into nullopt when the child was killed or could not be
 * waited for.
 */
#include "platform/system/MailHandOff.h"

#include "platform/system/ProcessStart.h"

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The exit status of a child, or nullopt when it was killed.
std::optional<int> WaitForExit(pid_t pid)
{
    int status = 0;
    // waitpid is retried after a signal; any other error gives nullopt.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace

std::optional<std::string> FindProgramInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // Without PATH the usual system folders are searched; an empty entry, as in "a::b", stands for
    // the current folder.
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = rest.find(':');
        // Built piece by piece: g++ 12 warns falsely (-Wrestrict) on folder + "/" + name here.
        const std::string_view folder = rest.substr(0, colon);
        std::string candidate(folder.empty() ? std::string_view(".") : folder);
        candidate += '/';
        candidate.append(name);
        // The first candidate that is executable is returned; access checks it as the real user.
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

bool IsMailHandOffAvailable()
{
    return FindProgramInPath("xdg-email") || FindProgramInPath("xdg-open");
}

std::optional<int> RunXdgEmail(const std::string& subject, const std::string& body,
                               const std::vector<std::string>& attachmentPaths)
{
    std::vector<std::string> args = {"--utf8", "--subject", subject, "--body", body};
    for (const std::string& path : attachmentPaths) {
        args.push_back("--attach");
        args.push_back(path);
    }
    const auto pid = SpawnProcess("xdg-email", args);
    if (!pid)
        return std::nullopt;
    return WaitForExit(*pid);
}

bool OpenFileAndWait(const std::string& path)
{
    const auto pid = SpawnProcess("xdg-open", {path});
    if (!pid)
        return false;
    const auto status = WaitForExit(*pid);
    // Only a normal exit with status 0 counts as success.
    return status && *status == 0;
}
