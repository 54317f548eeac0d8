// Saving that never destroys what was there: the bytes go to a temporary file in the target's
// folder, are flushed to disk, and then renamed over the target in one step.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// Writes `bytes` as the new content of `path`. An existing target keeps its permission bits;
// a new one gets `newFileMode`. A symbolic link is kept and the file it leads to is replaced
// (beside that file, in the same way). False (and the target untouched) on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode = 0644);

// The file a save of `path` really replaces: symbolic links followed to the file they lead to
// (a relative target taken from the link's folder). Empty for a chain of links that never ends.
std::string FollowLinks(std::string path);
