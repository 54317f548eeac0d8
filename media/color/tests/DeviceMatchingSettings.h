// Colour settings for tests of display and printer matching with real profiles: matching on for
// both devices, the screen through a colord profile and the printer through the fixtures' RGB
// printer profile; the default settings come back when the scope ends.
#pragma once

#include "media/color/ColorSettings.h"

class ScopedDeviceMatching {
public:
    ScopedDeviceMatching()
    {
        ColorSettings s;
        s.master = s.display = s.printer = 1;
        s.colorSpaceKind = 7;
        s.displayProfilePath = "/usr/share/color/icc/colord/AppleRGB.icc";
        s.printerProfilePath = PVX_FIXTURES_DIR "/icc/rgb-printer.icc";
        SetColorSettings(s);
    }
    ~ScopedDeviceMatching() { SetColorSettings(ColorSettings{}); }
    ScopedDeviceMatching(const ScopedDeviceMatching&) = delete;
    ScopedDeviceMatching& operator=(const ScopedDeviceMatching&) = delete;
};
