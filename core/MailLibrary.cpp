#include "core/MailLibrary.h"

#include "platform/system/AtomicFile.h"
#include "platform/system/MailHandOff.h"
#include "platform/system/TempFile.h"

#include <cerrno>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMailFolderPrefix = "Mail";
constexpr const char* kMessageFileName = "message.eml";
constexpr int kMailFolderAttempts = 10;

// A mail folder of this run and the descriptor whose lock tells later starts it is in use.
struct MailFolder {
    std::string path;
    int fd = -1;
};

std::mutex g_foldersMutex;
std::vector<MailFolder>& MailFolders()
{
    static std::vector<MailFolder> folders;
    return folders;
}

void RememberFolder(MailFolder folder)
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(RemoveMailFolders); });
    std::lock_guard lock(g_foldersMutex);
    MailFolders().push_back(std::move(folder));
}

// Whether the descriptor still stands for the folder at `path`: a later start that took the
// lock first may have removed the folder between its making and our lock.
bool StillAt(int fd, const std::string& path)
{
    struct stat open{}, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// A new private mail folder, locked for as long as this run lasts.
std::optional<MailFolder> MakeLockedMailFolder()
{
    for (int attempt = 0; attempt < kMailFolderAttempts; ++attempt) {
        const auto path = CreatePrivateTempFolder(kMailFolderPrefix);
        if (!path)
            return std::nullopt;
        const int fd = OpenOwnPrivateFolder(*path);
        if (fd < 0) {
            // Gone already (a later start's clean-up took it before our lock), or a folder this
            // temporary folder's file system does not show as private: not used.
            ::rmdir(path->c_str());
            continue;
        }
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // A file system without locks: no later start can take the lock either, so none
        // removes the folder while it is in use.
        if ((locked || errno != EWOULDBLOCK) && StillAt(fd, *path))
            return MailFolder{*path, fd};
        // The clean-up holds it or has removed it: it goes with the clean-up, a new one is made.
        ::close(fd);
    }
    return std::nullopt;
}

// A display name made a plain file name: no separators, never "." or "..".
std::string SafeFileName(const std::string& displayName)
{
    std::string name = displayName;
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "attachment";
    return name;
}

// The copy's path in the folder; a name taken by an earlier attachment goes into a numbered
// subfolder, so every attachment keeps its own display name.
std::string PlaceCopy(const std::string& folder, const std::string& name)
{
    std::error_code ec;
    std::string target = folder + "/" + name;
    for (int n = 1; fs::exists(target, ec) || target == folder + "/" + kMessageFileName; ++n) {
        const std::string sub = folder + "/" + std::to_string(n);
        fs::create_directory(sub, ec);
        target = sub + "/" + name;
    }
    return target;
}

} // namespace

void RemoveMailFolders()
{
    std::lock_guard lock(g_foldersMutex);
    for (const MailFolder& folder : MailFolders()) {
        RemoveOwnPrivateFolder(folder.path);
        ::close(folder.fd); // the lock goes only once the folder has
    }
    MailFolders().clear();
}

size_t RemoveLeftMailFolders()
{
    const std::string temp = GetTempFolder();
    DIR* dir = ::opendir(temp.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (IsPrivateTempFolderName(entry->d_name, kMailFolderPrefix))
            names.emplace_back(entry->d_name);
    ::closedir(dir);

    size_t removed = 0;
    for (const std::string& name : names) {
        const std::string path = temp + "/" + name;
        // Not a link, not another user's, not one anyone else may enter.
        const int fd = OpenOwnPrivateFolder(path);
        if (fd < 0)
            continue;
        // A running program holds its folders locked (this one's too: a lock is per opening).
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && RemoveOwnPrivateFolder(path))
            ++removed;
        ::close(fd);
    }
    return removed;
}

CMailLibrary::CMailLibrary() : m_loaded(IsMailHandOffAvailable()) {}

MailResult CMailLibrary::Send(const MailMessage& message)
{
    m_lastFolder.clear();
    m_lastMessageFile.clear();
    if (!m_loaded)
        return MailResult::Failure;
    auto made = MakeLockedMailFolder();
    if (!made)
        return MailResult::Failure;
    const std::string folder = made->path;
    RememberFolder(std::move(*made));
    m_lastFolder = folder;

    MailMessage copied;
    copied.SetSubject(message.GetSubject());
    copied.SetNoteText(message.GetNoteText());
    std::vector<std::string> paths;
    for (const MailAttachment& attachment : message.GetAttachments()) {
        const std::string name = SafeFileName(attachment.displayName);
        const std::string target = PlaceCopy(folder, name);
        std::error_code ec;
        if (!fs::copy_file(attachment.path, target, ec))
            return MailResult::Failure; // an attachment that can't be read is not sent without it
        copied.AddAttachment(attachment.displayName, target);
        paths.push_back(target);
    }

    const auto status = RunXdgEmail(message.GetSubject(), message.GetNoteText(), paths);
    if (status && *status == 0)
        return MailResult::Success;
    if (status && *status != kXdgEmailNoMailProgram)
        return MailResult::Failure;

    // No mail program answered: the whole message as a draft file, opened for the user.
    const auto eml = BuildMimeMessage(copied, std::time(nullptr));
    if (!eml)
        return MailResult::Failure;
    const std::string emlPath = folder + "/" + kMessageFileName;
    if (!WriteFileAtomically(emlPath, *eml, 0600))
        return MailResult::Failure;
    m_lastMessageFile = emlPath;
    return OpenFileAndWait(emlPath) ? MailResult::Success : MailResult::Failure;
}
