// Helpers shared by the sound tests: a private temporary folder, running the outside tools
// (sox, soxi, Debian's python3) and reading files.
#pragma once

#include "platform/system/testsupport/RunCommand.h"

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
    return RunPythonOracle(script, {path, framesOut}, ErrorOutput::Merged).output;
}

} // namespace wavetest
