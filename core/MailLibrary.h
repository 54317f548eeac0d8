// The mail library the program loads before sending: on this system xdg-email (the user's
// mail program opens a compose window) with a saved .eml message opened by xdg-open as the
// way out when no mail program answers.
#pragma once

#include "core/MailMessage.h"

#include <cstddef>
#include <string>

// Results of sending, numbered as the platform's mail interface numbers them.
enum class MailResult : int {
    Success = 0,
    UserAbort = 1, // the user cancelled in the mail program
    Failure = 2,
    LoginFailure = 3,
};

class CMailLibrary {
public:
    // "Loaded" when xdg-email or xdg-open is installed.
    CMailLibrary();

    bool IsLoaded() const { return m_loaded; }

    // Hands the message to the mail program. Each attachment is first copied under its
    // display name into a private folder "MailXXXXXX" that stays until the program ends (the
    // mail program reads the files after xdg-email has returned); the program holds a lock on
    // it all that time, so a later start tells it from a folder whose program has ended. When
    // xdg-email is missing or finds no mail program, a complete .eml is written beside the
    // copies and opened with xdg-open.
    MailResult Send(const MailMessage& message);

    // The folder of the last Send, empty before.
    const std::string& GetLastFolder() const { return m_lastFolder; }
    // The .eml written by the last Send, empty when xdg-email took the message.
    const std::string& GetLastMessageFile() const { return m_lastMessageFile; }

private:
    bool m_loaded = false;
    std::string m_lastFolder;
    std::string m_lastMessageFile;
};

// Removes every folder that sending made. Runs at exit by itself; the application calls it
// when it ends normally.
void RemoveMailFolders();

// Removes the mail folders that programs which have ended (killed, crashed) left in the
// temporary folder: only real folders of this user's (no link, nothing of another user's), and
// only those no running program holds. How many went.
size_t RemoveLeftMailFolders();
