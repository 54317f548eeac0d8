// Open and save file questions through one service that tests replace.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

struct FileDialogRequest {
    QWidget* parent;
    bool save;            // save question (asks before replacing) or open question
    std::string title;    // empty: the standard title
    std::string filter;   // Qt filter text, e.g. "フォトメッセージ (*.pvx)"
    std::string initialPath;
};
// The chosen path, or nullopt when the user cancelled.
using FileDialogService = std::function<std::optional<std::string>(const FileDialogRequest&)>;

FileDialogService SetFileDialogService(FileDialogService service);
std::optional<std::string> AskFilePath(const FileDialogRequest& request);

// A filter of the system's form ("description|*.A;*.B|...||") as the question takes it
// ("description (*.A *.a *.B *.b);;..."): both letter cases of every pattern match.
std::string MakeFileFilter(std::string_view pairs);

// The question the save dialog asks before replacing a file, for a name completed after it
// (an extension added): true when the file does not exist or the user agreed.
bool ConfirmReplaceFile(const std::string& path, QWidget* parent = nullptr);
