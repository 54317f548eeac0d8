// Test helper: a private scratch folder (mkdtemp) that is also the user's data folder of
// the test, so the raw development's temporary files land in it; removed at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace camtest {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "camlib.XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            m_path = made;
        ::setenv("XDG_DATA_HOME", (m_path + "/data").c_str(), 1);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string TempFolder() const { return m_path + "/data/Pelora/Develib2/Temp/"; }

private:
    std::string m_path;
};

} // namespace camtest
