/*
 * Starts other programs through posix_spawn with argv built exactly as given, and with the ignored
 * signals back at their defaults in each child. A caller can take the child's id, have a detached
 * thread reap it, or capture its standard output under a time and size limit. The desktop
 * association lookup chains these steps. xdg-mime gives the file's MIME type and then its default
 * desktop id. That id's entry file is searched in the XDG application folders, and its Exec value
 * is reduced to the program. Every child goes through Spawn, so all share its $PATH rule and
 * signal setup.
 */
#include "platform/system/ProcessStart.h"

#include "platform/system/ProgramSignals.h"
#include "platform/system/XdgFolders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string_view>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Both spawn calls pass environ, so each child inherits this process's current environment.
extern char** environ;

namespace {

// Every child starts here: argv[0] is the program, a name without '/' is looked up in $PATH,
// and the signals the programs ignore are back at their defaults in the child. posix_spawn's
// error number, 0 on success.
int Spawn(const std::string& program, const std::vector<std::string>& args,
          const posix_spawn_file_actions_t* actions, pid_t* pid)
{
    // argv points into program and args, so it stays valid only while they live, which covers the
    // spawn call; the two extra slots are argv[0] and the closing null.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    // When the attributes can't be set up, no child starts and the caller gets ENOMEM, whatever
    // the cause.
    if (!InitChildSpawnAttributes(attributes))
        return ENOMEM;
    // For example, "xdg-open" is searched in $PATH, while "./tool" or "/usr/bin/tool" is used as
    // given.
    const bool search = program.find('/') == std::string::npos;
    const int rc = search ? ::posix_spawnp(pid, program.c_str(), actions, &attributes, argv.data(), environ)
                          : ::posix_spawn(pid, program.c_str(), actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    return rc;
}

} // namespace

std::optional<pid_t> SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                                  int* error)
{
    pid_t pid = 0;
    const int rc = Spawn(program, args, nullptr, &pid);
    if (rc != 0) {
        if (error)
            *error = rc;
        return std::nullopt;
    }
    // Success resets *error to 0, so a caller can reuse one variable across calls.
    if (error)
        *error = 0;
    return pid;
}

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& args, int* error)
{
    auto pid = SpawnProcess(program, args, error);
    if (!pid)
        return false;
    // The caller never waits for a detached child, so a background thread does.
    ReapProcessInBackground(*pid);
    return true;
}

void ReapProcessInBackground(pid_t child)
{
    std::thread([child] {
        int status;
        // Retries only on EINTR; any other failure of waitpid, such as ECHILD for a child already
        // reaped, ends the thread.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool OpenWithAssociatedProgram(const std::string& pathOrUrl, int* error)
{
    return StartDetachedProcess("xdg-open", {pathOrUrl}, error);
}

std::optional<std::string> RunProcessForOutput(const std::string& program, const std::vector<std::string>& args,
                                               int timeoutMs, size_t maxBytes)
{
    int out[2];
    // O_CLOEXEC keeps both ends out of other children, and the dup2 onto stdout gives this child a
    // copy without the flag.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int rc = Spawn(program, args, &actions, &pid);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return std::nullopt;
    }

    std::string output;
    bool complete = false;
    // One deadline covers the whole run: with timeoutMs 10000 and 3000 ms already spent, the next
    // poll waits at most 7000 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd{out[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A result of 0 means the deadline passed; any other poll error also gives up.
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Only end of file, when the child has closed its stdout, counts as complete; a read
            // error does not.
            complete = n == 0;
            break;
        }
        // For example, with maxBytes 65536 and 65000 bytes read, a further 4096-byte chunk stops
        // the loop, the child is killed, and the call returns nullopt rather than cut output.
        if (output.size() + static_cast<size_t>(n) > maxBytes)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    // A program that took too long, or wrote too much, is ended rather than waited for.
    if (!complete)
        ::kill(pid, SIGKILL);
    int status = 0;
    // The child is always waited for, killed or not, so no zombie is left.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

namespace {

std::string FirstLine(const std::string& text)
{
    // Without a newline, find gives npos and substr keeps the whole text; the trailing CR, spaces
    // and tabs are trimmed so xdg-mime's line end never reaches the MIME type or the id.
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

// The folders that hold desktop entries, the user's first.
std::vector<std::string> ApplicationFolders()
{
    std::vector<std::string> folders;
    // An empty data home is skipped, and the data dirs follow in their own order.
    if (const std::string data = XdgDataHome(); !data.empty())
        folders.push_back(data + "/applications");
    for (const std::string& data : XdgDataDirs())
        folders.push_back(data + "/applications");
    return folders;
}

// The Exec value of a desktop entry's main group; nullopt when the file has none.
std::optional<std::string> ReadDesktopExec(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::string line;
    bool mainGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Any other group header, such as a desktop action, ends the main group, so only the
            // main group's first Exec is returned.
            mainGroup = line == "[Desktop Entry]";
            continue;
        }
        // A key that only starts with Exec, such as ExecX, fails the '=' check below; spaces on
        // either side of '=' are allowed.
        if (!mainGroup || line.compare(0, 4, "Exec") != 0)
            continue;
        size_t at = 4;
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at >= line.size() || line[at] != '=')
            continue;
        ++at;
        while (at < line.size() && line[at] == ' ')
            ++at;
        return line.substr(at);
    }
    return std::nullopt;
}

} // namespace

std::string ProgramOfDesktopExec(const std::string& exec)
{
    // The entry's string escapes come first ("\s", "\\" ...), then the Exec line's own quoting;
    // a backslash before anything else stays for the quoting to read.
    std::string value;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char next = i + 1 < exec.size() ? exec[i + 1] : '\0';
        // For example, "/opt/My\sApp/bin" becomes "/opt/My App/bin", while in \" the backslash is
        // kept and left for the quoting step.
        if (exec[i] != '\\' || next == '\0' || std::string_view("sntr\\").find(next) == std::string_view::npos) {
            value += exec[i];
            continue;
        }
        value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : '\\';
        ++i;
    }
    size_t i = value.find_first_not_of(" \t");
    if (i == std::string::npos)
        return std::string();
    std::string program;
    // A quoted program runs to the next unescaped quote: "a\"b" %U gives a"b, and a missing
    // closing quote takes the rest of the value.
    if (value[i] == '"') {
        for (++i; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            program += value[i];
        }
        return program;
    }
    // An unquoted program is the first word, ending at a space or tab: "env FOO=1 app %U" gives
    // "env".
    for (; i < value.size() && value[i] != ' ' && value[i] != '\t'; ++i)
        program += value[i];
    return program;
}

AssociationResult FindAssociatedProgram(const std::string& path, std::string* program)
{
    struct stat st{};
    // The stat check comes first, so a missing file is reported as FileNotFound rather than as
    // having no association.
    if (::stat(path.c_str(), &st) != 0)
        return AssociationResult::FileNotFound;
    const auto type = RunProcessForOutput("xdg-mime", {"query", "filetype", path});
    if (!type)
        return AssociationResult::Failed;
    const std::string mime = FirstLine(*type);
    if (mime.empty())
        return AssociationResult::NoAssociation;
    const auto application = RunProcessForOutput("xdg-mime", {"query", "default", mime});
    if (!application)
        return AssociationResult::Failed;
    const std::string id = FirstLine(*application);
    // An id holding '/' is not looked up, so it can't name a path outside the application folders.
    if (id.empty() || id.find('/') != std::string::npos)
        return AssociationResult::NoAssociation;
    // "vendor-app.desktop" may also live as "vendor/app.desktop".
    std::vector<std::string> names = {id};
    // Only the first dash is replaced: "org-foo-bar.desktop" also tries "org/foo-bar.desktop".
    if (const size_t dash = id.find('-'); dash != std::string::npos)
        names.push_back(std::string(id).replace(dash, 1, "/"));
    // The user's folder comes first and the first entry with an Exec line wins; an Exec with no
    // program ends the search without trying later folders.
    for (const std::string& folder : ApplicationFolders()) {
        for (const std::string& name : names) {
            const auto exec = ReadDesktopExec(folder + "/" + name);
            if (!exec)
                continue;
            const std::string found = ProgramOfDesktopExec(*exec);
            if (found.empty())
                return AssociationResult::NoAssociation;
            if (program)
                *program = found;
            return AssociationResult::Found;
        }
    }
    return AssociationResult::NoAssociation;
}
