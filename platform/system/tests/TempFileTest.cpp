#include "platform/system/TempFile.h"

#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TempFileTest : public ::testing::Test {
protected:
    ScratchFolder tmp;
    ScopedEnv tmpEnv{"TMPDIR", tmp.Path() + "/"};
};

TEST_F(TempFileTest, FilesCarryTheirPrefixAndAreNewPrivateAndUnique)
{
    EXPECT_EQ(GetTempFolder(), tmp.Path());
    for (std::string_view prefix : {kTempPrefixRaw, kTempPrefixExport, kTempPrefixMail}) {
        auto a = CreateTempFile(prefix);
        auto b = CreateTempFile(prefix);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->path, b->path);
        EXPECT_EQ(a->path.rfind(tmp.Path() + "/" + std::string(prefix), 0), 0u) << a->path;
        EXPECT_TRUE(a->path.ends_with(".tmp"));
        struct stat st{};
        ASSERT_EQ(::fstat(a->fd, &st), 0);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(::write(a->fd, "x", 1), 1);
        ::close(a->fd);
        ::close(b->fd);
    }
}

TEST_F(TempFileTest, AFolderCanBeGivenAndAMissingOneFails)
{
    auto name = CreateTempFileName(kTempPrefixExport, tmp.Path());
    ASSERT_TRUE(name);
    EXPECT_EQ(::access(name->c_str(), F_OK), 0);
    EXPECT_FALSE(CreateTempFileName(kTempPrefixExport, tmp / "missing"));
}

TEST_F(TempFileTest, PrivateFoldersAreTheUsersAlone)
{
    auto folder = CreatePrivateTempFolder("help");
    ASSERT_TRUE(folder);
    struct stat st{};
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto fixed = GetUserPrivateTempFolder();
    ASSERT_TRUE(fixed);
    EXPECT_EQ(*fixed, tmp.Path() + "/Pelora-" + std::to_string(::getuid()));
    ASSERT_EQ(::chmod(fixed->c_str(), 0755), 0);
    ASSERT_EQ(GetUserPrivateTempFolder(), fixed); // loosened modes are tightened again
    ASSERT_EQ(::stat(fixed->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFileTest, APlantedLinkOrFileIsNotTakenForThePrivateFolder)
{
    const std::string name = tmp.Path() + "/Pelora-" + std::to_string(::getuid());
    ASSERT_EQ(::mkdir((tmp / "elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((tmp / "elsewhere").c_str(), name.c_str()), 0);
    EXPECT_FALSE(GetUserPrivateTempFolder());
    ASSERT_EQ(::unlink(name.c_str()), 0);
    ScratchFolder::WriteFile(name, "x");
    EXPECT_FALSE(GetUserPrivateTempFolder());
}

TEST(TempFolder, DefaultsToTmpWhenTmpdirIsUnsetOrRelative)
{
    ScopedEnv relative("TMPDIR", "relative/dir");
    EXPECT_EQ(GetTempFolder(), "/tmp");
}

} // namespace
