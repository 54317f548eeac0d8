// The platform's display profile: colord's default profile of the first display, asked
// through its command-line client when colord answers; none otherwise.
#include "camlib/ColorMatching.h"
#include "camlib/PlaneFile.h"
#include "platform/system/ProgramSignals.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace develib {
namespace {

// Budget for one client run, counted from the start of reading; once it is spent the child is
// killed and the run fails.
constexpr int kTimeoutMs = 3000;

// Output of a program run without a shell; nullopt when it cannot run, fails or hangs.
std::optional<std::string> RunAndCapture(const std::vector<std::string>& args)
{
    // O_CLOEXEC keeps both pipe ends out of the child, and the dup2 action gives the child a
    // stdout copy of the write end that stays open.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The client starts with the signals the programs ignore back at their defaults.
    posix_spawnattr_t attributes;
    // Any nonzero value means failure, so spawn attributes that cannot be set up fail the run like
    // a failed spawn.
    int spawned = ENOMEM;
    if (InitChildSpawnAttributes(attributes)) {
        spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end is already closed; otherwise the read end would never reach end of
    // file after the child exits.
    if (spawned != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // Interrupted polls retry with the time left recomputed, and only a zero result marks a
        // timeout.
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output counts only after a normal exit with status 0; a kill, a death by signal or a nonzero
    // exit discards whatever was read.
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

// The value after "Name:" on the first line that starts with it.
std::string Field(const std::string& text, const std::string& name)
{
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // Only a match at the start of a line counts: "Filename:  \tx" yields "x", and "Filename:"
        // alone yields an empty string, which callers treat as not found.
        if (line.rfind(name + ":", 0) == 0) {
            const size_t start = line.find_first_not_of(" \t", name.size() + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return {};
}

// The first display device listed gives a device id, and that device's default-profile entry gives
// the file name; any failed run or missing field gives nullopt.
std::optional<std::string> AskColord()
{
    const auto devices = RunAndCapture({"colormgr", "get-devices-by-kind", "display"});
    if (!devices)
        return std::nullopt;
    const std::string device = Field(*devices, "Device ID");
    if (device.empty())
        return std::nullopt;
    const auto profile = RunAndCapture({"colormgr", "device-get-default-profile", device});
    if (!profile)
        return std::nullopt;
    const std::string file = Field(*profile, "Filename");
    if (file.empty())
        return std::nullopt;
    return file;
}

DisplayProfileLookup& Lookup()
{
    // Set by SetDisplayProfileLookup and read by DSCGetOSDefaultDisplayProfile; a lookup that
    // tests false leaves colord in use.
    static DisplayProfileLookup lookup;
    return lookup;
}

} // namespace

void SetDisplayProfileLookup(DisplayProfileLookup lookup) { Lookup() = std::move(lookup); }

} // namespace develib

DEVELIB2_API int DSCGetOSDefaultDisplayProfile(char* out)
{
    // The last answer is kept as the library's display-profile state.
    static char s_profile[260];
    const auto& lookup = develib::Lookup();
    const std::optional<std::string> found = lookup ? lookup() : develib::AskColord();
    // Every call overwrites the state: nullopt stores an empty string, and text longer than 259
    // bytes is cut to fit with its NUL.
    develib::CopyText(s_profile, sizeof(s_profile), found.value_or(std::string()));
    // The caller's buffer must hold 260 bytes, because the copy uses the state's capacity.
    if (out)
        develib::CopyText(out, sizeof(s_profile), s_profile);
    // An empty answer counts as no display, just like nullopt.
    return found && !found->empty() ? DSC_OK : DSC_ERR_NO_DISPLAY;
}
