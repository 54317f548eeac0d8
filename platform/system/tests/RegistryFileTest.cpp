/*
 * Tests the registry text file on its own. Values of each type are set in memory, written as text
 * by Serialize and read back by Parse. Names are compared in any letter case but keep their first
 * spelling, parent keys are implied, keys that a header cannot hold are refused, damaged lines are
 * skipped one by one, and a key of ten thousand values keeps its order.
 */
#include "platform/system/RegistryFile.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

TEST(RegistryFile, EveryKindOfValueSurvivesTheTextForm)
{
    RegistryFile file;
    // Holds every kind of character the text form must escape or carry: quote, backslash, newline,
    // tab, a control byte and multibyte UTF-8.
    const std::string awkward = "quote \" back\\slash\nnew line\ttab \x01 ctrl 日本語";
    ASSERT_TRUE(file.Set("SOFTWARE\\Pelora\\PVPI", "Text", RegValue::FromString(awkward)));
    ASSERT_TRUE(file.Set("SOFTWARE\\Pelora\\PVPI", "Empty", RegValue::FromString("")));
    ASSERT_TRUE(file.Set("SOFTWARE\\Pelora\\PVPI\\Preference", "Number", RegValue::FromDword(0xFEDCBA98)));
    ASSERT_TRUE(file.Set("SOFTWARE\\Pelora\\PVPI\\Preference", "Bytes",
                         RegValue::FromBinary({0x00, 0xFF, 0x10})));
    ASSERT_TRUE(file.Set("SOFTWARE\\Pelora\\PVPI\\Preference", "NoBytes", RegValue::FromBinary({})));
    // The empty key and a value name with a quote and an equals sign must survive the round trip
    // too.
    ASSERT_TRUE(file.Set("", "odd \"name\"=", RegValue::FromDword(7)));

    // Only what Serialize wrote reaches the copy, so each equal value proves its type and bytes
    // came through the text.
    const RegistryFile back = RegistryFile::Parse(file.Serialize("test"));
    EXPECT_EQ(*back.Find("SOFTWARE\\Pelora\\PVPI", "Text"), RegValue::FromString(awkward));
    EXPECT_EQ(*back.Find("SOFTWARE\\Pelora\\PVPI", "Empty"), RegValue::FromString(""));
    EXPECT_EQ(*back.Find("SOFTWARE\\Pelora\\PVPI\\Preference", "Number"), RegValue::FromDword(0xFEDCBA98));
    EXPECT_EQ(*back.Find("SOFTWARE\\Pelora\\PVPI\\Preference", "Bytes"),
              RegValue::FromBinary({0x00, 0xFF, 0x10}));
    EXPECT_EQ(*back.Find("SOFTWARE\\Pelora\\PVPI\\Preference", "NoBytes"), RegValue::FromBinary({}));
    EXPECT_EQ(*back.Find("", "odd \"name\"="), RegValue::FromDword(7));
}

TEST(RegistryFile, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling)
{
    RegistryFile file;
    file.Set("Software\\Pelora", "UserName", RegValue::FromString("a"));
    // Another case and a trailing backslash name the same key, and a leading backslash is ignored
    // on lookup; the value becomes "b" while the header and the name keep their first spelling.
    file.Set("SOFTWARE\\PELORA\\", "USERNAME", RegValue::FromString("b"));
    EXPECT_EQ(*file.Find("\\software\\pelora", "username"), RegValue::FromString("b"));
    const std::string text = file.Serialize("t");
    EXPECT_NE(text.find("[Software\\Pelora]"), std::string::npos);
    EXPECT_NE(text.find("\"UserName\"=\"b\""), std::string::npos);
    EXPECT_EQ(text.find("USERNAME"), std::string::npos);
}

TEST(RegistryFile, KeysExistWhenCreatedOrAboveAnotherKey)
{
    RegistryFile file;
    file.CreateKey("a\\b c");
    file.Set("a\\b\\d", "v", RegValue::FromDword(1));
    // Every parent of a created or written key exists, the root "" included, but no sibling; the
    // space in "b c" is part of the name.
    EXPECT_TRUE(file.HasKey(""));
    EXPECT_TRUE(file.HasKey("A"));
    EXPECT_TRUE(file.HasKey("a\\B"));
    EXPECT_TRUE(file.HasKey("a\\b c"));
    EXPECT_FALSE(file.HasKey("a\\b\\e"));
    EXPECT_FALSE(file.HasKey("a\\bc"));
}

TEST(RegistryFile, KeysThatCannotBeWrittenBackAreRefused)
{
    RegistryFile file;
    // A newline or ']' cannot stand inside a header line, so such a key is refused and not
    // created.
    EXPECT_FALSE(file.Set("a\nb", "v", RegValue::FromDword(1)));
    EXPECT_FALSE(file.Set("a]b", "v", RegValue::FromDword(1)));
    EXPECT_FALSE(file.HasKey("a\nb"));
}

TEST(RegistryFile, DamagedLinesAreSkippedAndTheRestKept)
{
    // Nine hex digits exceed 32 bits, "0g" is no hex number, and the trailing comma leaves an
    // empty byte. Lines after the unclosed header are lost rather than put in Good, the second
    // [Good] reopens the same key, and CRLF endings are read: 0x2a gives 42.
    const RegistryFile file = RegistryFile::Parse(
        "; comment\r\n"
        "[Good]\r\n"
        "\"A\"=dword:0000002a\r\n"
        "\"Bad1\"=dword:123456789\n"
        "\"Bad2\"=hex:0g\n"
        "\"Bad3\"=hex:01,\n"
        "\"Bad4\"=\"unterminated\n"
        "\"Bad5\"=\"bad \\q escape\"\n"
        "\"Bad6\"=word:1\n"
        "no quotes=dword:1\n"
        "[Unclosed\n"
        "\"Lost\"=dword:1\n"
        "[Good]\n"
        "\"B\"=\"x\"\n");
    EXPECT_EQ(*file.Find("Good", "A"), RegValue::FromDword(42));
    EXPECT_EQ(*file.Find("Good", "B"), RegValue::FromString("x"));
    for (const char* name : {"Bad1", "Bad2", "Bad3", "Bad4", "Bad5", "Bad6", "Lost"})
        EXPECT_EQ(file.Find("Good", name), nullptr) << name;
    EXPECT_FALSE(file.HasKey("Unclosed"));
}

// A key of many values, as years of use (or a file made to stall the start) leave it: every
// value is found, and a name given again keeps its place and first spelling with the later value.
TEST(RegistryFile, AKeyOfManyValuesKeepsEveryValueInItsPlace)
{
    constexpr int kValues = 10000;
    std::string text = "[Big]\n";
    char line[64];
    for (int i = 0; i < kValues; ++i) {
        std::snprintf(line, sizeof line, "\"Value%d\"=dword:%08x\n", i, i);
        text += line;
    }
    text += "\"VALUE5\"=\"again\"\n";
    const RegistryFile file = RegistryFile::Parse(text);
    // Samples every 997th value, 0 to 9970, looking up key and name in another letter case.
    for (int i = 0; i < kValues; i += 997)
        EXPECT_EQ(*file.Find("big", "value" + std::to_string(i)), RegValue::FromDword(i)) << i;
    EXPECT_EQ(*file.Find("Big", "Value5"), RegValue::FromString("again"));
    EXPECT_EQ(file.Find("Big", "Value10000"), nullptr);

    const std::string out = file.Serialize("t");
    // Each value line holds one '=', so exactly 10000 shows the repeated name added no line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '='), kValues);
    EXPECT_LT(out.find("\"Value4\"="), out.find("\"Value5\"=\"again\""));
    EXPECT_LT(out.find("\"Value5\"="), out.find("\"Value6\"="));
    EXPECT_EQ(out.find("VALUE5"), std::string::npos);
}
