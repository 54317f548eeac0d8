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

// A document opened through a link (the link in one folder, the file in another) is saved
// into the file the link leads to; the link stays a link.
TEST(AtomicFile, SavingThroughALinkUpdatesItsTarget)
{
    ScratchFolder folder;
    ASSERT_EQ(::mkdir((folder / "real").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((folder / "links").c_str(), 0700), 0);
    const std::string target = folder / "real/doc.pvx";
    ASSERT_TRUE(WriteFileAtomically(target, "old", 0600));
    ASSERT_EQ(::symlink("../real/doc.pvx", (folder / "links/relative.pvx").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "links/relative.pvx").c_str(), (folder / "links/chain.pvx").c_str()), 0);

    for (const char* link : {"links/relative.pvx", "links/chain.pvx"}) {
        SCOPED_TRACE(link);
        const std::string content = std::string("new through ") + link;
        ASSERT_TRUE(WriteFileAtomically(folder / link, content));
        EXPECT_TRUE(std::filesystem::is_symlink(folder / link));
        EXPECT_EQ(ScratchFolder::ReadFile(target), content);
        EXPECT_EQ(ModeOf(target), 0600u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "real"), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "links"), {}), 2);

    // A link to a file not yet there creates it; a loop of links is refused.
    ASSERT_EQ(::symlink("../real/later.pvx", (folder / "links/later.pvx").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(folder / "links/later.pvx", "later"));
    EXPECT_EQ(ScratchFolder::ReadFile(folder / "real/later.pvx"), "later");
    ASSERT_EQ(::symlink("loop-b.pvx", (folder / "links/loop-a.pvx").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a.pvx", (folder / "links/loop-b.pvx").c_str()), 0);
    EXPECT_FALSE(WriteFileAtomically(folder / "links/loop-a.pvx", "x"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "links/loop-a.pvx"));
}

} // namespace
