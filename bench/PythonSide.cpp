/*
 * Runs a python3 worker that executes the set-up once, prints "ready", then times the work once
 * per line read from its stdin and prints the seconds. The constructor wires two pipes to the
 * child's stdin and stdout and waits for "ready". Run sends one newline and parses the reply. The
 * destructor closes the child's input so its loop ends, then reaps it.
 */
#include "bench/PythonSide.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace benchcmp {

PythonSide::PythonSide(const std::string& setup, const std::string& work)
{
    const std::string script = "import sys, time\n" + setup + "\nprint('ready', flush=True)\n"
                               "for _ in sys.stdin:\n"
                               "    t = time.perf_counter()\n"
                               "    " + work + "\n"
                               "    print(time.perf_counter() - t, flush=True)\n";
    int to[2], from[2];
    if (::pipe(to) != 0)
        return;
    if (::pipe(from) != 0) {
        ::close(to[0]), ::close(to[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(to[0], 0);
        ::dup2(from[1], 1);
        ::close(to[0]), ::close(to[1]), ::close(from[0]), ::close(from[1]);
        ::execl("/usr/bin/python3", "python3", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(to[0]);
    ::close(from[1]);
    m_to = to[1];
    m_from = from[0];
    std::string line;
    m_ready = m_pid > 0 && ReadLine(line) && line == "ready";
}

PythonSide::~PythonSide()
{
    if (m_to >= 0)
        ::close(m_to); // the worker's loop ends with its input
    if (m_from >= 0)
        ::close(m_from);
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

bool PythonSide::ReadLine(std::string& line)
{
    for (;;) {
        // One read may bring several lines or only part of one; the rest waits in m_pending for
        // the next call.
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return true;
        }
        char buffer[256];
        const ssize_t n = ::read(m_from, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

double PythonSide::Run()
{
    if (!Ok() || ::write(m_to, "\n", 1) != 1)
        return -1;
    std::string line;
    if (!ReadLine(line))
        return -1;
    return std::strtod(line.c_str(), nullptr);
}

} // namespace benchcmp
