// Message boxes by string id through one service that tests replace. Only on the user-
// interface thread; elsewhere nothing is shown and 0 is returned.
#pragma once

#include "platform/system/WinTypes.h"

#include <functional>
#include <string>
#include <string_view>

class QWidget;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;

struct MessageBoxRequest {
    QWidget* parent;
    std::string text;
    std::string caption;
    UINT type;
};
// Returns IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE.
using MessageBoxService = std::function<int(const MessageBoxRequest&)>;

// Replaces the service (tests); an empty function restores the standard message box.
// Returns the previous one.
MessageBoxService SetMessageBoxService(MessageBoxService service);

// The caption of message boxes without one (the program's name).
void SetMessageBoxCaption(std::string caption);

int AfxMessageBox(std::string_view text, UINT type = MB_OK, QWidget* parent = nullptr);
// The text is the string resource; "%s" in it is replaced by the argument when one is given.
int AfxMessageBox(UINT stringId, UINT type = MB_OK, std::string_view argument = {}, QWidget* parent = nullptr);
