/*
 * Makes and removes the scratch folders the media tests run in, reads and writes whole files, and
 * reads the 8-bit PNM pictures the outside tools produce. ScratchDir points TMPDIR at its folder
 * for its lifetime and puts the old value back before deleting it.
 */
#include "media/testsupport/MediaTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace mediatest {

ScratchDir::ScratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    // Whether TMPDIR was set at all is kept apart from its value, so the destructor can unset it
    // rather than leave it empty.
    m_hadTmp = tmp != nullptr;
    if (tmp)
        m_oldTmp = tmp;
    // Only an absolute TMPDIR is used; an empty or relative one falls back to /tmp.
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/pvx-media-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
    setenv("TMPDIR", m_path.c_str(), 1);
}

ScratchDir::~ScratchDir()
{
    if (m_hadTmp)
        setenv("TMPDIR", m_oldTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool ReadPnm(const std::string& path, Pnm& out)
{
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
    std::istringstream in(head);
    std::string magic;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    if ((magic != "P5" && magic != "P6") || maxval != 255)
        return false;
    out.channels = magic == "P6" ? 3 : 1;
    // The single whitespace byte after maxval is skipped: "P6\n4 2\n255\n" leaves tellg at 10, so
    // samples start at 11, and 4*2*3 = 24 samples need at least 35 bytes.
    const size_t offset = static_cast<size_t>(in.tellg()) + 1;
    const size_t n = static_cast<size_t>(out.width) * out.height * out.channels;
    if (bytes.size() < offset + n)
        return false;
    out.samples.assign(bytes.begin() + offset, bytes.begin() + offset + n);
    return true;
}

} // namespace mediatest
