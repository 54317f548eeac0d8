// Opening a file or web address with the desktop's program for it (the stand-in of the
// platform's "open" verb), told back when nothing could open it.
#pragma once

#include <functional>
#include <string>

// How long the opener is watched for a failure, in milliseconds.
inline constexpr int kOpenerWatchMs = 20000;

// Starts the desktop's opener (xdg-open) on `pathOrUrl` without waiting for it. `nothingOpened`
// runs on the user-interface thread when the opener cannot be started, or when it ends with a
// failure within `watchMs`: no program took the page. An opener still running after that has
// handed the page to a program (some openers run it in the foreground) and is only reaped.
void OpenWithDesktopProgram(const std::string& pathOrUrl, std::function<void()> nothingOpened,
                            int watchMs = kOpenerWatchMs);
