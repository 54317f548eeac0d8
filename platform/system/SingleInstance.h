// The lock that lets only one instance of a program run: an flock on a file of the instance's
// name in $XDG_RUNTIME_DIR or, when that is unset, in a folder of the user's home ("Pelora/
// instance-<host>-<machine id>" in $XDG_CACHE_HOME or ~/.cache): places no other user can
// create first. The shared temporary folder is never used, since any local user could take a
// name there before us and so switch the check off. The kernel frees the lock when the holder
// ends, even by a crash. Beside the lock, the name of the socket the running instance listens
// on, kept in the lock file (talking over it is the window layer's part).
#pragma once

#include "platform/system/FileLock.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kReaderInstanceName = "Varosen.PVReader";

// The lock file's path for an instance name; nullopt when no private folder can be had.
std::optional<std::string> GetInstanceLockPath(std::string_view name);

// A fresh name for the local socket the holder of the instance lock listens on, in the abstract
// namespace: "Pelora-<uid>-<128 random bits in hex>". Abstract, since a socket file's path is
// limited to 107 bytes, which a long home passes, and a crashed holder leaves no file behind.
// Random, since any local user may listen under any abstract name: one made from public facts
// (the uid, the lock's path) could be taken before the program starts, cutting its later starts
// off from it. Empty when the system gives no random bytes.
std::string MakeInstanceSocketName();

// The holder's socket name is kept in the lock file, which lies in a folder only the user can
// enter: later starts read it there, other users can't learn it before it is in use. Publish
// with an empty name to take a stale one back. False when it could not be written.
bool PublishInstanceSocketName(std::string_view name, const std::string& socketName);
// The socket name the holder published; nullopt when there is none (yet), or the lock file is
// not this user's own.
std::optional<std::string> ReadInstanceSocketName(std::string_view name);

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
