/*
 * Tests the settings functions against registry stores placed in per-test scratch folders through
 * environment variables. Section names come from a test string resolver, and screen areas come
 * from test providers. SetUp installs the resolver, root, path and framework key. TearDown removes
 * the resolver and screen provider and clears the path, because all of these are process-wide and
 * would otherwise leak into later tests. The cases cover key building, type mismatches, explicit
 * roots, the exact 16-byte rectangle format, failing writes, and fitting stored rectangles to one
 * or two screens.
 */
#include "media/util/ProfileSettings.h"

#include "platform/system/ScreenArea.h"
#include "platform/system/StringResource.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/VelostraPIStrings.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// Sections named by the program's own strings: "Preference" and "AnoFrame".
constexpr uint32_t kPreference = 7;
constexpr uint32_t kAnoFrame = 6;
// A value name of the test's own, outside the program's ids.
constexpr uint32_t kWindowName = 90001;

// Answers the test's own name id, then defers to the program's string table.
bool Strings(uint32_t id, std::string* text)
{
    if (id == kWindowName) {
        *text = "Window";
        return true;
    }
    return ResolveVelostraPIString(id, text);
}

// A single 1920×1080 screen at the origin.
bool Screen(RECT* area)
{
    *area = RECT{0, 0, 1920, 1080};
    return true;
}

class ProfileSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetStringResolver(&Strings);
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
        SetSettingsFrameworkKey("Pelora", "PVPI");
    }
    void TearDown() override
    {
        SetStringResolver(nullptr);
        SetScreenAreaProvider(nullptr);
        SetSettingsPath("");
    }

    // The folders are declared before the ScopedEnv members so they exist when the variables are
    // set, and they outlive them on destruction.
    ScratchFolder user;
    ScratchFolder machine;
    ScopedEnv userEnv{registry::kUserDirVariable, user.Path()};
    ScopedEnv machineEnv{registry::kMachineDirVariable, machine.Path()};
};

TEST_F(ProfileSettingsTest, SectionKeysFollowTheBasePathOrTheFrameworkKey)
{
    EXPECT_EQ(GetSettingsKeyById(kPreference), "SOFTWARE\\Pelora\\PVPI\\Preference");
    EXPECT_EQ(GetSettingsKeyById(0), "SOFTWARE\\Pelora\\PVPI");
    EXPECT_EQ(GetSettingsKey(""), "SOFTWARE\\Pelora\\PVPI");

    // Clearing the base path switches to the framework form; id 0 then gives the registry key
    // alone.
    SetSettingsPath("");
    EXPECT_EQ(GetSettingsKey("Preference"), "Software\\Pelora\\PVPI\\Preference");
    EXPECT_EQ(GetSettingsKeyById(0), "Pelora");
}

TEST_F(ProfileSettingsTest, ValuesReadBackUnderTheirSection)
{
    WriteSettingString(kPreference, "UserName", "山田");
    WriteSettingInt(kPreference, "ShowDateTime", -5);
    // The name is read back in different case and still found.
    EXPECT_EQ(ReadSettingString(kPreference, "username"), "山田");
    EXPECT_EQ(ReadSettingInt(kPreference, "ShowDateTime", 1), -5);
    // The negative integer is stored as its unsigned bit pattern.
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, "SOFTWARE\\Pelora\\PVPI\\Preference", "ShowDateTime"),
              0xFFFFFFFBu);

    // A long text comes back whole rather than being dropped.
    const std::string longText(1000, 'x');
    WriteSettingString(kPreference, "Long", longText);
    EXPECT_EQ(ReadSettingString(kPreference, "Long"), longText);
}

TEST_F(ProfileSettingsTest, MissingOrMistypedValuesGiveTheDefaults)
{
    EXPECT_EQ(ReadSettingString(kPreference, "Nothing"), "");
    EXPECT_EQ(ReadSettingInt(kPreference, "Nothing", 95), 95);

    WriteSettingString(kPreference, "Compression", "80");
    // A string read as an integer gives the default, and an integer read as a string gives empty
    // text.
    EXPECT_EQ(ReadSettingInt(kPreference, "Compression", 95), 95);
    WriteSettingInt(kPreference, "Name", 3);
    EXPECT_EQ(ReadSettingString(kPreference, "Name"), "");

    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(ReadSettingRect("MainFrame", "Nothing", &r));
    // A failed rectangle read leaves the caller's rectangle unchanged.
    EXPECT_EQ(r, (RECT{1, 2, 3, 4}));
}

TEST_F(ProfileSettingsTest, AnExplicitRootOrTheDefaultRootIsUsed)
{
    WriteSettingInt(kPreference, "Compression", 70, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(ReadSettingInt(kPreference, "Compression", 95, HKEY_LOCAL_MACHINE), 70);
    // A value written under the machine root is not seen under the default user root.
    EXPECT_EQ(ReadSettingInt(kPreference, "Compression", 95), 95);

    SetSettingsRoot(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(ReadSettingInt(kPreference, "Compression", 95), 70);
    // Restored so later cases in this test use the user store again.
    SetSettingsRoot(HKEY_CURRENT_USER);
}

TEST_F(ProfileSettingsTest, RectanglesAreSixteenBytesExactly)
{
    // Extreme and negative fields check that the sign survives the byte packing.
    const RECT saved{-10, 20, INT_MAX, INT_MIN};
    WriteSettingRect("AnoFrame", "Window", saved);
    RECT r{};
    ASSERT_TRUE(ReadSettingRect("AnoFrame", "Window", &r));
    EXPECT_EQ(r, saved);
    EXPECT_EQ(registry::ReadBinary(HKEY_CURRENT_USER, "SOFTWARE\\Pelora\\PVPI\\AnoFrame", "Window")->size(), 16u);

    RECT byId{};
    ASSERT_TRUE(ReadSettingRectById(kAnoFrame, kWindowName, &byId));
    EXPECT_EQ(byId, saved);
    WriteSettingRectById(kAnoFrame, kWindowName, RECT{1, 2, 3, 4});
    ASSERT_TRUE(ReadSettingRect("AnoFrame", "Window", &r));
    EXPECT_EQ(r, (RECT{1, 2, 3, 4}));

    struct Case { const char* name; std::vector<uint8_t> bytes; };
    // 20 bytes fail the buffer limit, while 12 and 0 bytes fail the exact-length check.
    for (const Case& c : {Case{"Twenty", std::vector<uint8_t>(20, 1)}, Case{"Twelve", std::vector<uint8_t>(12, 1)},
                          Case{"Empty", {}}}) {
        registry::WriteBinary(HKEY_CURRENT_USER, "SOFTWARE\\Pelora\\PVPI\\MainFrame", c.name, c.bytes);
        EXPECT_FALSE(ReadSettingRect("MainFrame", c.name, &r)) << c.name;
    }
    // A 16-character string has the right length but is not binary, so it is refused.
    registry::WriteString(HKEY_CURRENT_USER, "SOFTWARE\\Pelora\\PVPI\\MainFrame", "Text", "0123456789abcdef");
    EXPECT_FALSE(ReadSettingRect("MainFrame", "Text", &r));
}

TEST_F(ProfileSettingsTest, BinaryReadsRefuseValuesLongerThanTheBuffer)
{
    // Six bytes fit in an 8-byte buffer, but a limit of 5 refuses them.
    RegWriteBinary(HKEY_NONE, "K", "B", "abcdef", 6);
    char buffer[8] = {};
    size_t read = 0;
    EXPECT_TRUE(RegReadBinary(HKEY_NONE, "K", "B", buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 6u);
    EXPECT_FALSE(RegReadBinary(HKEY_NONE, "K", "B", buffer, 5, &read));
}

TEST_F(ProfileSettingsTest, WritesThatCannotBeStoredAreIgnored)
{
    // The user folder is a file: nothing can be created below it, and nothing is thrown.
    ScratchFolder::WriteFile(user / "blocker", "x");
    ScopedEnv blocked(registry::kUserDirVariable, user / "blocker");
    WriteSettingInt(kPreference, "V", 1);
    WriteSettingRect("MainFrame", "Window", RECT{0, 0, 1, 1});
    // The write failed silently, so the read falls back to the default.
    EXPECT_EQ(ReadSettingInt(kPreference, "V", 9), 9);
}

TEST_F(ProfileSettingsTest, OnlyNonEmptyRectanglesMeetingTheScreenAreOnIt)
{
    EXPECT_FALSE(IsRectOnScreen(RECT{10, 10, 200, 200})); // no screen known yet
    SetScreenAreaProvider(&Screen);
    struct Case { RECT r; BOOL on; };
    // A rectangle reaching pixel 1919 meets the screen, while one starting at 1920 or ending at 0
    // only touches it. The full int32 range meets it, and inverted or zero-sized rectangles never
    // do.
    for (const Case& c : {Case{{10, 10, 200, 200}, TRUE}, Case{{-100, -100, 1, 1}, TRUE},
                          Case{{1919, 1079, 3000, 3000}, TRUE}, Case{{1920, 0, 2000, 100}, FALSE},
                          Case{{-100, -100, 0, 0}, FALSE}, Case{{10, 10, 10, 200}, FALSE},
                          Case{{10, 10, 200, 5}, FALSE}, Case{{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, TRUE},
                          Case{{INT_MAX, 0, INT_MIN, 10}, FALSE}}) {
        EXPECT_EQ(IsRectOnScreen(c.r), c.on) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    }
}

// Set per case and returned by ChosenScreen, so each case chooses its own screen.
RECT g_screen;

bool ChosenScreen(RECT* area)
{
    *area = g_screen;
    return true;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A settings file may hold any rectangle; the window made from it is never larger than the
// screen nor partly off it, and one wholly off the screen (or empty) is not used at all.
TEST_F(ProfileSettingsTest, StoredRectanglesAreFittedIntoTheScreen)
{
    RECT untouched{5, 5, 50, 50};
    EXPECT_FALSE(FitRectToScreen(&untouched)); // no screen known
    EXPECT_EQ(Text(untouched), "5,5,50,50");
    SetScreenAreaProvider(&ChosenScreen);
    const RECT full{0, 0, 1920, 1080};
    const RECT beside{-1280, 56, 0, 1080}; // a second screen left of the first, below a panel
    struct Case {
        RECT screen, stored;
        BOOL used;
        RECT fitted;
    };
    for (const Case& c : {
             // Example: for the beside screen (x −1280..0, y 56..1080), stored −1300..−300 keeps
             // width 1000 and its start clamps to −1280. Its y-span 0..700 clamps to 56..756.
             Case{full, {10, 10, 200, 200}, TRUE, {10, 10, 200, 200}},
             Case{full, {0, 0, 0x7fffffff, 0x7fffffff}, TRUE, {0, 0, 1920, 1080}},
             Case{full, {100, 100, 20100, 20100}, TRUE, {0, 0, 1920, 1080}},
             Case{full, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, TRUE, {0, 0, 1920, 1080}},
             Case{full, {1800, 1000, 2200, 1300}, TRUE, {1520, 780, 1920, 1080}},
             Case{full, {-100, -50, 300, 250}, TRUE, {0, 0, 400, 300}},
             Case{full, {-5000, 10, 5000, 110}, TRUE, {0, 10, 1920, 110}},
             Case{full, {1920, 0, 2000, 100}, FALSE, {1920, 0, 2000, 100}},
             Case{full, {10, 10, 10, 200}, FALSE, {10, 10, 10, 200}},
             Case{full, {INT_MAX, 0, INT_MIN, 10}, FALSE, {INT_MAX, 0, INT_MIN, 10}},
             Case{beside, {-1300, 0, -300, 700}, TRUE, {-1280, 56, -280, 756}},
             Case{beside, {-1000, 500, 2000, 3000}, TRUE, {-1280, 56, 0, 1080}},
         }) {
        g_screen = c.screen;
        RECT r = c.stored;
        EXPECT_EQ(FitRectToScreen(&r), c.used) << Text(c.stored);
        // Refused rectangles must come back unchanged, as each FALSE case repeats its stored
        // value.
        EXPECT_EQ(Text(r), Text(c.fitted)) << Text(c.stored);
    }
}

} // namespace
