// A sound server of the test's own: the test script's server (scripts/start-sound.sh) started in
// a private runtime folder, so that a test can end it, stall it and start it again while other
// tests go on using the shared one. Point the program at it with PULSE_SERVER=Address().
// SilentSoundServer is a socket that takes connections and never answers.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include "platform/system/testsupport/RunCommand.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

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
    // Kills the server, stalled or not, with no chance to tidy up (SIGKILL).
    void Kill()
    {
        const pid_t pid = Pid();
        Signal(SIGKILL);
        for (int i = 0; i < 100 && pid > 0 && ::kill(pid, 0) == 0; ++i)
            ::usleep(50000);
    }

    // What `pactl <arguments>` says about this server.
    std::string Pactl(const std::vector<std::string>& arguments) const { return RunPactl(arguments).output; }
    // Adds a source that sends a steady 440 Hz tone and records from it from now on. It hands
    // its sound over some two seconds at a time, whatever a client asks for.
    bool AddSineSource()
    {
        return RunPactl({"load-module", "module-sine-source", "source_name=sine", "frequency=440"}).status == 0 &&
               UseSource("sine");
    }
    // Records from `name` from now on ("nullsrc" is the silent source that every server has).
    bool UseSource(const std::string& name) { return RunPactl({"set-default-source", name}).status == 0; }
    // The streams the server plays now, the ones it records, and the lines of its clients'
    // descriptions that hold `text`.
    int SinkInputs() const { return Lines(Pactl({"list", "short", "sink-inputs"})); }
    int SourceOutputs() const { return Lines(Pactl({"list", "short", "source-outputs"})); }
    int ClientLinesWith(const std::string& text) const
    {
        const std::string list = Pactl({"list", "clients"});
        int count = 0;
        for (size_t at = list.find(text); at != std::string::npos; at = list.find(text, at + 1))
            ++count;
        return count;
    }

private:
    CommandResult RunPactl(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> argv{"env", "LC_ALL=C", "PULSE_SERVER=" + Address(), "pactl"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunCommand(argv, ErrorOutput::Discarded);
    }
    static int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }
    pid_t Pid() const
    {
        pid_t pid = 0;
        return !m_dir.empty() && (std::ifstream(m_dir + "/pulse/pid") >> pid) ? pid : 0;
    }
    void Signal(int signal)
    {
        if (const pid_t pid = Pid(); pid > 0)
            ::kill(pid, signal);
    }
    int Run(const std::string& command)
    {
        return std::system(("XDG_RUNTIME_DIR='" + m_dir + "' " + command + " >/dev/null 2>&1").c_str());
    }

    std::string m_dir;
};

class SilentSoundServer {
public:
    SilentSoundServer()
    {
        std::string dir = (std::filesystem::temp_directory_path() / "pvx-silent.XXXXXX").string();
        if (!::mkdtemp(dir.data()))
            return;
        m_dir = dir;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = m_dir + "/native";
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (m_socket >= 0 && (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || ::listen(m_socket, 64) < 0)) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~SilentSoundServer()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    SilentSoundServer(const SilentSoundServer&) = delete;
    SilentSoundServer& operator=(const SilentSoundServer&) = delete;

    bool IsListening() const { return m_socket >= 0; }
    std::string Address() const { return "unix:" + m_dir + "/native"; }

private:
    std::string m_dir;
    int m_socket = -1;
};
