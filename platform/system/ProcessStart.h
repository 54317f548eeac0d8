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

// Opens a file or web address with the user's program for it (xdg-open), without waiting.
bool OpenWithAssociatedProgram(const std::string& pathOrUrl, int* error = nullptr);
