// The lock that lets only one instance of a program run: an flock on a file of the instance's
// name in $XDG_RUNTIME_DIR, or in the user's private folder under the temporary folder when
// that is unset. The kernel frees it when the holder ends, even by a crash. (Finding and
// talking to the running instance is the window layer's part.)
#pragma once

#include "platform/system/FileLock.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kReaderInstanceName = "Varosen.PVReader";

// The lock file's path for an instance name; nullopt when no private folder can be had.
std::optional<std::string> GetInstanceLockPath(std::string_view name);

// Takes the instance lock, waiting at most `wait`; nullopt when another instance holds it.
// Keep the returned lock for as long as the program runs.
std::optional<FileLock> AcquireInstanceLock(std::string_view name,
                                            std::chrono::milliseconds wait = std::chrono::milliseconds(200));
