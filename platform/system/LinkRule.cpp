/*
 * Applies the kernel's protected-symlink rule to links that the program reads itself.
 * MayFollowLink decides from the stat data of the folder and the link. ReadLinkToFollow stats,
 * judges and reads one link relative to an open folder descriptor. FollowLinks repeats that on a
 * path's last name, opening each new folder, until the name is not a link, a link is refused, or
 * 40 hops pass.
 */
#include "platform/system/LinkRule.h"

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

bool MayFollowLink(const struct stat& folder, const struct stat& link, uid_t follower)
{
    if (link.st_uid == follower)
        return true;
    const mode_t shared = S_ISVTX | S_IWOTH;
    // Only a folder that is both sticky and writable by others is restricted; elsewhere any link
    // may be followed.
    if ((folder.st_mode & shared) != shared)
        return true;
    return folder.st_uid == link.st_uid;
}

LinkAtName ReadLinkToFollow(int folderFd, const std::string& name, std::string& target)
{
    struct stat link{};
    if (::fstatat(folderFd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode))
        return LinkAtName::None;
    struct stat folder{};
    if (::fstat(folderFd, &folder) != 0 || !MayFollowLink(folder, link, ::geteuid()))
        return LinkAtName::Refused;
    char text[PATH_MAX];
    const ssize_t size = ::readlinkat(folderFd, name.c_str(), text, sizeof text);
    // A size that fills the buffer may have been cut short, so it is refused rather than followed.
    if (size <= 0 || static_cast<size_t>(size) >= sizeof text)
        return LinkAtName::Refused;
    // The name may have been replaced since it was judged: only the link judged is followed.
    struct stat again{};
    if (::fstatat(folderFd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_dev != link.st_dev ||
        again.st_ino != link.st_ino)
        return LinkAtName::Refused;
    target.assign(text, static_cast<size_t>(size));
    return LinkAtName::Follow;
}

// Each link is read relative to the folder it lies in.
std::string FollowLinks(std::string path)
{
    namespace fs = std::filesystem;
    for (int hops = 0; hops < 40; ++hops) {
        const fs::path at(path);
        const std::string name = at.filename().string();
        const std::string folder = at.has_parent_path() ? at.parent_path().string() : std::string(".");
        const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return path; // whoever uses the path finds it missing
        std::string target;
        const LinkAtName link = name.empty() ? LinkAtName::None : ReadLinkToFollow(dir, name, target);
        ::close(dir);
        if (link == LinkAtName::None)
            return path;
        if (link == LinkAtName::Refused)
            return {};
        // Example: /tmp/a pointing at "b" becomes /tmp/b, and the next hop judges b inside /tmp.
        path = (fs::path(target).is_absolute() ? fs::path(target) : at.parent_path() / target).string();
    }
    return {};
}
