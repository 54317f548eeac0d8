// CX_PVPI as the outside host uses it. Each test loads its own copy of the plug-in from a
// scratch folder, so "beside the plug-in" is a folder the test controls, and a stub program
// stands in for VelostraPI and records the arguments it was started with.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hostplugins/cx_pvpi/ProgramLocation.h"
#include "hostplugins/tests/HostStandIn.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

const char kNoProgram[] = "ファイルを開くアプリケーションが見つかりません";
const char kUnsupported[] = "サポートされていない画像フォーマットです";

// Stands in for the host's describe callback. CXP_InvokeCommand passes its record as both the
// first and the third argument, which the first check asserts. Setting 24 bits, the plug-in's
// required count, lets the command go on to find the program.
int32_t Describe24(CXP_ImageRecord* record, const char* path, CXP_ImageRecord* same)
{
    EXPECT_EQ(record, same);
    EXPECT_NE(path, nullptr);
    record->bitCount = 24;
    return 0;
}

// Setting 8 bits makes the command stop with the unsupported-format message.
int32_t Describe8(CXP_ImageRecord* record, const char*, CXP_ImageRecord*)
{
    record->bitCount = 8;
    return 0;
}

class CxPvpiTest : public ::testing::Test {
protected:
    // Members are built in declaration order: scratch before the paths, and the paths before the
    // ScopedEnv members that take them. The ScopedEnv members point the registry's user and
    // machine folder variables, and the stub's PVX_STUB_RECORD, into the scratch folder for the
    // fixture's life.
    CxPvpiTest()
        : userDir(scratch / "user"), machineDir(scratch / "machine"), pluginDir(scratch / "plugin"),
          record(scratch / "record"), userEnv(registry::kUserDirVariable, userDir),
          machineEnv(registry::kMachineDirVariable, machineDir), recordEnv("PVX_STUB_RECORD", record)
    {
        fs::create_directories(userDir);
        fs::create_directories(machineDir);
        fs::create_directories(pluginDir);
        // Each test loads its own copy of the plug-in, so the copy's module folder is pluginDir,
        // the last candidate FindAuthoringProgram tries.
        fs::copy_file(BuiltPluginPath("CX_PVPI.so"), pluginDir + "/CX_PVPI.so");
        host = std::make_unique<HostStandIn>(pluginDir + "/CX_PVPI.so");
    }
    void SetUp() override
    {
        // A load failure is reported here, because the constructor cannot use ASSERT macros.
        ASSERT_TRUE(host->Loaded()) << host->LoadError();
        invoke = host->Export<CXP_InvokeCommandProc>("CXP_InvokeCommand");
        ASSERT_NE(invoke, nullptr);
    }

    // Puts the stub in `folder` under the program's name.
    std::string InstallStub(const std::string& folder)
    {
        fs::create_directories(folder);
        const std::string program = folder + "/" + kAuthoringProgramName;
        fs::copy_file(PVX_STUB_PROGRAM, program);
        // Adding the owner's execute bit lets the copy pass the plug-in's X_OK check.
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
        return program;
    }

    void Invoke(const std::string& path, CXP_DescribeProc describe = &Describe24)
    {
        const CXP_HostItem item{0, path.c_str()};
        const CXP_CommandRequest request{describe, &item};
        // CXP_InvokeCommand returns 0 on every path, so results are seen only through the stub's
        // record and the host's messages.
        EXPECT_EQ(invoke(&request, 0), 0);
    }

    // The arguments the stub recorded; empty when it did not run within a few seconds.
    std::vector<std::string> RecordedArguments(std::chrono::milliseconds wait = std::chrono::seconds(10))
    {
        // The program is started detached, so the record has to be polled for until the wait runs
        // out.
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!fs::exists(record) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(record))
            return {};
        const std::string bytes = ScratchFolder::ReadFile(record);
        std::vector<std::string> fields;
        // The record holds NUL-separated fields. For example, "1\0/dir/VelostraPI\0/x/a.jpg\0"
        // gives {"1", "/dir/VelostraPI", "/x/a.jpg"}. The final NUL moves at to the end, so no
        // empty field is added.
        for (size_t at = 0; at < bytes.size();) {
            const size_t end = bytes.find('\0', at);
            fields.push_back(bytes.substr(at, end - at));
            at = end == std::string::npos ? bytes.size() : end + 1;
        }
        // The first field is the argument count without argv[0]. In the example above, 1 equals 3
        // fields minus 2.
        if (fields.size() < 2 || fields[0] != std::to_string(fields.size() - 2)) {
            ADD_FAILURE() << "bad record";
            return {};
        }
        startedProgram = fields[1];
        fields.erase(fields.begin(), fields.begin() + 2);
        // The record is removed so that the next start in the same test is not confused with this
        // one.
        fs::remove(record);
        return fields;
    }

    ScratchFolder scratch;
    std::string userDir, machineDir, pluginDir, record;
    ScopedEnv userEnv, machineEnv, recordEnv;
    std::unique_ptr<HostStandIn> host;
    CXP_InvokeCommandProc invoke = nullptr;
    std::string startedProgram; // argv[0] of the last recorded start
};

TEST_F(CxPvpiTest, Records)
{
    ASSERT_EQ(host->Export<CXP_InitProc>("CXP_Init")(0), 0);
    PlugInInfo* info = nullptr;
    ASSERT_EQ(host->Export<CXP_GetPlugInInfoProc>("CXP_GetPlugInInfo")(&info), 0);
    ASSERT_NE(info, nullptr);
    // MakePlugInInfo supplies this interface version for both plug-ins.
    EXPECT_EQ(info->interfaceVersion, 110);
    EXPECT_STREQ(info->name, "Pelora Velostra 2.0");
    EXPECT_EQ(info->entryCount, 1);
    const auto* command = static_cast<const CXP_CommandInfo*>(info->entries);
    EXPECT_EQ(command->kind, 5);
    EXPECT_EQ(command->commandId, 306);
    // Format codes pack the characters with the first one in the lowest byte. "BMP" leaves the top
    // byte zero.
    EXPECT_EQ(command->formatCodes[0], uint32_t('B' | 'M' << 8 | 'P' << 16));
    EXPECT_EQ(command->formatCodes[2], uint32_t('T' | 'I' << 8 | 'F' << 16 | 'F' << 24));
    EXPECT_EQ(command->formatCodes[3], HostFormatCode("PVX"));
    EXPECT_STREQ(command->name, "Pelora Velostra");
    EXPECT_STREQ(command->description, "Pelora Velostra Plugin");
    EXPECT_STREQ(command->shortName, "Pelora Velostra");
    EXPECT_EQ(command->value, 20);
}

TEST_F(CxPvpiTest, PathReachesTheProgramAsOneArgument)
{
    const std::string home = scratch / "home with space";
    const std::string program = InstallStub(home);
    // The trailing "/" checks that ProgramIn trims it, because startedProgram must equal home +
    // "/" + name with no doubled slash.
    ASSERT_TRUE(registry::WriteString(HKEY_LOCAL_MACHINE, kPvpiPreferenceKey, kHomePathValue, home + "/"));
    // Spaces, quotes, shell characters, non-ASCII text and a leading dash must each arrive
    // unchanged as the single argument.
    for (const std::string& path : {std::string("/pictures/a.jpg"), scratch / "two words.jpg",
                                   std::string("/p/\"quoted\" it's.tif"), std::string("/p/写真 $HOME *.pvx"),
                                   std::string("-starts-with-dash.bmp")}) {
        SCOPED_TRACE(path);
        Invoke(path);
        EXPECT_EQ(RecordedArguments(), std::vector<std::string>{path});
        EXPECT_EQ(startedProgram, program);
    }
    EXPECT_TRUE(host->Messages().empty());
}

TEST_F(CxPvpiTest, ProgramIsFoundInOrder)
{
    const std::string preference = scratch / "preference";
    const std::string base = scratch / "base";
    // Candidates: the preference key's folder, the base key's folder, the plug-in's folder.
    EXPECT_EQ(AuthoringProgramCandidates(pluginDir), std::vector<std::string>{pluginDir + "/VelostraPI"});
    ASSERT_TRUE(registry::WriteString(HKEY_LOCAL_MACHINE, kPvpiBaseKey, kHomePathValue, base));
    ASSERT_TRUE(registry::WriteString(HKEY_LOCAL_MACHINE, kPvpiPreferenceKey, kHomePathValue, preference));
    EXPECT_EQ(AuthoringProgramCandidates(pluginDir),
              (std::vector<std::string>{preference + "/VelostraPI", base + "/VelostraPI", pluginDir + "/VelostraPI"}));

    // The first folder that holds the program wins.
    struct Step {
        std::string install;
        std::string expected;
    };
    // Copies are installed from lowest to highest priority. Earlier copies stay, so each step
    // checks that the newly added, higher-ranked folder now wins.
    for (const Step& step : {Step{pluginDir, pluginDir}, Step{base, base}, Step{preference, preference}}) {
        InstallStub(step.install);
        Invoke("/x/one.jpg");
        EXPECT_EQ(RecordedArguments(), std::vector<std::string>{"/x/one.jpg"});
        EXPECT_EQ(startedProgram, step.expected + "/VelostraPI");
    }
    EXPECT_TRUE(host->Messages().empty());
}

TEST_F(CxPvpiTest, MissingProgramGivesTheMessage)
{
    // The preference folder does not exist and no stub is installed anywhere, so every candidate
    // fails the check.
    ASSERT_TRUE(registry::WriteString(HKEY_LOCAL_MACHINE, kPvpiPreferenceKey, kHomePathValue, scratch / "nowhere"));
    Invoke("/x/a.jpg");
    ASSERT_EQ(host->Messages().size(), 1u);
    EXPECT_EQ(host->Messages()[0].text, kNoProgram);
    EXPECT_EQ(host->Messages()[0].caption, "Pelora Velostra");
    // 0x30 is kHostMbIconExclamation, the default type of ShowHostMessage.
    EXPECT_EQ(host->Messages()[0].type, 0x30u);

    // A file of that name that is not a program is not started either.
    ScratchFolder::WriteFile(pluginDir + "/VelostraPI", "not a program");
    host->ClearMessages();
    Invoke("/x/a.jpg");
    ASSERT_EQ(host->Messages().size(), 1u);
    EXPECT_EQ(host->Messages()[0].text, kNoProgram);
}

TEST_F(CxPvpiTest, OnlyTwentyFourBitPicturesStartTheProgram)
{
    InstallStub(pluginDir);
    Invoke("/x/grey.bmp", &Describe8);
    // With a null describe callback the record stays zeroed, and a bit count of 0 is unsupported
    // too.
    Invoke("/x/unknown.bmp", nullptr);
    ASSERT_EQ(host->Messages().size(), 2u);
    EXPECT_EQ(host->Messages()[0].text, kUnsupported);
    EXPECT_EQ(host->Messages()[1].text, kUnsupported);
    // A short wait suffices here, since nothing should have started.
    EXPECT_TRUE(RecordedArguments(std::chrono::milliseconds(300)).empty());

    // A request without an item starts nothing and says nothing.
    const CXP_CommandRequest empty{&Describe24, nullptr};
    EXPECT_EQ(invoke(&empty, 0), 0);
    // A null item and a null request both return before any message is shown.
    EXPECT_EQ(invoke(nullptr, 0), 0);
    EXPECT_EQ(host->Messages().size(), 2u);
}

} // namespace
