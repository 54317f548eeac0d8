// Cases shown on a screen a window manager looks after (openbox on an X server of its own,
// 1600 x 1000), as on a user's desktop: the manager frames, places and activates the windows.
// The test server of the other X tests has no manager, so a test program starts one and runs
// the chosen cases in a second run of itself there. Those cases begin with
// `if (!OnManagedScreen()) GTEST_SKIP()`; a case of the first run calls RunCasesOnManagedScreen.
#pragma once

#include <string>

class QWidget;

// Whether this run is the one on the managed screen.
bool OnManagedScreen();
// Starts the server and the manager and runs the cases `filter` names (a GoogleTest filter) in
// a second run of this program there; a test failure for whatever went wrong.
void RunCasesOnManagedScreen(const std::string& filter);
// Saves the whole managed screen as test-output/screenshots/managed_screen_<name>.png.
void SaveManagedScreen(const std::string& name);
// Activates the window as the manager does on a click on its frame; whether it became active.
bool ActivateOnManagedScreen(QWidget* window);
// Real keys through the X server (xdotool's key names, "ctrl+s", "shift+Tab"); and text typed.
bool PressKeys(const char* keys);
bool TypeKeys(const char* text);
