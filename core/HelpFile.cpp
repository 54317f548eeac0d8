/*
 * Writes help pages into one private temporary folder per run and opens them. The folder path is
 * state shared under a mutex: OpenHelpPage makes it on demand and RemoveHelpFolder deletes it.
 */
#include "core/HelpFile.h"

#include "platform/system/ProcessStart.h"
#include "platform/system/TempFile.h"

#include <filesystem>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;

namespace {

std::mutex g_helpMutex;
std::string g_helpFolder;

} // namespace

bool OpenHelpPage(std::span<const uint8_t> page, const std::string& fileName)
{
    // A name containing '/' is refused, so a page can only land directly in the help folder.
    if (page.empty() || fileName.empty() || fileName.find('/') != std::string::npos)
        return false;
    std::string path;
    {
        std::lock_guard lock(g_helpMutex);
        std::error_code ec;
        // The folder is made again when none exists yet or when the remembered one has since been
        // removed.
        if (g_helpFolder.empty() || !fs::is_directory(g_helpFolder, ec)) {
            const auto folder = CreatePrivateTempFolder("pvxhelp");
            if (!folder)
                return false;
            g_helpFolder = *folder;
        }
        path = g_helpFolder + "/" + fileName;
        // A page left by an earlier call is written anew: the program's own is the one shown.
        fs::remove(path, ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
        out.close();
        // The stream state after close() reflects both a failed open and a failed write, and a
        // partial file is deleted.
        if (!out) {
            fs::remove(path, ec);
            return false;
        }
    }
    // Runs after the lock is released, so starting the program does not hold up other callers.
    return OpenWithAssociatedProgram(path);
}

std::string GetHelpFolder()
{
    std::lock_guard lock(g_helpMutex);
    return g_helpFolder;
}

void RemoveHelpFolder()
{
    std::lock_guard lock(g_helpMutex);
    if (g_helpFolder.empty())
        return;
    std::error_code ec;
    fs::remove_all(g_helpFolder, ec);
    g_helpFolder.clear();
}
