// Helpers shared by the media tests: private temporary folders and reading the files the
// outside tools write (platform/system/testsupport/RunCommand.h runs them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mediatest {

// A fresh folder under $TMPDIR (or /tmp), removed with its contents when the object goes.
// TMPDIR is pointed at it while it lives, so temporary-file storage lands inside.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    std::string m_oldTmp;
    bool m_hadTmp = false;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const void* data, size_t size);

// A PNM (P5 or P6) file's size and samples.
struct Pnm {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> samples; // top row first, RGB or grey
};
bool ReadPnm(const std::string& path, Pnm& out);

} // namespace mediatest
