#include "platform/system/AtomicFile.h"

#include "platform/system/CodePage.h"
#include "platform/system/ProgramPath.h"
#include "platform/system/tests/LongFileNames.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>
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

// Saves `path` with a file-size limit that kills the save half-way, as kill -9 would, and
// returns the name of the temporary it left (empty when it left none or more).
std::string KillSaveHalfWay(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::vector<std::string> before = Names(folder);
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        const rlimit size{4096, 4096}, core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_DFL);
        WriteFileAtomically(path, std::string(1 << 20, 'x'));
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    std::vector<std::string> added;
    for (const std::string& name : Names(folder))
        if (std::find(before.begin(), before.end(), name) == before.end())
            added.push_back(name);
    return added.size() == 1 ? added[0] : std::string();
}

// A save killed half-way leaves its temporary hidden from file lists; the next save of the same
// file removes it and nothing else: not the user's own hidden files beside the document
// (".photo.pvx.backup"), not another target's temporary, not a link, not one a running save holds.
TEST(AtomicFile, AKilledSaveLeavesAHiddenTemporaryThatTheNextSaveRemoves)
{
    ScratchFolder folder;
    const std::string doc = folder / "photo.pvx";
    ASSERT_TRUE(WriteFileAtomically(doc, "old"));
    const std::string leftover = KillSaveHalfWay(doc);
    ASSERT_FALSE(leftover.empty());
    EXPECT_EQ(leftover[0], '.') << leftover;
    EXPECT_TRUE(IsSaveTemporaryName(leftover, "photo.pvx")) << leftover;
    EXPECT_EQ(ScratchFolder::ReadFile(doc), "old");

    // The user's files first, then names near or of the temporaries' own form that are not stale.
    const std::string mark = leftover.substr(10, leftover.size() - 16); // between ".photo.pvx" and the letters
    const std::string held = ".photo.pvx" + mark + "Held00";
    const std::string link = ".photo.pvx" + mark + "Link00";
    const std::string other = ".other.pvx" + mark + "Ab12Cd";
    const std::vector<std::string> kept = {".photo.pvx.backup", ".photo.pvx.Before", ".photo.pvx.Ab12Cd",
                                           "photo.pvx.backup", ".photo.pvx" + mark + "Ab12C",
                                           ".photo.pvx" + mark + "Ab_2Cd", other, held, link};
    for (const std::string& name : kept)
        if (name != link)
            ScratchFolder::WriteFile(folder / name, "not stale");
    for (const std::string& name : {held, link, other})
        EXPECT_TRUE(IsSaveTemporaryName(name, name == other ? "other.pvx" : "photo.pvx")) << name;
    ScratchFolder::WriteFile(folder / "victim", "victim");
    ASSERT_EQ(::symlink("victim", (folder / link).c_str()), 0);
    const int heldFd = ::open((folder / held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX), 0); // a save of another process still writing it

    ASSERT_TRUE(WriteFileAtomically(doc, "new"));
    ASSERT_TRUE(WriteFileAtomically(doc, "newer"));
    ::close(heldFd);
    EXPECT_EQ(ScratchFolder::ReadFile(doc), "newer");
    std::vector<std::string> want = kept;
    want.push_back("photo.pvx");
    want.push_back("victim");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Names(folder.Path()), want);
    EXPECT_EQ(ScratchFolder::ReadFile(folder / ".photo.pvx.backup"), "not stale");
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

// Every name Linux takes can be saved, however little room it leaves for the temporary's mark.
TEST(AtomicFile, NamesUpToTheLongestAreSaved)
{
    ScratchFolder folder;
    for (const bool japanese : {false, true})
        for (const size_t length : kLongNameLengths) {
            const std::string name = NameOfLength(length, japanese, ".pvx");
            SCOPED_TRACE(name);
            ASSERT_EQ(name.size(), length);
            ASSERT_TRUE(WriteFileAtomically(folder / name, "first"));
            ASSERT_TRUE(WriteFileAtomically(folder / name, "second " + name));
            EXPECT_EQ(ScratchFolder::ReadFile(folder / name), "second " + name);
            EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{name});
            std::filesystem::remove(folder / name);
        }
}

// The temporary of a name too long for the whole mark is cut in whole characters and still
// tells its target: the next save of that target removes it, while the leftover of a target
// that begins alike, and a user's file of the same form, stay.
TEST(AtomicFile, AKilledSaveOfTheLongestNameIsFoundAgainAndOnlyByItsOwnTarget)
{
    for (const bool japanese : {false, true}) {
        ScratchFolder folder;
        const std::string doc = NameOfLength(255, japanese, ".pvx");
        const std::string sibling = doc.substr(0, 240) + NameOfLength(15, false, ".pvx");
        SCOPED_TRACE(doc);
        ASSERT_TRUE(WriteFileAtomically(folder / doc, "old"));
        ASSERT_TRUE(WriteFileAtomically(folder / sibling, "sibling"));
        const std::string leftover = KillSaveHalfWay(folder / doc);
        const std::string siblingLeftover = KillSaveHalfWay(folder / sibling);
        ASSERT_FALSE(leftover.empty());
        ASSERT_FALSE(siblingLeftover.empty());
        EXPECT_LE(leftover.size(), 255u);
        EXPECT_TRUE(IsValidUtf8(leftover)) << "a character cut in half";
        EXPECT_EQ(leftover.front(), '.');
        EXPECT_TRUE(IsSaveTemporaryName(leftover, doc));
        EXPECT_FALSE(IsSaveTemporaryName(leftover, sibling));
        EXPECT_FALSE(IsSaveTemporaryName(siblingLeftover, doc));
        EXPECT_EQ(ScratchFolder::ReadFile(folder / doc), "old");

        // Of the leftover's form, but another hash or letters no temporary has.
        std::string otherHash = leftover;
        otherHash[otherHash.size() - 8] = otherHash[otherHash.size() - 8] == '0' ? '1' : '0';
        const std::string otherLetters = leftover.substr(0, leftover.size() - 6) + "Ab_2Cd";
        for (const std::string& name : {otherHash, otherLetters})
            ScratchFolder::WriteFile(folder / name, "user's");

        ASSERT_TRUE(WriteFileAtomically(folder / doc, "new"));
        EXPECT_EQ(ScratchFolder::ReadFile(folder / doc), "new");
        std::vector<std::string> want = {doc, sibling, siblingLeftover, otherHash, otherLetters};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Names(folder.Path()), want);
    }
}

// A path near the longest the system takes, as other programs make and write it, is saved
// although the save's temporary beside it has a longer name, keeps its permissions, and the
// leftover of a save killed there is removed by the next save.
TEST(AtomicFile, PathsNearTheLongestAreSaved)
{
    ScratchFolder folder;
    const std::string deep = MakeDeepFolder(folder.Path(), PATH_MAX - 1 - 1 - 20);
    ASSERT_FALSE(deep.empty());
    for (const std::string& name : {NameOfLength(8, false, ".pvx"), NameOfLength(20, false, ".pvx"),
                                    NameOfLength(20, true, ".pvx")}) {
        const std::string path = deep + "/" + name;
        SCOPED_TRACE(path.size());
        ScratchFolder::WriteFile(path, "other program's");
        ASSERT_EQ(ScratchFolder::ReadFile(path), "other program's");
        ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
        ASSERT_TRUE(WriteFileAtomically(path, "saved " + name));
        EXPECT_EQ(ScratchFolder::ReadFile(path), "saved " + name);
        EXPECT_EQ(ModeOf(path), 0604u);
        EXPECT_EQ(Names(deep), std::vector<std::string>{name});

        const std::string leftover = KillSaveHalfWay(path);
        ASSERT_FALSE(leftover.empty());
        EXPECT_TRUE(IsSaveTemporaryName(leftover, name));
        EXPECT_GT(deep.size() + 1 + leftover.size(), size_t(PATH_MAX - 1)) << "no longer than a path may be";
        EXPECT_EQ(ScratchFolder::ReadFile(path), "saved " + name);
        ASSERT_TRUE(WriteFileAtomically(path, "again"));
        EXPECT_EQ(ScratchFolder::ReadFile(path), "again");
        EXPECT_EQ(Names(deep), std::vector<std::string>{name});
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
}

constexpr const char* kSaveChild = "PVX_ATOMIC_SAVE_CHILD";

// The child role of the next test: saves the file its variable names, twice (new, then over).
TEST(AtomicFileChild, Save)
{
    const char* path = std::getenv(kSaveChild);
    if (!path)
        GTEST_SKIP() << "runs only as a child process";
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    ASSERT_TRUE(WriteFileAtomically(path, "second"));
}

// A save reports success only once its new name is on disk: the folder is flushed after the
// rename, so a power cut cannot bring back the old file, or none. strace watches a save of a
// child process.
TEST(AtomicFile, TheFolderIsFlushedAfterTheRename)
{
    ScratchFolder folder;
    const std::string log = folder / "strace.log";
    const std::string doc = folder / "docs";
    ASSERT_EQ(::mkdir(doc.c_str(), 0700), 0);
    ScopedEnv child(kSaveChild, doc + "/photo.pvx");
    // The leak checker cannot work under a tracer.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ScopedEnv noLeakCheck("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
    const auto run = RunCommand({"strace", "-f", "-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", log,
                                 GetProgramPath(), "--gtest_filter=AtomicFileChild.Save"},
                                ErrorOutput::Discarded);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ScratchFolder::ReadFile(doc + "/photo.pvx"), "second");

    // Each rename onto the document is followed by an fsync of its folder.
    std::istringstream lines(ScratchFolder::ReadFile(log));
    int renames = 0, flushedAfter = 0;
    bool pending = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("rename") != std::string::npos && line.find(", \"photo.pvx\"") != std::string::npos &&
            line.find(") = 0") != std::string::npos) {
            ++renames;
            pending = true;
        } else if (pending && line.find("sync(") != std::string::npos && line.find("<" + doc + ">) = 0") != std::string::npos) {
            ++flushedAfter;
            pending = false;
        }
    }
    EXPECT_EQ(renames, 2) << ScratchFolder::ReadFile(log);
    EXPECT_EQ(flushedAfter, 2) << ScratchFolder::ReadFile(log);
}

} // namespace
