// Where CX_PVPI finds VelostraPI: the folder in "HomePath" under the program's preference
// key, else in its base key (where the install step writes it), else the folder this plug-in
// was installed in (beside the program).
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kPvpiPreferenceKey = "SOFTWARE\\Pelora\\PVPI\\Preference";
inline constexpr const char* kPvpiBaseKey = "SOFTWARE\\Pelora\\PVPI";
inline constexpr const char* kHomePathValue = "HomePath";
inline constexpr const char* kAuthoringProgramName = "VelostraPI";

// The program paths to try, in order (folders without a value are left out).
std::vector<std::string> AuthoringProgramCandidates(const std::string& pluginFolder);

// The first candidate that is an executable file; empty when there is none.
std::string FindAuthoringProgram(const std::string& pluginFolder);
