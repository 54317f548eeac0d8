/*
 * Collects the paths where the authoring program may be, in a fixed order: the HomePath folder
 * under the preference key, then the one under the base key, then the plug-in's own folder.
 * FindAuthoringProgram returns the first of them that the process may execute.
 */
#include "hostplugins/cx_pvpi/ProgramLocation.h"

#include <unistd.h>

#include "platform/system/Registry.h"

namespace {

std::string ProgramIn(std::string folder)
{
    // Trailing slashes are trimmed, but a lone "/" is kept: "/opt/pv//" gives "/opt/pv/" plus the
    // name, and "/" gives "/" plus the name.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return {};
    return (folder == "/" ? folder : folder + "/") + kAuthoringProgramName;
}

} // namespace

std::vector<std::string> AuthoringProgramCandidates(const std::string& pluginFolder)
{
    std::vector<std::string> out;
    for (const char* key : {kPvpiPreferenceKey, kPvpiBaseKey}) {
        if (auto home = registry::ReadString(HKEY_LOCAL_MACHINE, key, kHomePathValue)) {
            std::string program = ProgramIn(*home);
            if (!program.empty())
                out.push_back(std::move(program));
        }
    }
    std::string beside = ProgramIn(pluginFolder);
    if (!beside.empty())
        out.push_back(std::move(beside));
    return out;
}

std::string FindAuthoringProgram(const std::string& pluginFolder)
{
    // access with X_OK passes over missing files and files without execute permission alike.
    for (const std::string& program : AuthoringProgramCandidates(pluginFolder))
        if (::access(program.c_str(), X_OK) == 0)
            return program;
    return {};
}
