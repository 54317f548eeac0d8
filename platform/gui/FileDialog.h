// Open and save file questions through one service that tests replace.
#pragma once

#include <functional>
#include <optional>
#include <string>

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
