/*
 * Stands in for the Windows colour, metric and non-client queries on top of Qt. Colours come from
 * a fixed table by index, and most metrics are fixed pixel sizes. Only the screen size and the
 * scroll-bar extent come from Qt, and only while an application exists. GetNonClientMetrics takes
 * its sizes from GetSystemMetrics and its fonts from UiFont, so both queries report the same
 * values.
 */
#include "platform/gui/SysMetrics.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <cstring>

COLORREF GetSysColor(int index)
{
    static const COLORREF kColors[] = {
        RGB(212, 208, 200), // scroll bar
        RGB(58, 110, 165),  // desktop
        RGB(10, 36, 106),   // active caption
        RGB(128, 128, 128), // inactive caption
        RGB(212, 208, 200), // menu
        RGB(255, 255, 255), // window
        RGB(0, 0, 0),       // window frame
        RGB(0, 0, 0),       // menu text
        RGB(0, 0, 0),       // window text
        RGB(255, 255, 255), // caption text
        RGB(212, 208, 200), // active border
        RGB(212, 208, 200), // inactive border
        RGB(128, 128, 128), // application workspace
        RGB(10, 36, 106),   // highlight
        RGB(255, 255, 255), // highlight text
        RGB(212, 208, 200), // button face
        RGB(128, 128, 128), // button shadow
        RGB(128, 128, 128), // grey text
        RGB(0, 0, 0),       // button text
        RGB(212, 208, 200), // inactive caption text
        RGB(255, 255, 255), // button highlight
        RGB(64, 64, 64),    // 3-D dark shadow
        RGB(212, 208, 200), // 3-D light
        RGB(0, 0, 0),       // tool tip text
        RGB(255, 255, 225), // tool tip background
        RGB(181, 181, 181), // (unused index 25)
        RGB(0, 0, 128),     // hot-tracked item
        RGB(166, 202, 240), // gradient of the active caption
        RGB(192, 192, 192), // gradient of the inactive caption
    };
    // The table has 29 entries, indices 0 to 28; a negative index or one of 29 or more returns 0
    // rather than reading past the end.
    if (index < 0 || index >= static_cast<int>(sizeof kColors / sizeof kColors[0]))
        return 0;
    return kColors[index];
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        // qApp is checked first so that no screen is asked for before an application exists; with
        // no primary screen both sizes are 0.
        const QScreen* screen = qApp ? QGuiApplication::primaryScreen() : nullptr;
        if (!screen)
            return 0;
        // Only the primary screen counts: on a 1920×1080 primary screen SM_CXSCREEN is 1920 and
        // SM_CYSCREEN is 1080.
        return index == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        // All four scroll-bar sizes share the style's one extent, so widths and heights agree;
        // before an application exists they are 16.
        return qApp ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    // Any index not listed above, including unknown ones, yields 0.
    default: return 0;
    }
}

namespace {

LOGFONTA UiFont(LONG weight)
{
    LOGFONTA lf;
    // A negative height gives the character height rather than the cell height: 12 pixels × 72 /
    // 96 dots per inch = 9 points.
    lf.lfHeight = -12; // 9 points at 96 dots per inch
    lf.lfWeight = weight;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    std::strncpy(lf.lfFaceName, "MS UI Gothic", sizeof lf.lfFaceName - 1);
    return lf;
}

} // namespace

NONCLIENTMETRICSA GetNonClientMetrics()
{
    NONCLIENTMETRICSA m;
    m.iBorderWidth = GetSystemMetrics(SM_CXBORDER);
    m.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    m.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    m.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
    m.iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
    // Both caption fonts are bold, and the menu, status and message fonts are normal weight, all
    // in the same face and size.
    m.lfCaptionFont = UiFont(FW_BOLD);
    m.iSmCaptionWidth = GetSystemMetrics(SM_CYSMCAPTION);
    m.iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);
    m.lfSmCaptionFont = UiFont(FW_BOLD);
    m.iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
    m.iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
    m.lfMenuFont = UiFont(FW_NORMAL);
    m.lfStatusFont = UiFont(FW_NORMAL);
    m.lfMessageFont = UiFont(FW_NORMAL);
    return m;
}
