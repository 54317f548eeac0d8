// The fixed colour scheme the windows of both programs paint in, in place of the platform's
// system colours.
#pragma once

#include "platform/gui/SysMetrics.h"
#include "platform/system/WinTypes.h"

// The scheme's replacement for a system colour; indexes the scheme does not change give the
// platform's colour.
COLORREF GetSchemeSysColor(int index);
COLORREF GetMenuBarColor();    // 0, 127, 170: menu-bar band, splitters, frame painter
COLORREF GetDialogBkColor();   // 255, 251, 240: dialog and text backgrounds
COLORREF GetCaptionColor();    // 42, 31, 170: caption painting, frame edges
COLORREF GetSchemeDarkColor(); // 42, 0, 85: status bar, about box, outer frame colour
COLORREF GetPreviewBkColor();  // 85, 127, 170: print preview, image-control marks
COLORREF GetPanelBkColor();    // 95, 135, 175: viewer print panel
