// Which symbolic links this process follows by itself. The kernel keeps a rule for links in
// shared folders (fs.protected_symlinks): in a folder everyone may write to and that is sticky
// (/tmp), a link is followed only when it is the follower's own or belongs to the folder's owner,
// so another user cannot plant one that leads a program to their victim's files. That rule holds
// only for links the kernel resolves; code that reads a link itself (readlink) and goes where it
// leads must ask here, whatever the machine's setting, or it walks straight past the rule.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Whether a process running as `follower` may follow the link `link` found in `folder`.
bool MayFollowLink(const struct stat& folder, const struct stat& link, uid_t follower);

enum class LinkAtName {
    None,    // no link under the name (nothing at all, or something else)
    Follow,  // a link that may be followed; `target` holds what it leads to
    Refused, // a link that may not be followed, or one that cannot be read
};

// What lies under `name` in the folder open as `folderFd` (any descriptor of it, O_PATH will
// do): looked at and read relative to that descriptor, so the folder judged is the folder the
// link is in. The process follows as its effective user, as the kernel has it.
LinkAtName ReadLinkToFollow(int folderFd, const std::string& name, std::string& target);

// `path` with the symbolic links at its last name followed to what they lead to (a relative
// target taken from the link's folder), each only where the rule lets it be followed: the file a
// write of `path` really replaces, or the folder a path really names. Links in the folders on
// the way are the kernel's to follow. Empty for a chain of links that never ends or a link that
// may not be followed: one that another user planted in a shared folder such as /tmp.
std::string FollowLinks(std::string path);
