// The command ids the authoring window's panes, editors and view send each other as plain
// WM_COMMAND (no private window messages), and the edit command ids they share.
#pragma once

#include "platform/system/WinTypes.h"

constexpr UINT ID_COMMENTSELCHANGED = 306;
constexpr UINT ID_MOUSEONCOMMENT = 244;
constexpr UINT ID_MOUSELEAVECOMMENT = 161;
constexpr UINT ID_DESELECTCOMMENT = 312;
constexpr UINT ID_UPDATE_UI = 254;
constexpr UINT ID_FILEDROPPED = 205;
constexpr UINT ID_STARTCOMMENTEDIT = 313;
constexpr UINT ID_ENDCOMMENTEDIT = 311;
constexpr UINT ID_COMMENTCHANGED = 208;
constexpr UINT ID_TITLECHANGED = 204;
// Adds the content of the editor in front as a new annotation (menu "追加(&A)").
constexpr UINT ID_ADDANOTATION = 307;
constexpr UINT ID_CLEARANOTATION = 198;
constexpr UINT ID_OPENIMAGEANO = 176;

// Deleting the selection (the Delete key's command), beside the framework's edit commands.
constexpr UINT ID_EDIT_DELETE = 32787;
