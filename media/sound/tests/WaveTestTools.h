// Helpers shared by the sound tests: a private temporary folder, running the outside tools
// (sox, soxi, Debian's python3) and reading files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wavetest {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvx-wave.XXXXXX").string();
        if (char* p = mkdtemp(pattern.data()))
            m_path = p;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Runs a shell command (arguments are our own, never outside text) and returns its output;
// *status gets the exit status.
inline std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int rc = pclose(p);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What Python's wave module sees in a file: "channels sampwidth rate frames" and the frames
// written to `framesOut`. Empty when it refuses the file.
inline std::string PythonWaveInfo(const std::string& path, const std::string& framesOut)
{
    const std::string script =
        "import sys, wave\n"
        "w = wave.open(sys.argv[1], 'rb')\n"
        "open(sys.argv[2], 'wb').write(w.readframes(w.getnframes()))\n"
        "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n";
    return Shell("/usr/bin/python3 -c \"" + script + "\" '" + path + "' '" + framesOut + "' 2>&1");
}

} // namespace wavetest
