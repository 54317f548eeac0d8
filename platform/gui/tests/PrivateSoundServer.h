// A sound server of the test's own: the test script's server (scripts/start-sound.sh) started in
// a private runtime folder, so that a test can end it and start it again while other tests go
// on using the shared one. Point the program at it with PULSE_SERVER=Address().
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class PrivateSoundServer {
public:
    PrivateSoundServer()
    {
        std::string dir = (std::filesystem::temp_directory_path() / "pvx-sound.XXXXXX").string();
        if (::mkdtemp(dir.data()))
            m_dir = dir;
    }
    ~PrivateSoundServer()
    {
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool Start() { return !m_dir.empty() && Run(std::string("'") + PVX_SOURCE_DIR + "/scripts/start-sound.sh'") == 0 && IsRunning(); }
    // Ends the server at once, as a crash or a logout would; its clients see the connection go.
    void Stop()
    {
        Resume(); // a stalled server cannot end
        if (!m_dir.empty())
            Run("pulseaudio --kill");
        for (int i = 0; i < 100 && IsRunning(); ++i)
            ::usleep(50000);
    }
    bool IsRunning() { return !m_dir.empty() && Run("pulseaudio --check") == 0; }
    std::string Address() const { return "unix:" + m_dir + "/pulse/native"; }

    // Holds the server still, as a machine under load can: it takes requests and answers none
    // until Resume.
    void Stall() { Signal(SIGSTOP); }
    void Resume() { Signal(SIGCONT); }

    // What `pactl <arguments>` says about this server.
    std::string Pactl(const std::string& arguments) const
    {
        std::string out;
        if (FILE* pipe = ::popen(("LC_ALL=C PULSE_SERVER='" + Address() + "' pactl " + arguments + " 2>/dev/null").c_str(), "r")) {
            char chunk[4096];
            for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
                out.append(chunk, n);
            ::pclose(pipe);
        }
        return out;
    }
    // The streams the server plays now.
    int SinkInputs() const
    {
        const std::string list = Pactl("list short sink-inputs");
        return static_cast<int>(std::count(list.begin(), list.end(), '\n'));
    }

private:
    void Signal(int signal)
    {
        pid_t pid = 0;
        if (!m_dir.empty() && (std::ifstream(m_dir + "/pulse/pid") >> pid) && pid > 0)
            ::kill(pid, signal);
    }
    int Run(const std::string& command)
    {
        return std::system(("XDG_RUNTIME_DIR='" + m_dir + "' " + command + " >/dev/null 2>&1").c_str());
    }

    std::string m_dir;
};
