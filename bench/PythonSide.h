// A reference side in Python (Debian's /usr/bin/python3, where Pillow and NumPy live): one
// worker process runs its set-up once, then times one run of the work each time it is asked,
// on its own clock, so that neither the interpreter's start nor the pipe is in the figure.
#pragma once

#include <string>
#include <sys/types.h>

namespace benchcmp {

class PythonSide {
public:
    // setup: statements run once; work: one statement (or several joined with ';') timed per run.
    PythonSide(const std::string& setup, const std::string& work);
    ~PythonSide();
    PythonSide(const PythonSide&) = delete;
    PythonSide& operator=(const PythonSide&) = delete;

    bool Ok() const { return m_pid > 0 && m_ready; }
    // Seconds one run took; negative when the worker failed.
    double Run();

private:
    bool ReadLine(std::string& line);

    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
    bool m_ready = false;
    std::string m_pending;
};

} // namespace benchcmp
