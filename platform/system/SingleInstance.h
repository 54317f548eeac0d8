// The lock that lets only one instance of a program run: an flock on a file of the instance's
// name in $XDG_RUNTIME_DIR or, when that is unset, in a folder of the user's home ("Pelora/
// instance-<host>" in $XDG_CACHE_HOME or ~/.cache): places no other user can create first. The
// shared temporary folder is never used, since any local user could take a name there before
// us and so switch the check off. The kernel frees the lock when the holder ends, even by a
// crash. (Finding and talking to the running instance is the window layer's part.)
#pragma once

#include "platform/system/FileLock.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kReaderInstanceName = "Varosen.PVReader";

// The lock file's path for an instance name; nullopt when no private folder can be had.
std::optional<std::string> GetInstanceLockPath(std::string_view name);

enum class InstanceLockStatus {
    Acquired,
    HeldByAnother, // another instance runs
    Unavailable,   // no private folder or lock file could be had: nothing can tell
};

// Takes the instance lock, waiting at most `wait`; nullopt when it is not had, with the reason
// in `status` when given. Keep the returned lock for as long as the program runs.
std::optional<FileLock> AcquireInstanceLock(std::string_view name,
                                            std::chrono::milliseconds wait = std::chrono::milliseconds(200),
                                            InstanceLockStatus* status = nullptr);
