// Shared helpers of the colour library's tests: real profiles on the machine, temporary
// folders, profile bytes, and colour differences measured through Little CMS.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace colortest {

// Path of a profile shipped by a Debian package, or empty when it is not installed.
std::string SystemProfile(const std::string& path);

#define REQUIRE_PROFILE(var, path)                                     \
    const std::string var = colortest::SystemProfile(path);            \
    if (var.empty())                                                   \
        GTEST_SKIP() << path << " is not installed";

std::vector<uint8_t> ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A private temporary folder, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

uint32_t BE32(const std::vector<uint8_t>& b, size_t at);
void PutBE32(std::vector<uint8_t>& b, size_t at, uint32_t v);

// CIEDE2000 difference of two Lab colours.
double DeltaE2000(const cmsCIELab& a, const cmsCIELab& b);

// Statistics of a set of colour differences.
struct DeltaStats {
    double mean = 0, p99 = 0, max = 0;
};
DeltaStats Stats(std::vector<double> values);

// Lab of device values of a profile (16 bits, relative colorimetric), through Little CMS.
class LabMeter {
public:
    explicit LabMeter(cmsHPROFILE profile);
    ~LabMeter();
    cmsCIELab Measure(const uint16_t* device) const;
    int Channels() const { return m_channels; }

private:
    cmsHTRANSFORM m_transform = nullptr;
    int m_channels = 3;
};

// Pixels of a photo-like picture (ImageMagick's plasma fractal, fixed seed), 16-bit RGB.
// Empty when ImageMagick is not available.
std::vector<uint16_t> PlasmaPicture(int size);

cmsUInt32Number Lcms16Format(cmsHPROFILE profile);

} // namespace colortest
