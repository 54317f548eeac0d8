/*
 * Opens a page or address with the desktop's program and warns the user when none can.
 */
#include "core/app/PageOpener.h"

#include "platform/gui/MessageBox.h"
#include "platform/gui/ShellOpen.h"

void OpenPageWithDesktopProgram(const std::string& pathOrUrl)
{
    OpenWithDesktopProgram(pathOrUrl, [] { AfxMessageBox(kMsgNoProgramForPage, MB_OK | MB_ICONEXCLAMATION); });
}
