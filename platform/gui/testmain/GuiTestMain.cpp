// GoogleTest main for widget tests: runs the tests inside the programs' QApplication (with its
// exception boundary), offscreen unless the caller chose a platform. Binaries named *XTest
// show their windows for real on the X server the test script starts (PVX_XVFB_DISPLAY).
#include "platform/gui/GuiApplication.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/gui/testmain/TestScreenshots.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

namespace {

bool WantsRealX(const char* argv0)
{
    const std::string_view name(argv0 ? argv0 : "");
    return name.size() >= 5 && name.substr(name.size() - 5) == "XTest";
}

} // namespace

int main(int argc, char** argv)
{
    if (WantsRealX(argv[0])) {
        const char* display = std::getenv("PVX_XVFB_DISPLAY");
        if (!display || !*display) {
            std::fprintf(stderr, "%s shows windows on a real X server: set PVX_XVFB_DISPLAY "
                                 "(scripts/test.sh starts Xvfb and sets it)\n", argv[0]);
            return 1;
        }
        setenv("DISPLAY", display, 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    CGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Tests that use the devices without a scope leave the server connection's thread running;
    // it ends here, before the QApplication, as in the programs.
    ShutdownSoundDevices();
    return result;
}
