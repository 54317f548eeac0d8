// The WM_COMMAND ids the panes, the annotation editors and the view exchange, and the
// commands the comment pane's buttons post to the frame. Header only: editors and the view
// include it without linking the panes.
#pragma once

#include "platform/system/WinTypes.h"

// Notices between panes, editors and view.
inline constexpr UINT ID_OPENIMAGEANO = 176;       // open an image annotation in the viewer
inline constexpr UINT ID_CLEARANOTATION = 198;     // clear the annotation selection
inline constexpr UINT ID_TITLECHANGED = 204;       // the document's title text was edited
inline constexpr UINT ID_FILEDROPPED = 205;
inline constexpr UINT ID_COMMENTCHANGED = 208;     // an annotation's text or order changed
inline constexpr UINT ID_MOUSELEAVECOMMENT = 161;  // the pointer left the annotation tree
inline constexpr UINT ID_MOUSEONCOMMENT = 244;     // the pointer rests on an annotation
inline constexpr UINT ID_ZOOMTOAREA = 245;         // zoom onto the current annotation's area
inline constexpr UINT ID_UPDATE_UI = 254;          // refresh the editors' command state
inline constexpr UINT ID_COMMENTSELCHANGED = 306;
inline constexpr UINT ID_ADDANNOTATION = 307;
inline constexpr UINT ID_DELETEANNOTATION = 308;
inline constexpr UINT ID_ENDCOMMENTEDIT = 311;
inline constexpr UINT ID_DESELECTCOMMENT = 312;
inline constexpr UINT ID_STARTCOMMENTEDIT = 313;
inline constexpr UINT ID_DELETEANNOTATION_ALT = 32787; // delete, as the view offers it to the panes
inline constexpr UINT ID_PLAYANNOTATION = 32811;

// Commands of the comment pane's buttons (the frame routes them to the view or the document).
inline constexpr UINT ID_SAVEPRINTSCREEN = 271;
inline constexpr UINT ID_SAVECONTENTS = 300;
inline constexpr UINT ID_OPENFILE = 314;
inline constexpr UINT ID_APPSETTINGS = 32813;
