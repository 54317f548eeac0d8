// Makes the desktop know message documents: a shared-mime-info type for ".pvx" and a .desktop
// entry that opens such files (and pictures) with the program, both in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share). Run at every start; files already right are left alone.
#pragma once

#include <string>

inline constexpr const char* kPvxMimeType = "application/x-velostra-pvx";
inline constexpr const char* kDesktopFileName = "pelora-velostrapi.desktop";
inline constexpr const char* kMimePackageFileName = "pelora-velostra-pvx.xml";

// The desktop entry of one program: its file's name, the name the desktop shows, and whether
// the program opens pictures as well as message documents.
struct ShellProgramEntry {
    const char* desktopFileName = kDesktopFileName;
    const char* name = "VelostraPI";
    bool opensPictures = true;
};

// `programPath` is the program the entry starts (the running program's path in practice);
// `typeName` the document type's name as the user sees it. False when a file could not be
// written (the program runs on regardless).
bool RegisterShellFileTypes(const std::string& programPath, const std::string& typeName,
                            const ShellProgramEntry& entry = {});

// The Exec line value for a program path: quoted and escaped as desktop entries require.
std::string MakeDesktopExec(const std::string& programPath);
