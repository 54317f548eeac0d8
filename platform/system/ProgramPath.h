// Where the running program and its modules lie. The program finds everything it ships
// (plug-in folders, profiles, the machine registry file) beside itself.
#pragma once

#include <string>

// The absolute path of the running program (from /proc/self/exe); empty when unknown.
std::string GetProgramPath();

// The folder of the running program, without a trailing separator; empty when unknown.
std::string GetProgramFolder();

// The folder of the module (program or shared object) that holds `address`, for example the
// address of a function of the module itself; empty when the address is in no module.
std::string GetModuleFolder(const void* address);

// The folder part of a path ("/a/b/c" gives "/a/b", "/c" gives "/", "c" gives "").
std::string FolderOfPath(const std::string& path);
