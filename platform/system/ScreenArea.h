// The display area as the window layer knows it. Non-GUI code (the settings' on-screen test)
// asks through this hook; the window framework installs the provider at start-up.
#pragma once

#include "platform/system/WinTypes.h"

using ScreenAreaProvider = bool (*)(RECT* area);

void SetScreenAreaProvider(ScreenAreaProvider provider);

// False when no provider is installed or there is no screen; *area is then untouched.
bool GetScreenArea(RECT* area);
