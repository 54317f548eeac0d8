#include "media/draw/ColorScheme.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

COLORREF FromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

// The classic desktop colours, used when no application palette exists.
COLORREF ClassicColor(int index)
{
    switch (index) {
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    case COLOR_ACTIVECAPTION: return RGB(153, 180, 209);
    case COLOR_INACTIVECAPTION: return RGB(191, 205, 219);
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(0, 0, 0);
    case COLOR_ACTIVEBORDER: return RGB(180, 180, 180);
    case COLOR_INACTIVEBORDER: return RGB(244, 247, 252);
    case COLOR_APPWORKSPACE: return RGB(171, 171, 171);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    default: return RGB(0, 0, 0);
    }
}

} // namespace

COLORREF GetPlatformSysColor(int index)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ClassicColor(index);
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case COLOR_WINDOW: return FromQColor(pal.color(QPalette::Base));
    case COLOR_WINDOWTEXT: return FromQColor(pal.color(QPalette::Text));
    case COLOR_MENU: return FromQColor(pal.color(QPalette::Window));
    case COLOR_MENUTEXT: return FromQColor(pal.color(QPalette::WindowText));
    case COLOR_HIGHLIGHT: return FromQColor(pal.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return FromQColor(pal.color(QPalette::HighlightedText));
    case COLOR_BTNFACE: return FromQColor(pal.color(QPalette::Button));
    case COLOR_BTNTEXT: return FromQColor(pal.color(QPalette::ButtonText));
    case COLOR_BTNSHADOW: return FromQColor(pal.color(QPalette::Dark));
    case COLOR_BTNHIGHLIGHT: return FromQColor(pal.color(QPalette::Light));
    case COLOR_3DDKSHADOW: return FromQColor(pal.color(QPalette::Shadow));
    case COLOR_3DLIGHT: return FromQColor(pal.color(QPalette::Midlight));
    case COLOR_GRAYTEXT: return FromQColor(pal.color(QPalette::Disabled, QPalette::Text));
    case COLOR_INFOTEXT: return FromQColor(pal.color(QPalette::ToolTipText));
    case COLOR_INFOBK: return FromQColor(pal.color(QPalette::ToolTipBase));
    default: return ClassicColor(index);
    }
}

COLORREF GetSchemeSysColor(int index)
{
    switch (index) {
    case COLOR_SCROLLBAR:
    case COLOR_BTNFACE: return RGB(166, 202, 240);
    case COLOR_MENU: return RGB(212, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(204, 255, 255);
    case COLOR_APPWORKSPACE: return RGB(42, 95, 170);
    default: return GetPlatformSysColor(index);
    }
}

COLORREF GetMenuBarColor() { return RGB(0, 127, 170); }
COLORREF GetDialogBkColor() { return RGB(255, 251, 240); }
COLORREF GetCaptionColor() { return RGB(42, 31, 170); }
COLORREF GetSchemeDarkColor() { return RGB(42, 0, 85); }
COLORREF GetPreviewBkColor() { return RGB(85, 127, 170); }
COLORREF GetPanelBkColor() { return RGB(95, 135, 175); }
