#include "platform/system/AtomicFile.h"

#include "platform/system/tests/ScratchFolder.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A save killed half-way (here by the file-size limit, as kill -9 would) leaves its temporary
// hidden from file lists; the next save of the same file removes it and nothing else: not
// another target's, not a name of another form, not a link, not one a running save holds.
TEST(AtomicFile, AKilledSaveLeavesAHiddenTemporaryThatTheNextSaveRemoves)
{
    ScratchFolder folder;
    const std::string doc = folder / "doc.pvx";
    ASSERT_TRUE(WriteFileAtomically(doc, "old"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit size{4096, 4096}, core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_DFL);
        WriteFileAtomically(doc, std::string(1 << 20, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    std::vector<std::string> left = Names(folder.Path());
    ASSERT_EQ(left.size(), 2u);
    const std::string leftover = left[0] == "doc.pvx" ? left[1] : left[0];
    EXPECT_EQ(leftover[0], '.') << leftover;
    EXPECT_TRUE(IsSaveTemporaryName(leftover, "doc.pvx")) << leftover;
    EXPECT_EQ(ScratchFolder::ReadFile(doc), "old");

    const std::vector<std::string> kept = {".doc.pvx.Ab12C", ".doc.pvx.Ab12Cde", ".doc.pvx.Ab_2Cd", ".other.pvx.Ab12Cd",
                                           "doc.pvx.Ab12Cd", ".doc.pvx.Held00", ".doc.pvx.Link00"};
    for (const std::string& name : kept)
        if (name != ".doc.pvx.Link00")
            ScratchFolder::WriteFile(folder / name, "not stale");
    ScratchFolder::WriteFile(folder / "victim", "victim");
    ASSERT_EQ(::symlink("victim", (folder / ".doc.pvx.Link00").c_str()), 0);
    const int held = ::open((folder / ".doc.pvx.Held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0); // a save of another process still writing it

    ASSERT_TRUE(WriteFileAtomically(doc, "new"));
    ::close(held);
    EXPECT_EQ(ScratchFolder::ReadFile(doc), "new");
    std::vector<std::string> want = kept;
    want.push_back("doc.pvx");
    want.push_back("victim");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Names(folder.Path()), want);
    EXPECT_EQ(ScratchFolder::ReadFile(folder / "victim"), "victim");
}

// A file the program names itself (a thumbnail sidecar) is written in place of a link found
// under its name, never into the file the link leads to.
TEST(AtomicFile, ALinkAtTheTargetCanBeReplacedInsteadOfFollowed)
{
    ScratchFolder folder;
    ScratchFolder::WriteFile(folder / "victim", "victim");
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (folder / "photo.THM").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(folder / "photo.THM", "thumbnail", 0644, LinkAtTarget::Replace));
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "photo.THM"));
    EXPECT_EQ(ScratchFolder::ReadFile(folder / "photo.THM"), "thumbnail");
    EXPECT_EQ(ModeOf(folder / "photo.THM"), 0644u);
    EXPECT_EQ(ScratchFolder::ReadFile(folder / "victim"), "victim");
}

} // namespace
