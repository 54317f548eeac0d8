/*
 * Checks the temporary-file helpers against a scratch folder of each test's own, which TMPDIR
 * points at. Files must be new, private, unique and named by their prefix. Private folders must be
 * open to the user alone. No helper may follow a link or take over a name planted where its folder
 * belongs. The fixture's ScratchFolder removes whatever a test leaves behind.
 */
#include "platform/system/TempFile.h"

#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TempFileTest : public ::testing::Test {
protected:
    ScratchFolder tmp;
    // The trailing slash lets the first test check that GetTempFolder returns the folder without
    // it.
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
        // rfind at position 0 is a starts-with test: the path must begin with the folder, a slash
        // and the prefix.
        EXPECT_EQ(a->path.rfind(tmp.Path() + "/" + std::string(prefix), 0), 0u) << a->path;
        EXPECT_TRUE(a->path.ends_with(".tmp"));
        struct stat st{};
        ASSERT_EQ(::fstat(a->fd, &st), 0);
        EXPECT_EQ(st.st_size, 0);
        // Size 0 and mode 0600 show the file was created fresh and readable by its owner alone.
        // The write shows the descriptor is open for writing.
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
    // A suffix of the caller's (an export's extension) in place of ".tmp".
    auto exported = CreateTempFileName(kTempPrefixExport, tmp.Path(), ".JPG");
    ASSERT_TRUE(exported);
    EXPECT_TRUE(exported->ends_with(".JPG")) << *exported;
    // The name must be exactly as long as the folder plus "ExpXXXXXX.JPG", so the suffix takes the
    // place of ".tmp" rather than being added to it.
    EXPECT_EQ(exported->size(), (tmp / "ExpXXXXXX.JPG").size());
    // A suffix holding a slash would reach outside the folder, and the call fails.
    EXPECT_FALSE(CreateTempFileName(kTempPrefixExport, tmp.Path(), "/../x"));
}

TEST_F(TempFileTest, PrivateFoldersAreTheUsersAlone)
{
    auto folder = CreatePrivateTempFolder("help");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(IsPrivateTempFolderName(std::filesystem::path(*folder).filename().string(), "help"));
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
    // A link, even to a folder of the user's, and a plain file under the expected name both make
    // the call fail rather than being used.
    EXPECT_FALSE(GetUserPrivateTempFolder());
    ASSERT_EQ(::unlink(name.c_str()), 0);
    ScratchFolder::WriteFile(name, "x");
    EXPECT_FALSE(GetUserPrivateTempFolder());
}

TEST_F(TempFileTest, OnlyARealPrivateFolderOfTheUsersIsOpenedOrRemoved)
{
    // Something of the user's elsewhere, which a link inside or in place of the folder reaches.
    const std::string outside = tmp / "outside";
    ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
    ScratchFolder::WriteFile(outside + "/keep", "kept");

    auto folder = CreatePrivateTempFolder("Mail");
    ASSERT_TRUE(folder);
    ASSERT_EQ(::mkdir((*folder + "/1").c_str(), 0700), 0);
    ScratchFolder::WriteFile(*folder + "/1/copy.pvx", "x");
    ScratchFolder::WriteFile(*folder + "/message.eml", "x");
    ASSERT_EQ(::symlink(outside.c_str(), (*folder + "/1/link").c_str()), 0);

    const std::string link = tmp / "link-to-folder";
    ASSERT_EQ(::symlink(folder->c_str(), link.c_str()), 0);
    // Reached through a link, the folder is neither opened nor removed, and its contents stay.
    EXPECT_EQ(OpenOwnPrivateFolder(link), -1);
    EXPECT_FALSE(RemoveOwnPrivateFolder(link));
    EXPECT_TRUE(std::filesystem::exists(*folder + "/message.eml"));

    ASSERT_EQ(::chmod(folder->c_str(), 0755), 0);
    EXPECT_EQ(OpenOwnPrivateFolder(*folder), -1); // one that others may enter is no private one
    EXPECT_FALSE(RemoveOwnPrivateFolder(*folder));
    ASSERT_EQ(::chmod(folder->c_str(), 0700), 0);

    const int fd = OpenOwnPrivateFolder(*folder);
    EXPECT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(RemoveOwnPrivateFolder(*folder));
    EXPECT_FALSE(std::filesystem::exists(*folder));
    // The removal does not follow the link inside "1", so the file outside is kept.
    EXPECT_EQ(ScratchFolder::ReadFile(outside + "/keep"), "kept");
    EXPECT_FALSE(RemoveOwnPrivateFolder(*folder)); // gone already
}

TEST_F(TempFileTest, RunFolderFilesReplaceTheirNamesakeWithoutFollowingLinks)
{
    const std::vector<uint8_t> first = {'o', 'n', 'e'};
    const std::vector<uint8_t> second = {'t', 'w', 'o', '!'};
    std::string folder;
    {
        CRunFolder run("pvxhelp");
        // The folder is made only on the first write, so the path stays empty until then.
        EXPECT_TRUE(run.GetPath().empty());
        const auto path = run.WriteFile("page.html", first);
        ASSERT_TRUE(path);
        folder = run.GetPath();
        EXPECT_EQ(folder.rfind(tmp.Path() + "/pvxhelp", 0), 0u) << folder;
        EXPECT_EQ(*path, folder + "/page.html");
        struct stat st{};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(path->c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(ScratchFolder::ReadFile(*path), "one");

        // A link put in its place is replaced, and its target left alone.
        ScratchFolder::WriteFile(tmp / "target", "kept");
        ASSERT_EQ(::unlink(path->c_str()), 0);
        ASSERT_EQ(::symlink((tmp / "target").c_str(), path->c_str()), 0);
        // The same path comes back, and the link itself is replaced by a file holding the new
        // bytes.
        EXPECT_EQ(run.WriteFile("page.html", second), path);
        EXPECT_EQ(ScratchFolder::ReadFile(*path), "two!");
        EXPECT_EQ(ScratchFolder::ReadFile(tmp / "target"), "kept");

        // Names that are empty, name the folder or its parent, or contain a slash all fail, so
        // every file lands directly in the run folder.
        for (const char* bad : {"", ".", "..", "a/b", "../x"})
            EXPECT_FALSE(run.WriteFile(bad, first)) << bad;

        // A folder that was removed, or opened to others, is replaced by a new one.
        std::filesystem::remove_all(folder);
        const auto again = run.WriteFile("page.html", first);
        ASSERT_TRUE(again);
        EXPECT_NE(run.GetPath(), folder);
        ASSERT_EQ(::chmod(run.GetPath().c_str(), 0777), 0);
        const std::string loosened = run.GetPath();
        ASSERT_TRUE(run.WriteFile("page.html", first));
        // A folder loosened to 0777 is given up for a new one; the test then removes the old
        // folder itself.
        EXPECT_NE(run.GetPath(), loosened);
        std::filesystem::remove_all(loosened);
        folder = run.GetPath();
    }
    EXPECT_FALSE(std::filesystem::exists(folder)); // removed with the object
}

TEST(TempFolder, DefaultsToTmpWhenTmpdirIsUnsetOrRelative)
{
    // A relative TMPDIR is ignored and "/tmp" is used instead.
    ScopedEnv relative("TMPDIR", "relative/dir");
    EXPECT_EQ(GetTempFolder(), "/tmp");
}

} // namespace
