// EXIF display items: value texts by type (signs, unsigned longs, bounded texts and indices)
// and the show flags kept in the registry.
#include "media/exif/ExifDisplay.h"
#include "media/util/ProfileSettings.h"
#include "platform/system/StringResource.h"
#include "resources/VelostraPI/VelostraPIStrings.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds an IFD entry of the given type and count and replaces its value bytes with the given
// ones, so each case controls exactly the raw bytes the formatter reads; bigEndian selects the
// byte order used to read them.
CIfdEntry Entry(uint16_t type, uint32_t count, std::vector<uint8_t> bytes, bool bigEndian = false)
{
    CIfdEntry e(0x9204, type, count, 0, 2, bigEndian);
    e.Value() = std::move(bytes);
    return e;
}

// Packs each value as four little-endian bytes, lowest first, so Le32({1, 250}) gives 01 00 00 00
// FA 00 00 00.
std::vector<uint8_t> Le32(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> out;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

} // namespace

// Signed types reinterpret the same bits: byte 0xFB read as an sbyte is -5, and FE FF read
// little-endian as an sshort is -2, while the same bytes read as a short give 65535. Rationals
// print as numerator/denominator, so big-endian FF FF FF FE over 00 00 00 03 gives -2/3. An index
// at or past the count, a count needing more bytes than are held, and an unknown type each give
// empty text.
TEST(ExifDisplay, FormatsEachTypeWithItsSign)
{
    float f = 1.5f;
    double d = 1.5;
    // The float and double cases take their value bytes straight from in-memory copies of 1.5.
    std::vector<uint8_t> fb(4), db(8);
    std::memcpy(fb.data(), &f, 4);
    std::memcpy(db.data(), &d, 8);
    const struct {
        const char* what;
        CIfdEntry entry;
        size_t index;
        const char* text;
    } cases[] = {
        {"byte", Entry(1, 2, {7, 200}), 1, "200"},
        {"ascii", Entry(2, 6, {'C', 'a', 'm', 0, 'x', 0}), 0, "Cam"},
        {"ascii without NUL", Entry(2, 3, {'a', 'b', 'c'}), 0, "abc"},
        {"short", Entry(3, 1, {0xFF, 0xFF}), 0, "65535"},
        {"long above INT32_MAX", Entry(4, 1, Le32({0xFFFFFFFF})), 0, "4294967295"},
        {"rational", Entry(5, 1, Le32({1, 250})), 0, "1/250"},
        {"sbyte", Entry(6, 1, {0xFB}), 0, "-5"},
        {"undefined", Entry(7, 4, {'0', '2', '1', '0'}), 0, "Undefined"},
        {"sshort", Entry(8, 1, {0xFE, 0xFF}), 0, "-2"},
        {"slong", Entry(9, 1, Le32({0xFFFFFFF9})), 0, "-7"},
        {"negative srational", Entry(10, 2, Le32({1, 3, 0xFFFFFFFF, 3})), 1, "-1/3"},
        {"big-endian srational", Entry(10, 1, {0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 3}, true), 0, "-2/3"},
        {"float", Entry(11, 1, fb), 0, "1.500000"},
        {"double", Entry(12, 1, db), 0, "1.500000e+00"},
        {"index past the count", Entry(3, 1, {1, 0, 2, 0}), 1, ""},
        {"count past the bytes", Entry(4, 2, Le32({5})), 1, ""},
        {"unknown type", Entry(13, 1, Le32({5})), 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatExifValue(c.entry, c.index), c.text) << c.what;
}

// A formatter passed to GetExifValueText is asked first and its text is returned unchanged, with
// the user value (9 here) handed to it. With no formatter, the test expects empty text for 0x010F.
TEST(ExifDisplay, ValueTextTakesTheFormatterFirst)
{
    CExifData exif;
    // A minimal little-endian TIFF with Model "X1" in IFD0 and an Exif IFD.
    const uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,
                            2, 0,
                            0x10, 0x01, 2, 0, 3, 0, 0, 0, 'X', '1', 0, 0,
                            0x69, 0x87, 4, 0, 1, 0, 0, 0, 38, 0, 0, 0,
                            0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0};
    // The test treats 0 from Read as success and stops at once otherwise.
    ASSERT_EQ(exif.Read(tiff, kExifSourceTiff), 0);
    EXPECT_EQ(GetExifModelText(exif, 0), "X1");
    EXPECT_EQ(GetExifValueText(exif, 0x0110, [](const CIfdEntry&, std::string& t, intptr_t u) {
        t = "user " + std::to_string(u);
        return true;
    }, 9), "user 9");
    EXPECT_EQ(GetExifValueText(exif, 0x010F, nullptr, 0), "");
}

TEST(ExifDisplay, ItemsReadTheirTagsAndKeepTheirShowFlags)
{
    // Both registry roots point at a scratch folder through the environment, so the flags saved
    // below land there. The last two lines reset the settings path and the string resolver.
    ScratchFolder scratch;
    ScopedEnv user("PVX_REGISTRY_USER_DIR", scratch.Path());
    ScopedEnv machine("PVX_REGISTRY_MACHINE_DIR", scratch.Path());
    SetStringResolver(&ResolveVelostraPIString);
    SetSettingsRoot(HKEY_CURRENT_USER);
    SetSettingsPath("SOFTWARE\\Pelora\\PVPI");

    // The program's own item texts: every item has a label and a tag; four have a second tag.
    std::vector<std::string> pieces;
    size_t withSecondTag = 0;
    // Every item id must parse with a non-empty label. Three pieces mean a label, a tag and a
    // second tag, and exactly four items have that form. Item 7009 is one of them, while 7035 does
    // not parse.
    for (uint32_t id : GetExifItemIds()) {
        ASSERT_TRUE(ParseExifItemText(id, pieces)) << id;
        EXPECT_FALSE(pieces[0].empty()) << id;
        withSecondTag += pieces.size() == 3;
    }
    EXPECT_EQ(withSecondTag, 4u);
    EXPECT_TRUE(ParseExifItemText(7009, pieces));
    EXPECT_EQ(pieces.size(), 3u);
    EXPECT_FALSE(ParseExifItemText(7035, pieces));

    LoadExifItemFlags();
    EXPECT_EQ(GetExifItemTag("シャッター速度（露出時間）"), 0x829A);
    EXPECT_EQ(GetExifItemTag("レンズ開放F値"), 0x9205);
    EXPECT_EQ(GetExifItemTag("ホワイトバランス"), 0xA403);
    EXPECT_EQ(GetExifItemTag("シーンセレクトモード"), 0x0100);
    // An item whose flag was never saved reads as shown.
    EXPECT_EQ(GetExifItemShown("レンズ開放F値"), 1); // never saved

    // Saving 0 and then setting the in-memory flag back to 1 lets the Load below prove the round
    // trip by restoring 0. An untouched item stays 1, and reading the setting directly, with 5 as
    // the fallback, shows that 0 was written.
    SetExifItemShown("レンズ開放F値", 0);
    SaveExifItemFlags();
    SetExifItemShown("レンズ開放F値", 1);
    LoadExifItemFlags();
    EXPECT_EQ(GetExifItemShown("レンズ開放F値"), 0);
    EXPECT_EQ(GetExifItemShown("ホワイトバランス"), 1);
    EXPECT_EQ(ReadSettingInt(7, "レンズ開放F値", 5), 0);

    SetSettingsPath("");
    SetStringResolver(nullptr);
}
