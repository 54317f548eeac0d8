#include "platform/system/ProcessStart.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

std::optional<pid_t> SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                                  int* error)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const bool search = program.find('/') == std::string::npos;
    const int rc = search ? ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                          : ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        if (error)
            *error = rc;
        return std::nullopt;
    }
    if (error)
        *error = 0;
    return pid;
}

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& args, int* error)
{
    auto pid = SpawnProcess(program, args, error);
    if (!pid)
        return false;
    std::thread([child = *pid] {
        int status;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool OpenWithAssociatedProgram(const std::string& pathOrUrl, int* error)
{
    return StartDetachedProcess("xdg-open", {pathOrUrl}, error);
}
