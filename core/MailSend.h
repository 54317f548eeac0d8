// Sending the current message document by mail: the document itself when it is saved and
// unchanged, else a reduced temporary copy; optionally the reader program and its licence text.
// The document and the user interface are reached through MailDocument, so the flow runs the
// same under the window framework and in tests.
#pragma once

#include "core/MailLibrary.h"
#include "core/MailMessage.h"

#include <cstdint>
#include <functional>
#include <string>

// Message and string ids of the mail flow.
inline constexpr uint32_t kMsgMailLibraryMissing = 61840; // "メール システム サポートを読み込めません。"
inline constexpr uint32_t kMsgMailLibraryInvalid = 61841;
inline constexpr uint32_t kMsgMailSendFailed = 61842; // "メールの送信に失敗しました。"
inline constexpr uint32_t kStrMailNote = 6266;
inline constexpr uint32_t kStrMailNoteWithReader = 6268;
// The reader folder's files. The reader program is "VelostraReader" on this system.
inline constexpr const char* kReaderProgramFile = "VelostraReader";
inline constexpr const char* kReaderLicenceFile = "EULA.txt";

// What the mail flow needs of the document and its window.
class MailDocument {
public:
    virtual ~MailDocument() = default;
    virtual std::string GetPathName() const = 0; // empty when never saved
    virtual bool IsModified() const = 0;
    virtual std::string GetTitle() const = 0; // the view's title
    // Saves the reduced copy of the document to `path`, keeping the document's own path and
    // modified flag. False on failure (the save reports its own errors).
    virtual bool SaveMailCopy(const std::string& path) = 0;
    // Shows a message box with the string of `messageId`.
    virtual void ShowMessage(uint32_t messageId) = 0;
};

// The file to attach: the document file itself (not temporary) when resize is off and the
// document is saved and unchanged; else a reduced copy saved to a new "afx" temporary file.
// False when the copy could not be saved.
bool PrepareMailFile(MailDocument& doc, bool resize, std::string* path, bool* isTemporary);

// The attachment's display name: the document file's name, else the title + ".pvx".
std::string GetMailFileName(const MailDocument& doc);

// The document under its display name and, with attachReader, whichever of the reader
// program and its licence text lie in the reader folder.
void AddMailAttachments(MailMessage& message, const std::string& displayName, const std::string& path,
                        bool attachReader);

// Sends through the library; 0, 1 (user abort) and 3 pass silently, anything else shows 61842.
MailResult CallMailSend(MailDocument& doc, CMailLibrary& library, const MailMessage& message);

// The whole flow: library, file, note, subject, attachments, send, temporary copy removed.
// Returns the result of sending, or Failure when it ended earlier.
MailResult SendDocumentByMail(MailDocument& doc, bool attachReader, bool resize);
