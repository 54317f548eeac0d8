// Profiles written to disk: the mode a file ends up with, and the process state left alone.
#include "colorlib/VCMLDSC2.h"
#include "ColorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// Cleared by the test just before the library runs and read back with exchange, so only umask
// calls made during the writing are counted.
std::atomic<int> g_umaskCalls{0};

} // namespace

// Counts every change of the process umask made while the test runs (the library included):
// a umask changed for a moment gives files that other threads create meanwhile a wrong mode.
extern "C" __attribute__((visibility("default"))) mode_t umask(mode_t mask)
{
    using Real = mode_t (*)(mode_t);
    // RTLD_NEXT finds the umask the process would have reached without this definition; the static
    // looks it up once, on the first call.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "umask"));
    ++g_umaskCalls;
    return real(mask);
}

namespace {

constexpr uint32_t Sig(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

// Header of a new monitor-class RGB profile with an XYZ PCS, used by every writing test here.
const VICCNewHeader kMonitor{Sig("mntr"), Sig("MSFT"), Sig("mdl1"), Sig("mfr1"), Sig("RGB "), Sig("XYZ ")};

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    // Only the permission bits are kept, the file type stripped; a missing file yields the
    // all-ones mode, which matches none of the expected modes.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

struct ModeCase {
    const char* what;
    mode_t previous; // 0: no file before
    mode_t expected;
};

// Lets gtest print a case by its label instead of a byte dump of the struct.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.what;
}

class WrittenProfileMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WrittenProfileMode, FollowsTheUmaskOrTheOldFileWithoutChangingTheUmask)
{
    const ModeCase& c = GetParam();
    colortest::TempDir dir;
    const std::string path = dir.File("made.icc");
    // An existing file gets old content and the case's mode, which the written profile must carry
    // over.
    if (c.previous) {
        ASSERT_TRUE(colortest::WriteFile(path, {'o', 'l', 'd'}));
        ASSERT_EQ(::chmod(path.c_str(), c.previous), 0);
    }
    // Set before the counter is cleared and restored after the exchange, so neither of the test's
    // own calls is counted; a new file is expected to get 0666 masked by 027, that is 0640.
    const mode_t before = ::umask(027);
    g_umaskCalls = 0;
    ASSERT_EQ(VICCCreate(path.c_str(), &kMonitor), 0);
    ASSERT_EQ(VICCSetProfileDescription("Mode test"), 0);
    const int result = VICCEnd();
    const int calls = g_umaskCalls.exchange(0);
    ::umask(before);

    ASSERT_EQ(result, 0);
    EXPECT_EQ(calls, 0) << "the process umask was changed while writing";
    EXPECT_EQ(ModeOf(path), c.expected) << std::oct << ModeOf(path);
    // The old three bytes must be gone, showing the path was really rewritten.
    EXPECT_NE(colortest::ReadFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WrittenProfileMode,
                         ::testing::Values(ModeCase{"New", 0, 0640}, ModeCase{"PrivateKept", 0600, 0600},
                                           ModeCase{"SharedKept", 0664, 0664}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace

namespace {

TEST(WrittenProfileLink, ReplacesTheLinkedProfileAndKeepsTheLink)
{
    colortest::TempDir dir;
    const std::string real = dir.File("real.icc");
    const std::string link = dir.File("link.icc");
    ASSERT_TRUE(colortest::WriteFile(real, {'o', 'l', 'd'}));
    // A relative target resolves against the link's own directory.
    ASSERT_EQ(::symlink("real.icc", link.c_str()), 0); // relative, as users make them

    ASSERT_EQ(VICCCreate(link.c_str(), &kMonitor), 0);
    ASSERT_EQ(VICCSetProfileDescription("Link test"), 0);
    ASSERT_EQ(VICCEnd(), 0);

    struct stat st{};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    const std::vector<uint8_t> written = colortest::ReadFile(real);
    EXPECT_GT(written.size(), 128u) << "the linked profile kept its old bytes";
    EXPECT_EQ(colortest::ReadFile(link), written);
    // The backup is made beside the link's target, under the target's name, and holds the bytes
    // the target had before.
    EXPECT_EQ(colortest::ReadFile(real + ".bak"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST(WrittenProfileLink, ALinkLeadingNowhereIsRefusedAndLeftAlone)
{
    colortest::TempDir dir;
    const std::string link = dir.File("dangling.icc");
    // The target's directory does not exist, so the write must fail and leave the link itself
    // untouched.
    ASSERT_EQ(::symlink("missing/real.icc", link.c_str()), 0);

    ASSERT_EQ(VICCCreate(link.c_str(), &kMonitor), 0);
    EXPECT_NE(VICCEnd(), 0);
    VICCCreate(nullptr, &kMonitor); // the refused profile stays open for another try; drop it
    VICCEnd();

    struct stat st{};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

} // namespace
