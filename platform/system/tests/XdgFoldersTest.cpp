/*
 * Checks the XDG folder lookups against the rules they follow. Each case first clears the
 * variables those rules read and sets only the ones it names, then compares one lookup's result
 * with the expected folder. The user-folder cases also write a user-dirs.dirs file into a scratch
 * folder. XDG_CONFIG_HOME points there, or HOME does when the file sits in the default .config
 * folder.
 */
#include "platform/system/XdgFolders.h"

#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Every variable that any lookup here reads; each case starts with all of them unset, so a value
// left over from the test's own environment cannot decide a result.
constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                      "XDG_RUNTIME_DIR", "XDG_DATA_DIRS"};

// Clears every variable the rules read, then sets those the case names ("" leaves one unset).
class XdgEnvironment {
public:
    // One ScopedEnv per name is created before that name is unset, and all of them live as long as
    // this object.
    explicit XdgEnvironment(const std::vector<std::pair<const char*, std::string>>& values)
    {
        for (const char* name : kVariables) {
            m_saved.push_back(std::make_unique<ScopedEnv>(name, ""));
            ::unsetenv(name);
        }
        // These are set only after the clearing loop, so a case sees exactly what it lists; a pair
        // with "" sets the variable to an empty value.
        for (const auto& [name, value] : values)
            ::setenv(name, value.c_str(), 1);
    }

private:
    std::vector<std::unique_ptr<ScopedEnv>> m_saved;
};

// what labels a failing check, env is what XdgEnvironment sets, folder is the lookup called, and
// expected is its result, "" where no folder can be named.
struct FolderCase {
    const char* what;
    std::vector<std::pair<const char*, std::string>> env;
    std::function<std::string()> folder;
    std::string expected;
};

// A relative or empty value falls back to the default under HOME, which itself needs an absolute
// HOME: "config relative" gives /home/u/.config, while "config without home" with HOME=u gives "".
// An absolute set value needs no HOME ("config set without home"). The runtime folder has no
// default at all.
TEST(XdgFoldersTest, EnvironmentValuesCountOnlyWhenAbsolute)
{
    const FolderCase cases[] = {
        {"home", {{"HOME", "/home/u"}}, XdgHomeFolder, "/home/u"},
        {"relative home", {{"HOME", "home/u"}}, XdgHomeFolder, ""},
        {"empty home", {{"HOME", ""}}, XdgHomeFolder, ""},
        {"config set", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}}, XdgConfigHome, "/cfg"},
        {"config default", {{"HOME", "/home/u"}}, XdgConfigHome, "/home/u/.config"},
        {"config relative", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}}, XdgConfigHome, "/home/u/.config"},
        {"config empty", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}}, XdgConfigHome, "/home/u/.config"},
        {"config without home", {{"HOME", "u"}}, XdgConfigHome, ""},
        {"config set without home", {{"XDG_CONFIG_HOME", "/cfg"}}, XdgConfigHome, "/cfg"},
        {"data set", {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}}, XdgDataHome, "/data"},
        {"data default", {{"HOME", "/home/u"}}, XdgDataHome, "/home/u/.local/share"},
        {"data relative", {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "./data"}}, XdgDataHome, "/home/u/.local/share"},
        {"data without home", {}, XdgDataHome, ""},
        {"cache set", {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/c"}}, XdgCacheHome, "/c"},
        {"cache default", {{"HOME", "/home/u"}}, XdgCacheHome, "/home/u/.cache"},
        {"cache relative", {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "c"}}, XdgCacheHome, "/home/u/.cache"},
        {"runtime set", {{"HOME", "/home/u"}, {"XDG_RUNTIME_DIR", "/run/user/7"}}, XdgRuntimeDir, "/run/user/7"},
        {"runtime has no default", {{"HOME", "/home/u"}}, XdgRuntimeDir, ""},
        {"runtime relative", {{"XDG_RUNTIME_DIR", "run"}}, XdgRuntimeDir, ""},
    };
    for (const FolderCase& c : cases) {
        // Built inside the loop so that each case clears what the previous one set.
        XdgEnvironment env(c.env);
        EXPECT_EQ(c.folder(), c.expected) << c.what;
    }
}

// Unset, empty, or holding no absolute entry gives the standard pair; otherwise absolute entries
// are kept in order and empty or relative ones are dropped: "/a::rel/b:/c:" yields /a and /c.
TEST(XdgFoldersTest, DataDirsKeepTheAbsoluteEntriesInOrder)
{
    const std::vector<std::string> standard{"/usr/local/share", "/usr/share"};
    const struct {
        const char* value; // nullptr: unset
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr, standard},
        {"", standard},
        {"/opt/share:/usr/share", {"/opt/share", "/usr/share"}},
        {"/a::rel/b:/c:", {"/a", "/c"}},
        {"rel:also/rel", standard},
    };
    for (const auto& c : cases) {
        // Passing no pairs leaves XDG_DATA_DIRS unset for the nullptr case, while the "" case then
        // sets it to an empty value.
        XdgEnvironment env({});
        if (c.value)
            ::setenv("XDG_DATA_DIRS", c.value, 1);
        EXPECT_EQ(XdgDataDirs(), c.expected) << (c.value ? c.value : "(unset)");
    }
}

// With no usable line the folders default to HOME/Music and HOME/Pictures. Only a quoted value
// that starts with "$HOME" followed by '/' or the end, or with '/', counts; later valid lines
// replace earlier ones, but invalid lines are skipped. Escaped quotes, leading spaces and a CRLF
// ending are all accepted.
TEST(XdgFoldersTest, UserDirsFileNamesTheFolders)
{
    const struct {
        const char* what;
        std::string file; // "" : no file
        std::string music;
        std::string pictures;
    } cases[] = {
        {"no file", "", "/home/u/Music", "/home/u/Pictures"},
        {"home relative",
         "# written by the desktop\nXDG_MUSIC_DIR=\"$HOME/音楽\"\nXDG_PICTURES_DIR=\"$HOME/画像\"\n",
         "/home/u/音楽", "/home/u/画像"},
        {"absolute", "XDG_MUSIC_DIR=\"/srv/music\"\n", "/srv/music", "/home/u/Pictures"},
        {"home itself disables the folder", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u/Music", "/home/u"},
        {"escapes and spacing", "  XDG_MUSIC_DIR=\"$HOME/my \\\"tunes\\\"\"\r\n", "/home/u/my \"tunes\"", "/home/u/Pictures"},
        {"forms the rules do not allow",
         "XDG_MUSIC_DIR=$HOME/Unquoted\nXDG_PICTURES_DIR=\"Relative\"\nXDG_MUSIC_DIR=\"$HOMEX/y\"\n",
         "/home/u/Music", "/home/u/Pictures"},
        {"the last valid line holds", "XDG_MUSIC_DIR=\"/one\"\nXDG_MUSIC_DIR=\"/two\"\nXDG_MUSIC_DIR=\"bad\"\n",
         "/two", "/home/u/Pictures"},
        {"other keys and comments", "#XDG_MUSIC_DIR=\"/commented\"\nXDG_MUSIC_DIRS=\"/wrong\"\n",
         "/home/u/Music", "/home/u/Pictures"},
    };
    for (const auto& c : cases) {
        ScratchFolder config;
        // Points the file lookup at the scratch folder, so each case reads only the file it
        // writes.
        XdgEnvironment env({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config.Path()}});
        // An empty text writes no file, which checks the defaults.
        if (!c.file.empty())
            ScratchFolder::WriteFile(config / "user-dirs.dirs", c.file);
        EXPECT_EQ(XdgUserFolder(XdgUserDir::Music), c.music) << c.what;
        EXPECT_EQ(XdgUserFolder(XdgUserDir::Pictures), c.pictures) << c.what;
    }
}

// A relative XDG_CONFIG_HOME is ignored, so the file is found under HOME/.config instead.
TEST(XdgFoldersTest, UserDirsFileIsReadFromTheDefaultConfigFolder)
{
    ScratchFolder home;
    std::filesystem::create_directories(home / ".config");
    ScratchFolder::WriteFile(home / ".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    XdgEnvironment env({{"HOME", home.Path()}, {"XDG_CONFIG_HOME", "relative"}});
    EXPECT_EQ(XdgUserFolder(XdgUserDir::Music), home / "Tunes");
}

// With HOME unset a "$HOME/..." entry resolves to "", while an absolute entry still counts.
TEST(XdgFoldersTest, UserFoldersWithoutHome)
{
    ScratchFolder config;
    ScratchFolder::WriteFile(config / "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_PICTURES_DIR=\"/p\"\n");
    XdgEnvironment env({{"XDG_CONFIG_HOME", config.Path()}});
    EXPECT_EQ(XdgUserFolder(XdgUserDir::Music), "");
    EXPECT_EQ(XdgUserFolder(XdgUserDir::Pictures), "/p");
}

} // namespace
