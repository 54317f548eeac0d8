// A mail to hand to the user's mail program: subject, note text and attachments, each a
// display name with the path of the file to send. No recipients: the mail program asks.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MailAttachment {
    std::string displayName; // the name the recipient sees
    std::string path; // the file sent
};

class MailMessage {
public:
    void SetSubject(std::string subject) { m_subject = std::move(subject); }
    void SetNoteText(std::string text) { m_noteText = std::move(text); }
    void AddAttachment(std::string displayName, std::string path)
    {
        m_attachments.push_back({std::move(displayName), std::move(path)});
    }

    const std::string& GetSubject() const { return m_subject; }
    const std::string& GetNoteText() const { return m_noteText; }
    const std::vector<MailAttachment>& GetAttachments() const { return m_attachments; }

private:
    std::string m_subject;
    std::string m_noteText;
    std::vector<MailAttachment> m_attachments;
};

// The message as a complete unsent MIME message (an .eml file a mail program opens as a
// draft): multipart/mixed, the subject as RFC 2047 encoded words, the note as UTF-8 text,
// attachments in base64 named per RFC 2231, "X-Unsent: 1", CRLF line ends. Nullopt when an
// attachment can't be read.
std::optional<std::string> BuildMimeMessage(const MailMessage& message, std::time_t date);

// Pieces of the above, for their own tests.
std::string EncodeBase64(std::string_view bytes, size_t lineLength = 76);
std::string EncodeMimeHeaderWords(std::string_view utf8);
std::string EncodeRfc2231Value(std::string_view utf8);
std::string FormatMailDate(std::time_t date);
