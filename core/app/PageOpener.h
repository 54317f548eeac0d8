// Help pages and the web site, opened with the desktop's program for them; when nothing could
// open the page the user is told so, not left waiting for a window that never comes.
#pragma once

#include "platform/system/WinTypes.h"

#include <string>

inline constexpr UINT kMsgNoProgramForPage = 6237; // "ファイルを開くアプリケーションが見つかりません"

void OpenPageWithDesktopProgram(const std::string& pathOrUrl);
