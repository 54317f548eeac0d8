// The lock that lets only one instance of a program run: an flock on a file of the instance's
// name in $XDG_RUNTIME_DIR or, when that is unset, in a folder of the user's home ("Pelora/
// instance-<host>-<machine id>" in $XDG_CACHE_HOME or ~/.cache): places no other user can
// create first. The shared temporary folder is never used, since any local user could take a
// name there before us and so switch the check off. The kernel frees the lock when the holder
// ends, even by a crash. Beside the lock, the name of the socket the running instance listens
// on (talking over it is the window layer's part).
#pragma once

#include "platform/system/FileLock.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kReaderInstanceName = "Varosen.PVReader";

// The lock file's path for an instance name; nullopt when no private folder can be had.
std::optional<std::string> GetInstanceLockPath(std::string_view name);

// The name of the local socket the holder of the instance lock listens on, in the abstract
// namespace: a socket file's path is limited to 107 bytes, which a long home path passes, while
// this name is short whatever the path. Made from the user id and a hash of the lock file's
// path, so every start that shares a lock finds the same socket. Nullopt without a lock path.
std::optional<std::string> GetInstanceSocketName(std::string_view name);

// Whether the process at the other end of the connected local socket `fd` runs as this user.
// An abstract socket has no file mode that keeps other users out, so each side asks.
bool IsPeerOfThisUser(int fd);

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
