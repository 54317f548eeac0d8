/*
 * Prepares the document file, builds the note, subject and attachments, and sends them through
 * CMailLibrary, reporting failures via MailDocument. SendDocumentByMail calls the other functions
 * in order and is the one that removes the temporary copy after sending.
 */
#include "core/MailSend.h"

#include "core/AppSettings.h"
#include "platform/system/StringResource.h"
#include "platform/system/TempFile.h"

#include <filesystem>

namespace fs = std::filesystem;

bool PrepareMailFile(MailDocument& doc, bool resize, std::string* path, bool* isTemporary)
{
    const std::string docPath = doc.GetPathName();
    // Only the unchanged saved file can be sent as it is; resize, an unsaved document or unsaved
    // changes all need a fresh copy.
    if (!resize && !docPath.empty() && !doc.IsModified()) {
        *path = docPath;
        *isTemporary = false;
        return true;
    }
    const auto temp = CreateTempFileName(kTempPrefixMail);
    if (!temp)
        return false;
    // A copy that failed to save is deleted, so no partial temporary file is left behind.
    if (!doc.SaveMailCopy(*temp)) {
        std::error_code ec;
        fs::remove(*temp, ec);
        return false;
    }
    *path = *temp;
    *isTemporary = true;
    return true;
}

std::string GetMailFileName(const MailDocument& doc)
{
    const std::string docPath = doc.GetPathName();
    if (!docPath.empty()) {
        // A path ending in a separator has an empty filename, and then the title is used instead.
        const std::string name = fs::path(docPath).filename().string();
        if (!name.empty())
            return name;
    }
    return doc.GetTitle() + std::string(kDocumentExtension);
}

void AddMailAttachments(MailMessage& message, const std::string& displayName, const std::string& path,
                        bool attachReader)
{
    message.AddAttachment(displayName, path);
    if (!attachReader)
        return;
    const fs::path reader(GetReaderFolder());
    for (const char* file : {kReaderProgramFile, kReaderLicenceFile}) {
        std::error_code ec;
        // The error_code overload means a missing reader folder or file just skips that attachment
        // and does not throw.
        if (fs::is_regular_file(reader / file, ec))
            message.AddAttachment(file, (reader / file).string());
    }
}

MailResult CallMailSend(MailDocument& doc, CMailLibrary& library, const MailMessage& message)
{
    const MailResult result = library.Send(message);
    switch (result) {
    case MailResult::Success:
    // A user cancel and a login failure are left to the mail program to report, so no second
    // message box appears.
    case MailResult::UserAbort:
    case MailResult::LoginFailure:
        break;
    default:
        doc.ShowMessage(kMsgMailSendFailed);
        break;
    }
    return result;
}

MailResult SendDocumentByMail(MailDocument& doc, bool attachReader, bool resize)
{
    CMailLibrary library;
    if (!library.IsLoaded()) {
        doc.ShowMessage(kMsgMailLibraryMissing);
        return MailResult::Failure;
    }
    std::string path;
    bool isTemporary = false;
    if (!PrepareMailFile(doc, resize, &path, &isTemporary))
        return MailResult::Failure;

    MailMessage message;
    message.SetNoteText(LoadResourceString(attachReader ? kStrMailNoteWithReader : kStrMailNote));
    message.SetSubject(doc.GetTitle());
    AddMailAttachments(message, GetMailFileName(doc), path, attachReader);
    const MailResult result = CallMailSend(doc, library, message);
    // The temporary copy is removed whatever the result, so failed sends leave no file behind
    // either.
    if (isTemporary) {
        // The mail program has its own copy in the mail folder.
        std::error_code ec;
        fs::remove(path, ec);
    }
    return result;
}
