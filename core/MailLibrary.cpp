#include "core/MailLibrary.h"

#include "platform/system/AtomicFile.h"
#include "platform/system/MailHandOff.h"
#include "platform/system/TempFile.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMailFolderPrefix = "Mail";
constexpr const char* kMessageFileName = "message.eml";

std::mutex g_foldersMutex;
std::vector<std::string>& MailFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

void RememberFolder(const std::string& folder)
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(RemoveMailFolders); });
    std::lock_guard lock(g_foldersMutex);
    MailFolders().push_back(folder);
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
    for (const std::string& folder : MailFolders()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    MailFolders().clear();
}

CMailLibrary::CMailLibrary() : m_loaded(IsMailHandOffAvailable()) {}

MailResult CMailLibrary::Send(const MailMessage& message)
{
    m_lastFolder.clear();
    m_lastMessageFile.clear();
    if (!m_loaded)
        return MailResult::Failure;
    const auto folder = CreatePrivateTempFolder(kMailFolderPrefix);
    if (!folder)
        return MailResult::Failure;
    RememberFolder(*folder);
    m_lastFolder = *folder;

    MailMessage copied;
    copied.SetSubject(message.GetSubject());
    copied.SetNoteText(message.GetNoteText());
    std::vector<std::string> paths;
    for (const MailAttachment& attachment : message.GetAttachments()) {
        const std::string name = SafeFileName(attachment.displayName);
        const std::string target = PlaceCopy(*folder, name);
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
    const std::string emlPath = *folder + "/" + kMessageFileName;
    if (!WriteFileAtomically(emlPath, *eml, 0600))
        return MailResult::Failure;
    m_lastMessageFile = emlPath;
    return OpenFileAndWait(emlPath) ? MailResult::Success : MailResult::Failure;
}
