// The home folder of the programs and the colour profile folder below it. The install step
// writes "HomePath" into the machine root's base key; without it the program's own folder is
// the home. Every caller that looks for plug-ins, profiles or the reader goes through here.
#pragma once

#include <string>

// "HomePath" from the machine root's base key, created when missing, with a trailing '/';
// the program's own folder (with '/') when the value is empty.
std::string GetHomePath();
std::string GetHomeFolder();

// The colour profiles: "Profiles" below the home folder, with "CameraProfiles" and
// "MonitorProfiles" in it.
std::string GetProfilesFolder();
