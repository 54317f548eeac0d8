// The lock that lets only one instance of a program run: an flock on a file of the instance's
// name in $XDG_RUNTIME_DIR when that is a folder of the user's own with mode 0700, else in a
// folder of the user's home ("Pelora/instance-<host>-<machine id>" in $XDG_CACHE_HOME or
// ~/.cache): places no other user can create first. The shared temporary folder is never used,
// since any local user could take a name there before us and so switch the check off. The
// kernel frees the lock when the holder ends, even by a crash. Beside the lock, the path of the
// socket the running instance listens on, kept in the lock file (talking over it is the window
// layer's part).
#pragma once

#include "platform/system/FileLock.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kReaderInstanceName = "Varosen.PVReader";

// The lock file's path for an instance name; nullopt when no private folder can be had.
std::optional<std::string> GetInstanceLockPath(std::string_view name);

// Where the new holder of the instance lock listens: a socket in the file system, in a folder
// only the user may enter, so no other user can connect to it at all (nor flood it). That is
// "<name>.socket" beside the lock file, or, where that path would not fit a socket's address, a
// folder of its own made afresh under the temporary folder (mode 0700, a name nobody could
// have taken first) with "socket" in it. What a holder that crashed left there is cleared away
// first: holding the lock says it is gone. nullopt when no place can be had.
std::optional<std::string> MakeInstanceSocketPath(std::string_view name);
// Removes the socket at `path` and the folder made for it alone, when they are the user's; the
// folder is judged, and the socket removed, without following a link under the folder's name.
void RemoveInstanceSocket(const std::string& path);

// The holder's socket path is kept in the lock file, which only the user can read: later starts
// read it there. Publish an empty path to take a stale one back. False when it could not be
// written.
bool PublishInstanceSocketPath(std::string_view name, const std::string& socketPath);
// The socket path the holder published; nullopt when there is none (yet), the lock file is not
// the user's own, or the socket's folder is not a real folder of the user's that only the user
// may enter (a link under its name is none, wherever it leads).
std::optional<std::string> ReadInstanceSocketPath(std::string_view name);

// Whether the process at the other end of the connected local socket `fd` runs as this user.
// The socket's folder keeps other users out; each side asks still, for a folder that was
// replaced between the check and the connect, and for root.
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
