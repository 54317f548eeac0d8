// The recent-file list: its entries in the settings, the newest first and at most as many as
// asked for, and the shortened paths the File menu shows.
#include "platform/gui/RecentFileList.h"

#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(RecentFileList, PathsAreShortenedToTheirFirstFolderAndLastParts)
{
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/user/a.pvx", "/home/user/a.pvx"},                                             // fits
        {"/home/user/photos/2024/summer/harbour.pvx", "/home/.../summer/harbour.pvx"},        // one folder more: 33
        {"/home/user/photos/2024/summer/a-very-long-name-for-a-document.pvx",
         "a-very-long-name-for-a-document.pvx"},                                              // the name alone
        {"/home/ユーザー/写真/二〇二四年/夏の旅行/港の朝.pvx", "/home/.../二〇二四年/夏の旅行/港の朝.pvx"}, // characters
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRecentFileList::AbbreviatePath(c.path, 30), c.shown) << c.path;
}

TEST(RecentFileList, NewestFirstKeptInTheSettingsWithMenuTexts)
{
    ScratchFolder scratch;
    ScopedEnv user(registry::kUserDirVariable, scratch / "user");
    const std::string key = "SOFTWARE\\Pelora\\Test\\Recent File List";
    registry::WriteString(HKEY_CURRENT_USER, key, "File1", "/data/one.pvx");
    registry::WriteString(HKEY_CURRENT_USER, key, "File3", "/data/three.pvx"); // a gap is skipped

    CRecentFileList list;
    list.Load(3, HKEY_CURRENT_USER, key);
    EXPECT_EQ(list.GetFiles(), (std::vector<std::string>{"/data/one.pvx", "/data/three.pvx"}));
    list.Add("/data/R&D/four.pvx");
    list.Add("/data/./three.pvx"); // the same file moves up
    list.Add("/data/five.pvx");    // the oldest falls off
    EXPECT_EQ(list.GetFiles(), (std::vector<std::string>{"/data/five.pvx", "/data/three.pvx", "/data/R&D/four.pvx"}));
    EXPECT_EQ(list.GetMenuText(2), "&3 /data/R&&D/four.pvx");
    list.Remove(1);
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, key, "File1"), "/data/five.pvx");
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, key, "File2"), "/data/R&D/four.pvx");
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, key, "File3"), "");

    CRecentFileList again;
    again.Load(3, HKEY_CURRENT_USER, key);
    EXPECT_EQ(again.GetFiles(), list.GetFiles());
}

} // namespace
