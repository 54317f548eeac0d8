/*
 * Maps four system-colour indexes (scrollbar and button face share one value) to scheme colours
 * and passes every other index on to GetSysColor; the six getters return constant colours.
 */
#include "media/draw/ColorScheme.h"

COLORREF GetSchemeSysColor(int index)
{
    switch (index) {
    case COLOR_SCROLLBAR:
    case COLOR_BTNFACE: return RGB(166, 202, 240);
    case COLOR_MENU: return RGB(212, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(204, 255, 255);
    case COLOR_APPWORKSPACE: return RGB(42, 95, 170);
    default: return GetSysColor(index);
    }
}

COLORREF GetMenuBarColor() { return RGB(0, 127, 170); }
COLORREF GetDialogBkColor() { return RGB(255, 251, 240); }
COLORREF GetCaptionColor() { return RGB(42, 31, 170); }
COLORREF GetSchemeDarkColor() { return RGB(42, 0, 85); }
COLORREF GetPreviewBkColor() { return RGB(85, 127, 170); }
COLORREF GetPanelBkColor() { return RGB(95, 135, 175); }
