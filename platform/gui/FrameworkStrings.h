// The framework's own texts (untitled document, save question), registered with the
// program's resources so a program may override them.
#pragma once

#include "platform/system/WinTypes.h"

constexpr UINT AFX_IDS_UNTITLED = 0xE001;
constexpr UINT AFX_IDP_FAILED_TO_OPEN_DOC = 0xF101;
constexpr UINT AFX_IDP_FAILED_TO_SAVE_DOC = 0xF102;
constexpr UINT AFX_IDP_ASK_TO_SAVE = 0xF103;
constexpr UINT AFX_IDP_FAILED_TO_CREATE_DOC = 0xF104;
// The save question's own overwrite check, for a name the program completed after it.
constexpr UINT AFX_IDP_ASK_TO_REPLACE = 0xF005;
// A name completed after the save question that names a file the user cannot write.
constexpr UINT AFX_IDP_FILE_READ_ONLY = 0xF006;

void RegisterFrameworkStrings();
