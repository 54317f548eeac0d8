// Another local user for the tests, played by `nobody` through setpriv (root only): folders
// shared with every user as /tmp is, and symbolic links that user plants there.
#pragma once

#include "platform/system/testsupport/RunCommand.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

inline constexpr uid_t kNobody = 65534;
inline constexpr uid_t kAnotherUser = 65533; // owns folders only; no process runs as it

// Makes `path` a folder every user may write into, sticky as /tmp (or of `mode`), owned by
// `owner` and its group `group` (the owner's id when not given). Its parent must let others pass
// (a ScratchFolder does not: chmod it 0711 first).
inline bool MakeSharedFolder(const std::string& path, uid_t owner = 0, mode_t mode = 01777, gid_t group = -1)
{
    return ::mkdir(path.c_str(), 0700) == 0 &&
           ::chown(path.c_str(), owner, group == gid_t(-1) ? gid_t(owner) : group) == 0 &&
           ::chmod(path.c_str(), mode) == 0;
}

// A symbolic link at `link` to `target`, made by a process of the user `uid`, as that user
// would plant it.
inline bool PlantLinkAs(uid_t uid, const std::string& target, const std::string& link)
{
    const std::string id = std::to_string(uid);
    return RunCommand({"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "ln", "-s", target, link})
               .status == 0;
}
