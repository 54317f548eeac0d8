/*
 * Finds the programs' home folder from the HomePath setting, falling back to the program's own
 * folder, and derives the profiles folder from it.
 */
#include "media/util/HomeFolder.h"

#include "media/util/ProfileSettings.h"
#include "platform/system/ProgramPath.h"
#include "platform/system/Registry.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string WithTrailingSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string GetHomePath()
{
    std::string home;
    RegReadString(HKEY_LOCAL_MACHINE, GetSettingsKey({}), "HomePath", &home);
    if (home.empty())
        return WithTrailingSlash(GetProgramFolder());
    std::error_code ec;
    fs::create_directories(home, ec); // a folder that can't be made shows up when it is used
    return WithTrailingSlash(home);
}

std::string GetHomeFolder()
{
    return GetHomePath();
}

std::string GetProfilesFolder()
{
    // The home path already ends in '/', so the result is "<home>/Profiles" with no trailing
    // slash.
    return (fs::path(GetHomeFolder()) / "Profiles").string();
}
