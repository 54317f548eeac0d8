// The version the shared utilities report, against the kernel's own release text.
#include "media/util/OsVersion.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// Expects the platform to be reported as NT, with major and minor parsed from the leading
// "major.minor" of the kernel release text.
TEST(OsVersion, TheNtFamilyWithTheKernelsVersion)
{
    std::ifstream release("/proc/sys/kernel/osrelease");
    std::string text;
    ASSERT_TRUE(std::getline(release, text));
    unsigned expectedMajor = 0, expectedMinor = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%u.%u", &expectedMajor, &expectedMinor), 2) << text;

    // Sentinels of 99 show that GetOsVersion writes both outputs.
    DWORD major = 99, minor = 99;
    EXPECT_EQ(GetOsVersion(&major, &minor), VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(major, expectedMajor);
    EXPECT_EQ(minor, expectedMinor);
    // Null output pointers are accepted.
    EXPECT_EQ(GetOsVersion(nullptr, nullptr), VER_PLATFORM_WIN32_NT);
}

} // namespace
