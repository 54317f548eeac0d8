// Saving that never destroys what was there: the bytes go to a temporary file in the target's
// folder, are flushed to disk, and then renamed over the target in one step. The temporary is
// named ".<target name>.pvx-save-XXXXXX", so file lists hide it (a name too long for that keeps
// its start and gains a hash of the whole: ".<start>.pvx-save-<hash>-XXXXXX"); one that a killed
// save left behind is removed by the next save of the same target, and no other file ever is.
// The temporary is made, renamed and removed relative to the folder, so only the longest name
// the folder takes bounds it, never the longest path.
#pragma once

#include "platform/system/FileNameLimit.h"
#include "platform/system/LinkRule.h" // FollowLinks: the file a save replaces

#include <string>
#include <string_view>
#include <sys/types.h>

// What a save does with a symbolic link at the target's name.
enum class LinkAtTarget {
    Follow,  // the link stays and the file it leads to is replaced (a document the user opened)
    Replace, // the link itself is replaced by the file (a file the program names and owns)
};

// Writes `bytes` as the new content of `path`. An existing target keeps its permission bits;
// a new one gets `newFileMode` less the process's umask, as open would give it. A symbolic link
// is handled as `atLink` says; followed, the file it leads to is replaced beside that file, in
// the same way. The rename is flushed to disk with the folder before success is reported. False
// on any failure, a link that may not be followed among them; the target is then untouched,
// unless only that last flush failed (the new content may be there, but is not sure to stay).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode = 0666,
                         LinkAtTarget atLink = LinkAtTarget::Follow);

// True when `name` (a file name, no folder) is one a save of the file named `target` gives its
// temporary in a folder whose names may be `nameLimit` bytes long.
bool IsSaveTemporaryName(std::string_view name, std::string_view target,
                         size_t nameLimit = kDefaultFileNameLimit);
