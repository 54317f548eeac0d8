// The hand-off of a composed mail to the user's mail program, standing in for the platform's
// mail interface: xdg-email opens the mail program's compose window with subject, body and
// attachments; xdg-open opens a saved message file when that is the only way left.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The full path of a program found in $PATH (as the process start looks it up), or nullopt.
std::optional<std::string> FindProgramInPath(const std::string& name);

// True when a mail can be handed off at all: xdg-email or xdg-open is installed.
bool IsMailHandOffAvailable();

// Runs xdg-email with the subject, body and attachments (no recipient: the mail program asks)
// and waits for it. Its exit status; nullopt when it could not be started (not installed) or
// did not end normally.
std::optional<int> RunXdgEmail(const std::string& subject, const std::string& body,
                               const std::vector<std::string>& attachmentPaths);
// xdg-email's status when no mail program could be found.
inline constexpr int kXdgEmailNoMailProgram = 3;

// Opens a file with the user's program for it (xdg-open) and waits for xdg-open to hand it
// over. True when xdg-open reports success.
bool OpenFileAndWait(const std::string& path);
