// The program's help: an HTML page compiled into the program, written into a folder private to
// this run and opened with the user's program for HTML pages.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Writes the page as `fileName` into the run's private help folder (made on first use, mode
// 0700) and opens it with the associated program. False when there is no page, the file cannot
// be written or no program can be started.
bool OpenHelpPage(std::span<const uint8_t> page, const std::string& fileName);
// The folder of the last page written; empty before.
std::string GetHelpFolder();
// Removes the private help folder (at exit).
void RemoveHelpFolder();
