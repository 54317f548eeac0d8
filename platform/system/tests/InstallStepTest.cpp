#include "platform/system/Registry.h"

#include "platform/system/tests/ScratchFolder.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The build runs the install step; the build tree's program must find its home through it.
TEST(InstallStep, TheBuildWritesHomePathForBothProgramsIntoTheMachineFile)
{
    char bin[PATH_MAX];
    ASSERT_NE(::realpath(PVX_BINARY_DIR "/bin", bin), nullptr);
    ScratchFolder user;
    ScopedEnv userEnv(registry::kUserDirVariable, user.Path());
    ScopedEnv machineEnv(registry::kMachineDirVariable, std::string(bin) + "/registry");
    for (const char* key : {"SOFTWARE\\Pelora\\PVPI", "SOFTWARE\\Pelora\\PVReader"})
        EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, key, "HomePath"), std::string(bin)) << key;
}

} // namespace
