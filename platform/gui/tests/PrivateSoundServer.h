// A sound server of the test's own: the test script's server (scripts/start-sound.sh) started in
// a private runtime folder, so that a test can end it, stall it and start it again while other
// tests go on using the shared one. Point the program at it with PULSE_SERVER=Address().
// SilentSoundServer is a socket that takes connections and never answers; SlowingSoundProxy
// stands in front of a real server and can make it answer late, then not at all.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "platform/system/testsupport/RunCommand.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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
    std::string Address() const { return "unix:" + SocketPath(); }
    std::string SocketPath() const { return m_dir + "/pulse/native"; }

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

// A listening socket in a private folder of its own.
class ListeningSocket {
public:
    explicit ListeningSocket(const char* prefix)
    {
        std::string dir = (std::filesystem::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
        if (!::mkdtemp(dir.data()))
            return;
        m_dir = dir;
        const sockaddr_un address = Unix(m_dir + "/native");
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (m_socket >= 0 && (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 || ::listen(m_socket, 64) < 0)) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~ListeningSocket()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    bool IsListening() const { return m_socket >= 0; }
    std::string Address() const { return "unix:" + m_dir + "/native"; }
    int Socket() const { return m_socket; }

    static sockaddr_un Unix(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }

private:
    std::string m_dir;
    int m_socket = -1;
};

class SilentSoundServer : public ListeningSocket {
public:
    SilentSoundServer() : ListeningSocket("pvx-silent") {}
};

// Passes every connection on to the server at `serverPath` until HoldRequests: from then on
// the client's first requests reach the server only after `delay`, and none after them ever
// do, while everything the server says still reaches the client. Libpulse's shared memory
// must be off for the client (PULSE_CLIENTCONFIG naming a file that says enable-shm = no):
// the file handles it passes next to its bytes do not go through here.
class SlowingSoundProxy : public ListeningSocket {
public:
    explicit SlowingSoundProxy(std::string serverPath) : ListeningSocket("pvx-proxy"), m_server(std::move(serverPath))
    {
        if (IsListening())
            m_thread = std::thread([this] { Run(); });
    }
    ~SlowingSoundProxy()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const Pair& p : m_pairs)
            ::close(p.client), ::close(p.server);
    }

    void HoldRequests(std::chrono::milliseconds delay)
    {
        m_delay = delay;
        m_holding = true;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Pair {
        int client;
        int server;
        std::string held;
        Clock::time_point since{};
        bool released = false; // the held requests went on; nothing more does
    };

    static void Send(int fd, const char* data, size_t n)
    {
        while (n > 0) {
            const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            data += sent;
            n -= static_cast<size_t>(sent);
        }
    }

    void Accept()
    {
        const int client = ::accept(Socket(), nullptr, nullptr);
        if (client < 0)
            return;
        const sockaddr_un address = Unix(m_server);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        m_pairs.push_back({client, server, {}, {}, false});
    }

    // False once either side has closed.
    bool FromClient(Pair& p)
    {
        char buffer[65536];
        const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        if (!m_holding)
            Send(p.server, buffer, static_cast<size_t>(n));
        else if (!p.released) {
            if (p.held.empty())
                p.since = Clock::now();
            p.held.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    bool FromServer(Pair& p)
    {
        char buffer[65536];
        const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        Send(p.client, buffer, static_cast<size_t>(n));
        return true;
    }

    void Run()
    {
        while (!m_done) {
            std::vector<pollfd> fds{{Socket(), POLLIN, 0}};
            for (const Pair& p : m_pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 5) < 0)
                continue;
            if (fds[0].revents & POLLIN)
                Accept();
            for (size_t i = 0; i < m_pairs.size() && 2 * i + 2 < fds.size(); ++i) {
                Pair& p = m_pairs[i];
                bool open = true;
                if (fds[2 * i + 1].revents & (POLLIN | POLLHUP | POLLERR))
                    open = FromClient(p);
                if (open && (fds[2 * i + 2].revents & (POLLIN | POLLHUP | POLLERR)))
                    open = FromServer(p);
                if (open && !p.held.empty() && !p.released && Clock::now() - p.since >= m_delay.load()) {
                    Send(p.server, p.held.data(), p.held.size());
                    p.released = true;
                }
                if (!open) {
                    ::close(p.client);
                    ::close(p.server);
                    p.client = p.server = -1;
                }
            }
            m_pairs.erase(std::remove_if(m_pairs.begin(), m_pairs.end(), [](const Pair& p) { return p.client < 0; }), m_pairs.end());
        }
    }

    std::string m_server;
    std::vector<Pair> m_pairs; // the proxy's thread only
    std::atomic<bool> m_holding{false};
    std::atomic<std::chrono::milliseconds> m_delay{std::chrono::milliseconds(0)};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};
