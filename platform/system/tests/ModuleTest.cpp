/*
 * Checks the dynamic-module layer against a prebuilt test module: exported symbols, resources by
 * type and name or id, the module's string table, its folder on disk, and failed loads. The
 * fixture loads the module before each test and expects freeing it afterwards to succeed, while
 * the ProgramPath test needs no module.
 */
#include "platform/system/Module.h"
#include "platform/system/ModuleResource.h"
#include "platform/system/ProgramPath.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadModule(PVX_TEST_MODULE);
        // The load error is streamed so a failed load says why.
        ASSERT_NE(module, nullptr) << GetModuleLoadError();
    }
    void TearDown() override
    {
        if (module) {
            EXPECT_TRUE(FreeModule(module));
        }
    }
    HMODULE module = nullptr;
};

TEST_F(ModuleTest, ExportedFunctionsAreFoundByNameAndHiddenOnesAreNot)
{
    auto add = GetModuleFunction<int (*)(int, int)>(module, "TestModuleAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // Only exported symbols are visible: a symbol that is in the module but not exported, an
    // unknown name and a null module all give null.
    EXPECT_EQ(GetModuleSymbol(module, "TestModuleHidden"), nullptr);
    EXPECT_EQ(GetModuleSymbol(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetModuleSymbol(nullptr, "TestModuleAdd"), nullptr);
}

TEST_F(ModuleTest, ResourcesAreFoundByTypeAndNameOrId)
{
    auto info = FindModuleResource(module, "IMPORTINFO", 1000);
    ASSERT_TRUE(info);
    // 80 bytes hold two 40-byte rows, so offset 48 lies 8 bytes into the second row.
    ASSERT_EQ(info->size(), 80u); // two 40-byte rows
    EXPECT_STREQ(reinterpret_cast<const char*>(info->data()), ".TST");
    EXPECT_STREQ(reinterpret_cast<const char*>(info->data() + 48), "TEST.GIM");

    // The type matches in any letter case and "#1000" names id 1000; the pointers are compared to
    // show both lookups reach the very same bytes.
    auto sameByText = FindModuleResource(module, "importinfo", "#1000");
    ASSERT_TRUE(sameByText);
    EXPECT_EQ(sameByText->data(), info->data());

    auto help = FindModuleResource(module, "HELP", "manual");
    ASSERT_TRUE(help);
    EXPECT_EQ(std::string(help->begin(), help->end()), "<html></html>");
    EXPECT_EQ(FindModuleResource(module, "JPEG", 2003)->size(), 4u);

    EXPECT_FALSE(FindModuleResource(module, "IMPORTINFO", 1001));
    EXPECT_FALSE(FindModuleResource(module, "EXPORTINFO", 1000));
    EXPECT_FALSE(FindModuleResource(nullptr, "IMPORTINFO", 1000));
}

TEST_F(ModuleTest, StringsComeFromTheModulesOwnTable)
{
    EXPECT_EQ(LoadModuleString(module, 2000), "Pelora Velostra");
    EXPECT_EQ(LoadModuleString(module, 7), "ファイルが壊れています");
    EXPECT_FALSE(LoadModuleString(module, 2001));

    auto own = GetModuleFunction<int (*)(unsigned, char*, size_t)>(module, "TestModuleOwnString");
    ASSERT_NE(own, nullptr);
    char text[64];
    // The export writes the string into the buffer and returns its length, 15 bytes; an id not in
    // the table gives -1.
    EXPECT_EQ(own(2000, text, sizeof text), 15);
    EXPECT_STREQ(text, "Pelora Velostra");
    EXPECT_EQ(own(2001, text, sizeof text), -1);
}

TEST_F(ModuleTest, TheModuleKnowsItsOwnFolder)
{
    void* symbol = GetModuleSymbol(module, "TestModuleAdd");
    // An address inside the module leads to the folder of the module's file; a null address gives
    // an empty string.
    EXPECT_EQ(GetModuleFolder(symbol), FolderOfPath(PVX_TEST_MODULE));
    EXPECT_EQ(GetModuleFolder(nullptr), "");
}

TEST(Module, AMissingOrBrokenFileFailsWithAReason)
{
    EXPECT_EQ(LoadModule(PVX_BINARY_DIR "/no/such/PLUGIN.GIM"), nullptr);
    EXPECT_NE(GetModuleLoadError(), "");
    // A file that exists but is no loadable module, this source file, fails as well.
    EXPECT_EQ(LoadModule(PVX_SOURCE_DIR "/platform/system/tests/ModuleTest.cpp"), nullptr);
    EXPECT_FALSE(FreeModule(nullptr));
}

TEST(ProgramPath, TheProgramFolderIsWhereTheRunningFileLies)
{
    const std::string program = GetProgramPath();
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(program.ends_with("/platform_system_tests_ModuleTest"));
    EXPECT_EQ(GetProgramFolder(), FolderOfPath(program));
    EXPECT_EQ(GetModuleFolder(reinterpret_cast<const void*>(&GetProgramPath)), GetProgramFolder());

    // The last component is dropped; the root keeps its slash, and a bare name has no folder.
    EXPECT_EQ(FolderOfPath("/a/b/c"), "/a/b");
    EXPECT_EQ(FolderOfPath("/c"), "/");
    EXPECT_EQ(FolderOfPath("c"), "");
}

} // namespace
