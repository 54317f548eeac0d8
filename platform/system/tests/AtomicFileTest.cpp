#include "platform/system/AtomicFile.h"

#include "platform/system/tests/ScratchFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(AtomicFile, ReplacesContentKeepingTheTargetsPermissions)
{
    ScratchFolder folder;
    const std::string path = folder / "doc.pvx";
    ASSERT_TRUE(WriteFileAtomically(path, "first", 0640));
    EXPECT_EQ(ModeOf(path), 0640u);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    ASSERT_TRUE(WriteFileAtomically(path, std::string("second\0bytes", 12)));
    EXPECT_EQ(ScratchFolder::ReadFile(path), std::string("second\0bytes", 12));
    EXPECT_EQ(ModeOf(path), 0604u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(AtomicFile, AFailedSaveLeavesNothingBehind)
{
    ScratchFolder folder;
    ASSERT_EQ(::mkdir((folder / "dir").c_str(), 0700), 0);
    EXPECT_FALSE(WriteFileAtomically(folder / "dir", "x"));
    EXPECT_FALSE(WriteFileAtomically(folder / "missing/file", "x"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

} // namespace
