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
    std::string filter;   // Qt filter text, entries separated by ";;", e.g. "フォトメッセージ (*.pvx)"
    std::string initialPath;
    // Dialogs with controls of their own below the file dialog's (the platform's template
    // extension) give them here; the caller keeps the widget, which is shown while the question
    // runs and taken back afterwards.
    QWidget* extension = nullptr;
    int filterIndex = 0;                         // the filter entry selected at the start
    std::function<void(int index)> filterChanged = {}; // the user chose another filter entry
    int* chosenFilter = nullptr;                 // receives the entry selected when the user chose
};
// The chosen path, or nullopt when the user cancelled.
using FileDialogService = std::function<std::optional<std::string>(const FileDialogRequest&)>;

FileDialogService SetFileDialogService(FileDialogService service);
std::optional<std::string> AskFilePath(const FileDialogRequest& request);

// A filter of the system's form ("description|*.A;*.B|...||") as the question takes it
// ("description (*.A *.a *.B *.b);;..."): both letter cases of every pattern match. A description's
// own "(...)" gives way to the patterns, so they are shown once.
std::string MakeFileFilter(std::string_view pairs);

// The question the save dialog asks before replacing a file, for a name completed after it
// (an extension added): true when the file does not exist or the user agreed.
bool ConfirmReplaceFile(const std::string& path, QWidget* parent = nullptr);

// The last step of a save question whose caller changed the name the user confirmed (a bare
// name gets its extension): the file dialog asked before replacing only the name it saw, so a
// different final name that exists is asked about here. A file the user cannot write is refused
// with the read-only message first. True when the save may go ahead.
bool ConfirmSaveTarget(const std::string& chosen, const std::string& final, QWidget* parent);
