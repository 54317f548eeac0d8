/*
 * Tests the settings store behind the registry calls, with its user and machine files redirected
 * into scratch folders through the environment. Each read checks the file afresh, and machine
 * values are overlaid by a per-user copy that takes every machine write. Anything that is not a
 * regular file is left alone, two processes writing at once lose nothing, and the default paths
 * follow XDG_CONFIG_HOME and the program's folder.
 */
#include "platform/system/Registry.h"

#include "platform/system/ProgramPath.h"

#include "platform/system/tests/NamedPipeWatch.h"
#include "platform/system/tests/ScratchFolder.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The scratch folders are declared before the ScopedEnv members that use their paths, so they are
// built first and destroyed last.
class RegistryTest : public ::testing::Test {
protected:
    ScratchFolder user;
    ScratchFolder machine;
    ScopedEnv userEnv{registry::kUserDirVariable, user.Path() + "/Pelora"};
    ScopedEnv machineEnv{registry::kMachineDirVariable, machine.Path()};
    const std::string key = "SOFTWARE\\Pelora\\PVPI\\Preference";
};

TEST_F(RegistryTest, EachTypeReadsBackAndOtherTypesReadAsMissing)
{
    ASSERT_TRUE(registry::WriteString(HKEY_CURRENT_USER, key, "S", "テキスト"));
    ASSERT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, key, "D", 0x80000001u));
    ASSERT_TRUE(registry::WriteBinary(HKEY_CURRENT_USER, key, "B", {1, 2, 3}));

    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, key, "S"), "テキスト");
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, "D"), 0x80000001u);
    EXPECT_EQ(registry::ReadBinary(HKEY_CURRENT_USER, key, "B"), (std::vector<uint8_t>{1, 2, 3}));

    // A value read as another type than it was written counts as missing, as do an unknown name,
    // an unknown key and HKEY_NONE.
    EXPECT_FALSE(registry::ReadDword(HKEY_CURRENT_USER, key, "S"));
    EXPECT_FALSE(registry::ReadString(HKEY_CURRENT_USER, key, "D"));
    EXPECT_FALSE(registry::ReadBinary(HKEY_CURRENT_USER, key, "D"));
    EXPECT_FALSE(registry::ReadString(HKEY_CURRENT_USER, key, "Missing"));
    EXPECT_FALSE(registry::ReadString(HKEY_CURRENT_USER, "SOFTWARE\\Nowhere", "S"));
    EXPECT_FALSE(registry::ReadString(HKEY_NONE, key, "S"));

    // A dword is 4 bytes or it is not stored at all.
    EXPECT_FALSE(registry::SetValue(HKEY_CURRENT_USER, key, "Short", RegValue{RegType::Dword, {1, 2}}));
    EXPECT_FALSE(registry::QueryValue(HKEY_CURRENT_USER, key, "Short"));
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreLetterCase)
{
    ASSERT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, key, "ShowDateTime", 1));
    ASSERT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, "software\\PELORA\\pvpi\\preference", "SHOWDATETIME", 2));
    // Names in any letter case reach the same value, so the second write replaced the first.
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, "showdatetime"), 2u);
    EXPECT_TRUE(registry::KeyExists(HKEY_CURRENT_USER, "Software\\Pelora"));
    EXPECT_FALSE(registry::KeyExists(HKEY_CURRENT_USER, "Software\\Other"));
    ASSERT_TRUE(registry::CreateKey(HKEY_CURRENT_USER, "Software\\Other"));
    EXPECT_TRUE(registry::KeyExists(HKEY_CURRENT_USER, "software\\other"));
}

TEST_F(RegistryTest, EveryReadSeesTheFileAsItIsNow)
{
    ASSERT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, key, "V", 1));
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, "V"), 1u);
    // Another process (here: an editor) changes the file under us.
    ScratchFolder::WriteFile(registry::CurrentUserFilePath(),
                             "[SOFTWARE\\Pelora\\PVPI\\Preference]\n\"V\"=dword:00000005\n");
    // The read sees 5 with no reload call, so the store does not answer from what it wrote before.
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, "V"), 5u);
}

TEST_F(RegistryTest, MachineValuesAreOverlaidByTheUsersCopyThatTakesEveryWrite)
{
    const std::string base = "SOFTWARE\\Pelora\\PVPI";
    // The machine file is written directly here; the registry calls below must leave its text as
    // it is.
    ASSERT_TRUE(registry::UpdateFile(registry::MachineFilePath(), "machine", [&](RegistryFile& f) {
        return f.Set(base, "HomePath", RegValue::FromString("/opt/pelora"))
            && f.Set(base + "\\Preference", "Compression", RegValue::FromDword(95));
    }));
    const std::string machineText = ScratchFolder::ReadFile(registry::MachineFilePath());

    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, base, "HomePath"), "/opt/pelora");
    EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, base + "\\Preference", "Compression"), 95u);
    EXPECT_TRUE(registry::KeyExists(HKEY_LOCAL_MACHINE, base));
    // The user's key does not see machine values.
    EXPECT_FALSE(registry::ReadDword(HKEY_CURRENT_USER, base + "\\Preference", "Compression"));

    ASSERT_TRUE(registry::WriteDword(HKEY_LOCAL_MACHINE, base + "\\Preference", "Compression", 80));
    ASSERT_TRUE(registry::WriteString(HKEY_LOCAL_MACHINE, base + "\\Preference", "UserName", "me"));
    // Machine reads look at the overlay first: Compression reads 80 from it, while HomePath, never
    // overwritten, still comes from the machine file, whose text stays the same byte for byte.
    EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, base + "\\Preference", "Compression"), 80u);
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, base + "\\Preference", "UserName"), "me");
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, base, "HomePath"), "/opt/pelora");
    EXPECT_EQ(ScratchFolder::ReadFile(registry::MachineFilePath()), machineText);
    EXPECT_NE(registry::MachineOverlayFilePath(), registry::MachineFilePath());
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeverReplaced)
{
    ASSERT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, key, "V", 1));
    const std::string path = registry::CurrentUserFilePath();
    const std::string before = ScratchFolder::ReadFile(path);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // With every privilege the file stays readable, so this part runs only when the mode really
    // denies reading; the write must fail, and once the mode is restored the file holds what it
    // held before.
    if (::access(path.c_str(), R_OK) != 0) {
        EXPECT_FALSE(registry::WriteDword(HKEY_CURRENT_USER, key, "W", 2));
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(ScratchFolder::ReadFile(path), before);
    }
    // Something that is not a file at all (readable even with every privilege).
    const std::string machinePath = registry::MachineOverlayFilePath();
    // The write is refused, and the folder stays in place of the overlay file.
    ASSERT_EQ(::mkdir(machinePath.c_str(), 0700), 0);
    EXPECT_FALSE(registry::WriteDword(HKEY_LOCAL_MACHINE, key, "W", 2));
    struct stat st{};
    ASSERT_EQ(::stat(machinePath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A named pipe, a link to a device or a folder where the settings file belongs: reading a pipe
// would wait for a writer that never comes. None is read or written, even once the store has
// read a real file there; reads find nothing, writes are refused and it stays as it is.
TEST_F(RegistryTest, WhatIsNotARegularFileIsNeitherReadNorWritten)
{
    const std::string path = registry::CurrentUserFilePath();
    const struct {
        const char* name;
        mode_t type;
    } cases[] = {{"named pipe", S_IFIFO}, {"link to a device", S_IFLNK}, {"folder", S_IFDIR}};
    // Each case first writes and reads a real file, so the store has parsed contents, then puts
    // the other kind of entry in its place. The unlink and rmdir at the start clear what the
    // previous case left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
        ASSERT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, key, "V", 1));
        ASSERT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, "V"), 1u);
        ASSERT_EQ(::unlink(path.c_str()), 0);
        std::optional<NamedPipeWatch> pipe;
        if (c.type == S_IFIFO)
            ASSERT_TRUE(pipe.emplace(path).Made());
        else if (c.type == S_IFLNK)
            ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
        else
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);

        // What the store parsed earlier must not answer: reads find nothing and writes fail.
        EXPECT_FALSE(registry::ReadDword(HKEY_CURRENT_USER, key, "V"));
        EXPECT_FALSE(registry::KeyExists(HKEY_CURRENT_USER, key));
        EXPECT_FALSE(registry::WriteDword(HKEY_CURRENT_USER, key, "W", 2));
        if (pipe) {
            // The watch opens the writing end only if something still holds the pipe open for
            // reading after two seconds, so true means the store blocked on it.
            EXPECT_FALSE(pipe->Finish()) << "the store waited on the pipe";
        }
        struct stat st{};
        // lstat looks at the entry itself, so a link still shows as a link, not as the device.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
}

// The store keeps what it parsed while the file stays the same, and must still see a change
// that keeps the file's size and modified time: made in place or by a new file renamed over it,
// just after the file was written or long after (when the stamp alone is trusted).
TEST_F(RegistryTest, AChangeKeepingSizeAndModifiedTimeIsStillSeen)
{
    const struct {
        const char* name;
        bool inPlace;
        bool settled;
    } cases[] = {
        {"in place, just written", true, false},
        {"renamed over, just written", false, false},
        {"in place, long written", true, true},
        {"renamed over, long written", false, true},
    };
    // Each case has its own folder, so the four files change independently.
    auto folderOf = [&](const char* name) { return user.Path() + "/" + name; };
    for (const auto& c : cases) {
        // The settled cases' files are written before the pause and so are older than the margin
        // by their change; the others are written after it, just before theirs.
        if (c.settled) {
            ScopedEnv folder(registry::kUserDirVariable, folderOf(c.name));
            ASSERT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, key, "V", 1));
        }
    }
    // Longer than the store's own margin for the file system's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv folder(registry::kUserDirVariable, folderOf(c.name));
        if (!c.settled) {
            ASSERT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, key, "V", 1));
        }
        ASSERT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, "V"), 1u);

        const std::string path = registry::CurrentUserFilePath();
        struct stat before{};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        std::string text = ScratchFolder::ReadFile(path);
        const size_t at = text.find("dword:00000001");
        ASSERT_NE(at, std::string::npos);
        // 14 characters replaced by 14 keep the size, and utimensat then puts back the old access
        // and modified times, so size and stamp look as the store last saw them.
        text.replace(at, 14, "dword:00000002");
        if (c.inPlace) {
            // In place keeps the same file; the rename puts a new file where it was.
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::pwrite(fd, text.data(), text.size(), 0), ssize_t(text.size()));
            ::close(fd);
        } else {
            ScratchFolder::WriteFile(path + ".new", text);
            ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

        EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, "V"), 2u);
    }
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kEach = 40;
    // The child writes 40 values of its own while the parent writes 40 others to the same key and
    // file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = true;
        // The write comes before the && so every one runs, even after a failure.
        for (int i = 0; i < kEach; ++i)
            ok = registry::WriteDword(HKEY_CURRENT_USER, key, "child" + std::to_string(i), i) && ok;
        // The child also reads what the parent writes, as a second instance would.
        bool seen = false;
        // Waits up to 1000 tries of 5 ms, about five seconds, for the parent's last value.
        for (int tries = 0; tries < 1000 && !seen; ++tries) {
            seen = registry::ReadDword(HKEY_CURRENT_USER, key, "parentDone") == 1u;
            if (!seen)
                ::usleep(5000);
        }
        ::_exit(ok && seen ? 0 : 1);
    }
    for (int i = 0; i < kEach; ++i)
        EXPECT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, key, "parent" + std::to_string(i), i));
    EXPECT_TRUE(registry::WriteDword(HKEY_CURRENT_USER, key, "parentDone", 1));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // All 80 values must be there: a writer that read the file, then replaced it after the other
    // process wrote, would lose some.
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, "child" + std::to_string(i)), uint32_t(i));
        EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, "parent" + std::to_string(i)), uint32_t(i));
    }
}

TEST(RegistryFolders, FollowTheXdgConfigFolderAndTheProgramFolder)
{
    ScratchFolder config;
    // Empty variables send the store to its default folders.
    ScopedEnv noUser(registry::kUserDirVariable, "");
    ScopedEnv noMachine(registry::kMachineDirVariable, "");
    ScopedEnv xdg("XDG_CONFIG_HOME", config.Path());
    // The user file and the machine overlay both lie in a fixed subfolder of XDG_CONFIG_HOME.
    EXPECT_EQ(registry::CurrentUserFilePath(), config.Path() + "/Pelora/HKEY_CURRENT_USER.reg");
    EXPECT_EQ(registry::MachineOverlayFilePath(), config.Path() + "/Pelora/HKEY_LOCAL_MACHINE.reg");
    // Beside the test program, whose folder holds no "registry" (nor does the one above it).
    EXPECT_EQ(registry::MachineFolder(), GetProgramFolder() + "/registry");
}

} // namespace
