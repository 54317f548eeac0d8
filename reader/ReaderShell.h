// Opening a file with the program the desktop associates with its type, and starting a
// program on a file, with the reader's messages when that fails. Over the platform's opener
// (xdg-open), its type database (xdg-mime) and process start.
#pragma once

#include <string>

inline constexpr unsigned kMsgNoAssociatedProgram = 6237; // "ファイルを開くアプリケーションが見つかりません"
inline constexpr unsigned kMsgProgramNotFound = 6238; // "ファイルを開くアプリケーション(%s)が見つかりません"
inline constexpr unsigned kMsgCannotOpenFile = 6239; // "ファイル\"%s\"を開けません"
inline constexpr unsigned kMsgFileNotFound = 6240; // "ファイル\"%s\"が見つかりません"

// Opens the file with its type's program. A missing file shows 6240 and gives false; a type
// without a program shows 6237, sets `notFound` and gives false. The desktop's opener is asked
// first; when it cannot be started, the type's program is started on the file directly.
bool OpenWithAssociatedProgram(const std::string& path, bool& notFound);

// Starts `program` with `file` (none when empty) as its argument, without waiting. When the
// path cannot be started, the program's bare name is tried on the search path; when that
// fails too, 6238 names the program and `failed` is set.
void StartProgramWithFile(const std::string& program, const std::string& file, bool& failed);
