// Both programs of the build's bin/ started as a user starts them, with named pipes where their
// settings files belong ($XDG_CONFIG_HOME/Pelora): each comes up on its defaults without waiting
// on a pipe, closes through its exit command, and leaves both pipes as they were.
#include "platform/system/ProcessStart.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/NamedPipeWatch.h"
#include "platform/system/tests/ScratchFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

bool IsPipe(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

TEST(SettingsFileStart, BothProgramsComeUpBesideNamedPipesAndLeaveThem)
{
    ScratchFolder scratch;
    const std::string config = scratch / "config";
    const std::string folder = config + "/Pelora";
    ScopedEnv xdgConfig("XDG_CONFIG_HOME", config);
    ScopedEnv noUserFolder(registry::kUserDirVariable, ""); // the settings where a user has them
    ScopedEnv runtime("XDG_RUNTIME_DIR", scratch.Path());    // an instance lock of its own
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    const std::string bin = std::string(PVX_BINARY_DIR) + "/bin";
    const struct {
        std::string program;
        std::vector<std::string> arguments;
    } cases[] = {
        {bin + "/VelostraPI", {"--test-close"}},
        {bin + "/Reader/VelostraReader", {"--no-splash", "--test-close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        fs::create_directories(folder);
        const std::string userFile = folder + "/" + registry::kCurrentUserFileName;
        const std::string machineFile = folder + "/" + registry::kLocalMachineFileName;
        NamedPipeWatch userPipe(userFile);
        NamedPipeWatch machinePipe(machineFile);
        ASSERT_TRUE(userPipe.Made() && machinePipe.Made());

        // Its main window checked and closed by the program itself; the title it showed.
        const auto shown = RunProcessForOutput(c.program, c.arguments, 120000);
        EXPECT_FALSE(userPipe.Finish()) << "the program waited on " << userFile;
        EXPECT_FALSE(machinePipe.Finish()) << "the program waited on " << machineFile;
        ASSERT_TRUE(shown) << "the program did not end well";
        EXPECT_NE(*shown, "") << "no window came up";
        EXPECT_TRUE(IsPipe(userFile)) << "the settings file was replaced";
        EXPECT_TRUE(IsPipe(machineFile)) << "the settings file was replaced";
        fs::remove_all(config);
    }
}
