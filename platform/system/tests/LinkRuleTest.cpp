// Links another local user planted, followed by a save only where the kernel's rule for links in
// shared folders would follow them, whatever the machine's setting of that rule. The other user
// is played through setpriv, so these cases need root.
#include "platform/system/AtomicFile.h"
#include "platform/system/LinkRule.h"

#include "platform/system/tests/OtherUser.h"
#include "platform/system/tests/ScratchFolder.h"

#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class LinkRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "playing another user needs root";
        ASSERT_EQ(::chmod(scratch.Path().c_str(), 0711), 0); // others pass through to the shared folders
        ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    }

    ScratchFolder scratch;
    const std::string home = scratch / "home"; // the user's own files
};

size_t EntriesIn(const std::string& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// The user saves under a name in a folder where a link lies that leads into their home: to a file
// of theirs, or to none yet. Another user's link in a folder all may write to and that is sticky
// is followed only when its owner owns that folder; links of the user's own, and any link in
// folders without both marks, are followed as before.
TEST_F(LinkRuleTest, ALinkInASharedStickyFolderIsFollowedOnlyWhereTheKernelsRuleWould)
{
    const struct {
        const char* what;
        uid_t folderOwner;
        mode_t folderMode;
        gid_t folderGroup; // nobody's group: they may write into a folder only its group may
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link in root's sticky folder (/tmp)", 0, 01777, 0, kNobody, false},
        {"another user's link in a third user's sticky folder", kAnotherUser, 01777, kAnotherUser, kNobody, false},
        {"the folder's owner's link in their sticky folder", kNobody, 01777, kNobody, kNobody, true},
        {"the user's own link in another user's sticky folder", kNobody, 01777, kNobody, 0, true},
        {"another user's link in a shared folder that is not sticky", 0, 0777, 0, kNobody, true},
        {"another user's link in a sticky folder only its group may write", 0, 01775, kNobody, kNobody, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = scratch / ("shared" + std::to_string(++n));
        const std::string mine = home + "/photo" + std::to_string(n) + ".pvx";
        const std::string notYet = home + "/new" + std::to_string(n) + ".pvx";
        ScratchFolder::WriteFile(mine, "user's");
        ASSERT_TRUE(MakeSharedFolder(folder, c.folderOwner, c.folderMode, c.folderGroup));
        ASSERT_TRUE(PlantLinkAs(c.linkOwner, mine, folder + "/photo.pvx"));
        ASSERT_TRUE(PlantLinkAs(c.linkOwner, notYet, folder + "/new.pvx"));

        EXPECT_EQ(FollowLinks(folder + "/photo.pvx"), c.followed ? mine : "");
        EXPECT_EQ(WriteFileAtomically(folder + "/photo.pvx", "saved"), c.followed);
        EXPECT_EQ(ScratchFolder::ReadFile(mine), c.followed ? "saved" : "user's");
        EXPECT_EQ(WriteFileAtomically(folder + "/new.pvx", "saved"), c.followed);
        EXPECT_EQ(fs::exists(notYet), c.followed);
        EXPECT_TRUE(fs::is_symlink(folder + "/photo.pvx"));
        EXPECT_EQ(EntriesIn(folder), 2u) << "a temporary was left";
    }

    // Every link of a chain must pass: the user's own link that leads to another user's link in
    // /tmp is refused there.
    const std::string links = scratch / "links";
    ASSERT_EQ(::mkdir(links.c_str(), 0700), 0);
    ASSERT_EQ(::symlink((scratch / "shared1/photo.pvx").c_str(), (links + "/chain.pvx").c_str()), 0);
    EXPECT_FALSE(WriteFileAtomically(links + "/chain.pvx", "saved"));
    EXPECT_EQ(ScratchFolder::ReadFile(home + "/photo1.pvx"), "user's");
}

// The same as a user who is not root, who follows as themselves: another user's link in /tmp is
// refused, their own is followed.
TEST_F(LinkRuleTest, AUserWhoIsNotRootFollowsOnlyTheirOwnLinksInTmp)
{
    constexpr uid_t kUser = 1000;
    const std::string userHome = scratch / "user";
    const std::string shared = scratch / "tmp";
    ASSERT_EQ(::mkdir(userHome.c_str(), 0700), 0);
    ASSERT_EQ(::chown(userHome.c_str(), kUser, kUser), 0);
    ASSERT_TRUE(MakeSharedFolder(shared));
    ASSERT_TRUE(PlantLinkAs(kNobody, userHome + "/photo.pvx", shared + "/photo.pvx"));
    ASSERT_TRUE(PlantLinkAs(kUser, userHome + "/own.pvx", shared + "/own.pvx"));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
            ::setresuid(kUser, kUser, kUser) != 0)
            ::_exit(9);
        const bool planted = WriteFileAtomically(shared + "/photo.pvx", "saved");
        const bool own = WriteFileAtomically(shared + "/own.pvx", "saved");
        ::_exit((planted ? 1 : 0) | (own ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the planted link was followed, 2: the own one was not, 9: no user";
    EXPECT_FALSE(fs::exists(userHome + "/photo.pvx"));
    EXPECT_EQ(ScratchFolder::ReadFile(userHome + "/own.pvx"), "saved");
}

} // namespace
