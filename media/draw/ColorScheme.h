// The fixed colour scheme the windows of both programs paint in, in place of the platform's
// system colours.
#pragma once

#include "platform/system/WinTypes.h"

// System colour indexes as the platform numbers them.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;

// The desktop's own colour for an index (from the application palette when a Qt application
// runs, else the classic defaults).
COLORREF GetPlatformSysColor(int index);

// The scheme's replacement for a system colour; indexes the scheme does not change give the
// platform's colour.
COLORREF GetSchemeSysColor(int index);
COLORREF GetMenuBarColor();    // 0, 127, 170: menu-bar band, splitters, frame painter
COLORREF GetDialogBkColor();   // 255, 251, 240: dialog and text backgrounds
COLORREF GetCaptionColor();    // 42, 31, 170: caption painting, frame edges
COLORREF GetSchemeDarkColor(); // 42, 0, 85: status bar, about box, outer frame colour
COLORREF GetPreviewBkColor();  // 85, 127, 170: print preview, image-control marks
COLORREF GetPanelBkColor();    // 95, 135, 175: viewer print panel
