// A sound server of the test's own: the test script's server (scripts/start-sound.sh) started in
// a private runtime folder, so that a test can end it and start it again while other tests go
// on using the shared one. Point the program at it with PULSE_SERVER=Address().
#pragma once

#include <cstdlib>
#include <filesystem>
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
        if (!m_dir.empty())
            Run("pulseaudio --kill");
        for (int i = 0; i < 100 && IsRunning(); ++i)
            ::usleep(50000);
    }
    bool IsRunning() { return !m_dir.empty() && Run("pulseaudio --check") == 0; }
    std::string Address() const { return "unix:" + m_dir + "/pulse/native"; }

private:
    int Run(const std::string& command)
    {
        return std::system(("XDG_RUNTIME_DIR='" + m_dir + "' " + command + " >/dev/null 2>&1").c_str());
    }

    std::string m_dir;
};
