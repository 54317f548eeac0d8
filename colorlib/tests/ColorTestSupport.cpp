/*
 * Helpers for the colour tests: reading and writing whole files, a temporary directory deleted
 * with its contents when it goes out of scope, and big-endian words inside profile bytes. Little
 * CMS measures Lab values, and Stats summarises Delta E 2000 lists. PlasmaPicture runs
 * ImageMagick's convert in a child process inside its own TempDir and turns the raw output into
 * 16-bit RGB samples.
 */
#include "ColorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace colortest {

// An empty string stands for a missing file.
std::string SystemProfile(const std::string& path)
{
    return std::filesystem::exists(path) ? path : std::string();
}

// A file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// mkdtemp fills in the XXXXXX in place. On failure m_path stays empty, and the destructor then
// removes nothing.
TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "vcmtest.XXXXXX").string();
    if (::mkdtemp(templ.data()))
        m_path = templ;
}

TempDir::~TempDir()
{
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

// For example, bytes 00 00 0C 48 give 3144; at + 3 must lie inside b.
uint32_t BE32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

void PutBE32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

double DeltaE2000(const cmsCIELab& a, const cmsCIELab& b) { return cmsCIE2000DeltaE(&a, &b, 1, 1, 1); }

DeltaStats Stats(std::vector<double> values)
{
    DeltaStats s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += v;
    s.mean = sum / double(values.size());
    // The 99th percentile takes index floor(0.99 n), kept below n: 1000 values give index 990, and
    // 50 values give index 49, the largest.
    s.p99 = values[std::min(values.size() - 1, size_t(double(values.size()) * 0.99))];
    s.max = values.back();
    return s;
}

cmsUInt32Number Lcms16Format(cmsHPROFILE profile)
{
    const cmsColorSpaceSignature cs = cmsGetColorSpace(profile);
    const int channels = cmsChannelsOf(cs);
    return COLORSPACE_SH(_cmsLCMScolorSpace(cs)) | CHANNELS_SH(channels) | BYTES_SH(2);
}

// Converts device values to D50 Lab doubles with relative colorimetric intent. No optimisation or
// cache is used, so every sample goes through the full pipeline. If creation fails, Measure
// returns a zero Lab.
LabMeter::LabMeter(cmsHPROFILE profile)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    m_channels = int(cmsChannelsOf(cmsGetColorSpace(profile)));
    m_transform = cmsCreateTransform(profile, Lcms16Format(profile), lab, TYPE_Lab_DBL,
                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    cmsCloseProfile(lab);
}

LabMeter::~LabMeter()
{
    if (m_transform)
        cmsDeleteTransform(m_transform);
}

cmsCIELab LabMeter::Measure(const uint16_t* device) const
{
    cmsCIELab lab{};
    if (m_transform)
        cmsDoTransform(m_transform, device, &lab, 1);
    return lab;
}

std::vector<uint16_t> PlasmaPicture(int size)
{
    TempDir dir;
    const std::string out = dir.File("plasma.rgb");
    const std::string geometry = std::to_string(size) + "x" + std::to_string(size);
    const pid_t pid = ::fork();
    // The fixed seed makes the picture the same on every run. _exit(127) ends a child whose exec
    // failed without running the parent's cleanup.
    if (pid == 0) {
        ::execlp("convert", "convert", "-seed", "1", "-size", geometry.c_str(), "plasma:fractal",
                 "-depth", "16", "-endian", "LSB", ("rgb:" + out).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const std::vector<uint8_t> bytes = ReadFile(out);
    // There are three 16-bit channels per pixel, so size 64 needs 24576 bytes. Any other length,
    // like any failure above, gives an empty result.
    if (bytes.size() != size_t(size) * size_t(size) * 6)
        return {};
    std::vector<uint16_t> pixels(bytes.size() / 2);
    // Samples are little-endian, as -endian LSB requested.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return pixels;
}

} // namespace colortest
