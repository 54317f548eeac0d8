// Starting other programs without a shell: the arguments go to the program exactly as given
// (spaces, quotes, wildcards and all), never through word splitting or expansion.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts `program` (a path, or a name looked up in $PATH when it holds no '/') with `args` as
// argv[1...]; argv[0] is the program. Returns the child's id; the caller waits for it. On
// failure *error (when given) gets the errno value: ENOENT when there is no such program,
// ENOMEM when memory is short.
std::optional<pid_t> SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                                  int* error = nullptr);

// As SpawnProcess, without waiting: the child is reaped in the background when it ends.
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& args,
                          int* error = nullptr);

// Waits for the child in the background (a thread of its own), so it leaves no zombie.
void ReapProcessInBackground(pid_t child);

// Opens a file or web address with the user's program for it (xdg-open), without waiting.
bool OpenWithAssociatedProgram(const std::string& pathOrUrl, int* error = nullptr);

// Runs `program` with `args` and returns what it wrote to its standard output (at most
// `maxBytes`; its standard input is empty). Nullopt when it could not be started, did not end
// within `timeoutMs` (it is then killed) or ended other than with status 0.
std::optional<std::string> RunProcessForOutput(const std::string& program, const std::vector<std::string>& args,
                                               int timeoutMs = 10000, size_t maxBytes = 65536);

// What finding the program that opens a file gave (the stand-in of FindExecutable).
enum class AssociationResult {
    Found, // *program holds the program that opens the file's type
    NoAssociation, // the file's type has no program
    FileNotFound, // there is no such file
    Failed, // the desktop's type database could not be asked (xdg-mime missing or failing)
};

// The program the desktop opens the file with: the file's MIME type and its default
// application from xdg-mime, then the program of that application's desktop entry (the first
// word of its Exec line), searched in $XDG_DATA_HOME and $XDG_DATA_DIRS.
AssociationResult FindAssociatedProgram(const std::string& path, std::string* program);

// The program of a desktop entry's Exec value: its first word, with the entry's string escapes
// and the Exec line's quoting undone. Empty when there is none.
std::string ProgramOfDesktopExec(const std::string& exec);
